// Block reads: the 64 KB limit (computed without overflow), visible records only, the crack
// left when the end is reached, and the refusals.
#include <cstring>

#include "abi/byte_order.h"
#include "cursor/navigation.h"
#include "engine/binding.h"
#include "navigation_fixture.h"

namespace navtest {
namespace {

using RecordBlockTest = NavigationTest;

// A table whose records are 1000 bytes long: NAME C(10) and filler.
std::vector<dbf::NewField> WideFields() {
  // One byte of delete flag, 10 of NAME, three times 254 and 227 make the 1000 bytes. NAME comes
  // first because the fixture writes and reads the record number there.
  return {{"NAME", PhysCharacter, 10, 0, 0},
          {"FILL1", PhysCharacter, 254, 0, 0},
          {"FILL2", PhysCharacter, 254, 0, 0},
          {"FILL3", PhysCharacter, 254, 0, 0},
          {"FILL4", PhysCharacter, 227, 0, 0}};
}

// One block size to ask for and the result expected of it.
struct SizeCase {
  const char* name;
  uint32_t count;
  Result result;
};

class RecordBlockSize : public RecordBlockTest, public ::testing::WithParamInterface<SizeCase> {};

// With records of 1000 bytes, 65 make 65000 bytes and fit into 65536, while 66 make 66000 and do
// not. The table holds 70 records, so neither count is cut short by the end of the table.
TEST_P(RecordBlockSize, LimitsTheBlockTo64KB) {
  WriteNumbered("W.DBF", 70, {}, WideFields());
  TableCursor* c = OpenWith("W.DBF", 1);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->layout.recordLength, 1000);
  std::vector<uint8_t> buffer(65536 + 1000);
  uint32_t count = GetParam().count;
  EXPECT_EQ(c->ops->ReadRecordBlock(c, &count, buffer.data(), 0, nullptr), GetParam().result);
  if (GetParam().result == 0) {
    EXPECT_EQ(count, GetParam().count);
    // The table has no deleted records, so the last image in the block carries the same number as
    // the count: record 65 at byte 64000.
    EXPECT_EQ(NumberOf(buffer.data() + (count - 1) * 1000), count);
  } else {
    EXPECT_EQ(count, GetParam().count) << "nothing was read";
    // A refused block read leaves both the caller's count and the cursor's position as they were.
    EXPECT_EQ(c->currentRecNo, kRecNoBeforeFirst);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RecordBlockSize,
                         ::testing::Values(SizeCase{"SixtyFiveRecords", 65, 0},
                                           SizeCase{"SixtySixRecords", 66, ErrRecordTooLong},
                                           SizeCase{"HundredRecords", 100, ErrRecordTooLong},
                                           // 4294968 x 1000 wraps to 704 in 32 bits.
                                           SizeCase{"CountThatWrapsIn32Bits", 4294968, ErrRecordTooLong}),
                         [](const auto& info) { return std::string(info.param.name); });

// The limit applies to what is delivered, not to what is stored: 100 records of 1000 bytes would
// exceed 64 KB, but mapped to NAME alone they take 1100 bytes.
TEST_F(RecordBlockTest, AFieldMapSizesTheBlockByTheMappedRecord) {
  WriteNumbered("W.DBF", 100, {}, WideFields());
  TableCursor* c = OpenWith("W.DBF", 1);
  ASSERT_NE(c, nullptr);
  FieldDesc name{};
  std::strcpy(name.name, "NAME");
  name.type = PhysCharacter;
  ASSERT_EQ(c->ops->SetFieldMap(c, 1, &name), 0);
  // The mapped record keeps the delete flag in front of the ten characters of NAME, so NumberOf
  // still finds the name at byte 1.
  ASSERT_EQ(c->translation.mapRecordLength, 11);
  std::vector<uint8_t> buffer(100 * 11);
  uint32_t count = 100;
  ASSERT_EQ(c->ops->ReadRecordBlock(c, &count, buffer.data(), 0, nullptr), 0) << "100 x 1000 bytes unmapped";
  ASSERT_EQ(count, 100u);
  // Images follow each other at the mapped length, 11 bytes, not at the table's record length.
  for (uint32_t n = 1; n <= 100; ++n) EXPECT_EQ(NumberOf(buffer.data() + (n - 1) * 11), n);
}

// Records 2 and 5 are deleted and hidden. A block of three therefore holds 1, 3 and 4, packed
// without gaps, and the next single read steps over 5 to deliver 6.
TEST_F(RecordBlockTest, ReadsVisibleRecordsAndContinuesAfterThem) {
  WriteNumbered("T.DBF", 10, {2, 5});
  TableCursor* c = OpenWith("T.DBF", 0);
  ASSERT_NE(c, nullptr);
  const uint16_t size = c->layout.recordLength;
  std::vector<uint8_t> buffer(size * 4);
  uint32_t count = 3;
  ASSERT_EQ(c->ops->ReadRecordBlock(c, &count, buffer.data(), 0, nullptr), 0);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(NumberOf(buffer.data()), 1u);
  EXPECT_EQ(NumberOf(buffer.data() + size), 3u);
  EXPECT_EQ(NumberOf(buffer.data() + 2 * size), 4u);
  EXPECT_EQ(c->currentRecNo, 4u);
  uint8_t record[28];
  ASSERT_EQ(c->ops->GetNextRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 6u);
}

// Starting from record 2, a block of ten delivers 3, 4 and 5 and then runs into the end, because
// record 6 is hidden. The result is the end of the table although three records were read, so a
// caller has to look at the count even when the result is not 0.
TEST_F(RecordBlockTest, ReachingTheEndLeavesACrackAfterTheLastRecord) {
  WriteNumbered("T.DBF", 6, {6});
  TableCursor* c = OpenWith("T.DBF", 0);
  ASSERT_NE(c, nullptr);
  const uint16_t size = c->layout.recordLength;
  ASSERT_EQ(c->ops->SetToRecNo(c, 2, nullptr), 0);
  std::vector<uint8_t> buffer(size * 10);
  uint32_t count = 10;
  EXPECT_EQ(c->ops->ReadRecordBlock(c, &count, buffer.data(), 0, nullptr), ErrEndOfTable);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(NumberOf(buffer.data() + 2 * size), 5u);
  EXPECT_EQ(c->pendingStatus, ErrEndOfTable);
  uint8_t record[28];
  // While the end status is pending, the current record cannot be read.
  EXPECT_EQ(c->ops->GetRecord(c, 0, record, nullptr), ErrEndOfTable);
  // The bookmark has to carry the crack too: after the failed next read, going back to it and
  // reading prior must deliver 5, the last record of the block, and not skip it.
  Bytes mark(6);
  ASSERT_EQ(c->ops->GetBookmark(c, mark.data()), 0);
  EXPECT_EQ(c->ops->GetNextRecord(c, 0, record, nullptr), ErrEndOfTable);
  ASSERT_EQ(c->ops->SetToBookmark(c, mark.data()), 0);
  ASSERT_EQ(c->ops->GetPriorRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 5u);
  // From the end nothing more is delivered.
  ASSERT_EQ(c->ops->SetToEnd(c), 0);
  count = 2;
  EXPECT_EQ(c->ops->ReadRecordBlock(c, &count, buffer.data(), 0, nullptr), ErrEndOfTable);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(c->currentRecNo, kRecNoAfterLast);
}

// A pending status on record 4 means the cursor stands on a crack there. The block read then
// begins with 4 itself instead of 5, and clears the status once the record is delivered.
TEST_F(RecordBlockTest, ABlockReadOnACrackStartsWithTheRecordUnderIt) {
  WriteNumbered("T.DBF", 6);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->ops->SetToRecNo(c, 4, nullptr), 0);
  ASSERT_EQ(c->ops->SetPendingStatus(c, ErrRecordDeleted), 0);
  std::vector<uint8_t> buffer(c->layout.recordLength);
  uint32_t count = 1;
  ASSERT_EQ(c->ops->ReadRecordBlock(c, &count, buffer.data(), 0, nullptr), 0);
  EXPECT_EQ(NumberOf(buffer.data()), 4u);
  EXPECT_EQ(c->pendingStatus, 0);
}

// Filter callback: 1 lets a record pass, 0 leaves it out and the walk goes on.
int16_t PassEven(uintptr_t, const uint8_t* record, uint32_t) { return NumberOf(record) % 2 == 0 ? 1 : 0; }

// One way of opening and walking the table, compared between block reads and single reads.
struct BatchCase {
  const char* name;
  uint16_t includeDeleted;
  uint16_t shareMode;
  bool filter;    // only even record numbers pass
  uint32_t step;  // records asked for in each block read
};

class BatchWalk : public RecordBlockTest, public ::testing::WithParamInterface<BatchCase> {};

// Block reads in steps deliver what single reads deliver, across deleted records, a filter,
// records that straddle the cache's blocks (28-byte records) and the end of the table.
TEST_P(BatchWalk, DeliversWhatSingleReadsDeliver) {
  const BatchCase& k = GetParam();
  std::set<uint32_t> deleted;
  // Marks 3, 10, 17 and so on up to 696 as deleted, 100 records in all and both odd and even, so
  // the even filter and the soft delete overlap.
  for (uint32_t n = 3; n <= 700; n += 7) deleted.insert(n);
  // The last record is deleted as well, so a walk over visible records has to pass a hidden one
  // before it finds the end. That leaves 599 visible records.
  deleted.insert(700);
  WriteNumbered("T.DBF", 700, deleted);
  TableCursor* c = OpenWith("T.DBF", k.includeDeleted, k.shareMode);
  ASSERT_NE(c, nullptr);
  void* filter = nullptr;
  if (k.filter) {
    ASSERT_EQ(c->ops->AddFilter(c, 0, 1, 0, nullptr, reinterpret_cast<void*>(PassEven), &filter), 0);
    ASSERT_EQ(c->ops->ActivateFilter(c, filter), 0);
  }
  const std::vector<uint32_t> single = WalkForward(c);
  ASSERT_FALSE(single.empty());
  // The single walk has left the cursor at the end; the block reads have to start where it
  // started.
  ASSERT_EQ(c->ops->SetToBegin(c), 0);
  const uint16_t size = c->layout.recordLength;
  std::vector<uint8_t> buffer(size * k.step);
  std::vector<uint32_t> batched;
  Result r = 0;
  while (r == 0) {
    // The count goes in as the number wanted and comes back as the number delivered, so it is set
    // anew for each call.
    uint32_t count = k.step;
    r = c->ops->ReadRecordBlock(c, &count, buffer.data(), 0, nullptr);
    // Collected before the result is looked at, since the call that reports the end can still
    // deliver records: in steps of 37, the 599 visible records end with a block of 7.
    for (uint32_t i = 0; i < count; ++i) batched.push_back(NumberOf(buffer.data() + i * size));
    if (r == 0) {
      // Only the call that reaches the end may deliver fewer records than asked for.
      ASSERT_EQ(count, k.step);
      EXPECT_EQ(c->currentRecNo, batched.back()) << "the cursor stands on the last record delivered";
    }
  }
  EXPECT_EQ(r, ErrEndOfTable);
  EXPECT_EQ(batched, single);
  // After the end a prior read finds the last record delivered.
  uint8_t record[28];
  ASSERT_EQ(c->ops->GetPriorRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), single.back());
}

