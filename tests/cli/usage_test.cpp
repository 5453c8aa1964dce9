// The program's command line: help on standard output, usage errors with exit status 2.
#include <gtest/gtest.h>

#include "run_orval.h"

namespace {

class Usage : public ::testing::Test {
 protected:
  testenv::TempDir home_;
};

TEST_F(Usage, HelpListsTheCommands) {
  OrvalRun r = RunOrval({"--help"}, home_);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("  driver "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  types "), std::string::npos) << r.out;
  r = RunOrval({}, home_);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("usage: orval COMMAND"), std::string::npos);
}

TEST_F(Usage, EveryCommandHasHelp) {
  for (const char* command : {"driver", "types", "info", "list", "count", "export"}) {
    OrvalRun r = RunOrval({command, "--help"}, home_);
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_EQ(r.out.rfind(std::string("usage: orval ") + command, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--langdriver NAME"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(Usage, BadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"nosuch"}, "unknown command 'nosuch'"},
      {{"driver", "--bogus"}, "unknown option '--bogus'"},
      {{"driver", "--langdriver"}, "option '--langdriver' needs a value"},
      {{"types", "--json=yes"}, "option '--json' takes no value"},
      {{"types", "extra"}, "unexpected argument 'extra'"},
      {{"info"}, "give one TABLE"},
      {{"list", "a.dbf", "b.dbf"}, "give one TABLE"},
      {{"list", "--csv", "--json", "a.dbf"}, "not both"},
      {{"export", "a.dbf"}, "give --csv FILE or --json FILE"},
      {{"count", "--limit", "3", "a.dbf"}, "unknown option '--limit'"},
  };
  for (const Case& c : cases) {
    OrvalRun r = RunOrval(c.args, home_);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

}  // namespace
