// What the files of the sort service share: the order of the entries, the temporary files that
// hold sorted runs, the writer that moves entries out in blocks, the memory plan, and the
// merge of runs. Everything here works on raw entries of one fixed size; nothing holds a
// pointer into a cursor's buffers beyond one call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "abi/cursor_ops.h"
#include "abi/sort_service.h"

namespace host::sort {

// One sort field: where it lies in an entry, its comparison (null: unsigned bytes over the
// length) and its direction.
struct SortKeyField {
  uint16_t offset = 0;
  uint16_t length = 0;
  FieldCompareProc routine = nullptr;
  bool descending = false;
};

// The order of the entries, as the source cursor's slots describe its fields.
class EntryOrder {
 public:
  // From slots 71, 0, 1 and 81 of the source. ErrInvalidParameter for an empty entry, no sort
  // field, field numbers the cursor lacks and fields that are empty or do not lie inside the
  // entry; a slot's failure is returned.
  Result Build(TableCursor* source, const SortParameters& parameters);

  uint32_t entrySize() const { return entrySize_; }
  // Negative, 0 or positive as a sorts before, with or after b.
  int Compare(const uint8_t* a, const uint8_t* b) const;
  // A number whose unsigned order agrees with Compare wherever two prefixes differ: the first
  // field's leading bytes (inverted when it descends), or 0 for every entry when that field has
  // a routine of its own. Equal prefixes leave the order to Compare.
  uint64_t Prefix(const uint8_t* entry) const;

 private:
  uint32_t entrySize_ = 0;
  std::vector<SortKeyField> fields_;
};

// A temporary file in $TMPDIR (/tmp when unset), made with mkstemp and unlinked at once, so
// that nothing is left behind however the sort ends; closed with the object. Failures:
// ErrCannotOpen (no file could be made), ErrWriteFailed, ErrReadFailed (also a short read).
class TempFile {
 public:
  TempFile() = default;
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Once, before any other use.
  Result Create();
  bool created() const { return fd_ >= 0; }
  uint64_t size() const { return size_; }
  Result Append(const uint8_t* data, size_t bytes);
  Result ReadAt(uint64_t offset, uint8_t* data, size_t bytes) const;
  // Empties the file for its next use.
  Result Clear();

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Where sorted entries go: the destination cursor (WriteRecordBlock, blocks of at most
// kSortMaxBlockBytes) or the end of a temporary file.
struct EntrySink {
  TableCursor* cursor = nullptr;
  TempFile* file = nullptr;
};

// Collects entries in a caller's buffer and hands them to the sink whenever it is full. The
// first failure of the sink is kept and answered by every later flush.
class EntryWriter {
 public:
  EntryWriter(uint8_t* buffer, size_t bufferBytes, uint32_t entrySize, EntrySink sink);
  Result Put(const uint8_t* entry);
  Result Flush();

 private:
  Result Deliver(const uint8_t* entries, uint32_t count);

  uint8_t* buffer_;
  uint32_t entrySize_;
  uint32_t capacity_;  // entries
  uint32_t filled_ = 0;
  EntrySink sink_;
  Result failure_ = 0;
};

// A sorted run in a temporary file: count entries from byte offset on.
struct Run {
  const TempFile* file;
  uint64_t offset;
  uint64_t count;
};

// Bytes a run entry needs beside the entry itself while a run is sorted in memory.
constexpr size_t kRunItemBytes = 16;
// Bytes one run of a merge needs beside its buffer (its state, its heap slot, its table entry).
constexpr size_t kMergeSourceBytes = 96;

// How the memory budget is spent. Every phase stays within `memory` bytes: a run holds
// runCapacity entries with their items and one I/O unit for its writer; a merge reads fanIn
// runs through an I/O unit each and writes through one more.
struct SortPlan {
  size_t memory;       // the budget, raised to the least that can sort entries of this size
  size_t ioBytes;      // a whole number of entries
  size_t fanIn;        // at least 2
  size_t runCapacity;  // at least 2
};
SortPlan PlanFor(size_t budgetBytes, uint32_t entrySize);

// Reads entries from the source cursor (ReadRecordBlock, at most kSortMaxBlockBytes a call)
// into `entries` until `capacity` are there or the input ends. ErrInconsistent for a block
// larger than asked or a successful read of nothing, which could never end.
Result FillRun(TableCursor* source, uint32_t entrySize, uint8_t* entries, uint32_t capacity, uint32_t* count,
               bool* ended);

// Sorts the count entries through an item each (kRunItemBytes at `items`, 8-byte aligned)
// and writes them in order; the writer is flushed.
Result WriteSortedRun(const uint8_t* entries, uint32_t count, void* items, const EntryOrder& order,
                      EntryWriter* writer);

// Merges at most fanIn runs, given in input order, into the writer, reading each through one
// I/O unit of arena (the writer's buffer lies elsewhere). Entries that compare equal come out
// in input order. The writer is flushed.
Result MergeRuns(const std::vector<Run>& runs, const EntryOrder& order, const SortPlan& plan, uint8_t* arena,
                 EntryWriter* writer);

// Sorted runs in levels of temporary files, one file a level. Level 0 takes the runs as they
// were sorted; a level that reaches fanIn runs is merged at once into one run of the level
// above and emptied. A level therefore holds fewer than fanIn runs, and all of them are
// earlier input than the runs of the levels below it.
class RunLevels {
 public:
  RunLevels(const EntryOrder& order, const SortPlan& plan) : order_(order), plan_(plan) {}

  // The file the next level-0 run is written to.
  Result RunFile(TempFile** file);
  // Records the run just written to RunFile and merges the levels it fills, through the
  // memory of arena ((fanIn + 1) I/O units).
  Result AddRun(uint64_t offset, uint64_t count, uint8_t* arena);
  // Merges the lowest levels upwards until fanIn takes every run, then every run, the higher
  // levels' first, into the writer.
  Result MergeAll(uint8_t* arena, EntryWriter* writer);

 private:
  struct Level {
    TempFile file;
    std::vector<Run> runs;
  };
  Result LevelAt(size_t index, Level** level);
  Result MergeUp(size_t index, uint8_t* arena);
  size_t RunCount() const;

  const EntryOrder& order_;
  const SortPlan& plan_;
  std::vector<std::unique_ptr<Level>> levels_;
};

}  // namespace host::sort
