// Opening, cloning and closing adapters on real tables, and the property record the adapter
// completes.
#include "adapter/adapter_open.h"

#include <cstring>
#include <string>

#include "abi/cursor_props.h"
#include "cursor_fixture.h"
#include "cursors.h"
#include "error_stack.h"
#include "storage/dbf/dbf_file.h"

namespace cursortest {
namespace {

// Opens, clones and closes adapters on a three-record table, then checks the adapter's fields, the
// table cursor beneath it and the property record it returns. Two shared measures show whether an
// open or close left something behind: the count of registered cursors, compared with the one
// taken at setup, and the use count of the file object. Tests of failing opens hand in a non-null
// pointer and expect null back.
class AdapterOpenTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    WriteTable("CUST.DBF", KnownFields(), 3);
    host::ClearReportedErrors();
    // Taken before the test opens an adapter, so later counts are compared with this rather than
    // with zero.
    baseline_ = host::RegisteredCursorCount();
  }
  Result OpenAdapter(CursorAdapter** a, const char* indexFile = nullptr, const char* tag = nullptr,
                     OpenModes modes = {0, 0, 2, 0}) {
    return OpenCursorAdapter(db_.object(), "CUST", "VELLO", indexFile, tag, 0, modes, a);
  }
  // Nothing of earlier opens stays: a new open is the file's only user.
  void ExpectNothingOpen() {
    EXPECT_EQ(host::RegisteredCursorCount(), baseline_);
    CursorAdapter* a = nullptr;
    ASSERT_EQ(OpenAdapter(&a), 0);
    // A leftover cursor on the file would make this 2, as a live clone does.
    EXPECT_EQ(a->tableCursor->file->useCount, 1);
    a->ops->Close(a);
  }

  size_t baseline_ = 0;
};

TEST_F(AdapterOpenTest, OpenFillsTheAdapterInNaturalOrder) {
  // A null and an empty index name both open without an index, even though a tag is given: no
  // order becomes active.
  for (const char* index : {static_cast<const char*>(nullptr), ""}) {
    CursorAdapter* a = nullptr;
    ASSERT_EQ(OpenAdapter(&a, index, "NAME"), 0);
    ASSERT_NE(a, nullptr);
    // The ops pointer and self both point into the adapter's own memory, so a bytewise copy would
    // still refer to the original.
    EXPECT_EQ(a->ops, &a->opsTable);
    EXPECT_EQ(a->self, a);
    EXPECT_EQ(a->engineFixedWord1, 5);
    EXPECT_EQ(a->engineFixedWord2, 0);
    EXPECT_EQ(a->database, db_.object());
    EXPECT_EQ(a->activeOrder, nullptr);
    EXPECT_EQ(a->scratchRecord, nullptr);
    ASSERT_NE(a->tableCursor, nullptr);
    EXPECT_EQ(a->tableCursor->owner, reinterpret_cast<uintptr_t>(a));
    EXPECT_EQ(a->tableCursor->translation.translationMode, 2);
    EXPECT_EQ(a->ops->Close(a), 0);
  }
  ExpectNothingOpen();
}

TEST_F(AdapterOpenTest, TheOpenModesReachTheTableCursor) {
  CursorAdapter* a = nullptr;
  // The first two modes give read-only and exclusive; the third, 0 here and 2 by default, arrives
  // as the translation mode.
  ASSERT_EQ(OpenAdapter(&a, nullptr, nullptr, {1, 1, 0, 0}), 0);
  EXPECT_EQ(a->tableCursor->openMode, kOpenReadOnly);
  EXPECT_EQ(a->tableCursor->shareMode, kShareExclusive);
  EXPECT_EQ(a->tableCursor->translation.translationMode, 0);
  uint16_t word = 0;
  // One byte is less than a whole record of this table, which is enough only while the read-only
  // refusal comes before the record is read.
  const uint8_t record[1] = {' '};
  EXPECT_EQ(a->ops->ModifyRecord(a, record, 0, 0, &word), ErrReadOnlyTable);
  a->ops->Close(a);
}

TEST_F(AdapterOpenTest, AnIndexNameTheDatabaseCannotExpandFailsTheOpenAndIsReported) {
  const std::string tooLong(kMaxPath + 8, 'X');
  // Starting from a non-null value proves that the failed open itself sets the pointer to null.
  CursorAdapter* a = reinterpret_cast<CursorAdapter*>(1);
  // The caller gets one code while the error report carries another, with the index name as its
  // context.
  EXPECT_EQ(OpenAdapter(&a, tooLong.c_str(), "NAME"), ErrBadIndexName);
  EXPECT_EQ(a, nullptr);
  auto errors = host::ReportedErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, ErrInvalidFileName);
  EXPECT_EQ(errors[0].contextKind, kContextIndexName);
  // The report names the index as it was given.
  EXPECT_FALSE(errors[0].text.empty());
  // The reported text may be shorter than the name given, so only as many characters as it holds
  // are compared.
  EXPECT_EQ(tooLong.compare(0, errors[0].text.size(), errors[0].text), 0);
  ExpectNothingOpen();
}

