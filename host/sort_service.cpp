// EngineSortTable: reads the key table's entries through its cursor, sorts them in runs within
// the memory budget and writes them back in order through the destination's WriteRecordBlock.
// Input that fits one run is sorted in memory and written at once; larger input goes through
// sorted runs in temporary files and their merge (sort_levels.cpp).
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "sort.h"
#include "sort_internal.h"

namespace host::sort {
namespace {

// Large enough for sequential transfers, small enough to merge many runs at once.
constexpr size_t kMaxIoBytes = 1024 * 1024;

std::atomic<uint32_t> g_memoryKb{0};  // 0: the default

size_t AlignUp(size_t n) { return (n + 7) & ~size_t{7}; }

class Sorter {
 public:
  Sorter(TableCursor* source, TableCursor* destination, const EntryOrder& order, const SortPlan& plan)
      : source_(source), destination_(destination), order_(order), plan_(plan) {}

  Result Run(uint32_t countHint) {
    const uint32_t size = order_.entrySize();
    // A table smaller than a run needs no more than its entries, and one more to see the end.
    if (Result r = Allocate(std::min<uint64_t>(plan_.runCapacity, uint64_t{countHint} + 1))) return r;
    RunLevels levels(order_, plan_);
    bool spilled = false;
    for (;;) {
      uint32_t n = 0;
      bool ended = false;
      if (Result r = FillRun(source_, size, arena_.get(), static_cast<uint32_t>(capacity_), &n, &ended)) return r;
      if (ended && !spilled) {
        EntryWriter out(WriterBuffer(), plan_.ioBytes, size, EntrySink{destination_, nullptr});
        return WriteSortedRun(arena_.get(), n, Items(), order_, &out);
      }
      if (n > 0) {
        TempFile* file = nullptr;
        if (Result r = levels.RunFile(&file)) return r;
        const uint64_t offset = file->size();
        EntryWriter spill(WriterBuffer(), plan_.ioBytes, size, EntrySink{nullptr, file});
        if (Result r = WriteSortedRun(arena_.get(), n, Items(), order_, &spill)) return r;
        // Merges need the whole budget; so do the runs that follow.
        if (capacity_ < plan_.runCapacity) {
          if (Result r = Allocate(plan_.runCapacity)) return r;
        }
        if (Result r = levels.AddRun(offset, n, arena_.get())) return r;
      }
      spilled = true;
      if (ended) break;
    }
    EntryWriter out(arena_.get() + plan_.fanIn * plan_.ioBytes, plan_.ioBytes, size, EntrySink{destination_, nullptr});
    return levels.MergeAll(arena_.get(), &out);
  }

 private:
  // The arena of a run of `capacity` entries: the entries, their items, the writer's buffer.
  // The full run takes the whole budget, which is also what a merge lays out in it.
  Result Allocate(size_t capacity) {
    arena_.reset();
    capacity_ = capacity;
    itemsOffset_ = AlignUp(capacity * order_.entrySize());
    writerOffset_ = itemsOffset_ + capacity * kRunItemBytes;
    const size_t bytes = capacity == plan_.runCapacity ? plan_.memory : writerOffset_ + plan_.ioBytes;
    arena_.reset(new (std::nothrow) uint8_t[bytes]);
    return arena_ ? 0 : ErrNoMemory;
  }
  uint8_t* Items() { return arena_.get() + itemsOffset_; }
  uint8_t* WriterBuffer() { return arena_.get() + writerOffset_; }

  TableCursor* source_;
  TableCursor* destination_;
  const EntryOrder& order_;
  const SortPlan& plan_;
  std::unique_ptr<uint8_t[]> arena_;
  size_t capacity_ = 0;
  size_t itemsOffset_ = 0;
  size_t writerOffset_ = 0;
};

Result SortTable(const SortParameters* parameters) {
  if (!parameters || !parameters->source.cursor || !parameters->destination.cursor) return ErrInvalidParameter;
  TableCursor* source = parameters->source.cursor;
  TableCursor* destination = parameters->destination.cursor;
  CursorOps* ops = CursorOpsOf(source);
  if (Result r = ops->SetToBegin(source)) return r;
  EntryOrder order;
  if (Result r = order.Build(source, *parameters)) return r;
  if (destination != source) {
    uint16_t size = 0;
    if (Result r = CursorOpsOf(destination)->GetRecordSize(destination, &size)) return r;
    if (size != order.entrySize()) return ErrInvalidParameter;
  }
  uint32_t countHint = 0;
  if (Result r = ops->GetRecordCount(source, &countHint)) return r;
  const SortPlan plan = PlanFor(size_t{OrvalSortMemoryKb()} * 1024, order.entrySize());
  return Sorter(source, destination, order, plan).Run(countHint);
}

}  // namespace

SortPlan PlanFor(size_t budgetBytes, uint32_t entrySize) {
  SortPlan plan;
  // Room for a few entries in a run and for a merge of a few runs, whatever the budget.
  plan.memory = std::max(budgetBytes, 4 * (entrySize + kRunItemBytes + kMergeSourceBytes) + 8);
  plan.ioBytes = std::max<size_t>(std::min(plan.memory / 64, kMaxIoBytes) / entrySize, 1) * entrySize;
  plan.fanIn = (plan.memory - plan.ioBytes) / (plan.ioBytes + kMergeSourceBytes);
  plan.runCapacity = (plan.memory - plan.ioBytes - 8) / (entrySize + kRunItemBytes);
  return plan;
}

}  // namespace host::sort

namespace host {

Result EngineSortTable(const SortParameters* parameters) {
  try {
    return sort::SortTable(parameters);
  } catch (const std::bad_alloc&) {
    return ErrNoMemory;
  }
}

}  // namespace host

ORVAL_HOST_API void OrvalSetSortMemoryKb(uint32_t kb) {
  host::sort::g_memoryKb = std::min(kb, host::sort::kMaxSortMemoryKb);
}

ORVAL_HOST_API uint32_t OrvalSortMemoryKb() {
  if (const uint32_t kb = host::sort::g_memoryKb) return kb;
  if (const char* v = std::getenv("ORVAL_SORT_KB"); v && *v) {
    char* end = nullptr;
    const unsigned long kb = std::strtoul(v, &end, 10);
    if (*end == 0 && kb > 0 && kb <= host::sort::kMaxSortMemoryKb) return static_cast<uint32_t>(kb);
  }
  return host::sort::kDefaultSortMemoryKb;
}
