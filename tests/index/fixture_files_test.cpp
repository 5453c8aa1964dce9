// The index fixtures another implementation wrote from the layouts alone (tests/fixtures/index)
// open, walk both ways, seek and pass the check against their tables' records: every key the
// key of its record, every record covered once, FOR conditions and unique tags included.
#include <filesystem>

#include "engine/binding.h"
#include "frame/driver_globals.h"
#include "index_fixture.h"
#include "settings.h"
#include "storage/dbf/dbf_file.h"
#include "storage/index/expr_key_builder.h"
#include "storage/lock/lock_manager.h"

namespace indextest {
namespace {

// Works on copies of the fixture files in a temporary directory, opening a table first and then
// its index tags, which need the table's field descriptors and language settings. ExpectSound
// compares each tag with itself in both directions and with the table, whose records reach the
// check through ReadRecord. Tables and locks are kept in tables_ until TearDown, which lets go of
// everything in the reverse order: tags, locks and files, caches, lock manager.
struct Table {
  DbfFile* file = nullptr;
  TableLock* lock = nullptr;
};

// Adapts the table's reader to the callback a RecordSource takes; context is the DbfFile. The
// image is passed on without a copy, and out is set on failure too, to null if the reader gave
// nothing.
Result ReadRecord(void* context, uint32_t record, const uint8_t** out) {
  auto* f = static_cast<DbfFile*>(context);
  uint8_t* image = nullptr;
  Result r = f->ops->ReadRecord(f, record, &image);
  *out = image;
  return r;
}

class FixtureFilesTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    host::SetSharedDriveAnswer(-1);
    // The lock manager has to exist before a table is opened, because OpenDbfFile also hands back
    // a TableLock.
    ASSERT_EQ(LockManagerCreate(0, 1, 1, &g_driver.lockManager), 0);
    const std::string from = testenv::FixturesDir() + "/index";
    for (const auto& e : std::filesystem::directory_iterator(from)) {
      const std::string ext = e.path().extension();
      // The comparison is case-sensitive, so a fixture must have its extension in capitals to be
      // copied.
      if (ext == ".DBF" || ext == ".MDX" || ext == ".NDX")
        std::filesystem::copy_file(e.path(), dir_.File(e.path().filename()));
    }
  }
  void TearDown() override {
    // Tags are closed before the tables whose descriptors they were opened with, and the lock
    // manager goes only after every table lock has been released.
    CloseAll();
    for (Table& t : tables_) {
      t.lock->ops->Release(t.lock);
      t.file->ops->Close(t.file);
    }
    EngineCacheReleaseClass(kCacheClassIndex);
    EngineCacheReleaseClass(kCacheClassDbf);
    g_driver.lockManager->ops->Destroy(g_driver.lockManager);
    g_driver.lockManager = nullptr;
    IndexTest::TearDown();
  }
  DbfFile* OpenTable(const char* name) {
    Table t;
    uint16_t production = 0;
    EXPECT_EQ(OpenDbfFile(Path(name).c_str(), 1, 0, &t.file, &production, &t.lock, 0, nullptr), 0) << name;
    // A table that did not open is not entered in tables_, so TearDown never meets a null file.
    if (!t.file) return nullptr;
    tables_.push_back(t);
    return t.file;
  }
  // Every tag of the index, opened for the table.
  std::vector<IndexTag*> OpenIndex(DbfFile* table, const char* name) {
    // The request keeps only a pointer to the characters, so the string must live until OpenTags
    // returns.
    const std::string path = Path(name);
    TagOpenRequest request{};
    request.indexPath = path.c_str();
    request.readOnlyRequest = 1;
    request.fields = table->nativeDescs;
    request.fieldCount = table->fieldCount;
    request.languageDriver = table->languageDriver;
    request.languageId = table->header[dbf::kLanguageId];
    request.expressionService = BuildExpressionKey;
    IndexTag* tags[mdx::kMaxTags] = {};
    uint16_t count = 0;
    EXPECT_EQ(OpenTags(request, tags, mdx::kMaxTags, &count), 0) << name;
    for (uint16_t i = 0; i < count; ++i) open_.push_back(tags[i]);
    return std::vector<IndexTag*>(tags, tags + count);
  }
  void ExpectSound(DbfFile* table, const std::vector<IndexTag*>& tags, const char* name) {
    // Without this, an index that opened with no tags would pass, as the loop below would have
    // nothing to test.
    ASSERT_FALSE(tags.empty()) << name;
    RecordSource records{table->recordCount, ReadRecord, table};
    CheckOutcome check = CheckAll(tags, &records);
    EXPECT_EQ(check.faults, 0u) << name << "\n" << Describe(check);
    for (size_t i = 0; i < tags.size(); ++i) {
      const std::vector<Entry> forward = WalkForward(tags[i]);
      std::vector<Entry> backward = WalkBackward(tags[i]);
      // Reversing the backward walk lets the two be compared entry by entry, which also covers the
      // record order among equal keys.
      std::reverse(backward.begin(), backward.end());
      EXPECT_EQ(forward.size(), check.summaries[i].keys) << name << " " << tags[i]->tagName;
      EXPECT_EQ(forward, backward) << name << " " << tags[i]->tagName;
      // Every key is found again by an exact seek of its key and record.
      for (const Entry& e : forward) {
        uint8_t current[100];
        TagPath path{};
        path.key = current;
        // The record number is part of the request, so that among duplicates the seek must find
        // this very entry and not just the first with its key.
        const SearchRequest s{e.first.data(), tags[i]->layout.keyLength, 0, e.second, kSeekExact, 0};
        uint16_t exact = 0;
        ASSERT_EQ(tags[i]->ops->Seek(tags[i], &path, &s, &exact), 0) << name << " " << tags[i]->tagName;
        ASSERT_EQ(path.recordNumber, e.second);
      }
    }
  }
  std::vector<Table> tables_;
};

TEST_F(FixtureFilesTest, ProductionIndexesOfEveryBlockSize) {
  struct Case {
    const char* table;
    const char* index;
    size_t tags;
  };
  for (const Case& c :
       {Case{"STAFF.DBF", "STAFF.MDX", 6}, Case{"ORDERS.DBF", "ORDERS.MDX", 7}, Case{"PARTS.DBF", "PARTS.MDX", 5}}) {
    DbfFile* table = OpenTable(c.table);
    ASSERT_NE(table, nullptr);
    const std::vector<IndexTag*> tags = OpenIndex(table, c.index);
    // The expected count catches a tag that is left out on opening, which the checks of the
    // remaining tags would not show.
    EXPECT_EQ(tags.size(), c.tags) << c.index;
    ExpectSound(table, tags, c.index);
  }
}

TEST_F(FixtureFilesTest, NdxFilesOfEveryKeyType) {
  // The NDX files all index this one table, so it is opened once and their tags stay open together
  // until TearDown.
  DbfFile* table = OpenTable("ITEMS.DBF");
  ASSERT_NE(table, nullptr);
  for (const char* index : {"ITEMCODE.NDX", "ITEMQTY.NDX", "ITEMSOLD.NDX"})
    ExpectSound(table, OpenIndex(table, index), index);
}

}  // namespace
}  // namespace indextest
