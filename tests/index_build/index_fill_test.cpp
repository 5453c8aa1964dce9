// Adding, dropping and rebuilding the indexes of a table with records through the cursor's
// slots: a tag built through the key table and the sort holds, key for key, what a tag filled
// by insertion holds (deleted records, blank keys, FOR conditions, unique and descending tags,
// MDX and NDX); a build larger than the sort's budget gives the same file as one that fits;
// cancelling at each progress report, or a write failing half-way, leaves the other indexes
// whole; rebuilding every index gives the tags built one by one.
#include <cstring>
#include <map>
#include <random>

#include "abi/byte_order.h"
#include "abi/callbacks.h"
#include "callbacks.h"
#include "cursor/index_build.h"
#include "cursor/order_internal.h"
#include "engine/binding.h"
#include "frame/driver_globals.h"
#include "order_fixture.h"
#include "run_orval.h"
#include "sort.h"
#include "storage/dbf/dbf_file.h"
#include "storage/index/index_create.h"
#include "storage/index/index_file.h"
#include "write_failure.h"

namespace ordertest {
namespace {

// An index as a test describes it; an NDX file when file is given.
struct Index {
  const char* name;  // the MDX tag (or the NDX file's name)
  const char* expression;
  char type;
  uint16_t length;
  bool descending = false;
  bool unique = false;
  const char* forExpression = nullptr;
  const char* file = nullptr;
};

// Positional fields after length are descending, unique, FOR expression and file. NONE is there
// for a FOR condition that no record meets: ManyRows keeps amounts below 40, so nothing passes
// 100000 and the build has no keys to write.
std::vector<Index> Indexes() {
  return {
      {"NAME", "NAME", 'C', 10},
      {"AMOUNT", "AMOUNT", 'N', 12},
      {"DAY", "DAY", 'D', 8},
      {"DNAME", "NAME", 'C', 10, true},
      {"DAMOUNT", "AMOUNT", 'N', 12, true},
      {"UNAME", "NAME", 'C', 10, false, true},
      {"BIG", "NAME", 'C', 10, false, false, "AMOUNT > 10 .AND. .NOT. DELETED()"},
      {"NONE", "NAME", 'C', 10, false, false, "AMOUNT > 100000"},
      {"NAMEDAY", "NAME+DTOS(DAY)", 'C', 18},
      {"NNAME", "NAME", 'C', 10, false, false, nullptr, "NNAME.NDX"},
      {"NAMOUNT", "AMOUNT", 'F', 8, false, false, nullptr, "NAMOUNT.NDX"},
      {"NDAY", "DAY", 'D', 8, false, true, nullptr, "NDAY.NDX"},
  };
}

// The seed fixes the random sequence, so a run can be repeated. Values from 0 to 299 over many
// hundreds of rows give plenty of equal keys. For example v = 137 gives name N2, amount -3.57 and
// day 19970321.
std::vector<Row> ManyRows(uint32_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(0, 299);
  std::vector<Row> rows;
  for (uint32_t i = 0; i < count; ++i) {
    const int v = value(random);
    // Blank amounts, days and names come at different strides (11, 13 and 17) and deleted rows at
    // 7, so the rows mix these cases in changing combinations. The whole part runs from -20 to 39.
    std::string amount = i % 11 == 3 ? "" : std::to_string(v % 60 - 20) + "." + std::to_string(10 + v % 90);
    std::string day =
        i % 13 == 5 ? ""
                    : std::to_string(1980 + v % 40) + "0" + std::to_string(1 + v % 9) + "2" + std::to_string(v % 8);
    rows.emplace_back(i % 17 == 2 ? "" : "N" + std::to_string(v % 45), amount, i % 7 == 1, day);
  }
  return rows;
}

// The engine's description of the index for AddIndex.
std::vector<uint8_t> DescOf(const Index& x, uint16_t blockSize = 0) {
  // The zero fill matters: the text fields below are copied without their terminator, and flags
  // that are not stored must read as 0.
  std::vector<uint8_t> d(kIndexDescSize, 0);
  // A file index is named by its path and a tag by its tag name; the maintained flag is set for
  // the tag alone.
  if (x.file) {
    std::memcpy(d.data() + kIndexDescPath, x.file, std::strlen(x.file));
  } else {
    std::memcpy(d.data() + kIndexDescTagName, x.name, std::strlen(x.name));
    StoreLe16(d.data() + kIndexDescMaintained, 1);
  }
  StoreLe16(d.data() + kIndexDescUnique, x.unique);
  StoreLe16(d.data() + kIndexDescDescending, x.descending);
  StoreLe16(d.data() + kIndexDescExpressionKey, 1);
  std::memcpy(d.data() + kIndexDescKeyExpression, x.expression, std::strlen(x.expression));
  if (x.forExpression) {
    StoreLe16(d.data() + kIndexDescSubset, 1);
    std::memcpy(d.data() + kIndexDescForExpression, x.forExpression, std::strlen(x.forExpression));
  }
  StoreLe16(d.data() + kIndexDescBlockSize, blockSize);
  return d;
}

// Answers the progress reports of a build and records them; answers 2 at one of them.
struct Progress {
  // The percentages in the order reported. Tests clear this before a build whose reports they
  // compare.
  std::vector<int16_t> seen;
  // The default of -1 never equals a count of reports, so such a build is not cancelled.
  int cancelAt = -1;  // the 0-based report answered with 2
  // The report is compared with cancelAt before it is recorded, so the size of seen is the 0-based
  // number of the report being answered. With cancelAt at 2, two reports are already stored and
  // the third is answered with the abort.
  static Result Answer(void* context, const host::CallbackInvocation& call, uint16_t* answer) {
    auto* p = static_cast<Progress*>(context);
    const auto* block = reinterpret_cast<const ProgressBlock*>(call.data);
    *answer = static_cast<int>(p->seen.size()) == p->cancelAt ? kCallbackAnswerAbort : 0;
    p->seen.push_back(block->percent);
    return 0;
  }
};

// The reports of a build: 70 % only when sorted entries are written.
std::vector<int16_t> Reports(const std::vector<uint32_t>& keys) {
  // An index whose FOR condition takes no record, such as NONE, thus makes three reports and one
  // with keys makes four. The cancelling test counts on these positions.
  return keys.empty() ? std::vector<int16_t>{0, 30, 100} : std::vector<int16_t>{0, 30, 70, 100};
}

class IndexFillTest : public OrderTest {
 protected:
  // The creation's name checks ask the started driver.
  void SetUp() override {
    OrderTest::SetUp();
    cursortest::StartDriverObject(&driver_);
    // The handler keeps the address of progress_, so a test may assign a new Progress to it
    // without registering again.
    host::SetCallbackHandler(kCallbackProgress, Progress::Answer, &progress_);
  }
  void TearDown() override {
    // These settings outlive a test, so they are put back here: an armed write failure must not
    // hit the closing done by the base class, nor a small sort budget carry over to the next test.
    host::ClearWriteFailure();
    OrvalSetSortMemoryKb(0);
    OrderTest::TearDown();
    // driver_ is a member and goes with the fixture, so the global pointer must not be left on it.
    g_driver.current = nullptr;
  }

