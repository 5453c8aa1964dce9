// The merge of sorted runs: each run is read through a buffer of one I/O unit, and a binary
// heap of the runs' current entries hands out the least one. Ties between runs go to the
// earlier run, so entries that compare equal keep their input order.
#include <algorithm>
#include <cassert>
#include <vector>

#include "sort_internal.h"

namespace host::sort {
namespace {

struct Source {
  const Run* run;
  uint64_t nextOffset;  // in the run's file, of the first entry not yet in the buffer
  uint64_t left;        // entries not yet in the buffer
  uint8_t* buffer;
  uint32_t capacity;  // entries
  uint32_t filled = 0;
  uint32_t position = 0;
  uint64_t prefix = 0;  // of the entry at position
};
static_assert(sizeof(Source) + sizeof(uint32_t) + sizeof(Run) <= kMergeSourceBytes);

class Merger {
 public:
  Merger(const EntryOrder& order, std::vector<Source>* sources) : order_(order), sources_(*sources) {}

  // Loads the first block of every non-empty run and builds the heap.
  Result Start() {
    for (uint32_t i = 0; i < sources_.size(); ++i) {
      if (Result r = Refill(sources_[i])) return r;
      if (sources_[i].filled > 0) heap_.push_back(i);
    }
    for (size_t i = heap_.size() / 2; i-- > 0;) SiftDown(i);
    return 0;
  }

  Result Drain(EntryWriter* writer) {
    while (!heap_.empty()) {
      Source& s = sources_[heap_.front()];
      if (Result r = writer->Put(Current(s))) return r;
      if (++s.position == s.filled) {
        if (Result r = Refill(s)) return r;
        if (s.filled == 0) {
          heap_.front() = heap_.back();
          heap_.pop_back();
          if (heap_.empty()) break;
        }
      } else {
        s.prefix = order_.Prefix(Current(s));
      }
      SiftDown(0);
    }
    return writer->Flush();
  }

 private:
  const uint8_t* Current(const Source& s) const { return s.buffer + size_t{s.position} * order_.entrySize(); }

  Result Refill(Source& s) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(s.left, s.capacity));
    s.filled = n;
    s.position = 0;
    if (n == 0) return 0;
    const size_t bytes = size_t{n} * order_.entrySize();
    if (Result r = s.run->file->ReadAt(s.nextOffset, s.buffer, bytes)) return r;
    s.nextOffset += bytes;
    s.left -= n;
    s.prefix = order_.Prefix(s.buffer);
    return 0;
  }

  // Whether source a's current entry goes out before source b's.
  bool Before(uint32_t a, uint32_t b) const {
    const Source& x = sources_[a];
    const Source& y = sources_[b];
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    const int c = order_.Compare(Current(x), Current(y));
    return c != 0 ? c < 0 : a < b;
  }

  void SiftDown(size_t i) {
    const size_t n = heap_.size();
    const uint32_t item = heap_[i];
    for (;;) {
      size_t child = 2 * i + 1;
      if (child >= n) break;
      if (child + 1 < n && Before(heap_[child + 1], heap_[child])) ++child;
      if (!Before(heap_[child], item)) break;
      heap_[i] = heap_[child];
      i = child;
    }
    heap_[i] = item;
  }

  const EntryOrder& order_;
  std::vector<Source>& sources_;
  std::vector<uint32_t> heap_;
};

}  // namespace

Result MergeRuns(const std::vector<Run>& runs, const EntryOrder& order, const SortPlan& plan, uint8_t* arena,
                 EntryWriter* writer) {
  assert(runs.size() <= plan.fanIn);
  std::vector<Source> sources;
  sources.reserve(runs.size());
  const uint32_t perBuffer = static_cast<uint32_t>(plan.ioBytes / order.entrySize());
  for (size_t i = 0; i < runs.size(); ++i)
    sources.push_back(Source{&runs[i], runs[i].offset, runs[i].count, arena + i * plan.ioBytes, perBuffer});
  Merger merger(order, &sources);
  if (Result r = merger.Start()) return r;
  return merger.Drain(writer);
}

}  // namespace host::sort
