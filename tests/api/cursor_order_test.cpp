// A Cursor in key order over the index fixtures: every tag walked both ways matches the keys
// the index holds (deleted records shown and hidden), seeks of text, numbers and dates exact,
// by prefix and soft at both ends, key ranges, orders switched keeping the record, bookmarks
// and counts in key order, and the failures of keys that do not fit the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "api_fixture.h"
#include "orval/index.h"

namespace {

using orval::Code;
using orval::KeyValue;
using orval::SeekMode;

// Walks and seeks a Cursor in key order over copies of the index fixtures. The expected order is
// not written down: IndexRecords reads the keys straight from the index through orval::Index, and
// WalkRecords collects what the cursor meets, so the two can be compared. Later tests cover seeks,
// ranges, bookmarks and changes of order. IndexRecords may change the cursor's order and its
// setting for deleted records, so a test chooses both after calling it.
class CursorOrderApi : public ApiFixture<::testing::Test> {
 protected:
  void SetUp() override {
    // This override replaces the base SetUp, which therefore has to be called by hand.
    ApiFixture::SetUp();
    testenv::CopyIndexFixtures(dir_);
  }
  // A failed assert leaves only this helper, not the test that called it.
  void Open(const char* table) { ASSERT_TRUE(db_->OpenTable(table, {.readOnly = true}, &cursor_).ok()) << table; }

