// Hands arbitrary bytes to the filter optimiser as a filter tree, over a small table in memory
// with an index on each field. Besides crashes it checks that a set the optimiser makes holds
// records of the table only, and that what it keeps is freed with the filter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "expr/filter_optimiser.h"
#include "fake_table.h"

namespace {

filtertest::FakeTable& Table() {
  static filtertest::FakeTable* table = [] {
    auto* t = new filtertest::FakeTable(
        {{"NAME", 'C', 8, 0}, {"AGE", 'N', 3, 0}, {"AMOUNT", 'N', 8, 2}, {"DUE", 'D', 8, 0}, {"PAID", 'L', 1, 0}});
    t->Add({"SMITH", " 25", "  100.00", "20240115", "T"});
    t->Add({"JONES", " 40", "   12.50", "20231231", "F"});
    t->Add({"", "   ", "        ", "        ", " "});
    for (const char* f : {"NAME", "AGE", "AMOUNT", "DUE", "PAID"}) t->IndexField(f);
    return t;
  }();
  return *table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The block's second word is the length a filter's copy holds: the input's own.
  std::vector<uint8_t> tree(data, data + size);
  if (tree.size() < 4 || tree.size() > 0xFFFF) return 0;
  tree[2] = static_cast<uint8_t>(tree.size());
  tree[3] = static_cast<uint8_t>(tree.size() >> 8);
  FilterNode node{};
  node.expression = tree.data();
  filtertest::FakeTable& table = Table();
  BuildFilterRecordSet(table.View(size % 2 == 0), &node);
  if (node.bitmap) {
    uint32_t n = 0;
    while (NextRecord(node.bitmap, &n) == 0)
      if (n > table.count()) std::abort();
  }
  DropFilterSet(&node);
  return 0;
}
