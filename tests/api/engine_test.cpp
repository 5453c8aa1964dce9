// The Engine: starting the driver with its configuration, what it reports, and shutting down.
#include "orval/engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "code_printer.h"
#include "services.h"
#include "settings.h"
#include "test_env.h"

namespace {

// Runs the engine through start, reported settings and shutdown, with a temporary directory
// standing in for the user's home. Tests pass options, or a configuration file written by
// WriteConfig, to Start, which hands the running engine to engine_. A second start is refused
// while an engine runs, so a test that starts again first shuts the running one down or destroys
// it. The environment and the host's settings belong to the whole process, so SetUp resets the
// variables before each test, and a variable set inside a test lasts until then.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No configuration of the user running the tests may leak in.
    setenv("HOME", dir_.path().c_str(), 1);
    unsetenv("ORVAL_CONFIG");
    unsetenv("XDG_CONFIG_HOME");
  }
  // The stream creates no directories, so a name with a subdirectory needs that directory made
  // first. An existing file is truncated, which lets a loop reuse the same name with a new text on
  // each pass.
  std::string WriteConfig(const std::string& text, const std::string& name = "orval.ini") {
    std::string path = dir_.File(name);
    std::ofstream(path) << text;
    return path;
  }
  orval::Status Start(const orval::EngineOptions& options = {}) { return orval::Engine::Start(options, &engine_); }

  // Declared before engine_ and so destroyed after it: the engine shuts down while the directory
  // object still exists.
  testenv::TempDir dir_;
  std::unique_ptr<orval::Engine> engine_;
};

TEST_F(EngineTest, StartsWithTheDefaults) {
  ASSERT_TRUE(Start().ok());
  const orval::DriverSettings& s = engine_->settings();
  EXPECT_EQ(s.typeName, "VELLO");
  EXPECT_EQ(s.langDriver, "VL437US0");
  EXPECT_EQ(s.langDriverId, 0x1B);
  EXPECT_EQ(s.codePage, 437);
  // -1 means that no LOCAL SHARE entry reached the driver; an entry gives 1 or 0. The host's own
  // setting is separate and is 1 by default.
  EXPECT_EQ(s.localShare, -1);
  EXPECT_EQ(s.mdxBlockSize, 4096);
  EXPECT_EQ(s.tableLevel, 5);
  EXPECT_EQ(s.configPath, "");
  EXPECT_NE(s.driverPath.find("liborvdrv01.so"), std::string::npos);
  EXPECT_TRUE(engine_->Shutdown().ok());
  // Shutting down is not repeatable: the second call reports InvalidState, the code that other
  // calls on a stopped engine get too.
  EXPECT_EQ(engine_->Shutdown().code(), orval::Code::InvalidState);
  orval::DriverType t;
  EXPECT_EQ(engine_->GetDriverType(&t).code(), orval::Code::InvalidState);
}

TEST_F(EngineTest, OptionsAreTheStartupEntries) {
  orval::EngineOptions o;
  // The trailing blank and the lower case are deliberate: the value still reads as true, whereas
  // YES is refused in the cases below.
  o.localShare = "true ";
  o.langDriver = "vl850ml0";
  o.mdxBlockSize = "32768";
  ASSERT_TRUE(Start(o).ok());
  EXPECT_EQ(engine_->settings().localShare, 1);
  // The name is kept as it was spelled, while the lookup of its id ignores case, so vl850ml0 still
  // gives 0x37.
  EXPECT_EQ(engine_->settings().langDriver, "vl850ml0");
  EXPECT_EQ(engine_->settings().langDriverId, 0x37);
  EXPECT_EQ(engine_->settings().mdxBlockSize, 32768);
}

struct BadEntryCase {
  const char* name;
  // An entry left as nullopt is not set at all, so each case upsets one entry and the other keeps
  // its default. A blank value is different from an absent one and has its own error code.
  std::optional<std::string> localShare, langDriver;
  orval::Code code;
};

class BadEntryTest : public EngineTest, public ::testing::WithParamInterface<BadEntryCase> {};