  // The records of the tag's keys in key order, as the index holds them, and whether each is
  // deleted.
  std::vector<uint32_t> IndexRecords(const std::string& indexPath, const std::string& tag, bool withDeleted) {
    std::unique_ptr<orval::Index> index;
    EXPECT_TRUE(orval::Index::Open(*cursor_, indexPath, &index).ok());
    // An NDX file is used without a tag name, and its keys are the first set.
    const int i = tag.empty() ? 0 : index->FindTag(tag);
    EXPECT_GE(i, 0) << tag;
    std::vector<uint32_t> records;
    EXPECT_TRUE(index
                    ->Keys(static_cast<size_t>(i), false,
                           [&](const orval::IndexKey& k) {
                             records.push_back(k.record);
                             // Returning true asks for the next key.
                             return true;
                           })
                    .ok());
    if (withDeleted) return records;
    std::vector<uint32_t> visible;
    // The index holds keys of deleted records too, and a key does not tell whether its record is
    // deleted, so each record is visited.
    for (uint32_t n : records) {
      EXPECT_TRUE(cursor_->SetRecordOrder().ok());
      // With deleted records hidden, GoTo would answer RecordDeleted instead of standing on the
      // record.
      EXPECT_TRUE(cursor_->SetIncludeDeleted(true).ok());
      EXPECT_TRUE(cursor_->GoTo(n).ok());
      if (!cursor_->deleted()) visible.push_back(n);
    }
    EXPECT_TRUE(cursor_->SetIncludeDeleted(false).ok());
    return visible;
  }
  std::vector<uint32_t> WalkRecords(bool forward) {
    std::vector<uint32_t> out;
    orval::Status s = forward ? cursor_->First() : cursor_->Last();
    for (; s.ok(); s = forward ? cursor_->Next() : cursor_->Prior()) out.push_back(cursor_->recordNumber());
    // Another status means that the walk broke off early, and the list would be short for a reason
    // the comparison could not show.
    EXPECT_TRUE(s.Is(Code::EndOfTable) || s.Is(Code::BeginOfTable)) << s.ToString();
    return out;
  }
  std::string Text(const char* field) {
    std::string t;
    EXPECT_TRUE(cursor_->GetText(field, &t).ok());
    return t;
  }
};

TEST_F(CursorOrderApi, EveryTagWalksInTheOrderOfItsKeys) {
  struct Case {
    const char* table;
    const char* index;  // empty: a tag of the production index
    const char* tag;
  } cases[] = {
      {"STAFF.DBF", "", "NAME"},         {"STAFF.DBF", "", "UNAME"},        {"STAFF.DBF", "", "SALARY"},
      {"STAFF.DBF", "", "HIRED"},        {"STAFF.DBF", "", "DEPT"},         {"STAFF.DBF", "", "CITYNAME"},
      {"ORDERS.DBF", "", "ORDNO"},       {"ORDERS.DBF", "", "OPENORD"},     {"ORDERS.DBF", "", "AMOUNT"},
      {"ORDERS.DBF", "", "BIGCUST"},     {"ORDERS.DBF", "", "SHIPPED"},     {"PARTS.DBF", "", "NOSTOCK"},
      {"PARTS.DBF", "", "PRICE"},        {"ITEMS.DBF", "ITEMCODE.NDX", ""}, {"ITEMS.DBF", "ITEMQTY.NDX", ""},
      {"ITEMS.DBF", "ITEMSOLD.NDX", ""},
  };
  for (const Case& k : cases) {
    Open(k.table);
    const std::string index = k.index[0] ? dir_.File(k.index) : "";
    for (bool withDeleted : {false, true}) {
      // Has to come before the two settings below, since finding the visible records puts the
      // cursor in record order and hides deleted records.
      const std::vector<uint32_t> expected = IndexRecords(index, k.tag, withDeleted);
      ASSERT_TRUE(cursor_->SetIncludeDeleted(withDeleted).ok());
      const orval::Status s = index.empty() ? cursor_->SetOrder(k.tag) : cursor_->SetIndexOrder(index);
      ASSERT_TRUE(s.ok()) << s.ToString();
      EXPECT_TRUE(cursor_->order().keyOrder);
      EXPECT_EQ(WalkRecords(true), expected) << k.table << " " << k.tag << k.index;
      // Records with equal keys must come back in exact reverse too, not just the keys.
      std::vector<uint32_t> backwards = expected;
      std::reverse(backwards.begin(), backwards.end());
      EXPECT_EQ(WalkRecords(false), backwards) << k.table << " " << k.tag << k.index;
      uint32_t count = 0;
      ASSERT_TRUE(cursor_->VisibleCount(&count).ok());
      // The count is of the records met in this order, which need not be all the records of the
      // table.
      EXPECT_EQ(count, expected.size()) << k.table << " " << k.tag << k.index;
    }
  }
}

TEST_F(CursorOrderApi, TextKeysSeekExactlyByPrefixAndSoftly) {
  Open("STAFF.DBF");
  // Tags are found without regard to case, and order() reports the name in capitals.
  ASSERT_TRUE(cursor_->SetOrder("name").ok());
  EXPECT_EQ(cursor_->order().tag, "NAME");
  EXPECT_EQ(cursor_->order().keyLength, 14);
  ASSERT_TRUE(cursor_->Seek(KeyValue::OfText("Quist carla")).ok());
  EXPECT_EQ(Text("NAME"), "Quist carla");
  ASSERT_TRUE(cursor_->Seek(KeyValue::OfText("Quist"), SeekMode::Prefix).ok());
  EXPECT_EQ(Text("NAME").substr(0, 5), "Quist");
  // An exact seek compares the whole key, so the start of a longer name is not a match.
  const orval::Status missing = cursor_->Seek(KeyValue::OfText("Quist"));
  EXPECT_TRUE(missing.Is(Code::RecordFiltered));
  EXPECT_EQ(missing.message(), "no record has that key");
  // A missed seek leaves the cursor between keys, not on a record, and Next goes on from that gap.
  EXPECT_FALSE(cursor_->onRecord());
  ASSERT_TRUE(cursor_->Next().ok()) << "the next key follows";
  EXPECT_GT(Text("NAME"), std::string("Quist"));
  // Soft seeks at both ends of the key space.
  ASSERT_TRUE(cursor_->Seek(KeyValue::OfText(""), SeekMode::AtOrAfter).ok());
  const uint32_t first = cursor_->recordNumber();
  ASSERT_TRUE(cursor_->First().ok());
  EXPECT_EQ(cursor_->recordNumber(), first);
  // The three bytes are the euro sign in UTF-8. A text that the table's code page cannot hold is
  // refused, even for a soft seek, and no substitute character is searched for.
  EXPECT_TRUE(cursor_->Seek(KeyValue::OfText("\xE2\x82\xAC"), SeekMode::AtOrAfter).Is(Code::ValueDoesNotFit))
      << "no such character in code page 437";
  // Past the last key a soft seek has nothing to land on and reports the end, while an exact seek
  // reports a missing key. Either way, Next finds nothing more.
  EXPECT_TRUE(cursor_->Seek(KeyValue::OfText("zzz"), SeekMode::AtOrAfter).Is(Code::EndOfTable));
  EXPECT_TRUE(cursor_->Seek(KeyValue::OfText("zzz")).Is(Code::RecordFiltered));
  EXPECT_TRUE(cursor_->Next().Is(Code::EndOfTable));
  // After passes over the keys that begin with the text, not just a key equal to it, hence the
  // check of the first five letters.
  ASSERT_TRUE(cursor_->Seek(KeyValue::OfText("Quist"), SeekMode::After).ok());
  EXPECT_NE(Text("NAME").substr(0, 5), "Quist");
  // One character more than the key length of 14.
  EXPECT_TRUE(cursor_->Seek(KeyValue::OfText(std::string(15, 'x'))).Is(Code::ValueDoesNotFit));
  EXPECT_TRUE(cursor_->Seek(KeyValue::OfNumber(3)).Is(Code::InvalidType));
}

TEST_F(CursorOrderApi, NumbersAndDatesSeekAsTheirKeys) {
  Open("STAFF.DBF");
  ASSERT_TRUE(cursor_->SetOrder("SALARY").ok());
  // This MDX tag and the NDX file below report different key types, yet both are searched with
  // OfNumber.
  EXPECT_EQ(cursor_->order().keyType, 0x211);
  ASSERT_TRUE(cursor_->Seek(KeyValue::OfNumber(73079.21)).ok());
  EXPECT_EQ(cursor_->recordNumber(), 1u);
  // One cent below the key just found. The seek misses, and because the gap is directly before
  // that key, Next returns to record 1.
  EXPECT_TRUE(cursor_->Seek(KeyValue::OfNumber(73079.2)).Is(Code::RecordFiltered));
  ASSERT_TRUE(cursor_->Next().ok());
  EXPECT_EQ(cursor_->recordNumber(), 1u) << "the next key up";
  ASSERT_TRUE(cursor_->SetOrder("HIRED").ok());
  EXPECT_TRUE(cursor_->order().dateKeys);
  ASSERT_TRUE(cursor_->Seek(KeyValue::OfDate({1982, 3, 25})).ok());
  EXPECT_EQ(cursor_->recordNumber(), 3u);
  // Text is not read as a date, even when it is written like one.
  EXPECT_TRUE(cursor_->Seek(KeyValue::OfText("1982-03-25")).Is(Code::InvalidType));
  Open("ITEMS.DBF");
  ASSERT_TRUE(cursor_->SetIndexOrder(dir_.File("ITEMQTY.NDX")).ok());
  EXPECT_EQ(cursor_->order().keyType, 0x210);
  ASSERT_TRUE(cursor_->Seek(KeyValue::OfNumber(-726.2)).ok());
  EXPECT_EQ(cursor_->recordNumber(), 1u);
  ASSERT_TRUE(cursor_->SetIndexOrder(dir_.File("ITEMSOLD.NDX")).ok());
  EXPECT_TRUE(cursor_->order().dateKeys);
  ASSERT_TRUE(cursor_->Seek(KeyValue::OfDate({2004, 3, 11})).ok());
  EXPECT_EQ(cursor_->recordNumber(), 6u);
  // The date lies before the keys of this index, so the soft seek lands on the first.
  ASSERT_TRUE(cursor_->Seek(KeyValue::OfDate({1900, 1, 1}), SeekMode::AtOrAfter).ok());
  const uint32_t first = cursor_->recordNumber();
  ASSERT_TRUE(cursor_->First().ok());
  EXPECT_EQ(cursor_->recordNumber(), first);
}

TEST_F(CursorOrderApi, RangesHoldTheWalkBetweenTheirBounds) {
  Open("STAFF.DBF");
  ASSERT_TRUE(cursor_->SetOrder("NAME").ok());
  const orval::KeyBound low{KeyValue::OfText("N"), true, true};
  const orval::KeyBound high{KeyValue::OfText("V"), true, true};
  ASSERT_TRUE(cursor_->SetRange(&low, &high).ok());
  std::vector<std::string> names;
  for (orval::Status s = cursor_->First(); s.ok(); s = cursor_->Next()) names.push_back(Text("NAME"));
  ASSERT_FALSE(names.empty());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Only the first letter is compared, so names that begin with V may belong to the range.
  for (const std::string& n : names) EXPECT_TRUE(n[0] >= 'N' && n[0] <= 'V') << n;
  uint32_t count = 0;
  ASSERT_TRUE(cursor_->VisibleCount(&count).ok());
  // VisibleCount keeps to the range as the walk does.
  EXPECT_EQ(count, names.size());
  // The same bound used at both ends leaves no key between them, and First reports the end at
  // once.
  const orval::KeyBound empty{KeyValue::OfText("W"), false, true};
  ASSERT_TRUE(cursor_->SetRange(&empty, &empty).ok());
  EXPECT_TRUE(cursor_->First().Is(Code::EndOfTable));
  ASSERT_TRUE(cursor_->ClearRange().ok());
  // A null bound leaves that side open, so this range runs from the first key up to the high
  // bound.
  ASSERT_TRUE(cursor_->SetRange(nullptr, &high).ok());
  ASSERT_TRUE(cursor_->Last().ok());
  EXPECT_LE(Text("NAME")[0], 'V');
  // The range ends the walk here, even if the index has higher keys.
  EXPECT_TRUE(cursor_->Next().Is(Code::EndOfTable));
  ASSERT_TRUE(cursor_->SetRecordOrder().ok());
  // Ranges and seeks work on keys, so both are refused in record order.
  EXPECT_TRUE(cursor_->SetRange(&low, &high).Is(Code::NoActiveOrder));
  EXPECT_TRUE(cursor_->Seek(KeyValue::OfText("N")).Is(Code::NoActiveOrder));
}

TEST_F(CursorOrderApi, SwitchingOrdersKeepsTheRecordAndBookmarksFollowTheOrder) {
  Open("STAFF.DBF");
  ASSERT_TRUE(cursor_->GoTo(3).ok());
  // The second argument asks to keep the current record; the cursor stays on 3 and only its
  // neighbours change.
  ASSERT_TRUE(cursor_->SetOrder("NAME", true).ok());
  EXPECT_TRUE(cursor_->onRecord());
  EXPECT_EQ(cursor_->recordNumber(), 3u);
  orval::Bookmark mark;
  ASSERT_TRUE(cursor_->GetBookmark(&mark).ok());
  EXPECT_EQ(mark.bytes.size(), 240u);
  // The record after 3 in name order is noted, so that the walk after GoToBookmark can show that
  // the place among the keys came back along with the record.
  ASSERT_TRUE(cursor_->Next().ok());
  const uint32_t after = cursor_->recordNumber();
  ASSERT_TRUE(cursor_->Last().ok());
  ASSERT_TRUE(cursor_->GoToBookmark(mark).ok());
  EXPECT_EQ(cursor_->recordNumber(), 3u);
  ASSERT_TRUE(cursor_->Next().ok());
  EXPECT_EQ(cursor_->recordNumber(), after);
  ASSERT_TRUE(cursor_->SetRecordOrder(true).ok());
  EXPECT_FALSE(cursor_->order().keyOrder);
  EXPECT_EQ(cursor_->recordNumber(), after);
  ASSERT_TRUE(cursor_->Next().ok());
  // From here Next goes by record number, so the number must grow, which name order does not
  // promise.
  EXPECT_GT(cursor_->recordNumber(), after) << "record order goes on from the record";
  EXPECT_TRUE(cursor_->SetOrder("NONE").Is(Code::IndexNotFound));
  EXPECT_TRUE(cursor_->SetIndexOrder(dir_.File("STAFF.MDX")).Is(Code::IndexNotFound)) << "an MDX file needs a tag";
  ASSERT_TRUE(cursor_->SetIndexOrder(dir_.File("STAFF.MDX"), "hired").ok());
  EXPECT_EQ(cursor_->order().tag, "HIRED");
}

}  // namespace
