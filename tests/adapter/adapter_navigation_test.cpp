// The adapter's own positioning over real tables: going to a record number, the move check
// and positioning on another cursor's record.
#include <cstring>

#include "abi/cursor_props.h"
#include "adapter/adapter_open.h"
#include "callbacks.h"
#include "cursor/table_cursor.h"
#include "cursor_fixture.h"
#include "storage/dbf/dbf_file.h"

namespace cursortest {
namespace {

// Drives an adapter's moves through its ops table and reads the resulting position straight from
// the table cursor, so a wrong landing shows even when the result code is right. The fixture
// writes two five-record tables, which gives the tests their end positions. Adapters opened over
// them gather in one list and are closed together at teardown. The last test works on the file
// object two cursors share, to see a write made there reach the application through a callback.
class AdapterNavigationTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    WriteTable("CUST.DBF", KnownFields(), 5);
    WriteTable("ORDERS.DBF", KnownFields(), 5);
  }
  void TearDown() override {
    // The adapters were opened on db_, so they are closed before the base fixture is torn down.
    for (CursorAdapter* a : open_) a->ops->Close(a);
    CursorTest::TearDown();
  }
  CursorAdapter* OpenAdapter(const char* name = "CUST") {
    CursorAdapter* a = nullptr;
    EXPECT_EQ(OpenCursorAdapter(db_.object(), name, "VELLO", nullptr, nullptr, 0, {0, 0, 0, 0}, &a), 0);
    // Teardown closes what is listed here, so a test must not also close such an adapter itself.
    if (a) open_.push_back(a);
    return a;
  }
  static uint32_t RecNo(CursorAdapter* a) { return a->tableCursor->currentRecNo; }

  std::vector<CursorAdapter*> open_;
};

TEST_F(AdapterNavigationTest, GoToRecNoStopsAtTheEndsOfTheTable) {
  CursorAdapter* a = OpenAdapter();
  struct Case {
    uint32_t recNo;
    Result result;
    uint32_t position;
  };
  // The failing moves still change the position: 6 of 5 records leaves the cursor after the last,
  // and 0 then takes it from there to before the first.
  for (const Case& c : {Case{1, 0, 1}, Case{5, 0, 5}, Case{6, ErrEndOfTable, kRecNoAfterLast},
                        Case{0, ErrBeginOfTable, kRecNoBeforeFirst}}) {
    EXPECT_EQ(a->ops->GoToRecNo(a, c.recNo), c.result) << c.recNo;
    EXPECT_EQ(RecNo(a), c.position) << c.recNo;
  }
  ASSERT_EQ(a->ops->GoToRecNo(a, 4), 0);
  uint8_t record[64] = {};
  EXPECT_EQ(a->ops->GetRecord(a, 0, record, nullptr), 0);
  // Had GetRecord moved the cursor off 4, this step would not end at 5.
  EXPECT_EQ(a->ops->GetNextRecord(a, 0, record, nullptr), 0);
  EXPECT_EQ(RecNo(a), 5u);
}

TEST_F(AdapterNavigationTest, MoveCheckMeasuresWithoutMoving) {
  CursorAdapter* a = OpenAdapter();
  ASSERT_EQ(a->ops->GoToRecNo(a, 2), 0);
  // Both words go in as the distance wanted and come back as the distance possible: from record 2
  // of 5, five back is cut to 1 and five forward to 3.
  int16_t backward = 5, forward = 5;
  EXPECT_EQ(a->ops->MoveCheck(a, &backward, &forward), 0);
  EXPECT_EQ(backward, 1);
  EXPECT_EQ(forward, 3);
  EXPECT_EQ(RecNo(a), 2u);
  backward = 1;
  forward = 2;
  EXPECT_EQ(a->ops->MoveCheck(a, &backward, &forward), 0);
  EXPECT_EQ(backward, 1);
  EXPECT_EQ(forward, 2);
}

TEST_F(AdapterNavigationTest, SetToCursorLandsOnTheSameRecordOfTheSameTable) {
  CursorAdapter* a = OpenAdapter();
  CursorAdapter* b = OpenAdapter();
  ASSERT_EQ(b->ops->GoToRecNo(b, 3), 0);
  EXPECT_EQ(a->ops->SetToCursor(a, b), 0);
  EXPECT_EQ(RecNo(a), 3u);
  CursorAdapter* other = OpenAdapter("ORDERS");
  ASSERT_EQ(other->ops->GoToRecNo(other, 5), 0);
  EXPECT_EQ(a->ops->SetToCursor(a, other), ErrDifferentTables);
  // The refused call leaves the cursor on 3, not on the other table's 5.
  EXPECT_EQ(RecNo(a), 3u);
}

TEST_F(AdapterNavigationTest, ACloneStartsWhereItsSourceStands) {
  CursorAdapter* a = OpenAdapter();
  ASSERT_EQ(a->ops->GoToRecNo(a, 4), 0);
  CursorAdapter* clone = nullptr;
  ASSERT_EQ(a->ops->Clone(a, 0, 0, &clone), 0);
  // A clone needs its own Close, so it joins the list.
  open_.push_back(clone);
  EXPECT_EQ(RecNo(clone), 4u);
  EXPECT_EQ(clone->ops->GetPriorRecord(clone, 0, nullptr, nullptr), 0);
  EXPECT_EQ(RecNo(clone), 3u);
  EXPECT_EQ(RecNo(a), 4u);
}

// A record written through another cursor's file object (the one both cursors share) raises the
// file's change counter; the reread tells the application of it once, and only once.
TEST_F(AdapterNavigationTest, ARereadReportsAWriteThroughAnotherCursorOnce) {
  std::vector<uint16_t> kinds;
  host::ClearCallbackHandlers();
  host::SetCallbackHandler(
      kCallbackTableChanged,
      [](void* heard, const host::CallbackInvocation& call, uint16_t* answer) -> Result {
        static_cast<std::vector<uint16_t>*>(heard)->push_back(call.kind);
        *answer = 0;
        return 0;
      },
      &kinds);
  CursorAdapter* here = OpenAdapter();
  CursorAdapter* elsewhere = OpenAdapter();
  ASSERT_EQ(here->tableCursor->file, elsewhere->tableCursor->file);
  EXPECT_EQ(here->ops->Reread(here), 0);
  EXPECT_TRUE(kinds.empty()) << "nothing changed yet";

  DbfFile* file = elsewhere->tableCursor->file;
  uint8_t* record = nullptr;
  ASSERT_EQ(file->ops->GetRecordForUpdate(file, 2, &record, 0), 0);
  // Byte 0 of a DBF record is its deletion mark; byte 1 begins the first field.
  record[1] = 'Z';
  ASSERT_EQ(file->ops->ReleaseRecord(file, 1), 0);
  EXPECT_EQ(here->ops->Reread(here), 0);
  EXPECT_EQ(kinds, std::vector<uint16_t>{5});
  // The reread brings the adapter's stamp level with the file's counter, which keeps the next
  // reread silent.
  EXPECT_EQ(here->changeStamp, file->changeCount);
  EXPECT_EQ(here->ops->Reread(here), 0);
  EXPECT_EQ(kinds.size(), 1u) << "the same change is told once";
  // The handler holds the address of the local vector, so it must go before the vector does.
  host::ClearCallbackHandlers();
}

}  // namespace
}  // namespace cursortest
