// One run in memory: entries read from the source cursor in blocks, sorted through an item per
// entry (its prefix and its place), then written out in order.
#include <algorithm>

#include "sort_internal.h"

namespace host::sort {
namespace {

// The sort moves these items while the entries stay in place; index leads back to the entry.
struct RunItem {
  uint64_t prefix;
  uint32_t index;
  uint32_t unused;
};
static_assert(sizeof(RunItem) == kRunItemBytes && alignof(RunItem) <= 8);

}  // namespace

// A table of exactly `capacity` entries can fill the run with `ended` still false; the next call
// then gives count 0 and `ended` true.
Result FillRun(TableCursor* source, uint32_t entrySize, uint8_t* entries, uint32_t capacity, uint32_t* count,
               bool* ended) {
  CursorOps* ops = CursorOpsOf(source);
  const uint32_t perBlock = static_cast<uint32_t>(kSortMaxBlockBytes / entrySize);
  uint32_t n = 0;
  *ended = false;
  while (n < capacity && !*ended) {
    const uint32_t asked = std::min(capacity - n, perBlock);
    uint32_t got = asked;
    const Result r = ops->ReadRecordBlock(source, &got, entries + size_t{n} * entrySize, 0, nullptr);
    // The end of the table is no failure here: entries delivered along with it are still counted
    // below.
    if (r != 0 && r != ErrEndOfTable) return r;
    if (got > asked || (r == 0 && got == 0)) return ErrInconsistent;
    n += got;
    *ended = r == ErrEndOfTable;
  }
  *count = n;
  return 0;
}

Result WriteSortedRun(const uint8_t* entries, uint32_t count, void* items, const EntryOrder& order,
                      EntryWriter* writer) {
  const size_t size = order.entrySize();
  RunItem* first = static_cast<RunItem*>(items);
  for (uint32_t i = 0; i < count; ++i) first[i] = RunItem{order.Prefix(entries + i * size), i, 0};
  std::sort(first, first + count, [&](const RunItem& a, const RunItem& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int c = order.Compare(entries + a.index * size, entries + b.index * size);
    // std::sort is not stable, so equal entries are ordered by their place in the input. The merge
    // relies on this to keep input order across the whole table.
    return c != 0 ? c < 0 : a.index < b.index;
  });
  // The writer copies each entry into its own buffer, which must therefore not overlap `entries`
  // or `items`.
  for (uint32_t i = 0; i < count; ++i)
    if (Result r = writer->Put(entries + first[i].index * size)) return r;
  return writer->Flush();
}

}  // namespace host::sort