TEST_P(BadEntryTest, FailsWithTheDriversCode) {
  orval::EngineOptions o;
  o.localShare = GetParam().localShare;
  o.langDriver = GetParam().langDriver;
  orval::Status s = Start(o);
  EXPECT_EQ(s.code(), GetParam().code);
  EXPECT_EQ(engine_, nullptr);
  EXPECT_NE(s.ToString().find(s.name()), std::string::npos);
  // A failed start leaves the process free for the next one.
  EXPECT_TRUE(Start().ok());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, BadEntryTest,
    ::testing::Values(BadEntryCase{"UnknownLangDriver", std::nullopt, "NOSUCH", orval::Code::BadConfigValue},
                      BadEntryCase{"LocalShareNotABoolean", "YES", std::nullopt, orval::Code::BadConfigValue},
                      BadEntryCase{"LocalShareBlank", "  ", std::nullopt, orval::Code::InvalidParameter}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, OneEnginePerProcess) {
  ASSERT_TRUE(Start().ok());
  std::unique_ptr<orval::Engine> second;
  orval::Status s = orval::Engine::Start({}, &second);
  EXPECT_EQ(s.name(), "ErrInUse");
  EXPECT_EQ(second, nullptr);
  // The first engine has to be gone before the next start, or that start would get ErrInUse again.
  engine_.reset();  // the destructor shuts down
  EXPECT_TRUE(orval::Engine::Start({}, &second).ok());
}

TEST_F(EngineTest, ConfigurationFileAndOptionsOverIt) {
  // Key names are matched without regard to case, and the quotes keep the blank after FALSE in the
  // value. The block size has two entries, 1024 and 2048, but the option's 8192 wins over both.
  // LOCAL SHARE in the driver section ends up in settings(), the one under [ENGINE] in
  // host::LocalShare().
  std::string path = WriteConfig(
      "[DRIVERS/VELLO/INIT]\n"
      "LANGDRIVER = VL850ML0\n"
      "mdx block size = 1024\n"
      "MDX BLOCK SIZE = 2048\n"
      "LOCAL SHARE = \"FALSE \"\n"
      "[ENGINE]\n"
      "LOCAL SHARE = FALSE\n");
  orval::EngineOptions o;
  o.configPath = path;
  o.mdxBlockSize = "8192";
  ASSERT_TRUE(Start(o).ok());
  EXPECT_EQ(engine_->settings().configPath, path);
  EXPECT_EQ(engine_->settings().langDriver, "VL850ML0");
  EXPECT_EQ(engine_->settings().localShare, 0);
  EXPECT_EQ(engine_->settings().mdxBlockSize, 8192);
  EXPECT_EQ(host::LocalShare(), 0);
}

TEST_F(EngineTest, EngineSectionSetsTheDefaultLanguageDriver) {
  orval::EngineOptions o;
  // The file has no driver section, so VL1252WE can reach the driver only as the engine's default,
  // and code page 1252 follows from it.
  o.configPath = WriteConfig("[ENGINE]\nLANGDRIVER = VL1252WE\n");
  ASSERT_TRUE(Start(o).ok());
  EXPECT_EQ(engine_->settings().langDriver, "VL1252WE");
  EXPECT_EQ(engine_->settings().codePage, 1252);
  ASSERT_TRUE(engine_->Shutdown().ok());
  // Without a configuration the engine's own settings are back to their defaults.
  ASSERT_TRUE(Start().ok());
  EXPECT_EQ(engine_->settings().langDriver, "VL437US0");
  // The host's settings outlive an Engine object, so this start must restore them rather than keep
  // what the file set before.
  EXPECT_EQ(host::LocalShare(), 1);
}

TEST_F(EngineTest, BadEngineSettingsNameTheFile) {
  // One bad value per text: a word that is no boolean, an unknown language driver, a size of zero
  // and a size with a unit suffix.
  for (const char* text : {"[ENGINE]\nLOCAL SHARE = sometimes\n", "[ENGINE]\nLANGDRIVER = NOSUCH\n",
                           "[ENGINE]\nCACHE SIZE = 0\n", "[ENGINE]\nCACHE SIZE = 8M\n"}) {
    orval::EngineOptions o;
    o.configPath = WriteConfig(text);
    orval::Status s = Start(o);
    EXPECT_EQ(s.name(), "ErrBadConfigValue") << text;
    EXPECT_EQ(s.path(), o.configPath);
  }
}

TEST_F(EngineTest, WhereTheConfigurationIsFound) {
  EXPECT_EQ(orval::Engine::DefaultConfigPath(), dir_.File(".config/orval/orval.ini"));
  // The variable replaces the .config directory under HOME. Nothing exists at the new path yet, so
  // the next start runs without a file.
  setenv("XDG_CONFIG_HOME", dir_.File("xdg").c_str(), 1);
  EXPECT_EQ(orval::Engine::DefaultConfigPath(), dir_.File("xdg/orval/orval.ini"));
  // The per-user file may be missing.
  ASSERT_TRUE(Start().ok());
  EXPECT_EQ(engine_->settings().configPath, "");
  ASSERT_TRUE(engine_->Shutdown().ok());

  std::filesystem::create_directories(dir_.File("xdg/orval"));
  WriteConfig("[DRIVERS/VELLO/INIT]\nMDX BLOCK SIZE = 512\n", "xdg/orval/orval.ini");
  ASSERT_TRUE(Start().ok());
  EXPECT_EQ(engine_->settings().mdxBlockSize, 512);
  ASSERT_TRUE(engine_->Shutdown().ok());

  // A file named by ORVAL_CONFIG must exist.
  setenv("ORVAL_CONFIG", dir_.File("missing.ini").c_str(), 1);
  // ORVAL_CONFIG goes before XDG_CONFIG_HOME, which is still set and has a valid file by now. The
  // path is returned without a check that the file exists; only Start reports that.
  EXPECT_EQ(orval::Engine::DefaultConfigPath(), dir_.File("missing.ini"));
  orval::Status s = Start();
  EXPECT_EQ(s.name(), "ErrCannotOpen");
  EXPECT_EQ(s.path(), dir_.File("missing.ini"));
}

TEST_F(EngineTest, RememberedAnswersOfItsSession) {
  ASSERT_TRUE(Start().ok());
  uint8_t* context = nullptr;
  ASSERT_EQ(host::EngineGetContext(0, 0, &context), 0);
  // Two bits, 6 in all, are written straight into the context, and RememberedAnswers must return
  // the same word.
  uint32_t word = 0x4 | 0x2;
  std::memcpy(context + kContextRememberedAnswers, &word, 4);
  EXPECT_EQ(engine_->RememberedAnswers(), word);
  engine_->ForgetAnswers();
  // word still holds 6 here, so the zero expected below can come only from the context that
  // ForgetAnswers cleared.
  std::memcpy(&word, context + kContextRememberedAnswers, 4);
  EXPECT_EQ(word, 0u);
}

TEST_F(EngineTest, MissingDriverModule) {
  orval::EngineOptions o;
  o.driverPath = dir_.File("liborvdrv01.so");
  orval::Status s = Start(o);
  EXPECT_EQ(s.name(), "ErrModuleNotFound");
  EXPECT_EQ(s.path(), o.driverPath);
  // A library that is no driver.
  o.driverPath = testenv::BuildDir() + "/lib/liblgx01.so";
  s = Start(o);
  EXPECT_EQ(s.name(), "ErrEntryNotFound");
  // One that claims to start but hands out no driver.
  o.driverPath = testenv::BuildDir() + "/lib/liborvdrvempty.so";
  s = Start(o);
  EXPECT_EQ(s.name(), "ErrInvalidState");
  EXPECT_EQ(engine_, nullptr);
  // None of the three failed starts above may keep the process claimed, or this one would fail
  // with ErrInUse.
  EXPECT_TRUE(Start().ok());
}

}  // namespace