// A step of 1000 is more than the 700 records, so one call covers the table, and at 28 bytes each
// it stays below 64 KB. With the filter and deleted records shown, 350 records pass, which makes
// three blocks of 100 and a last one of 50.
INSTANTIATE_TEST_SUITE_P(Walks, BatchWalk,
                         ::testing::Values(BatchCase{"AllRecordsInOneBlock", 1, 0, false, 1000},
                                           BatchCase{"VisibleRecordsExclusive", 0, 1, false, 37},
                                           BatchCase{"VisibleRecordsShared", 0, 0, false, 64},
                                           BatchCase{"FilteredSingleSteps", 0, 1, true, 1},
                                           BatchCase{"FilteredDeletedIncluded", 1, 0, true, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that ends inside its seventh record while its header counts ten: a block read of a
// shared table delivers the six whole records and finds the end there, and does not make the
// missing ones up.
TEST_F(RecordBlockTest, AShortFileEndsTheBlockAtItsLastWholeRecord) {
  // The file is written whole and then cut, so its header goes on counting ten records.
  WriteNumbered("T.DBF", 10);
  Bytes file = ReadFile("T.DBF");
  const uint32_t header = LoadLe16(file.data() + 8);
  // Leaves six records of 28 bytes and the first 11 bytes of the seventh.
  file.resize(header + 6 * 28 + 11);
  WriteFile("T.DBF", file);
  TableCursor* c = OpenWith("T.DBF", 1, 0);
  ASSERT_NE(c, nullptr);
  std::vector<uint8_t> buffer(c->layout.recordLength * 10);
  uint32_t count = 10;
  EXPECT_EQ(c->ops->ReadRecordBlock(c, &count, buffer.data(), 0, nullptr), ErrEndOfTable);
  ASSERT_EQ(count, 6u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(NumberOf(buffer.data() + i * 28), i + 1);
}

// The callback answers -2 on record 4. The three records before it are delivered, the block ends
// as if the table did, and the cursor stays on record 4 with the end status pending instead of
// moving after the last record.
TEST_F(RecordBlockTest, AFilterThatStopsEndsTheBlockOnACrack) {
  WriteNumbered("T.DBF", 8);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  void* filter = nullptr;
  ASSERT_EQ(c->ops->AddFilter(c, 0, 1, 0, nullptr, reinterpret_cast<void*>(StopAtFour), &filter), 0);
  ASSERT_EQ(c->ops->ActivateFilter(c, filter), 0);
  std::vector<uint8_t> buffer(c->layout.recordLength * 8);
  uint32_t count = 8;
  EXPECT_EQ(c->ops->ReadRecordBlock(c, &count, buffer.data(), 0, nullptr), ErrEndOfTable);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(c->currentRecNo, 4u);
  EXPECT_EQ(c->pendingStatus, ErrEndOfTable);
}

TEST_F(RecordBlockTest, RefusesRecordListsAndCursorsWithoutTheReadRight) {
  WriteNumbered("T.DBF", 3);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  std::vector<uint8_t> buffer(c->layout.recordLength * 3);
  uint32_t count = 2;
  // The list has as many entries as the count asks for, so it is the list itself that is refused.
  const uint32_t list[2] = {1, 2};
  EXPECT_EQ(c->ops->ReadRecordBlock(c, &count, buffer.data(), 0, list), ErrNotSupported);
  auto* rights = static_cast<RightsBlock*>(EngineAllocZeroed(1, sizeof(RightsBlock)));
  ASSERT_NE(rights, nullptr);
  *rights = {1, 1, 1, 0};
  // From here on the cursor works under these rights; the same read without a list is now refused
  // for the missing right.
  c->translation.rights = rights;
  EXPECT_EQ(c->ops->ReadRecordBlock(c, &count, buffer.data(), 0, nullptr), ErrNoTableRight);
  // A single read without the read right delivers blanks.
  std::vector<uint8_t> record(c->layout.recordLength, 0);
  ASSERT_EQ(c->ops->GetNextRecord(c, 0, record.data(), nullptr), 0);
  EXPECT_EQ(record, std::vector<uint8_t>(c->layout.recordLength, ' '));
}

}  // namespace
}  // namespace navtest
