// orval driver: the driver's settings on standard output, failures as one line on standard
// error with the result code's name and a non-zero exit.
#include <gtest/gtest.h>

#include <fstream>

#include "run_orval.h"

namespace {

// gtest builds a new fixture object for every test, so home_ is a different directory each time
// and a file written by one test cannot reach the next.
class DriverCommand : public ::testing::Test {
 protected:
  testenv::TempDir home_;
};

TEST_F(DriverCommand, ShowsTheDefaults) {
  OrvalRun r = RunOrval({"driver"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("driver type      VELLO\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("language driver  VL437US0 (id 27, code page 437)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("LOCAL SHARE      not given\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MDX BLOCK SIZE   4096\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("configuration    none\n"), std::string::npos) << r.out;
}

TEST_F(DriverCommand, OptionsAndConfigurationFile) {
  std::string config = home_.File("engine.ini");
  std::ofstream(config) << "[DRIVERS/VELLO/INIT]\nLANGDRIVER=VL850ML0\nMDX BLOCK SIZE=1024\n";
  // Both spellings of an option are used, with = and with a separate word. The file says 1024, so
  // the 2048 expected below shows the option winning, while VL850ML0 comes from the file alone.
  OrvalRun r = RunOrval({"driver", "--config", config, "--local-share=false", "--mdx-block-size", "2048"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("VL850ML0 (id 55, code page 850)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("LOCAL SHARE      FALSE\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MDX BLOCK SIZE   2048\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("configuration    " + config + "\n"), std::string::npos) << r.out;

  // The same file found through ORVAL_CONFIG.
  r = RunOrval({"driver"}, home_, {"ORVAL_CONFIG=" + config});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("MDX BLOCK SIZE   1024\n"), std::string::npos) << r.out;
}

TEST_F(DriverCommand, JsonCarriesTheSettings) {
  OrvalRun r = RunOrval({"driver", "--json", "--langdriver", "ascii", "--local-share", "TRUE"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string path = home_.File("driver.json");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Python opens it.
  std::ofstream(path) << r.out;
  std::string err;
  int checked = RunPython(
      "import json, sys\n"
      "d = json.load(open(sys.argv[1]))\n"
      "assert d['typeName'] == 'VELLO', d\n"
      "assert d['langDriver'] == 'VL437US0', d\n"
      "assert d['localShare'] == 1 and d['mdxBlockSize'] == 4096, d\n",
      path, home_, &err);
  // Tested before the comparison with 0, which would otherwise report a machine without Python as
  // a failure.
  if (checked < 0) GTEST_SKIP() << "no /usr/bin/python3";
  EXPECT_EQ(checked, 0) << err << r.out;
}

// args[0] must be the command's name, because the test builds the expected "orval <command>: "
// prefix from it; name becomes the test's suffix.
struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  const char* codeName;
};

// DriverCommand already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DriverFailure : public DriverCommand, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DriverFailure, OneLineWithTheCodeName) {
  OrvalRun r = RunOrval(GetParam().args, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("orval " + GetParam().args[0] + ": ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(std::string(" (") + GetParam().codeName + " 0x"), std::string::npos) << r.err;
  // The first line break must be the last character, so there is exactly one line. An empty r.err
  // would also compare equal (npos on both sides); the prefix check above rules that out.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Driver, DriverFailure,
    ::testing::Values(FailureCase{"BadLangDriver", {"driver", "--langdriver", "NOSUCHLD"}, "ErrBadConfigValue"},
                      FailureCase{"BadLocalShare", {"driver", "--local-share", "perhaps"}, "ErrBadConfigValue"},
                      FailureCase{"BlankLocalShare", {"driver", "--local-share", " "}, "ErrInvalidParameter"},
                      FailureCase{"MissingConfig", {"driver", "--config", "/nonexistent/orval.ini"}, "ErrCannotOpen"},
                      FailureCase{"TypesBadLangDriver", {"types", "--langdriver", "NOSUCHLD"}, "ErrBadConfigValue"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
