// Sorted entries loaded into a tag: the tag holds the keys a tag built by inserting them holds,
// key for key, with every leaf but the last full; both structure checkers pass it; an NDX file
// filled this way is byte for byte the fixture another writer filled from the same table.
#include <cstring>

#include "abi/byte_order.h"
#include "build_fixture.h"
#include "engine/binding.h"
#include "frame/driver_globals.h"
#include "record_field.h"
#include "storage/index/expr_key_builder.h"
#include "storage/index/ndx_format.h"
#include "test_env.h"

namespace buildtest {
namespace {

struct Case {
  const char* name;
  NewTagDefinition definition;
  bool ndx;
  uint16_t pagesPerBlock;
};

NewTagDefinition Def(const char* expression, char type, uint16_t length, bool descending = false) {
  return indextest::Definition("K", expression, type, length, descending);
}

class AppendSortedTest : public BuildTest {
 protected:
  IndexTag* NewTag(const Case& c, const char* file) {
    const std::string path = Path(file);
    if (c.ndx) {
      NewTagDefinition d = c.definition;
      d.name = nullptr;
      EXPECT_EQ(CreateNdxFile(path.c_str(), d, 0), 0);
      return Tag(path);
    }
    // Not the table's production index, which the table's header would have to name.
    const NewMdxFile mdx{path.c_str(), "T", c.pagesPerBlock, false, 0, 0};
    EXPECT_EQ(AddMdxTag(mdx, c.definition), 0);
    return Tag(path, c.definition.name);
  }

