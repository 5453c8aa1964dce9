// Filters over the cursor's orders: a comparison of a field an open index keys is answered by
// that index's range, the set watches the order, and closing the index takes the range away
// from the filter, whose set is then made again from what is still open.
#include <cstring>
#include <vector>

#include "abi/capability_records.h"
#include "abi/filter_tree.h"
#include "cursor/filter_list.h"
#include "expr/filter_optimiser.h"
#include "filter_tree_writer.h"
#include "keyed_table.h"
#include "storage/index/index_create.h"

namespace ordertest {
namespace {

// NAME = 'ALPHA', read from the record image (the delete flag, then NAME).
int16_t NamedAlpha(uintptr_t, const uint8_t* record, uint32_t) {
  return std::memcmp(record + 1, "ALPHA     ", 10) == 0 ? 1 : 0;
}

class OrderFilterTest : public OrderTest {
 protected:
  void SetUp() override {
    OrderTest::SetUp();
    // AMOUNT in the production index, NAME only in an NDX file of its own.
    MakeTable(kRows, {Tag("AMOUNT", "AMOUNT", 'N', 12)});
    c_ = OpenOk("CUST.DBF", 0, 1);
    ASSERT_NE(c_, nullptr);
    ndx_ = Path("NAME.NDX");
    ASSERT_EQ(CreateNdxFile(ndx_.c_str(), Tag("", "NAME", 'C', 10), 0), 0);
    ASSERT_EQ(c_->ops->OpenIndex(c_, ndx_.c_str(), 0, 0), 0);
    FillOrders(c_);
    // No engine cursor stands over this one: the filter is evaluated by its callback.
    c_->owner = 0;
  }
  // NAME = 'ALPHA' as the engine's tree says it, with its callback.
  void* AddNameFilter() {
    host::FilterTreeWriter w;
    const char text[] = "ALPHA     ";
    const auto root = w.Binary(TreeEqual, w.Field(1, "NAME"), w.Constant(LogText, text, 10));
    EXPECT_TRUE(w.Finish(root, &tree_));
    void* handle = nullptr;
    EXPECT_EQ(c_->ops->AddFilter(c_, 0, 1, 0, tree_.data(), reinterpret_cast<void*>(&NamedAlpha), &handle), 0);
    EXPECT_EQ(c_->ops->ActivateFilter(c_, handle), 0);
    return handle;
  }
  std::vector<uint32_t> Visible() {
    std::vector<uint32_t> out;
    EXPECT_EQ(c_->ops->SetToBegin(c_), 0);
    RecordProps props{};
    while (c_->ops->GetNextRecord(c_, 0, nullptr, &props) == 0) out.push_back(props.recNo);
    return out;
  }

  TableCursor* c_ = nullptr;
  std::string ndx_;
  std::vector<uint8_t> tree_;
};

TEST_F(OrderFilterTest, ClosingTheIndexOfARangeRebuildsTheSetWithoutIt) {
  auto* node = static_cast<FilterNode*>(AddNameFilter());
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->bitmap, nullptr);
  EXPECT_EQ(node->hasBitmap, kSetExact);
  ASSERT_EQ(CountIndexRanges(node->ranges), 1);
  EXPECT_EQ(node->ranges->index, OrderOf(c_, "")) << "the NDX file's order answers NAME";
  EXPECT_EQ(Visible(), (std::vector<uint32_t>{2, 5})) << "record 10 is deleted";

  ASSERT_EQ(c_->ops->CloseIndex(c_, ndx_.c_str(), 0), 0);
  // No index keys NAME now: the cursor holds the table alone, so the filter gets a full set
  // whose every record is evaluated, and no range names the closed order.
  EXPECT_EQ(node->ranges, nullptr);
  ASSERT_NE(node->bitmap, nullptr);
  EXPECT_EQ(node->hasBitmap, kSetSuperset);
  for (const RecordSetWatch& w : node->bitmap->watches) EXPECT_EQ(w.object, nullptr);
  EXPECT_EQ(Visible(), (std::vector<uint32_t>{2, 5}));
}

}  // namespace
}  // namespace ordertest
