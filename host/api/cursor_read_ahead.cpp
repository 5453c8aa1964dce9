// Next in natural order through the driver's block reads: a block of up to 64 KB of records is
// read in one call and handed out one record at a time, its fields decoded from the copy in the
// record buffer as after a single read. The block read includes deleted records, so that the
// record numbers follow from the first one; the hidden ones are skipped here. A cursor in key
// order or with a filter reads singly, and so does one after a call that may have changed
// records or positions since its block was read.
#include <algorithm>

#include "cursor_internal.h"

namespace orval {

namespace {
constexpr uint32_t kBlockBytes = 65536;
constexpr uint8_t kDeleteMark = '*';
}  // namespace

Status Cursor::BeginReading() const {
  if (!adapter_->object || !adapter_->engine) return Status(Code::InvalidState, "the cursor is closed", props_.path);
  return adapter_->engine->BeginDriverCall(database_->session_);
}

bool Cursor::NextAhead(Status* status) {
  ReadAhead& ahead = adapter_->ahead;
  const uint64_t calls = adapter_->engine->impl_->cursorCalls;
  // Only right after this cursor's previous Next, with no call between that may have moved a
  // position or changed a record, does the driver's cursor stand where the block goes on.
  if (ahead.call != calls) return false;
  const size_t size = record_.size();
  if (order_.keyOrder || filter_ || size == 0 || size > kBlockBytes || !onRecord_) return false;
  CursorAdapter* a = adapter_->object;
  for (;;) {
    while (ahead.active && ahead.next < ahead.count) {
      const uint8_t* image = ahead.block.data() + static_cast<size_t>(ahead.next) * size;
      const uint32_t n = ahead.first + ahead.next++;
      if (image[0] == kDeleteMark && !includeDeleted_) continue;
      std::copy(image, image + size, record_.begin());
      recNo_ = n;
      deleted_ = image[0] == kDeleteMark;
      *status = Status();
      return true;
    }
    if (ahead.active && ahead.atEnd) {
      // As a single read that finds the end leaves it: the driver's cursor after the last
      // record, the Cursor on none.
      ahead.active = false;
      const Result r = a->ops->SetToEnd(a);
      *status = r ? Failure(r) : Took(ErrEndOfTable, nullptr);
      return true;
    }
    // The next block, from the record after the one shown, on which the driver's cursor stands.
    const uint32_t from = ahead.active ? ahead.first + ahead.count : recNo_ + 1;
    ahead.active = false;
    uint32_t count = static_cast<uint32_t>(kBlockBytes / size);
    ahead.block.resize(count * size);
    Result r = includeDeleted_ ? Result{0} : a->ops->SetProp(a, kPropSoftDelete, 1, 0);
    if (r == 0) r = a->ops->ReadRecordBlock(a, &count, ahead.block.data(), 0, nullptr);
    if (!includeDeleted_) {
      const Result restored = a->ops->SetProp(a, kPropSoftDelete, 0, 0);
      if (restored && (r == 0 || r == ErrEndOfTable)) r = restored;
    }
    if (r != 0 && r != ErrEndOfTable) {
      *status = Failure(r);
      return true;
    }
    ahead = ReadAhead{std::move(ahead.block), count, 0, from, true, r == ErrEndOfTable, calls};
  }
}

}  // namespace orval
