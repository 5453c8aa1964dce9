/*
 * Builds tables with known contents, loads their index entries into tags and checks the result.
 * RandomRows supplies rows, MakeTable encodes them with RecordOf and writes the file, and ScanAll,
 * SortForTag and AppendAll carry the entries from there into a tag. LeafCounts then reads the tag
 * back, and ExpectCheckerPasses hands its file to the independent checker. OpenTable keeps each
 * opened table with its lock in tables_, so tests only borrow the pointers. The lock manager stays
 * in g_driver from SetUp until TearDown has released those locks.
 */
#include "build_fixture.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "frame/driver_globals.h"
#include "record_field.h"
#include "run_orval.h"
#include "settings.h"
#include "storage/dbf/dbf_header_image.h"
#include "storage/index/key_compare.h"
#include "storage/lock/lock_manager.h"
#include "storage/lock/table_lock.h"

namespace buildtest {
namespace {

// Has to agree with indextest::TableFields in order and width: the header is written from this
// list, while RecordOf places its text by the other. The widths sum to 150, and the delete flag
// makes 151.
const std::vector<dbf::NewField>& NewFields() {
  static const std::vector<dbf::NewField> fields = {{"NAME", PhysCharacter, 10, 0, 0},
                                                    {"QTY", PhysNumeric, 12, 2, 0},
                                                    {"BORN", PhysDate, 8, 0, 0},
                                                    {"CODE", PhysCharacter, 20, 0, 0},
                                                    {"LONG", PhysCharacter, 100, 0, 0}};
  return fields;
}

Bytes TableBytes(const std::vector<dbf::NewField>& fields, const std::vector<std::string>& records) {
  Bytes b(dbf::NewFileSize(static_cast<uint16_t>(fields.size())));
  EXPECT_EQ(dbf::BuildNewTable(fields.data(), static_cast<uint16_t>(fields.size()), 4, 0x1B, 0, 2024, 3, 15, b.data(),
                               b.size()),
            0);
  b.pop_back();  // the end-of-file byte goes after the records
  for (const std::string& r : records) b.insert(b.end(), r.begin(), r.end());
  b.push_back(dbf::kEofByte);
  // The header was built without knowing of any records, so its count is patched here; otherwise
  // the rows would be in the file but not counted.
  StoreLe32(b.data() + dbf::kRecordCount, static_cast<uint32_t>(records.size()));
  return b;
}

Result ReadStored(void* context, uint32_t record, const uint8_t** image) {
  auto* table = static_cast<DbfFile*>(context);
  uint8_t* out = nullptr;
  const Result r = table->ops->ReadRecord(table, record, &out);
  *image = out;
  return r;
}

}  // namespace

std::vector<Row> RandomRows(uint32_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(0, 199);
  std::vector<Row> rows;
  for (uint32_t i = 0; i < count; ++i) {
    // One draw feeds all four values, so they repeat together: v = 37 gives N37, -63.7, 19970217
    // and C37. Months run from 01 to 09 and days from 10 to 19, so a date that is not blank is a
    // real one.
    const int v = value(random);
    Row row;
    row.name = i % 13 == 4 ? "" : "N" + std::to_string(v % 40);
    row.qty = i % 17 == 2 ? "" : std::to_string(v - 100) + "." + std::to_string(v % 10);
    row.born = i % 19 == 6
                   ? ""
                   : std::to_string(1990 + v % 30) + "0" + std::to_string(1 + v % 9) + "1" + std::to_string(v % 10);
    row.code = "C" + std::to_string(v);
    row.deleted = i % 9 == 1;
    rows.push_back(row);
  }
  return rows;
}

std::string RecordOf(const Row& row) {
  const std::vector<FieldDesc> fields = indextest::TableFields();
  std::string record(151, ' ');
  record[0] = row.deleted ? '*' : ' ';
  PutFieldText(record, fields.data(), fields.size(), "NAME", row.name);
  // Numbers are right-aligned: -63.7 gets seven blanks in front. The min keeps the unsigned
  // subtraction from wrapping on a text longer than 12.
  PutFieldText(record, fields.data(), fields.size(), "QTY",
               std::string(12 - std::min<size_t>(row.qty.size(), 12), ' ') + row.qty);
  PutFieldText(record, fields.data(), fields.size(), "BORN", row.born);
  PutFieldText(record, fields.data(), fields.size(), "CODE", row.code);
  return record;
}

void BuildTest::SetUp() {
  IndexTest::SetUp();
  ASSERT_EQ(LockManagerCreate(0, 1, 1, &g_driver.lockManager), 0);
}

void BuildTest::TearDown() {
  // Locks are released before their files close, and both before the lock manager goes. Clearing
  // the global at the end keeps a later test from finding the destroyed manager.
  for (auto& [file, lock] : tables_) {
    if (lock) lock->ops->Release(lock);
    file->ops->Close(file);
  }
  tables_.clear();
  EngineCacheReleaseClass(kCacheClassDbf);
  IndexTest::TearDown();
  g_driver.lockManager->ops->Destroy(g_driver.lockManager);
  g_driver.lockManager = nullptr;
}

DbfFile* BuildTest::OpenTable(const std::string& path, uint16_t shareMode) {
  DbfFile* file = nullptr;
  TableLock* lock = nullptr;
  uint16_t production = 0;
  EXPECT_EQ(OpenDbfFile(path.c_str(), 0, shareMode, &file, &production, &lock, 0, nullptr), 0) << path;
  if (file) tables_.emplace_back(file, lock);
  return file;
}

DbfFile* BuildTest::MakeTable(const char* name, const std::vector<Row>& rows, uint16_t shareMode) {
  std::vector<std::string> records;
  for (const Row& row : rows) records.push_back(RecordOf(row));
  indextest::WriteFile(Path(name), TableBytes(NewFields(), records));
  return OpenTable(Path(name), shareMode);
}

DbfFile* BuildTest::MakeKeyTable(const IndexTag* t) {
  const uint16_t recordWidth = t->isMdx ? 4 : 8;
  const uint16_t keyLength = t->layout.keyLength;
  // What an entry holds beyond record number and key: a 16-byte MDX entry with a 10-byte key
  // leaves 16 - 4 - 10 = 2 bytes. The fields together span exactly one entry.
  const uint16_t filler = static_cast<uint16_t>(t->layout.entrySize - recordWidth - keyLength);
  std::vector<dbf::NewField> fields = {{"KEYREC", PhysCharacter, static_cast<uint8_t>(recordWidth), 0, 0},
                                       {"KEYFLD", PhysCharacter, static_cast<uint8_t>(keyLength), 0, 0}};
  if (filler) fields.push_back({"KEYFILLER", PhysCharacter, static_cast<uint8_t>(filler), 0, 0});
  // Counts on across the tests of a process, so no two key tables share a name.
  static int made = 0;
  const std::string path = Path(("__KYT" + std::to_string(100 + made++) + ".DBF").c_str());
  indextest::WriteFile(path, TableBytes(fields, {}));
  return OpenTable(path);
}

Scan BuildTest::ScanAll(DbfFile* table, IndexTag* t, DbfFile* keyTable, uint32_t batch) {
  Scan scan;
  KeyBuilder* key = nullptr;
  KeyBuilder* condition = nullptr;
  EXPECT_EQ(t->ops->GetKeyObjects(t, &key, &condition), 0);
  const uint16_t size = t->layout.entrySize;
  std::vector<uint8_t> buffer(static_cast<size_t>(batch) * size);
  uint32_t record = 0;
  for (;;) {
    uint32_t count = batch;
    const uint32_t before = record;
    const Result r = table->ops->ScanKeys(table, &record, &count, buffer.data(), key, condition, keyTable);
    ++scan.calls;
    // Entries are copied before the result is examined, because the last call may bring some along
    // with ErrEndOfTable: 250 entries in batches of 100 must arrive as 100, 100, and 50 with the
    // end.
    for (uint32_t i = 0; i < count; ++i)
      scan.entries.emplace_back(buffer.begin() + i * size, buffer.begin() + (i + 1) * size);
    if (r == ErrEndOfTable) {
      EXPECT_EQ(record, before) << "the record number stays at the end";
      break;
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(count, batch);
    if (r != 0 || scan.calls > 1000000) break;
  }
  return scan;
}

RecordSource BuildTest::RecordsOf(DbfFile* table) {
  uint32_t count = 0;
  EXPECT_EQ(table->ops->RefreshRecordCount(table, &count), 0);
  return {count, ReadStored, table};
}

Entry BuildTest::EntryOf(const IndexTag* t, const Bytes& entry) {
  const uint8_t* e = entry.data();
  return {Bytes(e + t->layout.keyOffset, e + t->layout.keyOffset + t->layout.keyLength),
          LoadBe32(e + t->layout.recordOffset)};
}

void BuildTest::SortForTag(const IndexTag* t, std::vector<Bytes>* entries) {
  std::stable_sort(entries->begin(), entries->end(), [t](const Bytes& a, const Bytes& b) {
    const Entry x = EntryOf(t, a), y = EntryOf(t, b);
    const int c = CompareKeys(t->order, x.first.data(), y.first.data(), t->layout.keyLength);
    // Equal keys go by ascending record number, whatever order the tag has.
    return c != 0 ? c < 0 : x.second < y.second;
  });
}

void BuildTest::AppendAll(IndexTag* t, const std::vector<Bytes>& entries, uint32_t batch, bool throughPointers) {
  uint8_t current[100];
  TagPath path{};
  path.key = current;
  for (size_t done = 0; done < entries.size();) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(batch, entries.size() - done));
    Bytes block;
    std::vector<const uint8_t*> pointers;
    for (uint32_t i = 0; i < n; ++i) {
      block.insert(block.end(), entries[done + i].begin(), entries[done + i].end());
      pointers.push_back(entries[done + i].data());
    }
    // An empty tag answers ErrBeginOfTable, which is accepted so that the first batch can go in.
    // The path is positioned anew for each batch, and batch must be at least 1 or the loop would
    // not advance.
    const Result last = t->ops->GoLast(t, &path);
    ASSERT_TRUE(last == 0 || last == ErrBeginOfTable) << std::hex << last;
    uint32_t count = n;
    ASSERT_EQ(t->ops->AppendSorted(t, &path, throughPointers ? nullptr : block.data(), &count,
                                   throughPointers ? pointers.data() : nullptr),
              0);
    ASSERT_EQ(count, n);
    done += n;
  }
  ASSERT_EQ(t->ops->FlushTag(t), 0);
}

