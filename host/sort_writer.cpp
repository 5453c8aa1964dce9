// Sorted entries on their way out: gathered in a buffer, then written to the end of a
// temporary file or handed to the destination cursor in blocks it can take.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "sort_internal.h"

namespace host::sort {

EntryWriter::EntryWriter(uint8_t* buffer, size_t bufferBytes, uint32_t entrySize, EntrySink sink)
    : buffer_(buffer), entrySize_(entrySize), capacity_(static_cast<uint32_t>(bufferBytes / entrySize)), sink_(sink) {
  assert(capacity_ > 0);
}

Result EntryWriter::Put(const uint8_t* entry) {
  if (filled_ == capacity_) {
    if (Result r = Flush()) return r;
  }
  std::memcpy(buffer_ + size_t{filled_} * entrySize_, entry, entrySize_);
  ++filled_;
  return 0;
}

Result EntryWriter::Flush() {
  if (failure_ == 0 && filled_ > 0) failure_ = Deliver(buffer_, filled_);
  filled_ = 0;
  return failure_;
}

Result EntryWriter::Deliver(const uint8_t* entries, uint32_t count) {
  if (sink_.file) return sink_.file->Append(entries, size_t{count} * entrySize_);
  const uint32_t perBlock = static_cast<uint32_t>(kSortMaxBlockBytes / entrySize_);
  CursorOps* ops = CursorOpsOf(sink_.cursor);
  while (count > 0) {
    uint32_t n = std::min(count, perBlock);
    const uint32_t given = n;
    if (Result r = ops->WriteRecordBlock(sink_.cursor, &n, entries, nullptr)) return r;
    entries += size_t{given} * entrySize_;
    count -= given;
  }
  return 0;
}

}  // namespace host::sort
