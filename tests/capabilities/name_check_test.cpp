// Dispatch slots 13 and 24: short names under the identifier sets, file names rebuilt from
// their parts, and the table file name rule that keeps a table's name clear of the companion
// files of another table.
#include "frame/name_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "abi/dispatch_table.h"
#include "abi/engine_services.h"
#include "module/startup.h"
#include "test_env.h"

namespace {

class NameCheck : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(XDRVINIT(0, nullptr, nullptr, nullptr, &driver_), 0); }
  // GoogleTest runs TearDown even when the assertion in SetUp has failed, and driver_ may then
  // still be null.
  void TearDown() override {
    if (driver_) driver_->dispatchTable->Shutdown(driver_);
  }
  // The buffer is filled with '~' so that untouched output can be told from a written name.
  // Copying through c_str() stops at the first NUL, so out receives just the name, or all kMaxPath
  // + 1 tildes when nothing was written.
  Result Check(const std::string& in, uint16_t kind, const char* ldName = nullptr, std::string* out = nullptr) {
    std::string buffer(kMaxPath + 1, '~');
    Result rc = driver_->dispatchTable->CheckName(driver_, in.c_str(), buffer.data(), kind, ldName);
    if (out) *out = buffer.c_str();
    return rc;
  }
  void Touch(const std::string& name) { std::ofstream(dir_.File(name)) << "x"; }

  DriverObject* driver_ = nullptr;
  testenv::TempDir dir_;
};

TEST_F(NameCheck, TableFileNameRule) {
  // Only these two files exist; no T file is made, so T.AB and T.ABC both pass. A clash depends on
  // the name and the first two letters of the extension: HAS.ABD meets HAS.AB, HAS.AC does not.
  // T.CAT passes although its third letter is T, as in the refused T.DBT.
  Touch("HAS.AB");
  Touch("pair.xyz");
  const struct {
    const char* name;
    bool acceptable;
  } cases[] =
      {
          {"T.DBF", true},    {"T.CAT", true},    {"T.dbf", true},    {"T.DBX", false}, {"T.DBT", false},
          {"T.abx", false},   {"T.abt", false},   {"T.MDX", false},   {"T.A_B", false}, {"T._", false},
          {"T.A_", false},    {"T.A", true},      {"T", true},        {"T.ABC", true},  {"T.AB", true},
          {"T.ABCD", true},   {"HAS.ABC", false},  // HAS.AB exists: its companions would be HAS.ABX and HAS.ABT
          {"HAS.ABD", false}, {"HAS.AC", true},   {"PAIR.XY", false},  // matches pair.xyz, letter case aside
          {"PAIR.XZ", true},
      };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File(c.name);
    std::string out;
    EXPECT_EQ(Check(path, NameKindTableFile, nullptr, &out), c.acceptable ? 0 : ErrInvalidFileName);
    // Output is compared only for accepted names; what a refusal leaves in the buffer is not fixed
    // here.
    if (c.acceptable) {
      EXPECT_EQ(out, path);
    }
    // Kind 2 is a plain file name: the rule does not apply.
    EXPECT_EQ(Check(path, NameKindFile, nullptr, &out), 0);
    EXPECT_EQ(out, path);
  }
}

TEST_F(NameCheck, FileNameIsRebuiltFromItsParts) {
  std::string out;
  // Both kinds of slash come back as given, and .DBX, which the table rule refuses, passes as a
  // plain file name.
  ASSERT_EQ(Check("rel/dir\\Some.DBX", NameKindFile, nullptr, &out), 0);
  EXPECT_EQ(out, "rel/dir\\Some.DBX");
  ASSERT_EQ(Check("Bare", NameKindTableFile, nullptr, &out), 0);
  EXPECT_EQ(out, "Bare");
  EXPECT_EQ(Check("dir/", NameKindFile, nullptr, &out), ErrInvalidFileName) << "no name part";
  EXPECT_EQ(Check(std::string(kMaxPath + 1, 'n'), NameKindFile), ErrInvalidFileName);
  // A null output buffer is allowed; the call then just gives its verdict.
  EXPECT_EQ(driver_->dispatchTable->CheckName(driver_, "A.DBF", nullptr, NameKindFile, nullptr), 0);
}

TEST_F(NameCheck, ShortNamesFollowTheIdentifierSets) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {
      {"NAME", true}, {"name", true}, {"N_1", true},  {"A234567890", true}, {"A2345678901", false},
      {"", false},    {"1AB", false}, {"_AB", false}, {"AB-C", false},      {"\x82TE", true},
  };
  // No driver name, an empty one and the driver's own must give the same verdict. Ten characters
  // is the longest name: A234567890 passes, A2345678901 fails.
  for (uint16_t kind : {NameKindShort, NameKindShortOther}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " '" << c.name << "'");
      EXPECT_EQ(Check(c.name, kind) == 0, c.valid);
      EXPECT_EQ(Check(c.name, kind, "") == 0, c.valid) << "an empty language driver name";
      EXPECT_EQ(Check(c.name, kind, "vl437us0") == 0, c.valid) << "the driver's own, letter case aside";
    }
  }
  EXPECT_EQ(driver_->dispatchTable->CheckName(driver_, "NAME", nullptr, NameKindShort, nullptr), 0);
}

TEST_F(NameCheck, ShortNamesUnderAnotherLanguageDriver) {
  // 0x82 is a letter in code page 437 and a quotation mark in 1252; 0xE9 the other way round.
  EXPECT_EQ(Check("\x82TE", NameKindShort, "VL1252WE"), ErrFieldTooWide);
  // The hex escape ends at T, which is no hex digit, so the name is the three bytes E9 54 45.
  EXPECT_EQ(Check("\xE9TE", NameKindShort, "VL1252WE"), 0);
  EXPECT_EQ(Check("T\xE9_1", NameKindShort, "VL1252WE"), 0);
  EXPECT_EQ(Check("1TE", NameKindShort, "VL1252WE"), ErrFieldTooWide);
  EXPECT_NE(Check("NAME", NameKindShort, "NOSUCHLD"), 0) << "an unknown language driver fails the check";
}

TEST_F(NameCheck, OtherKindsLeaveTheOutputAlone) {
  std::string out;
  EXPECT_EQ(Check("1 not a name", 4, nullptr, &out), 0);
  // The tildes are all still there, so this kind accepts the name without writing it out.
  EXPECT_EQ(out, std::string(kMaxPath + 1, '~'));
}

TEST_F(NameCheck, NamedValidationOfSlot24) {
  const DispatchTable* t = driver_->dispatchTable;
  // The last argument decides: with 0 even a valid name gives ErrNotSupported, with 1 it is
  // checked against the named driver's sets.
  EXPECT_EQ(t->ValidateNameLd(driver_, "NAME", 0, "VL437US0", 0), ErrNotSupported);
  EXPECT_EQ(t->ValidateNameLd(driver_, "NAME", 0, "VL437US0", 1), 0);
  EXPECT_EQ(t->ValidateNameLd(driver_, "N_1", 0, "VL437US0", 1), 0);
  EXPECT_NE(t->ValidateNameLd(driver_, "1NAME", 0, "VL437US0", 1), 0);
  EXPECT_NE(t->ValidateNameLd(driver_, "A2345678901", 0, "VL437US0", 1), 0);
  EXPECT_EQ(t->ValidateNameLd(driver_, "\xE9TE", 0, "VL1252WE", 1), 0);
  EXPECT_NE(t->ValidateNameLd(driver_, "NAME", 0, "NOSUCHLD", 1), 0);
}

}  // namespace
