// The key scan of an index build: entries of every record in batches, in the key table's
// layout, with the tag's key builder and FOR condition; records across block boundaries and
// deleted records keyed like the others; the continuation from the record window.
#include <cstring>

#include "abi/byte_order.h"
#include "build_fixture.h"

namespace buildtest {
namespace {

// The key the tag gives the stored record, read by the file's own record access.
Bytes StoredKey(DbfFile* table, IndexTag* t, uint32_t record, bool* inFor) {
  // Reads one record and builds its key directly, apart from the scan, which makes it a fair
  // measure of what the scan stores. The caller also learns whether the record meets the FOR
  // condition.
  uint8_t* image = nullptr;
  EXPECT_EQ(table->ops->ReadRecord(table, record, &image), 0);
  Bytes key(t->layout.keyLength);
  uint16_t in = 0;
  EXPECT_EQ(t->ops->BuildKey(t, image, record, key.data(), &in), 0);
  *inFor = in != 0;
  return key;
}

class KeyScanTest : public BuildTest {};

TEST_F(KeyScanTest, EveryRecordInBatchesWhateverTheirSizeAndSharing) {
  const std::vector<Row> rows = RandomRows(400, 1);
  const std::string mdx = Path("T.MDX");
  ASSERT_EQ(AddTag(mdx, indextest::Definition("NAME", "NAME", 'C', 10)), 0);
  ASSERT_EQ(AddTag(mdx, indextest::Definition("QTY", "QTY", 'N', 12)), 0);
  ASSERT_EQ(AddTag(mdx, indextest::Definition("BORN", "BORN", 'D', 8)), 0);
  ASSERT_EQ(AddTag(mdx, indextest::Definition("MIXED", "CODE+DTOS(BORN)", 'C', 28)), 0);
  // The two rounds use different file names, so the second table does not replace the first.
  for (uint16_t share : {1, 0}) {
    DbfFile* table = MakeTable(share ? "X.DBF" : "S.DBF", rows, share);
    ASSERT_NE(table, nullptr);
    // 151-byte records after a 193-byte header: many records straddle two 4096-byte blocks.
    ASSERT_NE(4096 % table->recordLength, 0);
    for (const char* tagName : {"NAME", "QTY", "BORN", "MIXED"}) {
      IndexTag* t = Tag(mdx, tagName);
      ASSERT_NE(t, nullptr);
      // Made anew for each tag, because its field widths follow that tag's key length.
      DbfFile* keyTable = MakeKeyTable(t);
      // The sizes cover single records, batches that end inside a block or run past it, the exact
      // record count and more than there are. Record 26 starts at 193 + 25 * 151 = 3968 and ends
      // beyond 4096, so it is the first to straddle a boundary.
      for (uint32_t batch : {1u, 7u, 27u, 400u, 4000u}) {
        const Scan scan = ScanAll(table, t, keyTable, batch);
        ASSERT_EQ(scan.entries.size(), rows.size()) << tagName << " " << batch;
        // The quotient rounded up: 400 records in batches of 7 take 58 calls, the last with one
        // record, and in batches of 400 just one. No extra empty call is needed to learn of the
        // end.
        EXPECT_EQ(scan.calls, (rows.size() + batch - 1) / batch) << "the batch that takes the last record ends";
        for (uint32_t r = 1; r <= rows.size(); ++r) {
          const Entry e = EntryOf(t, scan.entries[r - 1]);
          bool inFor = false;
          ASSERT_EQ(e.second, r) << "deleted records are keyed too";
          ASSERT_EQ(e.first, StoredKey(table, t, r, &inFor)) << tagName << " record " << r;
        }
      }
    }
  }
}

TEST_F(KeyScanTest, AForConditionTakesOnlyTheRecordsItHolds) {
  const std::vector<Row> rows = RandomRows(250, 2);
  DbfFile* table = MakeTable("T.DBF", rows);
  const std::string mdx = Path("T.MDX");
  NewTagDefinition some = indextest::Definition("SOME", "NAME", 'C', 10);
  some.forExpression = "QTY > 5 .AND. .NOT. DELETED()";
  NewTagDefinition none = indextest::Definition("NONE", "NAME", 'C', 10);
  none.forExpression = "QTY > 1000";
  ASSERT_EQ(AddTag(mdx, some), 0);
  ASSERT_EQ(AddTag(mdx, none), 0);

  IndexTag* t = Tag(mdx, "SOME");
  const Scan scan = ScanAll(table, t, MakeKeyTable(t), 16);
  std::vector<uint32_t> expected;
  // Worked out from the source rows and not from the engine. A blank quantity is tested first, as
  // it does not count as above 5 and could not be converted to a number.
  for (uint32_t r = 1; r <= rows.size(); ++r)
    if (!rows[r - 1].qty.empty() && std::stod(rows[r - 1].qty) > 5 && !rows[r - 1].deleted) expected.push_back(r);
  ASSERT_FALSE(expected.empty());
  std::vector<uint32_t> got;
  for (const Bytes& e : scan.entries) got.push_back(EntryOf(t, e).second);
  // Comparing the lists also checks the order: entries come in ascending record number, with the
  // excluded records leaving no gaps between them.
  EXPECT_EQ(got, expected);

  IndexTag* empty = Tag(mdx, "NONE");
  KeyBuilder *key = nullptr, *condition = nullptr;
  ASSERT_EQ(empty->ops->GetKeyObjects(empty, &key, &condition), 0);
  std::vector<uint8_t> buffer(64 * empty->layout.entrySize);
  // The batch has room for 64 entries but the table has 250 records. Records outside the condition
  // use no room, so a single call runs through to the end and stores nothing.
  uint32_t record = 0, count = 64;
  EXPECT_EQ(table->ops->ScanKeys(table, &record, &count, buffer.data(), key, condition, MakeKeyTable(empty)),
            ErrEndOfTable);
  EXPECT_EQ(count, 0u);
}

TEST_F(KeyScanTest, EntriesTakeTheKeyTableLayoutWithZeroedPadding) {
  const std::vector<Row> rows = RandomRows(40, 3);
  DbfFile* table = MakeTable("T.DBF", rows);
  const std::string mdx = Path("T.MDX"), ndx = Path("NAME.NDX");
  ASSERT_EQ(AddTag(mdx, indextest::Definition("NAME", "NAME", 'C', 10)), 0);
  ASSERT_EQ(CreateNdxFile(ndx.c_str(), indextest::Definition(nullptr, "NAME", 'C', 10), 0), 0);
  for (IndexTag* t : {Tag(mdx, "NAME"), Tag(ndx)}) {
    // 4 + 10 (MDX) and 8 + 10 (NDX) bytes, rounded up to whole words: two bytes of filler.
    const uint16_t width = t->isMdx ? 4 : 8;
    // That is 4 + 10 + 2 = 16 bytes for the MDX tag and 8 + 10 + 2 = 20 for the NDX file.
    ASSERT_EQ(t->layout.entrySize, width + 10 + 2);
    KeyBuilder *key = nullptr, *condition = nullptr;
    ASSERT_EQ(t->ops->GetKeyObjects(t, &key, &condition), 0);
    // The fill value makes both checks below possible: filler that was not cleared would show
    // 0xEE, and so must the room for ten entries beyond the 40 stored.
    std::vector<uint8_t> buffer(50 * t->layout.entrySize, 0xEE);
    uint32_t record = 0, count = 50;
    ASSERT_EQ(table->ops->ScanKeys(table, &record, &count, buffer.data(), key, condition, MakeKeyTable(t)),
              ErrEndOfTable);
    ASSERT_EQ(count, 40u);
    for (uint32_t r = 1; r <= 40; ++r) {
      const uint8_t* e = buffer.data() + (r - 1) * t->layout.entrySize;
      if (width == 8) {
        EXPECT_EQ(LoadLe32(e), 0u) << "four zero bytes before the number";
      }
      // The number takes the last four bytes before the key, at offset 0 for MDX and 4 for NDX. It
      // is stored high byte first, so comparing bytes puts records in numeric order.
      EXPECT_EQ(LoadBe32(e + width - 4), r);
      EXPECT_EQ(Bytes(e + width, e + width + 10), indextest::CharKey(rows[r - 1].name, 10));
      EXPECT_EQ(LoadLe16(e + width + 10), 0u) << "the filler is cleared";
    }
    EXPECT_EQ(buffer[40 * t->layout.entrySize], 0xEE) << "nothing past the entries stored";
  }
}

TEST_F(KeyScanTest, ContinuesAfterOtherReadsMovedTheWindow) {
  const std::vector<Row> rows = RandomRows(120, 4);
  DbfFile* table = MakeTable("T.DBF", rows);
  const std::string mdx = Path("T.MDX");
  ASSERT_EQ(AddTag(mdx, indextest::Definition("CODE", "CODE", 'C', 20)), 0);
  IndexTag* t = Tag(mdx, "CODE");
  DbfFile* keyTable = MakeKeyTable(t);
  KeyBuilder *key = nullptr, *condition = nullptr;
  ASSERT_EQ(t->ops->GetKeyObjects(t, &key, &condition), 0);
  std::vector<uint8_t> buffer(30 * t->layout.entrySize);
  // Both are read and written by the scan: record goes in as the last record already done and
  // comes out as the last one taken, count goes in as the room and comes out as the entries
  // stored. Full batches leave count at 30, so it is not set again.
  uint32_t record = 0, count = 30;
  ASSERT_EQ(table->ops->ScanKeys(table, &record, &count, buffer.data(), key, condition, keyTable), 0);
  ASSERT_EQ(record, 30u);
  EXPECT_EQ(table->readAheadHint, 0) << "a scan from the start is no continuation";
  ASSERT_EQ(table->ops->ScanKeys(table, &record, &count, buffer.data(), key, condition, keyTable), 0);
  EXPECT_EQ(table->readAheadHint, 1) << "the next batch continues in the remembered block";
  ASSERT_EQ(record, 60u);
  uint8_t* image = nullptr;
  // Record 100 lies well past the next one due, so this read moves the window away. The third
  // batch must then find its place from the record number, not from the remembered block.
  ASSERT_EQ(table->ops->ReadRecord(table, 100, &image), 0);
  ASSERT_EQ(table->ops->ScanKeys(table, &record, &count, buffer.data(), key, condition, keyTable), 0);
  EXPECT_EQ(table->readAheadHint, 0);
  for (uint32_t i = 0; i < 30; ++i) {
    const Entry e =
        EntryOf(t, Bytes(buffer.begin() + i * t->layout.entrySize, buffer.begin() + (i + 1) * t->layout.entrySize));
    // Records 1 to 60 went into the first two batches, so entry 0 is record 61.
    EXPECT_EQ(e.second, 61 + i);
    EXPECT_EQ(e.first, indextest::CharKey(rows[60 + i].code, 20));
  }
}

// A key builder that fails at one record.
struct FailingBuilder {
  // Must stay the first member: the scan passes back a pointer to it, which BuildOrFail casts to
  // the whole structure.
  KeyBuilder head;
  KeyBuilderOps ops;
  uint32_t failAt;
};

// Fills the ten key bytes of the NAME tag even when it fails, so the scan has to go by the result
// and not by the buffer.
Result BuildOrFail(KeyBuilder* self, const uint8_t*, uint32_t record, uint8_t* key) {
  auto* b = reinterpret_cast<FailingBuilder*>(self);
  std::memset(key, 'K', 10);
  return record == b->failAt ? Result{ErrInvalidParameter} : Result{0};
}

// Stands in for the description of the result, so that the scan gets as far as building keys with
// this builder.
Result NotOffered(KeyBuilder*, uint16_t*, uint16_t*) { return kKeyBuilderNotOffered; }

TEST_F(KeyScanTest, FailuresEndTheScan) {
  DbfFile* table = MakeTable("T.DBF", RandomRows(20, 5));
  const std::string mdx = Path("T.MDX");
  ASSERT_EQ(AddTag(mdx, indextest::Definition("NAME", "NAME", 'C', 10)), 0);
  ASSERT_EQ(AddTag(mdx, indextest::Definition("WIDE", "NAME+CODE", 'C', 30)), 0);
  IndexTag* t = Tag(mdx, "NAME");
  DbfFile* keyTable = MakeKeyTable(t);
  std::vector<uint8_t> buffer(20 * t->layout.entrySize);

  FailingBuilder failing{};
  // The head points into the same object, so a FailingBuilder must not be copied or moved once it
  // is set up.
  failing.head.ops = &failing.ops;
  failing.ops.BuildKey = BuildOrFail;
  failing.ops.DescribeResult = NotOffered;
  // Records 1 to 8 succeed first, so the failure comes in the middle of a batch. The builder's own
  // error code is not passed on; the scan reports ErrKeyBuildFailed.
  failing.failAt = 9;
  uint32_t record = 0, count = 20;
  EXPECT_EQ(table->ops->ScanKeys(table, &record, &count, buffer.data(), &failing.head, nullptr, keyTable),
            ErrKeyBuildFailed);

  // An expression whose key is wider than the key table's key field.
  IndexTag* wide = Tag(mdx, "WIDE");
  KeyBuilder *key = nullptr, *condition = nullptr;
  ASSERT_EQ(wide->ops->GetKeyObjects(wide, &key, &condition), 0);
  record = 0;
  count = 20;
  // WIDE makes 30-byte keys while the key table and the buffer are laid out for 10, so storing
  // them would run over the entries. The scan has to refuse before it writes.
  EXPECT_EQ(table->ops->ScanKeys(table, &record, &count, buffer.data(), key, condition, keyTable), ErrInvalidParameter);

  ASSERT_EQ(t->ops->GetKeyObjects(t, &key, &condition), 0);
  // 20 is the last record of the table, which leaves the scan nothing to take.
  record = 20;
  count = 20;
  EXPECT_EQ(table->ops->ScanKeys(table, &record, &count, buffer.data(), key, condition, keyTable), ErrEndOfTable)
      << "nothing after the last record";
  EXPECT_EQ(count, 0u);
  // Sets the table's failed mark by hand; a scan from the start, which would otherwise succeed, is
  // then refused. The mark is cleared again before the fixture closes the table.
  table->failed = 1;
  record = 0;
  EXPECT_EQ(table->ops->ScanKeys(table, &record, &count, buffer.data(), key, condition, keyTable), ErrFileUnusable);
  table->failed = 0;
}

TEST_F(KeyScanTest, AnEmptyTableEndsAtOnce) {
  DbfFile* table = MakeTable("T.DBF", {});
  const std::string mdx = Path("T.MDX");
  ASSERT_EQ(AddTag(mdx, indextest::Definition("NAME", "NAME", 'C', 10)), 0);
  IndexTag* t = Tag(mdx, "NAME");
  const Scan scan = ScanAll(table, t, MakeKeyTable(t), 10);
  EXPECT_TRUE(scan.entries.empty());
  // The first call already reports the end, so a caller's loop stops without a second one.
  EXPECT_EQ(scan.calls, 1u);
}

}  // namespace
}  // namespace buildtest
