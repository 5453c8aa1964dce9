// Builds the engine's filter tree of arbitrary condition text and hands it to the filter
// optimiser over a small table with the same fields. Besides crashes it checks that every tree
// the builder writes reads back whole: its root and every node the optimiser walks lie inside
// the block, so the optimiser never refuses it as damaged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "expr/filter_optimiser.h"
#include "fake_table.h"
#include "filter_condition.h"

namespace {

struct Setup {
  filtertest::FakeTable table{{{"NAME", 'C', 8, 0},
                               {"AGE", 'N', 3, 0},
                               {"AMOUNT", 'N', 8, 2},
                               {"DUE", 'D', 8, 0},
                               {"PAID", 'L', 1, 0},
                               {"NOTE", 'C', 20, 0}}};
  std::vector<orval::Field> fields;
  orval::ConditionContext context;
  Setup() {
    table.Add({"SMITH", " 25", "  100.00", "20240115", "T", "first"});
    for (const char* f : {"NAME", "AGE", "AMOUNT", "DUE"}) table.IndexField(f);
    FilterTable* view = table.View(true);
    for (uint16_t i = 0; i < view->fieldCount; ++i) {
      orval::Field f;
      f.number = view->logical[i].number;
      f.name = view->logical[i].name;
      f.physicalType = view->physical[i].type;
      f.width = view->physical[i].units1;
      f.decimals = view->physical[i].units2;
      f.offset = view->physical[i].offset;
      f.logicalType = view->logical[i].type;
      fields.push_back(f);
    }
    context.fields = &fields;
    context.describe = [](const std::string& text, orval::KeyType* type, uint16_t* length) {
      if (text.size() % 3 == 0) return false;
      *type = text.size() % 3 == 1 ? orval::KeyType::Text : orval::KeyType::Number;
      *length = static_cast<uint16_t>(text.size() % 100);
      return true;
    };
    context.date = [](const std::string& literal, int32_t* day) {
      *day = 738000 + static_cast<int32_t>(literal.size());
      return literal.size() % 2 == 0;
    };
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size > 400) return 0;
  setup.context.exact = size % 2 == 0;
  const std::vector<uint8_t> tree =
      orval::BuildConditionTree(std::string(reinterpret_cast<const char*>(data), size), setup.context);
  if (tree.empty()) return 0;
  IndexRange* ranges = nullptr;
  uint16_t flags = 0, preferCallback = 0;
  if (AnalyseFilterTree(setup.table.View(true), tree.data(), &ranges, &flags, &preferCallback) != 0) std::abort();
  FreeIndexRanges(ranges);
  return 0;
}
