// The batch read (slot 23): consecutive records into the caller's buffer in one call. Records
// are examined in place in the cached blocks (an enciphered table's one at a time, deciphered), a block at a time with
// the read-ahead hint set; a run of passing records in one block goes to the output in one copy when they need no
// translation. With a record set the candidates come from the set, and the walk goes on in
// physical order past the records it covers or once it turns out stale.
#include <cstring>
#include <vector>

#include "engine/binding.h"
#include "expr/filter_node.h"
#include "expr/record_set.h"
#include "storage/dbf/dbf_batch.h"
#include "storage/dbf/dbf_file_internal.h"

namespace dbf {
namespace {

constexpr uint8_t kDeleteMark = '*';
constexpr uint32_t kSharedRefreshMs = 1000;
constexpr int16_t kStop = -2;

struct BatchWalk {
  DbfFile* f;
  uint16_t includeDeleted;
  const BatchCopy* copy;  // null: raw records
  const BatchFilter* filter;
  uint8_t* out;
  uint32_t wanted;
  uint32_t delivered = 0;
  uint16_t outSize = 0;
  uint8_t* scratch = nullptr;  // where a straddling record, or one a filter examines, is assembled (the walk's own)

  // 1 pass, 0 skip, kStop.
  int16_t Judge(const uint8_t* image, uint32_t n, bool inSet, bool evaluate) const {
    if (image[0] == kDeleteMark && !includeDeleted) return 0;
    if (!evaluate || !filter) return 1;
    return filter->Evaluate(filter->context, image, n, inSet);
  }
  void Emit(const uint8_t* image) {
    uint8_t* to = out + static_cast<size_t>(delivered) * outSize;
    if (copy)
      copy->Copy(copy->context, image, to);
    else
      std::memcpy(to, image, outSize);
    ++delivered;
  }
};

// The count, refreshed when n lies beyond the one known; false when n lies beyond the table.
Result Covers(DbfFile* f, uint32_t n, bool* covered) {
  *covered = n <= f->recordCount;
  if (*covered) return 0;
  uint32_t count = 0;
  if (Result r = RefreshRecordCount(f, &count)) return r;
  *covered = n <= count;
  return 0;
}

void LeaveWindow(DbfFile* f, uint32_t n, uint32_t block, uint32_t offset, bool inBuffer) {
  f->windowRecord = n;
  f->windowBlock = block;
  f->windowOffset = static_cast<uint16_t>(offset);
  f->windowInBuffer = inBuffer ? 1 : 0;
}

// Records first, first + 1, ... in physical order until the walk has what it wants (0, *last
// the last record examined), the table ends (ErrEndOfTable) or the filter stops it (0, *stopped
// set, *last the record it stopped at).
Result WalkInPlace(BatchWalk& w, uint32_t first, uint32_t* last, uint16_t* stopped) {
  DbfFile* f = w.f;
  bool covered = false;
  *last = first - 1;
  if (Result r = Covers(f, first, &covered)) return r;
  if (!covered) return ErrEndOfTable;
  const uint32_t length = f->recordLength;
  const uint32_t blockSize = BlockSize(f);
  const uint64_t position = RecordOffset(first, length, f->headerLength);
  uint32_t block = static_cast<uint32_t>(position / blockSize + 1);
  uint32_t offset = static_cast<uint32_t>(position % blockSize);
  f->readAheadHint = 1;
  f->writeBehindHint = 1;
  uint8_t* data = nullptr;
  if (Result r = TakeBlock(f, block, &data, false)) return r;

  // A run of passing raw records that lie one after the other in the current block.
  const uint8_t* runStart = nullptr;
  uint32_t runCount = 0;
  auto flushRun = [&] {
    if (!runCount) return;
    std::memcpy(w.out + static_cast<size_t>(w.delivered) * length, runStart, static_cast<size_t>(runCount) * length);
    w.delivered += runCount;
    runCount = 0;
  };
  const bool runs = !w.copy && !w.filter;
  uint32_t n = first;
  for (;;) {
    if (n > f->recordCount) {
      // The count known is passed: read again, another program may have appended.
      flushRun();
      const uint32_t known = f->recordCount;
      if (Result r = Covers(f, n, &covered)) return r;
      if (!covered) return ErrEndOfTable;
      // A count that grew may have dropped the cached blocks.
      if (f->recordCount != known)
        if (Result r = TakeBlock(f, block, &data, false)) return r;
    }
    const uint32_t examinedBlock = block, examinedOffset = offset;
    const bool straddles = offset + length > blockSize;
    const uint8_t* image = data + offset;
    if (straddles) {
      flushRun();
      const uint32_t head = blockSize - offset;
      std::memcpy(w.scratch, data + offset, head);
      if (Result r = TakeBlock(f, ++block, &data, false)) return r;
      std::memcpy(w.scratch + head, data, length - head);
      image = w.scratch;
      offset = length - head;
    } else {
      offset += length;
      // A filter may reach the cache (a client's callback may read anything), after which
      // this block's bytes need not stay where they were.
      if (w.filter) {
        std::memcpy(w.scratch, image, length);
        image = w.scratch;
      }
    }
    // A block that came back short tells that the file holds no more records than it does.
    if (n > f->recordCount) {
      flushRun();
      return ErrEndOfTable;
    }
    const int16_t verdict = w.Judge(image, n, false, true);
    if (w.filter)
      if (Result r = TakeBlock(f, block, &data, false)) return r;
    if (verdict == kStop) {
      flushRun();
      *stopped = 1;
      *last = n;
      LeaveWindow(f, n, examinedBlock, examinedOffset, straddles);
      return 0;
    }
    if (verdict) {
      if (runs && !straddles) {
        if (!runCount) runStart = image;
        ++runCount;
      } else {
        w.Emit(image);
      }
    } else {
      flushRun();
    }
    *last = n;
    LeaveWindow(f, n, examinedBlock, examinedOffset, straddles);
    if (w.delivered + runCount == w.wanted) break;
    ++n;
    if (offset >= blockSize) {
      flushRun();
      offset -= blockSize;
      if (Result r = TakeBlock(f, ++block, &data, false)) return r;
    }
  }
  flushRun();
  return 0;
}

// Record n read on its own through ReadRecord (which deciphers an enciphered table's) and
// judged: ErrEndOfTable past the table; else *done when the walk has what it wants or the
// filter stopped it there.
Result TakeOne(BatchWalk& w, uint32_t n, bool inSet, bool evaluate, uint32_t* last, uint16_t* stopped, bool* done) {
  DbfFile* f = w.f;
  *done = false;
  bool covered = false;
  if (Result r = Covers(f, n, &covered)) return r;
  if (!covered) return ErrEndOfTable;
  uint8_t* record = nullptr;
  if (Result r = f->ops->ReadRecord(f, n, &record)) return r;
  std::memcpy(w.scratch, record, f->recordLength);
  const int16_t verdict = w.Judge(w.scratch, n, inSet, evaluate);
  *last = n;
  if (verdict == kStop) {
    *stopped = 1;
    *done = true;
    return 0;
  }
  if (verdict) w.Emit(w.scratch);
  *done = w.delivered == w.wanted;
  return 0;
}

// Records first, first + 1, ... each on its own; the results as for WalkInPlace.
Result WalkEach(BatchWalk& w, uint32_t first, uint32_t* last, uint16_t* stopped) {
  *last = first - 1;
  for (uint32_t n = first;; ++n) {
    bool done = false;
    if (Result r = TakeOne(w, n, false, true, last, stopped, &done)) return r;
    if (done) return 0;
  }
}

// The physical walk: in place in the blocks, or record by record for an enciphered table.
Result WalkPhysical(BatchWalk& w, uint32_t first, uint32_t* last, uint16_t* stopped) {
  return w.f->enciphered ? WalkEach(w, first, last, stopped) : WalkInPlace(w, first, last, stopped);
}

// Candidates from the set: its members from first on, each read on its own.
Result WalkSet(BatchWalk& w, RecordSet* set, uint16_t mode, uint32_t first, uint32_t* last, uint16_t* stale,
               uint16_t* stopped) {
  uint32_t n = first;
  *last = first - 1;
  bool bit = false;
  Result t = TestRecord(set, n, &bit);
  if (t == ErrRecordSetStale) {
    // Not covered (above the set's highest) or stale: the records are judged as they come.
    if (set->stale || IsRecordSetStale(set)) *stale = 1;
    return WalkPhysical(w, n, last, stopped);
  }
  if (t) return t;
  if (!bit) {
    if (Result r = NextRecord(set, &n); r != 0) {
      if (r == ErrRecordSetStale) {
        *stale = 1;
        return WalkPhysical(w, first, last, stopped);
      }
      if (r != ErrEndOfTable) return r;
      return set->highest >= first ? WalkPhysical(w, set->highest + 1, last, stopped)
                                   : WalkPhysical(w, first, last, stopped);
    }
  }
  for (;;) {
    bool done = false;
    if (Result r = TakeOne(w, n, true, mode != kSetExact, last, stopped, &done)) return r;
    if (done) return 0;
    const uint32_t taken = n;
    Result r = NextRecord(set, &n);
    if (r == 0) continue;
    if (r == ErrRecordSetStale) {
      *stale = 1;
      return WalkPhysical(w, taken + 1, last, stopped);
    }
    if (r != ErrEndOfTable) return r;
    // Records above the set's highest are not covered by it.
    const uint32_t next = (set->highest > taken ? set->highest : taken) + 1;
    Result p = WalkPhysical(w, next, last, stopped);
    if (*last < taken) *last = taken;
    return p;
  }
}

}  // namespace

Result ReadRecordBatch(DbfFile* f, uint16_t includeDeleted, const BatchCopy* copy, uint32_t* record, uint32_t* count,
                       uint8_t* out, const BatchFilter* filter, RecordSet* set, uint16_t setMode, uint16_t* setStale,
                       uint16_t* stopped) {
  if (!record || !count || !setStale || !stopped) return ErrInvalidParameter;
  *setStale = 0;
  *stopped = 0;
  const uint32_t wanted = *count;
  *count = 0;
  if (f->failed) return ErrFileUnusable;
  if (*record == 0 || *record >= kMaxRecordCount) return ErrInvalidParameter;
  if (wanted == 0) return 0;
  if (!out) return ErrInvalidParameter;
  const bool shared = !UsesCacheOnly(f);
  if (shared) {
    const uint32_t now = EngineTickCount();
    if (now - f->cacheFile.lastRefreshMs > kSharedRefreshMs) {
      f->cacheFile.lastRefreshMs = now;
      EngineCacheDropFile(f->cacheKey);
    }
  }
  BatchWalk w{.f = f, .includeDeleted = includeDeleted, .copy = copy, .filter = filter, .out = out, .wanted = wanted};
  w.outSize = copy ? copy->size : f->recordLength;
  std::vector<uint8_t> scratch(f->recordLength);
  w.scratch = scratch.data();
  uint32_t last = 0;
  Result r = set && setMode ? WalkSet(w, set, setMode, *record, &last, setStale, stopped)
                            : WalkPhysical(w, *record, &last, stopped);
  *count = w.delivered;
  if (last) *record = last;
  if (shared) EngineCacheDropFile(f->cacheKey);
  return r;
}

}  // namespace dbf
