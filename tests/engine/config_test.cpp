/*
 * Loads a small settings file and reads it back in two ways: by full path through the handle in
 * the locked system record, and as a list of a section's entries. Section names match without
 * regard to case, and quoted values keep their inner spaces. The settings are global to the
 * process, so the test ends by clearing them.
 */
#include "config.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine_files.h"
#include "test_env.h"

namespace {

TEST(Config, TableCreateEntriesByPath) {
  testenv::TempDir dir;
  enginetest::WriteFile(dir.File("orval.ini"),
                        "; comment\n[DRIVERS/VELLO/INIT]\nLOCAL SHARE = \"true \"\n"
                        "[drivers/vello/table create]\nlevel = 4\nMDX BLOCK SIZE=1024\nMDX BLOCK SIZE=2048\n");
  ASSERT_EQ(host::LoadConfig(dir.File("orval.ini")), 0);
  EngineSystemRecord* system = host::EngineLockSystem();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->passFailedBlockWrites, 0);
  char path[82], value[81];
  // The path is built in upper case while the file spells the section and key in lower case; the
  // read below finds the entry all the same.
  ASSERT_EQ(host::EngineConfigPath(system->configHandle, path, "DRIVERS", "VELLO", "TABLE CREATE", "LEVEL", 0, 0), 0);
  EXPECT_STREQ(path, "DRIVERS/VELLO/TABLE CREATE/LEVEL");
  ASSERT_EQ(host::EngineConfigRead(system->configHandle, path, sizeof value, value), 0);
  EXPECT_STREQ(value, "4");
  ASSERT_EQ(host::EngineConfigRead(system->configHandle, "DRIVERS/VELLO/TABLE CREATE/MDX BLOCK SIZE", 81, value), 0);
  EXPECT_STREQ(value, "2048");  // the later entry wins
  EXPECT_NE(host::EngineConfigRead(system->configHandle, "DRIVERS/VELLO/TABLE CREATE/MEMO FILE BLOCK SIZE", 81, value),
            0);
  // One byte has room for the terminator only, not for "4" as well.
  EXPECT_EQ(host::EngineConfigRead(system->configHandle, "DRIVERS/VELLO/TABLE CREATE/LEVEL", 1, value),
            ErrBufferTooSmall);
  EXPECT_EQ(host::EngineUnlockSystem(), 0);

  std::vector<host::ConfigEntry> startup = host::ConfigSection(host::kStartupSection);
  // Entries of the table create section do not show up here.
  ASSERT_EQ(startup.size(), 1u);
  EXPECT_EQ(startup[0].key, "LOCAL SHARE");
  EXPECT_EQ(startup[0].value, "true ");

  EXPECT_EQ(host::LoadConfig(dir.File("missing.ini")), ErrCannotOpen);
  host::ClearConfig();
  EXPECT_NE(host::EngineConfigRead(system->configHandle, "DRIVERS/VELLO/TABLE CREATE/LEVEL", 81, value), 0);
}

}  // namespace