  // The records of each index as insertion gives them: CUST.DBF with every index made empty
  // and filled record by record, as record changes fill them. Leaves CUST.DBF without indexes
  // (the production flag and tag flags off) for the builds.
  std::map<std::string, std::vector<uint32_t>> Reference(const std::vector<Row>& rows, const std::vector<Index>& all) {
    // Only the MDX tags go into the table's creation; the NDX files are made one by one further
    // down, once the records are written.
    std::vector<NewTagDefinition> tags;
    for (const Index& x : all)
      if (!x.file) tags.push_back(Tag(x.name, x.expression, x.type, x.length, x.descending, x.unique, x.forExpression));
    // The records written at once: the fixture's writes of one record at a time take long.
    MakeTable({}, tags);
    // The last byte of the empty table is its end mark. It is taken off so that the record images
    // follow the header directly, and put back behind the last of them.
    cursortest::Bytes plain = ReadFile("CUST.DBF");
    plain.pop_back();
    for (const Row& row : rows) {
      const std::string image = Image(row);
      plain.insert(plain.end(), image.begin(), image.end());
    }
    plain.push_back(0x1A);
    // The header's record count is at offset 4, low byte first, and has to agree with the images
    // appended by hand.
    StoreLe32(plain.data() + 4, static_cast<uint32_t>(rows.size()));
    WriteFile("CUST.DBF", plain);
    for (const Index& x : all)
      if (x.file) {
        // Created empty like the tags, so that FillOrders fills both kinds through the same
        // insertion.
        EXPECT_EQ(CreateNdxFile(Path(x.file).c_str(), Tag(nullptr, x.expression, x.type, x.length, false, x.unique), 0),
                  0);
      }
    std::map<std::string, std::vector<uint32_t>> out;
    TableCursor* c = OpenOk("CUST.DBF", 0, 1);
    for (const Index& x : all)
      if (x.file) {
        // The NDX files must be open before FillOrders, which is to fill them along with the
        // production tags on the cursor's list of orders.
        EXPECT_EQ(c->ops->OpenIndex(c, Path(x.file).c_str(), 0, 0), 0);
      }
    FillOrders(c);
    for (IndexOrder* o = c->orders; o; o = o->next) {
      EXPECT_TRUE(IndexSound(c, o));
      // An NDX order has an empty tag name, so its file's base name serves as the key. Tests that
      // look results up by name therefore need NNAME for NNAME.NDX.
      const std::string name = o->tag->tagName[0] ? o->tag->tagName : NdxName(o);
      out[name] = TagRecords(o);
    }
    Close(c);
    // The files are about to be removed and rewritten behind the engine's back, so nothing cached
    // from them may remain for the builds that follow.
    EngineCacheReleaseClass(kCacheClassIndex);
    EngineCacheReleaseClass(kCacheClassDbf);
    // CUST.MDX is named once for each tag; the removals after the first find nothing, and their
    // result is ignored.
    for (const Index& x : all) std::remove(Path(x.file ? x.file : "CUST.MDX").c_str());
    // The copy was taken before the cursor was opened, with the records in place; here its index
    // marks are cleared, or the table would ask for the production index just removed.
    cursortest::Bytes table = plain;
    table[28] = 0;
    // Field descriptors start at offset 32 and take 32 bytes each, with the tag flag in the last
    // byte: offset 63 for the first field, 95 for the second.
    for (size_t i = 0; i < cursortest::KnownFields().size(); ++i) table[32 + 32 * i + 31] = 0;
    WriteFile("CUST.DBF", table);
    return out;
  }

