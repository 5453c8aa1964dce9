// Seeking in key order: exact, partial and soft seeks at both ends of the key space and inside
// it, keys whose records are all hidden, seeks past a prefix, a record by its key, comparisons
// with the current record's key, positions by key and record number, and the scan of a range
// into a record set.
#include <cstring>

#include "abi/byte_order.h"
#include "keyed_table.h"
#include "storage/index/index_tag.h"

namespace ordertest {
namespace {

class OrderSeekTest : public KeyedTableTest {
 protected:
  // A seek with text as the key: the whole key (blank-padded) unless partial.
  Result Seek(uint16_t mode, const std::string& text, bool partial = false, IndexOrder* o = nullptr) {
    if (!o) o = name_;
    std::string key = partial ? text : (text + std::string(10, ' ')).substr(0, 10);
    return o->ops->SetToKey(o, mode, 1, static_cast<uint16_t>(partial ? key.size() : 0), key.data());
  }
  uint32_t NextRecord(IndexOrder* o = nullptr) {
    Result r = 0;
    return Next(o ? o : name_, &r);
  }
};

TEST_F(OrderSeekTest, ExactSeeksFindTheFirstVisibleRecordOfTheKey) {
  struct Case {
    const char* key;
    bool partial;
    Result result;
    uint32_t next;  // what GetNextRecord then delivers, 0 for the end
  } cases[] = {
      {"BRAVO", false, 0, 4},
      {"CHARLIE", false, 0, 9},                 // the first CHARLIE is deleted
      {"CH", true, 0, 9},                       // a partial key
      {"HOTEL", false, ErrRecordFiltered, 14},  // only deleted records: the next visible one
      {"BRAV", false, ErrRecordFiltered, 4},    // the whole key "BRAV      " is not there
      {"AAA", false, ErrRecordFiltered, 2},     // before every key
      {"ZZZ", false, ErrRecordFiltered, 0},     // after every key
      {"", false, ErrRecordFiltered, 2},        // blanks: before the letters
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Seek(kOrderSeekEqual, k.key, k.partial), k.result) << k.key;
    EXPECT_EQ(NextRecord(), k.next) << k.key;
  }
  ShowDeleted(true);
  EXPECT_EQ(Seek(kOrderSeekEqual, "CHARLIE"), 0);
  EXPECT_EQ(NextRecord(), 3u);
  EXPECT_EQ(Seek(kOrderSeekEqual, "HOTEL"), 0);
  EXPECT_EQ(NextRecord(), 13u);
  Result r = 0;
  EXPECT_EQ(Next(name_, &r), 14u);
}

TEST_F(OrderSeekTest, SoftSeeksAndSeeksPastAKeyStandBeforeTheNextOne) {
  struct Case {
    uint16_t mode;
    const char* key;
    bool partial;
    uint32_t next;
    uint32_t prior;  // GetPriorRecord instead, from the same seek
  } cases[] = {
      {kOrderSeekAtOrAfter, "BZ", true, 9, 4},     // CHARLIE 3 is hidden
      {kOrderSeekAtOrAfter, "ECHO", false, 6, 1},  // on the key itself
      {kOrderSeekAtOrAfter, "AAA", false, 2, 0},   // the first key, nothing before it
      {kOrderSeekAtOrAfter, "ZZZ", false, 0, 14},  // past the last: prior is the last
      {kOrderSeekAfter, "AL", true, 4, 5},         // after every key that begins with AL
      {kOrderSeekAfter, "ECHO", false, 8, 12},    {kOrderSeekAfter, "INDIA", false, 0, 14},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Seek(k.mode, k.key, k.partial), 0) << k.key;
    EXPECT_EQ(NextRecord(), k.next) << k.mode << " " << k.key;
    EXPECT_EQ(Seek(k.mode, k.key, k.partial), 0) << k.key;
    RecordProps props{};
    Result r = name_->ops->GetPriorRecord(name_, 0, nullptr, &props);
    EXPECT_EQ(r ? 0u : props.recNo, k.prior) << k.mode << " " << k.key;
  }
}

TEST_F(OrderSeekTest, PartialKeysAreForCharacterTagsOnly) {
  IndexOrder* amount = OrderOf(c_, "AMOUNT");
  uint8_t key[12] = {};
  EXPECT_EQ(amount->ops->SetToKey(amount, kOrderSeekEqual, 1, 4, key), ErrInvalidParameter);
  EXPECT_EQ(name_->ops->SetToKey(name_, kOrderSeekEqual, 1, 11, "ABCDEFGHIJK"), ErrInvalidParameter);
  EXPECT_EQ(name_->ops->SetToKey(name_, 3, 1, 0, "ALPHA     "), ErrInvalidParameter);
  // A seek by a record's key.
  const std::string record = Image({"ECHO", "0"});
  EXPECT_EQ(name_->ops->SetToKey(name_, kOrderSeekEqual, 0, 0, record.data()), 0);
  EXPECT_EQ(NextRecord(), 6u);
}

