// A walk with Next in record order reads blocks of records ahead: it delivers what single
// reads deliver (numbers, deleted flags, values, the end), and a change made between two Next
// calls, through this cursor or another, is seen as it would be without the blocks.
#include <set>

#include "api_fixture.h"
#include "dbf_writer.h"
#include "orval/record.h"

namespace {

using orval::Cursor;

class ReadAheadTest : public ApiFixture<::testing::Test> {
 protected:
  // T.DBF: NAME C(10) "N<n>" and QTY N(5), 3000 records (several blocks of 64 KB), those in
  // deleted marked deleted.
  void MakeTable(const std::set<uint32_t>& deleted) {
    DbfSpec spec;
    spec.fields = {{"NAME", 'C', 10}, {"QTY", 'N', 5}};
    for (uint32_t n = 1; n <= kRecords; ++n) {
      std::string name = "N" + std::to_string(n);
      name.resize(10, ' ');
      std::string qty = std::to_string(n % 1000);
      qty.insert(0, 5 - qty.size(), ' ');
      spec.records.push_back((deleted.count(n) ? "*" : " ") + name + qty);
    }
    WriteDbf(dir_.File("T.DBF"), spec);
  }
  Cursor* Open() {
    EXPECT_TRUE(db_->OpenTable("T.DBF", {}, &cursor_).ok());
    return cursor_.get();
  }
  // Record numbers, deleted flags and names of a walk by Next from the first record.
  static std::vector<std::string> WalkNames(Cursor* c) {
    std::vector<std::string> seen;
    for (orval::Status s = c->First(); s.ok(); s = c->Next()) {
      std::string name;
      EXPECT_TRUE(c->GetText("NAME", &name).ok());
      seen.push_back(std::to_string(c->recordNumber()) + (c->deleted() ? "*" : " ") + name);
    }
    return seen;
  }
  static constexpr uint32_t kRecords = 3000;
};

TEST_F(ReadAheadTest, DeliversWhatSingleReadsDeliver) {
  std::set<uint32_t> deleted = {1, 2, 500, 1999, 2000, 2001, 2999};
  for (uint32_t n = 2400; n <= 2700; ++n) deleted.insert(n);
  MakeTable(deleted);
  for (bool include : {false, true}) {
    Cursor* c = Open();
    ASSERT_TRUE(c->SetIncludeDeleted(include).ok());
    std::vector<std::string> want;
    for (uint32_t n = 1; n <= kRecords; ++n)
      if (include || !deleted.count(n))
        want.push_back(std::to_string(n) + (deleted.count(n) ? "*" : " ") + "N" + std::to_string(n));
    EXPECT_EQ(WalkNames(c), want) << (include ? "deleted shown" : "deleted hidden");
    // At the end: no record, and Prior finds the last one.
    EXPECT_FALSE(c->onRecord());
    ASSERT_TRUE(c->Prior().ok());
    EXPECT_EQ(c->recordNumber(), kRecords);
    cursor_.reset();
  }
}

// A record changed and one deleted through a second cursor while the first walks: the walk
// sees both as they are when it gets there, and the cursor's own moves go on from where it
// stands.
TEST_F(ReadAheadTest, SeesChangesMadeBetweenTwoCalls) {
  MakeTable({});
  Cursor* c = Open();
  std::unique_ptr<Cursor> other;
  ASSERT_TRUE(db_->OpenTable("T.DBF", {}, &other).ok());
  ASSERT_TRUE(c->First().ok());
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(c->Next().ok());
  ASSERT_EQ(c->recordNumber(), 11u);
  ASSERT_TRUE(other->GoTo(12).ok());
  orval::Record r;
  ASSERT_TRUE(other->EditRecord(&r).ok());
  ASSERT_TRUE(r.SetText("NAME", "CHANGED").ok());
  ASSERT_TRUE(other->Update(r).ok());
  ASSERT_TRUE(other->GoTo(13).ok());
  ASSERT_TRUE(other->Delete().ok());
  ASSERT_TRUE(c->Next().ok());
  std::string name;
  ASSERT_TRUE(c->GetText("NAME", &name).ok());
  EXPECT_EQ(c->recordNumber(), 12u);
  EXPECT_EQ(name, "CHANGED");
  ASSERT_TRUE(c->Next().ok());
  EXPECT_EQ(c->recordNumber(), 14u) << "13 was deleted meanwhile";
  // Moves of the cursor itself between its Next calls.
  ASSERT_TRUE(c->Next().ok());
  ASSERT_TRUE(c->Prior().ok());
  EXPECT_EQ(c->recordNumber(), 14u);
  ASSERT_TRUE(c->Next().ok());
  EXPECT_EQ(c->recordNumber(), 15u);
  ASSERT_TRUE(c->Delete().ok());
  ASSERT_TRUE(c->Next().ok());
  EXPECT_EQ(c->recordNumber(), 16u);
}

}  // namespace
