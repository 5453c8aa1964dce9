/*
 * Checks the file name services, which take paths apart, put them together, change extensions,
 * validate names and pick unused temporary names. They work on plain character buffers that the
 * caller supplies, so the tests also look at what a refused call leaves in the buffer. Most cases
 * are tables of an input beside its expected output; the temporary name test needs real files in a
 * directory of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine_files.h"
#include "test_env.h"

namespace {

struct Parts {
  std::string drive, dir, name, ext;
};

TEST(SplitPath, Cases) {
  // The directory runs through the last slash or backslash, and the extension starts after the
  // last dot behind it. "a.b/c.d.e" therefore gives "a.b/", "c.d" and "e". A dot that opens the
  // name belongs to the name, so ".hidden" has no extension.
  struct Case {
    const char* path;
    Parts parts;
  } cases[] = {
      {"/data/orders.dbf", {"", "/data/", "orders", "dbf"}},
      {"C.DBF", {"", "", "C", "DBF"}},
      {"dir\\sub\\T", {"", "dir\\sub\\", "T", ""}},
      {"a.b/c.d.e", {"", "a.b/", "c.d", "e"}},
      {"/x/.hidden", {"", "/x/", ".hidden", ""}},
      {"name.", {"", "", "name", ""}},
  };
  for (const Case& c : cases) {
    char drive[8], dir[64], name[64], ext[16];
    ASSERT_EQ(host::EngineSplitPath(c.path, drive, dir, name, ext), 0) << c.path;
    EXPECT_EQ(drive, c.parts.drive) << c.path;
    EXPECT_EQ(dir, c.parts.dir) << c.path;
    EXPECT_EQ(name, c.parts.name) << c.path;
    EXPECT_EQ(ext, c.parts.ext) << c.path;
  }
  char name[16];
  // Parts the caller does not want may be null.
  EXPECT_EQ(host::EngineSplitPath("/a/b.c", nullptr, nullptr, name, nullptr), 0);
  EXPECT_STREQ(name, "b");
  // A path without a name part is an error, even when it has a directory.
  for (const char* bad : {"", "dir/", "dir\\"})
    EXPECT_NE(host::EngineSplitPath(bad, nullptr, nullptr, name, nullptr), 0) << bad;
  EXPECT_EQ(host::EngineSplitPath(std::string(kMaxPath + 1, 'x').c_str(), nullptr, nullptr, nullptr, nullptr),
            ErrInvalidFileName);
}

TEST(MakePath, Cases) {
  // A separator is added when the directory lacks one and a dot when the extension lacks one, so
  // "/data" with ".MDX" and "/data/" with "dbf" both join without doubling either. A null part
  // counts as an empty one.
  struct Case {
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
    const char* path;
  } cases[] = {
      {"", "/data/", "orders", "dbf", "/data/orders.dbf"},
      {nullptr, "/data", "orders", ".MDX", "/data/orders.MDX"},
      {nullptr, nullptr, "T", nullptr, "T"},
      {"", "", "T", "", "T"},
      {nullptr, "dir\\", "T", "X", "dir\\T.X"},
  };
  for (const Case& c : cases) {
    char out[64];
    ASSERT_EQ(host::EngineMakePath(out, c.drive, c.dir, c.name, c.ext), 0) << c.path;
    EXPECT_STREQ(out, c.path);
  }
  // The slash and kMaxPath letters make one character too many. The 'u' still in front shows that
  // the refusal comes before the start of the buffer is written.
  std::string big(kMaxPath, 'n');
  std::string out(kMaxPath + 1, 'u');
  EXPECT_EQ(host::EngineMakePath(out.data(), nullptr, "/", big.c_str(), nullptr), ErrInvalidFileName);
  EXPECT_EQ(out[0], 'u');
}

TEST(Extensions, SetGetStrip) {
  // Setting replaces the text after the last dot of the name, and an empty extension takes the dot
  // away too. The dot in "/d.x/t" belongs to the directory, so DBF is appended there. Stripping
  // removes a dbf extension and leaves "t.old.dat" whole.
  struct Case {
    const char* path;
    const char* ext;
    const char* set;
    const char* got;
    const char* stripped;
  } cases[] = {
      {"/d/t.dbf", "MDX", "/d/t.MDX", "dbf", "/d/t"},
      {"/d.x/t", "DBF", "/d.x/t.DBF", "", "/d.x/t"},
      {"t.old.dat", "FPT", "t.old.FPT", "dat", "t.old.dat"},
      {"t.dbf", "", "t", "dbf", "t"},
  };
  for (const Case& c : cases) {
    char out[64];
    ASSERT_EQ(host::EngineSetExtension(out, c.path, c.ext), 0);
    EXPECT_STREQ(out, c.set) << c.path;
    ASSERT_EQ(host::EngineGetExtension(c.path, out), 0);
    EXPECT_STREQ(out, c.got) << c.path;
    ASSERT_EQ(host::EngineStripTableExtension(c.path, out), 0);
    EXPECT_STREQ(out, c.stripped) << c.path;
  }
  char out[64];
  ASSERT_EQ(host::EngineNormalizeTablePath("a\\\\b//c.dbf", out), 0);
  EXPECT_STREQ(out, "a/b/c.dbf");
  ASSERT_EQ(host::EngineNormalizeFileName("LongFileName", out), 0);
  EXPECT_STREQ(out, "LongFileName");
}

TEST(ValidateName, Cases) {
  // The first character must come from start and the later ones from either set. Both hold
  // capitals at most, so "name" is refused rather than converted.
  const char* start = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const char* chars = "0123456789_";
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"NAME", true},  {"N_1", true},   {"A234567890", true}, {"A2345678901", false}, {"", false},
      {"1ABC", false}, {"_ABC", false}, {"AB-C", false},      {"name", false},        {"AB C", false},
  };
  for (const Case& c : cases) {
    char out[16] = "unchanged";
    Result r = host::EngineValidateName(c.name, out, start, chars, 10, 0);
    EXPECT_EQ(r == 0, c.valid) << c.name;
    // The output is written on success alone; after a refusal it still holds its old text.
    EXPECT_STREQ(out, c.valid ? c.name : "unchanged") << c.name;
  }
  EXPECT_EQ(host::EngineValidateName("NAME", nullptr, start, chars, 10, 0), 0);
}

TEST(TempName, CountsUpPastExistingFiles) {
  testenv::TempDir dir;
  enginetest::WriteFile(dir.File("TEMP000.NDX"), "");
  enginetest::WriteFile(dir.File("temp001.ndx"), "");
  std::string name = dir.File("TEMP000.NDX");
  // The new name is written over the old one, so the string is stretched to give the service a
  // buffer of full path size.
  name.resize(kMaxPath + 1);
  ASSERT_EQ(host::EngineMakeTempName(name.data()), 0);
  // The existing "temp001.ndx" rules out TEMP001 although its case differs, so the count goes on
  // to 002.
  EXPECT_STREQ(name.c_str(), dir.File("TEMP002.NDX").c_str());
  std::string bare = dir.File("TMP");
  bare.resize(kMaxPath + 1);
  ASSERT_EQ(host::EngineMakeTempName(bare.data()), 0);
  // A name without a number gets three digits appended, starting at 000.
  EXPECT_STREQ(bare.c_str(), dir.File("TMP000").c_str());
}

}  // namespace