  // A path ending in /NNAME.NDX gives NNAME. Without a slash the search result plus one wraps to
  // 0, and the whole path is taken as the file name.
  static std::string NdxName(const IndexOrder* o) {
    std::string path = o->tag->file->path;
    path = path.substr(path.find_last_of('/') + 1);
    return path.substr(0, path.find('.'));
  }

  // Gives null for whatever result other than 0 the lookup returns, so tests use it to show that
  // an index is absent as well as to reach it.
  IndexOrder* Find(TableCursor* c, const Index& x) {
    IndexOrder* o = nullptr;
    const std::string path = Path(x.file ? x.file : "CUST.MDX");
    return c->ops->FindOrder(c, path.c_str(), x.file ? nullptr : x.name, 0, &o) == 0 ? o : nullptr;
  }

  // DescOf stores the bare file name; for an NDX file it is replaced by the full path in the test
  // directory, with the field cleared first so that nothing of the old text stays behind. A tag's
  // descriptor keeps an empty path.
  Result Add(TableCursor* c, const Index& x, uint16_t blockSize = 0) {
    std::vector<uint8_t> d = DescOf(x, blockSize);
    if (x.file) {
      const std::string path = Path(x.file);
      std::memset(d.data() + kIndexDescPath, 0, kIndexDescPathSize);
      std::memcpy(d.data() + kIndexDescPath, path.c_str(), path.size());
    }
    // The 1 asks for the index to be made; with 0, as the refusal test passes it, the call is a
    // check alone.
    return c->ops->AddIndex(c, 1, kAddIndexAdd, d.data(), nullptr, nullptr);
  }

  // Used for dropping and rebuilding. Unlike Add, it gives the path for an MDX tag too, since the
  // index to work on already exists in a particular file.
  Result Kind(TableCursor* c, const Index& x, uint16_t kind) {
    std::vector<uint8_t> d = DescOf(x);
    const std::string path = Path(x.file ? x.file : "CUST.MDX");
    std::memset(d.data() + kIndexDescPath, 0, kIndexDescPathSize);
    std::memcpy(d.data() + kIndexDescPath, path.c_str(), path.size());
    return c->ops->AddIndex(c, 1, kind, d.data(), nullptr, nullptr);
  }