TEST_F(AdapterOpenTest, AnIndexThatCannotBeOpenedFailsTheOpenAndLeavesNothingOpen) {
  CursorAdapter* a = reinterpret_cast<CursorAdapter*>(1);
  // The table itself exists, so this failure must also give back whatever was opened of it.
  EXPECT_NE(OpenAdapter(&a, "MISSING.NDX", nullptr), 0);
  EXPECT_EQ(a, nullptr);
  ExpectNothingOpen();
}

TEST_F(AdapterOpenTest, AMissingTableFailsWithoutAnAdapter) {
  CursorAdapter* a = reinterpret_cast<CursorAdapter*>(1);
  EXPECT_NE(OpenCursorAdapter(db_.object(), "NOSUCH", "VELLO", nullptr, nullptr, 0, {0, 0, 0, 0}, &a), 0);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(host::RegisteredCursorCount(), baseline_);
}

TEST_F(AdapterOpenTest, CloneOpensASecondCursorOnTheFileThatOutlivesItsSource) {
  CursorAdapter* a = nullptr;
  ASSERT_EQ(OpenAdapter(&a), 0);
  CursorAdapter* clone = nullptr;
  ASSERT_EQ(a->ops->Clone(a, 0, 0, &clone), 0);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->database, a->database);
  EXPECT_EQ(clone->driver, a->driver);
  EXPECT_EQ(clone->tableCursor->file, a->tableCursor->file);
  EXPECT_EQ(clone->tableCursor->file->useCount, 2);
  uintptr_t owner = 0;
  EXPECT_EQ(clone->tableCursor->ops->GetOwner(clone->tableCursor, &owner), 0);
  // The owner is the clone's own address, not one carried over from its source.
  EXPECT_EQ(owner, reinterpret_cast<uintptr_t>(clone));
  uint16_t shareCount = 0;
  EXPECT_EQ(clone->ops->GetShareCount(clone, &shareCount), 0);
  EXPECT_EQ(shareCount, 2);

  // The source closes first on purpose: the use count drops from 2 to 1, and the clone must still
  // answer for the file's path.
  EXPECT_EQ(a->ops->Close(a), 0);
  char path[kMaxPath + 1] = {};
  uint16_t returned = 0;
  EXPECT_EQ(clone->ops->GetProp(clone, kPropFullPath, sizeof path, path, &returned), 0);
  EXPECT_EQ(std::string(path), Path("CUST.DBF"));
  EXPECT_EQ(clone->tableCursor->file->useCount, 1);
  EXPECT_EQ(clone->ops->Close(clone), 0);
  ExpectNothingOpen();
}

TEST_F(AdapterOpenTest, TheReadOnlyCloneModeReachesTheTableCursor) {
  CursorAdapter* a = nullptr;
  ASSERT_EQ(OpenAdapter(&a), 0);
  CursorAdapter* clone = nullptr;
  ASSERT_EQ(a->ops->Clone(a, 1, 0, &clone), 0);
  EXPECT_EQ(clone->tableCursor->openMode, kOpenReadOnly);
  // Read-only applies to the clone alone, though both cursors share one file object.
  EXPECT_EQ(a->tableCursor->openMode, kOpenReadWrite);
  clone->ops->Close(clone);
  a->ops->Close(a);
}

TEST_F(AdapterOpenTest, ThePropertyRecordCarriesTheNaturalOrderWords) {
  CursorAdapter* a = nullptr;
  ASSERT_EQ(OpenAdapter(&a), 0);
  // A null record is accepted and the call still succeeds.
  EXPECT_EQ(a->ops->GetCursorProps(a, nullptr), 0);
  CursorProps props;
  // The fill makes the zeros expected below count as written: an untouched field would still hold
  // 0xEE bytes.
  std::memset(&props, 0xEE, sizeof props);
  EXPECT_EQ(a->ops->GetCursorProps(a, &props), 0);
  EXPECT_EQ(props.orderActive, 0);
  EXPECT_EQ(props.keyLayout, 0);
  EXPECT_EQ(props.bookmarkSize, a->tableCursor->ops->GetBookmarkSize(a->tableCursor));
  // Without this, the comparison above would also pass if both sizes were 0.
  EXPECT_NE(props.bookmarkSize, 0);
  EXPECT_EQ(props.bookmarkStable, 1);
  EXPECT_EQ(props.fieldCount, 4);
  a->ops->Close(a);
}

}  // namespace
}  // namespace cursortest