std::vector<uint16_t> BuildTest::LeafCounts(IndexTag* t) {
  std::vector<uint16_t> counts;
  uint8_t current[100];
  TagPath path{};
  path.key = current;
  uint32_t page = 0;
  for (Result r = t->ops->GoFirst(t, &path); r == 0;) {
    const uint32_t leaf = path.page[path.depth - 1];
    // Keys of one leaf come in succession, so a change of page starts a new count: ten keys, four
    // to a leaf, give 4, 4, 2. The test for empty covers a first leaf whose number equals the
    // initial 0.
    if (counts.empty() || leaf != page) counts.push_back(0);
    page = leaf;
    ++counts.back();
    int32_t moved = 0;
    r = t->ops->Skip(t, &path, 1, &moved);
  }
  return counts;
}

void BuildTest::ExpectCheckerPasses(const std::string& path, const std::string& table) {
  // The checker is a separate process that reads the file from disk, so the tag objects and cached
  // index blocks go first. Callers must not use their IndexTag pointers afterwards.
  CloseAll();
  EngineCacheReleaseClass(kCacheClassIndex);
  std::vector<std::string> args = {path};
  if (!table.empty()) args.insert(args.end(), {"--dbf", table});
  std::string out, err;
  EXPECT_EQ(RunPythonFile(ORVAL_INDEX_CHECKER, args, dir_, &out, &err), 0) << path << "\n" << out << err;
}

}  // namespace buildtest
