// A table whose production index is sound opens with every tag of it as an order, and its
// orders live and go with the cursor: closed with it, carried into a clone; an index file
// opened by name joins them and leaves by name.
#include "abi/byte_order.h"
#include "cursor/index_order.h"
#include "cursor/production_index.h"
#include "cursor_fixture.h"
#include "engine/binding.h"
#include "frame/object_registry.h"
#include "storage/index/index_create.h"

namespace cursortest {
namespace {

class TableIndexTest : public CursorTest {
 protected:
  // The index file is complete before a table is opened. The tags go in as NAME, then AMOUNT, and
  // the tests below expect the orders in that sequence.
  void SetUp() override {
    CursorTest::SetUp();
    WriteTable("CUST.DBF", KnownFields(), 3, 1);
    AddTag("NAME", "NAME", 'C', 10);
    AddTag("AMOUNT", "AMOUNT", 'N', 12);
  }
  void AddTag(const char* name, const char* expression, char type, uint16_t length) {
    const std::string path = Path("CUST.MDX");
    NewMdxFile file{path.c_str(), "CUST", 2, true, 0, 0};
    NewTagDefinition d{name, expression, nullptr, type, length, false, false, 0};
    ASSERT_EQ(AddMdxTag(file, d), 0);
  }
  // Walks the cursor's linked list from its head, so a comparison covers the sequence of the
  // orders as well as their names. An order without a tag name gives an empty string.
  std::vector<std::string> OrderTags(TableCursor* c) {
    std::vector<std::string> names;
    for (IndexOrder* o = c->orders; o; o = o->next) {
      char tag[16] = {};
      EXPECT_EQ(o->ops->GetOrderNames(o, nullptr, tag, nullptr), 0);
      names.emplace_back(tag);
    }
    return names;
  }
};

TEST_F(TableIndexTest, ASoundProductionIndexOpensWithTheTable) {
  AnswerPrompts();
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(prompt_.calls, 0);
  EXPECT_EQ(OrderTags(c), (std::vector<std::string>{"NAME", "AMOUNT"}));
  uint8_t desc[kIndexDescSize];
  ASSERT_EQ(c->orders->ops->GetOrderDesc(c->orders, desc), 0);
  EXPECT_EQ(LoadLe16(desc + kIndexDescMaintained), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(desc + kIndexDescKeyExpression)), "NAME");
  // Copied as a string, because the tag that holds the key is released by the cursor's close and
  // the key is looked up once more after it.
  const std::string key = c->orders->tag->registryKey;
  EXPECT_NE(XBFINDOBJ(key.c_str(), kRegistryIndexTag), 0u);
  ASSERT_EQ(Close(c), 0);
  EXPECT_EQ(XBFINDOBJ(key.c_str(), kRegistryIndexTag), 0u) << "the cursor's close closes its tags";
}

// Two levels are told apart here: the IndexOrder objects differ, so each cursor has a list of its
// own, but they lead to one tag object, whose use count rises to 2.
TEST_F(TableIndexTest, AClonesOrdersAreItsOwnOnTheSameTags) {
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  TableCursor* clone = nullptr;
  ASSERT_EQ(c->ops->CloneCursor(c, 0, &clone), 0);
  Keep(clone);
  EXPECT_EQ(OrderTags(clone), OrderTags(c));
  EXPECT_NE(clone->orders, c->orders);
  EXPECT_EQ(clone->orders->tag, c->orders->tag);
  EXPECT_EQ(c->orders->tag->useCount, 2);
}

// Table and index get different language ids, so the open asks one question with three choices.
// The answer 1 still opens the table, but read-only and without orders, so the mismatched index is
// not used.
TEST_F(TableIndexTest, AnIndexOfAnotherLanguageDriverIsAskedAbout) {
  Bytes mdx = ReadFile("CUST.MDX");
  mdx[31] = 0x7F;  // an id no table has
  WriteFile("CUST.MDX", mdx);
  Bytes table = ReadFile("CUST.DBF");
  table[29] = 0x1B;
  WriteFile("CUST.DBF", table);
  AnswerPrompts();
  prompt_.choice = 1;
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(prompt_.calls, 1);
  EXPECT_EQ(prompt_.lastBlock.choiceCount, 3) << "a rebuild is offered";
  EXPECT_EQ(c->openMode, kOpenReadOnly);
  EXPECT_EQ(c->orders, nullptr);
}

// The file's order joins at the end of the list, under an empty tag name. The three refused opens
// must leave the list alone: after one CloseIndex the two production tags remain, and a second
// close by the same name finds nothing.
TEST_F(TableIndexTest, AnIndexFileOpenedByNameJoinsTheOrdersAndLeavesByName) {
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  const std::string ndx = Path("NAME.NDX");
  NewTagDefinition d{"", "NAME", nullptr, 'C', 10, false, false, 0};
  ASSERT_EQ(CreateNdxFile(ndx.c_str(), d, 0), 0);
  ASSERT_EQ(c->ops->OpenIndex(c, ndx.c_str(), 0, 0), 0);
  EXPECT_EQ(OrderTags(c), (std::vector<std::string>{"NAME", "AMOUNT", ""}));
  EXPECT_EQ(c->ops->OpenIndex(c, ndx.c_str(), 0, 0), ErrIndexAlreadyOpen);
  EXPECT_EQ(c->ops->OpenIndex(c, "", 0, 0), ErrIndexNotFound);
  EXPECT_EQ(c->ops->OpenIndex(c, Path("NONE.NDX").c_str(), 0, 0), ErrIndexNotFound);
  ASSERT_EQ(c->ops->CloseIndex(c, ndx.c_str(), 0), 0);
  EXPECT_EQ(OrderTags(c), (std::vector<std::string>{"NAME", "AMOUNT"}));
  EXPECT_EQ(c->ops->CloseIndex(c, ndx.c_str(), 0), ErrIndexNotFound);
}

}  // namespace
}  // namespace cursortest