TEST_F(OrderSeekTest, ASeekOutsideTheRangeFindsNothingInside) {
  ASSERT_EQ(name_->ops->SetRange(name_, 1, 0, 1, "C", 1, 0, 1, "E", 1), 0);
  EXPECT_EQ(Seek(kOrderSeekEqual, "ALPHA"), ErrRecordFiltered);
  EXPECT_EQ(NextRecord(), 9u) << "the range's first record";
  EXPECT_EQ(Seek(kOrderSeekEqual, "GOLF"), ErrRecordFiltered);
  EXPECT_EQ(NextRecord(), 0u);
  EXPECT_EQ(Seek(kOrderSeekEqual, "DELTA"), 0);
  EXPECT_EQ(NextRecord(), 1u);
}

TEST_F(OrderSeekTest, ARecordIsReadByItsKey) {
  std::vector<uint8_t> buffer(28);
  const std::string charlie = "CHARLIE   ";
  ASSERT_EQ(name_->ops->GetRecordForKey(name_, 1, 0, charlie.data(), buffer.data()), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()) + 11, 8), "       9");
  EXPECT_EQ(PositionRecord(name_), 9u);
  EXPECT_EQ(name_->ops->GetRecordForKey(name_, 1, 5, "HOTEL", buffer.data()), ErrRecordFiltered);
  EXPECT_EQ(name_->pendingStatus, ErrNoCurrentRecord);
  EXPECT_EQ(name_->ops->GetRecordForKey(name_, 1, 3, "XYZ", nullptr), ErrRecordFiltered);
}

TEST_F(OrderSeekTest, KeysCompareWithTheCurrentRecordsKey) {
  StandOn(name_, 9);
  int16_t sign = 0;
  ASSERT_EQ(name_->ops->CompareWithKey(name_, reinterpret_cast<const uint8_t*>("BRAVO     "), nullptr, 0, &sign), 0);
  EXPECT_EQ(sign, -1);
  ASSERT_EQ(name_->ops->CompareWithKey(name_, reinterpret_cast<const uint8_t*>("CHX"), nullptr, 2, &sign), 0);
  EXPECT_EQ(sign, 0) << "over two bytes";
  ASSERT_EQ(name_->ops->CompareWithKey(name_, reinterpret_cast<const uint8_t*>("DELTA     "),
                                       reinterpret_cast<const uint8_t*>("CHARLIE   "), 200, &sign),
            0);
  EXPECT_EQ(sign, 1) << "a length past the key compares the key";
  IndexOrder* big = OrderOf(c_, "BIG");
  StandOn(name_, 1);
  big->ops->SetToBegin(big);
  EXPECT_EQ(big->ops->CompareWithKey(big, reinterpret_cast<const uint8_t*>("DELTA     "), nullptr, 0, &sign),
            ErrBeginOfTable);
}

TEST_F(OrderSeekTest, APositionByKeyAndRecordIsFoundOrLeftOnACrack) {
  ASSERT_EQ(name_->ops->SetToPositionKey(name_, reinterpret_cast<const uint8_t*>("ECHO      "), 12), 0);
  EXPECT_EQ(NextRecord(), 8u);
  EXPECT_EQ(name_->ops->SetToPositionKey(name_, reinterpret_cast<const uint8_t*>("ECHO      "), 7), ErrRecordFiltered);
  EXPECT_EQ(NextRecord(), 12u) << "the crack lies where (ECHO, 7) would stand";
}

TEST_F(OrderSeekTest, ARangeIsScannedIntoARecordSetThatWatchesTheOrder) {
  ShowDeleted(true);
  RecordSet* set = nullptr;
  ASSERT_EQ(CreateRecordSet(14, &set), 0);
  StandOn(name_, 6);
  ASSERT_EQ(name_->ops->SetRange(name_, 1, 0, 1, "A", 1, 0, 1, "A", 1), 0);
  StandOn(name_, 6);
  ASSERT_EQ(name_->ops->FillRangeBitmap(name_, 1, 0, 1, "B", 1, 0, 1, "C", 1, set), 0);
  std::vector<uint32_t> marked;
  for (uint32_t n = 1; n <= 14; ++n) {
    bool bit = false;
    ASSERT_EQ(TestRecord(set, n, &bit), 0);
    if (bit) marked.push_back(n);
  }
  EXPECT_EQ(marked, (std::vector<uint32_t>{3, 4, 7, 9})) << "every key of the range, hidden ones too";
  EXPECT_EQ(set->watches[0].object, &name_->versionWatch);
  EXPECT_EQ(PositionRecord(name_), 6u) << "the position comes back";
  EXPECT_EQ(Walk(name_, true), (std::vector<uint32_t>{2, 5, 10})) << "and the range";
  uint8_t before = 0, after = 0;
  ASSERT_EQ(name_->versionWatch.ops->CurrentVersion(&name_->versionWatch, &before), 0);
  Change(c_, 2, {"BETA", "1"});
  ASSERT_EQ(name_->versionWatch.ops->CurrentVersion(&name_->versionWatch, &after), 0);
  EXPECT_NE(before, after) << "a key change moves the version";
  // Open bounds scan the whole tag.
  ASSERT_EQ(ResetRecordSet(set, 14), 0);
  ClearWatches(set);
  ASSERT_EQ(name_->ops->FillRangeBitmap(name_, 1, 0, 0, nullptr, 0, 0, 0, nullptr, 0, set), 0);
  EXPECT_EQ(CountRecords(set), 14u);
  FreeRecordSet(set);
}

}  // namespace
}  // namespace ordertest