  // Every leaf but the last holds as many keys as a node can.
  ::testing::AssertionResult Packed(IndexOrder* o) {
    // Walks the tag in key order and starts a new count whenever the leaf page changes. With room
    // for 30 keys, 65 keys packed as 30, 30 and 5 pass, while 30, 29 and 6 fail at leaf 1.
    IndexTag* t = o->tag;
    std::vector<uint16_t> counts;
    uint8_t key[kMaxKeyLength];
    TagPath path{};
    path.key = key;
    uint32_t page = 0;
    for (Result r = t->ops->GoFirst(t, &path); r == 0;) {
      // The last level of the path is the leaf. The test for an empty list starts the first count
      // whatever page number the walk begins on.
      if (counts.empty() || path.page[path.depth - 1] != page) counts.push_back(0);
      page = path.page[path.depth - 1];
      ++counts.back();
      int32_t moved = 0;
      r = t->ops->Skip(t, &path, 1, &moved);
    }
    // Writing i + 1 < size keeps an empty tag from wrapping the unsigned size below zero; it has
    // no leaf to check and passes.
    for (size_t i = 0; i + 1 < counts.size(); ++i)
      if (counts[i] != t->layout.maxKeys)
        return ::testing::AssertionFailure() << "leaf " << i << " holds " << counts[i] << " of " << t->layout.maxKeys;
    return ::testing::AssertionSuccess();
  }

  // Closes everything and runs the independent checker on each index file of the table.
  void ExpectPeersSound(const std::vector<Index>& all) {
    // The loop runs over a copy of the list, so Close may change cursors_ meanwhile. Closing and
    // releasing the caches first lets the checker read finished files.
    for (TableCursor* c : std::vector<TableCursor*>(cursors_)) Close(c);
    EngineCacheReleaseClass(kCacheClassIndex);
    EngineCacheReleaseClass(kCacheClassDbf);
    bool mdx = false;
    for (const Index& x : all) {
      if (x.file) {
        EXPECT_TRUE(PeerSound(x.file, "CUST.DBF")) << x.file;
      }
      mdx = mdx || !x.file;
    }
    // All the tags share one MDX file, so a single run covers them.
    if (mdx) {
      EXPECT_TRUE(PeerSound("CUST.MDX", "CUST.DBF"));
    }
  }

