// The cursor's order list through its slots: orders found by index path and tag (the path
// spelled as the user gives it) or by position, linked, described (through a field map too),
// the order that serves a field, and the production index that stays open through CloseIndex.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "abi/byte_order.h"
#include "order_fixture.h"
#include "storage/index/index_create.h"

namespace ordertest {
namespace {

// The list starts as NAME 1, DESCAMT 2, AMOUNT 3, UNAME 4, in the order the tags are made, and the
// expected positions below rest on that. The orders stay empty, because these tests look at the
// list and not at keys.
class OrderListTest : public OrderTest {
 protected:
  void SetUp() override {
    OrderTest::SetUp();
    MakeTable({{"SMITH", "1.00"}, {"JONES", "2.00"}},
              {Tag("NAME", "NAME", 'C', 10), Tag("DESCAMT", "AMOUNT", 'N', 12, true), Tag("AMOUNT", "AMOUNT", 'N', 12),
               Tag("UNAME", "UPPER(NAME)", 'C', 10)});
  }
  std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return s;
  }
};

TEST_F(OrderListTest, OrdersAreFoundByPathAndTagOrByPosition) {
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  const std::string mdx = Path("CUST.MDX");
  IndexOrder* o = nullptr;
  // The tag is given in lower case and still finds AMOUNT, so case does not matter in a tag name
  // here.
  ASSERT_EQ(c->ops->FindOrder(c, mdx.c_str(), "amount", 0, &o), 0);
  EXPECT_STREQ(o->tag->tagName, "AMOUNT");
  uint16_t position = 0;
  ASSERT_EQ(c->ops->GetOrderPosition(c, mdx.c_str(), "UNAME", 0, &position), 0);
  EXPECT_EQ(position, 4);
  // Without a path and a tag the position decides, counted from 1; 0 and 5 both fall outside the
  // four orders.
  ASSERT_EQ(c->ops->FindOrder(c, nullptr, nullptr, 2, &o), 0);
  EXPECT_STREQ(o->tag->tagName, "DESCAMT");
  const std::string spelled = Path("cust.mdx");
  EXPECT_EQ(c->ops->FindOrder(c, spelled.c_str(), "NAME", 0, &o), 0) << "the file's own spelling is found";
  EXPECT_EQ(c->ops->FindOrder(c, mdx.c_str(), nullptr, 0, &o), ErrIndexNotFound) << "an MDX file needs a tag";
  EXPECT_EQ(c->ops->FindOrder(c, mdx.c_str(), "NONE", 0, &o), ErrIndexNotFound);
  EXPECT_EQ(c->ops->FindOrder(c, nullptr, nullptr, 5, &o), ErrIndexNotFound);
  EXPECT_EQ(c->ops->FindOrder(c, nullptr, nullptr, 0, &o), ErrIndexNotFound);

  const std::string ndx = Path("NAME.NDX");
  ASSERT_EQ(CreateNdxFile(ndx.c_str(), Tag("", "NAME", 'C', 10), 0), 0);
  ASSERT_EQ(c->ops->OpenIndex(c, ndx.c_str(), 0, 0), 0);
  // An NDX file holds a single order without a tag name, so the path alone identifies it. It was
  // opened last and so follows the four production orders as number 5.
  ASSERT_EQ(c->ops->GetOrderPosition(c, ndx.c_str(), nullptr, 0, &position), 0);
  EXPECT_EQ(position, 5);
  // The production index stays; the other file goes.
  EXPECT_EQ(c->ops->CloseIndex(c, mdx.c_str(), 0), 0);
  // Closing the production index reported success, yet its orders can still be found.
  EXPECT_EQ(c->ops->FindOrder(c, mdx.c_str(), "NAME", 0, &o), 0);
  EXPECT_EQ(c->ops->CloseIndex(c, ndx.c_str(), 0), 0);
  EXPECT_EQ(c->ops->FindOrder(c, ndx.c_str(), nullptr, 0, &o), ErrIndexNotFound);
}

TEST_F(OrderListTest, TheOrderServingAFieldIsAPlainSingleFieldKey) {
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  IndexOrder* o = nullptr;
  // Field 2 is AMOUNT. DESCAMT keys the same field and stands earlier in the list, so taking the
  // first match would give the wrong order.
  ASSERT_EQ(c->ops->FindOrderByKey(c, 2, 0, 0, &o), 0);
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->tag->tagName, "AMOUNT") << "the descending tag does not serve it";
  // FLAG has no key. That is no error for this call: it returns 0 and sets the order to null, so
  // callers must test the pointer.
  ASSERT_EQ(c->ops->FindOrderByKey(c, 3, 0, 0, &o), 0);
  EXPECT_EQ(o, nullptr);
  ASSERT_EQ(c->ops->FindOrderByKey(c, 0, 0, 0, &o), 0);
  EXPECT_EQ(o, nullptr) << "expression keys are not matched";
  uint8_t desc[kIndexDescSize];
  ASSERT_EQ(c->ops->GetOrderDesc(c, 1, 0, desc), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(desc + kIndexDescTagName), "NAME");
  ASSERT_EQ(c->ops->GetOrderDesc(c, 1, 1, desc), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(desc + kIndexDescTagName), "NAME");
  // With the third argument 1, the order is the one named like the field. MakeTable marks a field
  // only when a tag has its name and keys it alone, which holds for NAME and AMOUNT.
  ASSERT_EQ(c->ops->GetOrderDesc(c, 2, 1, desc), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(desc + kIndexDescTagName), "AMOUNT") << "by name, not by the plain key rule";
  EXPECT_EQ(c->ops->GetOrderDesc(c, 3, 1, desc), ErrIndexNotFound) << "no tag flag on FLAG";
  // Four orders exist, so 4 would be a valid position; the lookup fails because the number counts
  // fields, and DAY has no key.
  EXPECT_EQ(c->ops->GetOrderDesc(c, 4, 0, desc), ErrIndexNotFound);
}