  // Builds the tag from the table's sorted entries and a twin by inserting the same entries in
  // record order; both must hold the same keys and pass the checks.
  void BuildAndCompare(const Case& c, DbfFile* table, uint32_t batch, bool throughPointers) {
    SCOPED_TRACE(c.name);
    const std::string built = std::string(c.name) + (c.ndx ? "B.NDX" : "B.MDX");
    const std::string inserted = std::string(c.name) + (c.ndx ? "I.NDX" : "I.MDX");
    IndexTag* t = NewTag(c, built.c_str());
    IndexTag* twin = NewTag(c, inserted.c_str());
    ASSERT_TRUE(t && twin);
    ASSERT_EQ(t->ops->SetSplitPercent(t, 100), 0);
    Scan scan = ScanAll(table, t, MakeKeyTable(t), 97);
    for (const Bytes& e : scan.entries) {
      const Entry entry = EntryOf(t, e);
      Insert(twin, entry.first, entry.second);
    }
    SortForTag(t, &scan.entries);
    AppendAll(t, scan.entries, batch, throughPointers);

    const std::vector<Entry> keys = WalkForward(t);
    ASSERT_EQ(keys.size(), scan.entries.size());
    EXPECT_EQ(keys, WalkForward(twin)) << "the same keys as insertion gives";
    EXPECT_EQ(WalkBackward(t), WalkBackward(twin));
    const std::vector<uint16_t> leaves = LeafCounts(t);
    for (size_t i = 0; i + 1 < leaves.size(); ++i) ASSERT_EQ(leaves[i], t->layout.maxKeys) << "leaf " << i;
    const RecordSource records = RecordsOf(table);
    const indextest::CheckOutcome check = Check(t, &records);
    EXPECT_EQ(check.faults, 0u) << indextest::Describe(check);
    ExpectCheckerPasses(Path(built.c_str()), table->path);
  }
};

TEST_F(AppendSortedTest, HoldsWhatInsertionHoldsInEveryKeyFormAndDirection) {
  DbfFile* table = MakeTable("T.DBF", RandomRows(1500, 1));
  const std::vector<Case> cases = {
      {"CHAR", Def("NAME", 'C', 10), false, 2},
      {"CHAR1", Def("NAME", 'C', 10), false, 1},
      {"NUMBER", Def("QTY", 'N', 12), false, 2},
      {"DATE", Def("BORN", 'D', 8), false, 4},
      {"DESC", Def("CODE", 'C', 20, true), false, 2},
      {"DESCNUM", Def("QTY", 'N', 12, true), false, 2},
      {"EXPR", Def("NAME+DTOS(BORN)", 'C', 18), false, 2},
      {"NCHAR", Def("CODE", 'C', 20), true, 1},
      {"NNUM", Def("QTY", 'F', 8), true, 1},
      {"NDATE", Def("BORN", 'D', 8), true, 1},
  };
  for (size_t i = 0; i < cases.size(); ++i) BuildAndCompare(cases[i], table, i % 2 ? 100 : 1000, i % 3 == 0);
}

TEST_F(AppendSortedTest, DeepTreesGrowAtTheRightEdge) {
  // 100-byte keys in 512-byte blocks: four keys a node, so the root splits again and again.
  DbfFile* table = MakeTable("T.DBF", RandomRows(3000, 2));
  const std::string path = Path("DEEP.MDX");
  ASSERT_EQ(AddTag(path, indextest::Definition("LONG", "CODE+NAME+CODE+NAME+CODE+CODE", 'C', 100), 1), 0);
  IndexTag* t = Tag(path, "LONG");
  ASSERT_EQ(t->layout.maxKeys, 4);
  Scan scan = ScanAll(table, t, MakeKeyTable(t), 200);
  SortForTag(t, &scan.entries);
  // A first part one entry at a time, the rest in blocks: appending continues after what is there.
  AppendAll(t, std::vector<Bytes>(scan.entries.begin(), scan.entries.begin() + 50), 1);
  AppendAll(t, std::vector<Bytes>(scan.entries.begin() + 50, scan.entries.end()), 333);
  std::vector<Entry> expected;
  for (const Bytes& e : scan.entries) expected.push_back(EntryOf(t, e));
  EXPECT_EQ(WalkForward(t), expected);
  const indextest::CheckOutcome check = Check(t);
  EXPECT_EQ(check.faults, 0u) << indextest::Describe(check);
  EXPECT_GE(check.summaries[0].depth, 6);
  ExpectCheckerPasses(path);
}

TEST_F(AppendSortedTest, AFailedEntryLeavesTheEntriesBeforeItInASoundTree) {
  const std::string path = Path("F.MDX");
  ASSERT_EQ(AddTag(path, indextest::Definition("NAME", "NAME", 'C', 10)), 0);
  IndexTag* t = Tag(path, "NAME");
  const uint16_t size = t->layout.entrySize;
  Bytes entries(4 * size, 0);
  for (uint32_t i = 0; i < 4; ++i) {
    StoreBe32(entries.data() + i * size, i == 2 ? 0 : i + 1);
    std::memcpy(entries.data() + i * size + 4, indextest::CharKey("K" + std::to_string(i), 10).data(), 10);
  }
  uint8_t current[100];
  TagPath tagPath{};
  tagPath.key = current;
  ASSERT_EQ(t->ops->GoLast(t, &tagPath), ErrBeginOfTable);
  uint32_t count = 4;
  EXPECT_EQ(t->ops->AppendSorted(t, &tagPath, entries.data(), &count, nullptr), ErrInvalidParameter)
      << "record number 0";
  EXPECT_EQ(count, 2u);
  ASSERT_EQ(t->ops->FlushTag(t), 0);
  EXPECT_EQ(WalkForward(t).size(), 2u);
  const indextest::CheckOutcome check = Check(t);
  EXPECT_EQ(check.faults, 0u) << indextest::Describe(check);
}

// The NDX fixtures CODE and SOLD over ITEMS were filled from the sorted keys of the table by
// the fixture generator, which packs leaves as the layouts describe: the same fill here gives
// the same file, but for the update counter.
TEST_F(AppendSortedTest, NdxFillsAreTheFixturesByteForByte) {
  const std::string fixtures = testenv::FixturesDir() + "/index/";
  indextest::WriteFile(Path("ITEMS.DBF"), indextest::ReadFile(fixtures + "ITEMS.DBF"));
  struct Fixture {
    const char* file;
    const char* expression;
    char type;
    uint16_t length;
  };
  for (const Fixture& f : {Fixture{"ITEMCODE.NDX", "CODE", 'C', 20}, Fixture{"ITEMSOLD.NDX", "SOLD", 'D', 8}}) {
    SCOPED_TRACE(f.file);
    const std::string path = Path(f.file);
    ASSERT_EQ(CreateNdxFile(path.c_str(), indextest::Definition(nullptr, f.expression, f.type, f.length), 0), 0);
    DbfFile* table = OpenTable(Path("ITEMS.DBF"));
    ASSERT_NE(table, nullptr);
    static const std::vector<FieldDesc> fields = {RecordField("CODE", 0x201, 20, 0, 1, 1),
                                                  RecordField("QTY", 0x202, 7, 1, 21, 2),
                                                  RecordField("SOLD", 0x205, 8, 0, 28, 3)};
    TagOpenRequest request{};
    request.indexPath = path.c_str();
    request.shareMode = 1;
    request.fields = fields.data();
    request.fieldCount = static_cast<uint16_t>(fields.size());
    request.expressionService = BuildExpressionKey;
    request.languageDriver = g_driver.langDriver;
    IndexTag* t = nullptr;
    uint16_t opened = 0;
    ASSERT_EQ(OpenTags(request, &t, 1, &opened), 0);
    open_.push_back(t);
    ASSERT_EQ(t->ops->SetSplitPercent(t, 100), 0);
    Scan scan = ScanAll(table, t, MakeKeyTable(t), 64);
    ASSERT_EQ(scan.entries.size(), 160u);
    SortForTag(t, &scan.entries);
    AppendAll(t, scan.entries, 50);
    CloseAll();
    EngineCacheReleaseClass(kCacheClassIndex);
    Bytes ours = indextest::ReadFile(path), theirs = indextest::ReadFile(fixtures + f.file);
    ASSERT_EQ(ours.size(), theirs.size());
    ours[ndx::kUpdateCounter] = theirs[ndx::kUpdateCounter] = 0;
    for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], theirs[i]) << "byte " << i << " of page " << i / 512;
  }
}

}  // namespace
}  // namespace buildtest