  Progress progress_;
  DriverObject driver_{};
};

TEST_F(IndexFillTest, AddedIndexesHoldWhatInsertionGivesThem) {
  const std::vector<Index> all = Indexes();
  // The reference comes first: it also leaves the table on disk that the builds below start from.
  const auto reference = Reference(ManyRows(1500, 1), all);
  TableCursor* c = OpenOk("CUST.DBF", 0, 1);
  for (const Index& x : all) {
    progress_.seen.clear();
    ASSERT_EQ(Add(c, x), 0) << x.name;
    // The expected reports depend on the reference keys, so NONE must skip the 70 % report here
    // while the others show it.
    EXPECT_EQ(progress_.seen, Reports(reference.at(x.name))) << x.name;
    IndexOrder* o = Find(c, x);
    if (x.file) {
      EXPECT_EQ(o, nullptr) << "an index file opened for the add alone is closed again";
      ASSERT_EQ(c->ops->OpenIndex(c, Path(x.file).c_str(), 0, 0), 0);
      o = Find(c, x);
    }
    ASSERT_NE(o, nullptr) << x.name << ": the production index stays open";
    EXPECT_EQ(TagRecords(o), reference.at(x.name)) << x.name;
    EXPECT_TRUE(IndexSound(c, o)) << x.name;
    EXPECT_TRUE(Packed(o)) << x.name;
    EXPECT_EQ(order::DescWord(o, kIndexDescOutOfDate), 0) << x.name;
  }
  EXPECT_EQ(c->file->hasProductionIndex, 1);
  // NAME was added at the start of the loop, so asking for it again has to be refused and not
  // replace the tag.
  EXPECT_EQ(c->ops->AddIndex(c, 1, kAddIndexAdd, DescOf(all[0]).data(), nullptr, nullptr), ErrTagExists);
  // This closes the cursors, so the reopening and the header bytes read below show what reached
  // the disk and not what memory holds.
  ExpectPeersSound(all);
  // The table now opens with its production index and names it in its header.
  TableCursor* again = OpenOk("CUST.DBF");
  ASSERT_NE(again, nullptr);
  EXPECT_NE(Find(again, all[0]), nullptr);
  EXPECT_EQ(ReadFile("CUST.DBF")[28], 1);
  EXPECT_EQ(ReadFile("CUST.DBF")[32 + 31], 1) << "NAME keyed by the tag of its name";
}

TEST_F(IndexFillTest, ABuildLargerThanTheSortBudgetGivesTheSameFile) {
  const std::vector<Index> all = {
      {"NAME", "NAME", 'C', 10}, {"DAMOUNT", "AMOUNT", 'N', 12, true}, {"DAY", "DAY", 'D', 8}};
  // The returned keys are not needed, as this test compares whole files; the call is made for the
  // table it leaves.
  Reference(ManyRows(4000, 2), all);
  const cursortest::Bytes table = ReadFile("CUST.DBF");
  std::vector<cursortest::Bytes> files;
  for (uint32_t kb : {0u, 1u}) {
    // Adding tags marks the table header, so each round starts again from the same bytes and
    // without an MDX file. Otherwise the second round would meet the tags of the first.
    WriteFile("CUST.DBF", table);
    std::remove(Path("CUST.MDX").c_str());
    // At 16 bytes an entry, the 4000 entries of NAME come to 64000 bytes, far beyond a budget of 1
    // KB.
    OrvalSetSortMemoryKb(kb);
    TableCursor* c = OpenOk("CUST.DBF", 0, 1);
    for (const Index& x : all) ASSERT_EQ(Add(c, x), 0);
    Close(c);
    EngineCacheReleaseClass(kCacheClassIndex);
    EngineCacheReleaseClass(kCacheClassDbf);
    // Read after closing and releasing the caches, so that the comparison covers all the pages the
    // build wrote.
    files.push_back(ReadFile("CUST.MDX"));
  }
  ASSERT_EQ(files[0].size(), files[1].size());
  EXPECT_TRUE(files[0] == files[1]) << "a 1 KB budget merges hundreds of runs into the same tags";
  EXPECT_TRUE(PeerSound("CUST.MDX", "CUST.DBF"));
}

TEST_F(IndexFillTest, RebuildingGivesTheTagsBuiltOneByOne) {
  const std::vector<Index> all = Indexes();
  const auto reference = Reference(ManyRows(900, 3), all);
  TableCursor* c = OpenOk("CUST.DBF", 0, 1);
  for (const Index& x : all) ASSERT_EQ(Add(c, x), 0);
  // Add closes an NDX file again when it is done, so these are opened for the rebuilds and for
  // RegenerateIndexes to find them on the cursor.
  for (const Index& x : all)
    if (x.file) {
      ASSERT_EQ(c->ops->OpenIndex(c, Path(x.file).c_str(), 0, 0), 0);
    }
  for (const Index& x : all) {
    progress_.seen.clear();
    ASSERT_EQ(Kind(c, x, kAddIndexRebuild), 0) << x.name;
    EXPECT_EQ(progress_.seen, Reports(reference.at(x.name)));
    IndexOrder* o = Find(c, x);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(TagRecords(o), reference.at(x.name)) << x.name;
    EXPECT_TRUE(IndexSound(c, o)) << x.name;
  }
  // Starts at a value other than 0, so that the 0 expected afterwards shows the call stored it.
  uint16_t referred = 9;
  progress_.seen.clear();
  ASSERT_EQ(c->ops->RegenerateIndexes(c, &referred), 0);
  EXPECT_EQ(referred, 0);
  size_t reports = 0;
  // Regenerating reports for each index in turn. With eleven indexes that have keys and NONE
  // without, the sum is 11 * 4 + 3 = 47.
  for (const Index& x : all) reports += Reports(reference.at(x.name)).size();
  EXPECT_EQ(progress_.seen.size(), reports);
  for (const Index& x : all) {
    IndexOrder* o = Find(c, x);
    ASSERT_NE(o, nullptr) << x.name;
    EXPECT_EQ(TagRecords(o), reference.at(x.name)) << x.name;
    EXPECT_TRUE(IndexSound(c, o)) << x.name;
  }
  ExpectPeersSound(all);
}

TEST_F(IndexFillTest, AnEmptyTableGetsEmptyIndexesWithoutAKeyTable) {
  const std::vector<Index> all = {{"NAME", "NAME", 'C', 10},
                                  {"NNAME", "NAME", 'C', 10, false, false, nullptr, "E.NDX"}};
  Reference({}, all);
  TableCursor* c = OpenOk("CUST.DBF", 0, 1);
  for (const Index& x : all) ASSERT_EQ(Add(c, x), 0);
  ASSERT_EQ(c->ops->OpenIndex(c, Path("E.NDX").c_str(), 0, 0), 0);
  uint16_t referred = 0;
  ASSERT_EQ(c->ops->RegenerateIndexes(c, &referred), 0);
  // A table without records differs from a FOR condition that takes none: the latter still reports
  // 0, 30 and 100, while here not even the first report is made.
  EXPECT_TRUE(progress_.seen.empty()) << "no fill ran";
  for (const Index& x : all) {
    IndexOrder* o = Find(c, x);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(TagRecords(o).empty());
  }
  ExpectPeersSound(all);
}

TEST_F(IndexFillTest, CancellingAtAReportLeavesEveryIndexAsItWas) {
  const std::vector<Index> all = {
      {"NAME", "NAME", 'C', 10}, {"DAY", "DAY", 'D', 8}, {"NDAY", "DAY", 'D', 8, false, false, nullptr, "NDAY.NDX"}};
  // Kept out of the list, so that the reference and the loops over it cover just the indexes that
  // must survive.
  const Index added{"AMOUNT", "AMOUNT", 'N', 12};
  const auto reference = Reference(ManyRows(700, 4), all);
  TableCursor* c = OpenOk("CUST.DBF", 0, 1);
  for (const Index& x : all) ASSERT_EQ(Add(c, x), 0);
  ASSERT_EQ(c->ops->OpenIndex(c, Path("NDAY.NDX").c_str(), 0, 0), 0);
  // These reports are 0, 30 and 70 %, each before the build is complete. For the regeneration 4 is
  // added, which skips the four reports of the first index and cancels at the same stage of the
  // second.
  for (int at : {0, 1, 2}) {
    SCOPED_TRACE(at);
    progress_ = Progress{{}, at};
    EXPECT_EQ(Add(c, added), ErrInconsistent) << "cancelled";
    EXPECT_EQ(Find(c, added), nullptr) << "the cancelled tag is gone";
    for (const Index& x : all) {
      // A fresh Progress for each build sets its count back to 0; otherwise cancelAt would be
      // compared with the reports of earlier builds as well.
      progress_ = Progress{{}, at};
      EXPECT_EQ(Kind(c, x, kAddIndexRebuild), ErrInconsistent) << x.name;
      IndexOrder* o = Find(c, x);
      ASSERT_NE(o, nullptr) << x.name;
      EXPECT_EQ(TagRecords(o), reference.at(x.name)) << x.name << ": untouched";
      EXPECT_EQ(order::DescWord(o, kIndexDescOutOfDate), 0);
      EXPECT_TRUE(IndexSound(c, o));
    }
    // A regeneration cancelled in its second index has rebuilt the first.
    progress_ = Progress{{}, 4 + at};
    uint16_t referred = 0;
    EXPECT_EQ(c->ops->RegenerateIndexes(c, &referred), ErrInconsistent);
    // The keys must match for all three indexes, whether rebuilt before the cancelling,
    // interrupted by it or not yet reached.
    for (const Index& x : all) {
      IndexOrder* o = Find(c, x);
      ASSERT_NE(o, nullptr) << x.name;
      EXPECT_EQ(TagRecords(o), reference.at(x.name)) << x.name;
    }
  }
  progress_ = Progress{{}, 3};
  EXPECT_EQ(Add(c, added), 0) << "the build is done when it reports 100 %";
  ExpectPeersSound(all);
}

TEST_F(IndexFillTest, AWriteFailingHalfWayLeavesTheOtherTagsWhole) {
  const std::vector<Index> all = {{"NAME", "NAME", 'C', 10}, {"DAY", "DAY", 'D', 8}};
  const Index added{"CODE", "NAME+DTOS(DAY)", 'C', 18};
  Reference(ManyRows(3000, 5), all);
  TableCursor* c = OpenOk("CUST.DBF", 0, 1);
  for (const Index& x : all) ASSERT_EQ(Add(c, x), 0);
  // Armed after NAME and DAY are complete, so that the failure falls into the build of CODE, whose
  // 18-byte keys for 3000 records make it the largest of the three.
  host::FailWritesAfter("CUST.MDX", 20000);
  EXPECT_NE(Add(c, added), 0);
  // Shows that the error came from the failed write and not from a refusal before anything was
  // written.
  EXPECT_TRUE(host::WriteFailureHappened());
  // Writing has to work again before the close, which may still have pages to put out.
  host::ClearWriteFailure();
  Close(c);
  EngineCacheReleaseClass(kCacheClassIndex);
  EngineCacheReleaseClass(kCacheClassDbf);
  std::string out, err;
  // The checker is run directly and its status is not looked at, because the half-built tag may
  // rightly be reported; the text is searched for each tag instead.
  RunPythonFile(ORVAL_INDEX_CHECKER, {Path("CUST.MDX"), "--dbf", Path("CUST.DBF")}, dir_, &out, &err);
  for (const char* tag : {"NAME", "DAY"}) {
    const size_t line = out.find(std::string("tag ") + tag + ":");
    ASSERT_NE(line, std::string::npos) << out;
    // The search is limited to the tag's own line, so that a sound neighbour cannot stand in for
    // it.
    EXPECT_NE(out.substr(line, out.find('\n', line) - line).find(": sound"), std::string::npos) << out;
  }
  const size_t code = out.find("tag CODE:");
  // Two outcomes are accepted: CODE is not in the file at all, or it is listed and the output
  // shows a mark for rebuild.
  if (code != std::string::npos) {
    EXPECT_NE(out.find("marked for rebuild"), std::string::npos) << out;
  }
}

TEST_F(IndexFillTest, DroppingTakesTheIndexAndTheTableHeaderMarksAway) {
  const std::vector<Index> all = {{"NAME", "NAME", 'C', 10},
                                  {"DAY", "DAY", 'D', 8},
                                  {"NNAME", "NAME", 'C', 10, false, false, nullptr, "NNAME.NDX"}};
  // The order of the drops below matters: NAME goes while DAY still keeps the MDX file alive, then
  // the NDX file, and DAY last, which empties the production index.
  Reference(ManyRows(200, 6), all);
  TableCursor* c = OpenOk("CUST.DBF", 0, 1);
  for (const Index& x : all) ASSERT_EQ(Add(c, x), 0);
  ASSERT_EQ(c->ops->OpenIndex(c, Path("NNAME.NDX").c_str(), 0, 0), 0);
  DbfFile* f = c->file;
  // Field 0 is NAME. Its flag is checked before the drop, so that the 0 afterwards shows a change.
  ASSERT_EQ(f->tagFlags[0], 1);
  ASSERT_EQ(Kind(c, all[0], kAddIndexDrop), 0);
  EXPECT_EQ(Find(c, all[0]), nullptr);
  EXPECT_EQ(f->tagFlags[0], 0) << "the field's own tag is gone";
  EXPECT_EQ(f->header[28], 1) << "the production index has a tag left";
  EXPECT_TRUE(IndexSound(c, Find(c, all[1])));
  ASSERT_EQ(Kind(c, all[2], kAddIndexDrop), 0);
  EXPECT_FALSE(Exists("NNAME.NDX"));
  ASSERT_EQ(Kind(c, all[1], kAddIndexDrop), 0);
  EXPECT_FALSE(Exists("CUST.MDX")) << "its last tag took the production index with it";
  EXPECT_EQ(f->header[28], 0);
  EXPECT_EQ(c->orders, nullptr);
  // The same drop a second time finds neither tag nor file.
  EXPECT_EQ(Kind(c, all[1], kAddIndexDrop), ErrIndexNotFound);
  Close(c);
  TableCursor* again = OpenOk("CUST.DBF");
  EXPECT_NE(again, nullptr) << "the table opens without asking for its production index";
  EXPECT_EQ(ReadFile("CUST.DBF")[28], 0);
  EXPECT_EQ(ReadFile("CUST.DBF")[32 + 31], 0);
}

TEST_F(IndexFillTest, TheSlotsRefuseWhatTheTableCannotHave) {
  const Index tag{"NAME", "NAME", 'C', 10};
  const Index ndx{"NNAME", "NAME", 'C', 10, false, false, nullptr, "NNAME.NDX"};
  Reference(ManyRows(50, 7), {tag});
  // Two cursors share the table, so neither has it alone: the production index and the
  // regeneration are refused, while a separate NDX file is allowed.
  TableCursor* shared = OpenOk("CUST.DBF");
  TableCursor* other = OpenOk("CUST.DBF");
  ASSERT_TRUE(shared && other);
  EXPECT_EQ(Add(shared, tag), ErrTableShared) << "a production index wants the table alone";
  uint16_t referred = 0;
  EXPECT_EQ(shared->ops->RegenerateIndexes(shared, &referred), ErrExclusiveNeeded);
  EXPECT_EQ(Add(shared, ndx), 0) << "another index does not";
  Close(other);
  Close(shared);
  TableCursor* c = OpenOk("CUST.DBF", 0, 1);
  // 7 is not a kind the slot knows; it is refused although the descriptor itself is valid.
  EXPECT_EQ(c->ops->AddIndex(c, 1, 7, DescOf(tag).data(), nullptr, nullptr), ErrInvalidState);
  // The file was made by the shared cursor above and is still on disk, so adding it again is
  // refused.
  EXPECT_EQ(Add(c, ndx), ErrTagExists);
  Close(c);
  TableCursor* reader = OpenOk("CUST.DBF", 1, 1);
  EXPECT_EQ(Add(reader, tag), ErrReadOnlyTable);
  Close(reader);
  // The check alone: a level-3 table is not to take an MDX tag; nothing is made.
  for (uint16_t level : {3, 4}) {
    WriteTable("L.DBF", cursortest::KnownFields(), 0, 0, level);
    cursortest::Bytes bytes = ReadFile("L.DBF");
    bytes[29] = level == 3 ? 0 : 0x1B;  // a language driver marks level 4
    WriteFile("L.DBF", bytes);
    TableCursor* l = OpenOk("L.DBF", 0, 1);
    EXPECT_EQ(l->ops->AddIndex(l, 0, kAddIndexAdd, DescOf(tag).data(), nullptr, nullptr),
              level == 3 ? ErrIncompatibleForm : 0);
    // The level matters for the MDX tag alone; an NDX file passes the check on both tables.
    EXPECT_EQ(l->ops->AddIndex(l, 0, kAddIndexAdd, DescOf(ndx).data(), nullptr, nullptr), 0);
    EXPECT_FALSE(Exists("L.MDX"));
    Close(l);
    EngineCacheReleaseClass(kCacheClassDbf);
  }
}

// The key table takes a name no file has, by its exclusive creation, and removes no file to make
// room: with every name but one taken, the build takes that one; with all taken it fails.
TEST_F(IndexFillTest, TheKeyTableTakesAFreeNameAndLeavesOtherFilesAlone) {
  const Index tag{"NAME", "NAME", 'C', 10};
  Reference(ManyRows(100, 8), {tag});
  // The numbers 100 to 999 give 900 names, of which 899 are taken here.
  for (int n = 100; n <= 999; ++n)
    if (n != 555) WriteFile("__KYT" + std::to_string(n) + ".DBF", {'x'});
  TableCursor* c = OpenOk("CUST.DBF", 0, 1);
  ASSERT_EQ(Add(c, tag), 0);
  EXPECT_FALSE(Exists("__KYT555.DBF")) << "the key table went with the build";
  WriteFile("__KYT555.DBF", {'x'});
  EXPECT_NE(Kind(c, tag, kAddIndexRebuild), 0) << "no name is free";
  // Each file must still hold its single byte, which shows that neither the successful build nor
  // the failed one overwrote or removed one.
  for (int n = 100; n <= 999; ++n) ASSERT_EQ(ReadFile("__KYT" + std::to_string(n) + ".DBF"), cursortest::Bytes{'x'});
  IndexOrder* o = Find(c, tag);
  ASSERT_NE(o, nullptr) << "the index the failed rebuild was to make again is as it was";
  EXPECT_TRUE(IndexSound(c, o));
  // With no FOR condition and no unique flag, each of the 100 records has its key.
  EXPECT_EQ(TagRecords(o).size(), 100u);
}

}  // namespace
}  // namespace ordertest