TEST_F(OrderListTest, DescriptionsNumberKeyFieldsAsTheFieldMapDoes) {
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  // Room for one description per order, four in all, laid out in list order.
  std::vector<uint8_t> descs(4 * kIndexDescSize);
  auto keyField = [&](int i) {
    // Read as signed, so that a key field outside the map shows as -1 and not as 65535.
    return static_cast<int16_t>(LoadLe16(descs.data() + i * kIndexDescSize + kIndexDescKeyFields));
  };
  ASSERT_EQ(c->ops->GetOrderDescs(c, nullptr, descs.data()), 0);
  EXPECT_EQ(keyField(0), 1);
  EXPECT_EQ(keyField(2), 2);
  // The map leaves out NAME and moves AMOUNT from field 2 to field 1, so both kinds of renumbering
  // show up.
  FieldDesc map[2] = {c->fieldDescs[1], c->fieldDescs[2]};  // AMOUNT, FLAG
  ASSERT_EQ(c->ops->SetFieldMap(c, 2, map), 0);
  ASSERT_EQ(c->ops->GetOrderDescs(c, nullptr, descs.data()), 0);
  EXPECT_EQ(keyField(0), -1) << "NAME is not in the map";
  EXPECT_EQ(keyField(2), 1) << "AMOUNT is the map's first field";
  EXPECT_EQ(LoadLe16(descs.data() + 3 * kIndexDescSize + kIndexDescKeyFieldCount), 0) << "an expression key";
}

TEST_F(OrderListTest, ALinkedOrderGoesToTheEndOfTheList) {
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  IndexOrder* first = c->orders;
  // Takes the first order off by hand, leaving three in the list; its own next pointer still leads
  // to the new head when LinkOrder receives it.
  c->orders = first->next;
  uint16_t position = 0;
  ASSERT_EQ(c->ops->LinkOrder(c, first, &position), 0);
  EXPECT_EQ(position, 4);
  IndexOrder* o = nullptr;
  // Looking it up by position shows that the order really is in the list, beyond the number
  // LinkOrder reported.
  ASSERT_EQ(c->ops->FindOrder(c, nullptr, nullptr, 4, &o), 0);
  EXPECT_EQ(o, first);
}

}  // namespace
}  // namespace ordertest
