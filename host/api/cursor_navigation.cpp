// Moving a cursor and reading the record it lands on into its record buffer; bookmarks.
#include <cstring>

#include "abi/byte_order.h"
#include "abi/cursor_props.h"
#include "cursor_internal.h"

namespace orval {

// Moves the driver's cursor and keeps the Cursor's own state in step with it. A move positions the
// driver, reads the record into record_ and ends in Took, which turns the driver's result and
// record properties into onRecord_, recNo_ and deleted_. SetToBegin and SetToEnd only position, so
// no record is shown until a later move reads one.
Status Cursor::Took(uint16_t result, const uint8_t* recordProps) {
  // Tested before the properties are read, because NextAhead passes null for them with its
  // end-of-table result.
  if (result) {
    onRecord_ = false;
    deleted_ = false;
    // Running off either end is a normal outcome of a move, so its code is returned directly and
    // not through Failure.
    if (result == ErrBeginOfTable || result == ErrEndOfTable) return Status(Code{result}, {}, props_.path);
    return Failure(result);
  }
  onRecord_ = true;
  recNo_ = LoadLe32(recordProps + kRecPropsRecNo);
  deleted_ = LoadLe16(recordProps + kRecPropsDeleted) != 0;
  return Status();
}

Status Cursor::First() {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  uint8_t rp[kRecPropsSize] = {};
  // Positions before the first record, so that the read forward lands on it; Last does the same
  // from the other end.
  if (Result r = a->ops->SetToBegin(a)) return Took(r, rp);
  return Took(a->ops->GetNextRecord(a, 0, record_.data(), rp), rp);
}

Status Cursor::Last() {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  uint8_t rp[kRecPropsSize] = {};
  if (Result r = a->ops->SetToEnd(a)) return Took(r, rp);
  return Took(a->ops->GetPriorRecord(a, 0, record_.data(), rp), rp);
}

Status Cursor::Next() {
  auto lock = adapter_->Lock();
  // BeginReading and not Begin, which would put the driver's cursor back on the shown record and
  // so give up the block read ahead.
  if (Status s = BeginReading(); !s.ok()) return s;
  Status ahead;
  // True means the call is settled, with its outcome in ahead, be it a record, the table's end or
  // an error.
  if (NextAhead(&ahead)) return ahead;
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  uint8_t rp[kRecPropsSize] = {};
  Status s = Took(a->ops->GetNextRecord(a, 0, record_.data(), rp), rp);
  // Noting the count here lets the following Next read a block. After GoTo(5), one Next reads
  // singly, say record 6; if no counted call comes between, the next one starts a block at record
  // 7.
  adapter_->ahead.call = adapter_->engine->impl_->cursorCalls;
  return s;
}

Status Cursor::Prior() {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  uint8_t rp[kRecPropsSize] = {};
  return Took(a->ops->GetPriorRecord(a, 0, record_.data(), rp), rp);
}

Status Cursor::GoTo(uint32_t recordNumber) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  uint8_t rp[kRecPropsSize] = {};
  // This only positions; the record is read by GetRecord below. A failure goes to Took, so the
  // Cursor is then on no record.
  if (Result r = a->ops->GoToRecNo(a, recordNumber)) return Took(r, rp);
  return Took(a->ops->GetRecord(a, 0, record_.data(), rp), rp);
}

Status Cursor::SetToBegin() {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  onRecord_ = false;
  if (Result r = a->ops->SetToBegin(a)) return Failure(r);
  return Status();
}

Status Cursor::SetToEnd() {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  onRecord_ = false;
  if (Result r = a->ops->SetToEnd(a)) return Failure(r);
  return Status();
}

Status Cursor::GetBookmark(Bookmark* bookmark) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  // Filled locally first, so the caller's bookmark is unchanged when the driver fails.
  std::vector<uint8_t> bytes(bookmarkSize_);
  if (Result r = a->ops->GetBookmark(a, bytes.data())) return Failure(r);
  bookmark->bytes = std::move(bytes);
  return Status();
}

Status Cursor::GoToBookmark(const Bookmark& bookmark) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  // The driver gets a bare pointer without a length, so the size is checked here. bookmarkSize_ is
  // read again at each order switch.
  if (bookmark.bytes.size() != bookmarkSize_) return Status(Code::InvalidParameter, "not a bookmark of this cursor");
  CursorAdapter* a = adapter_->object;
  uint8_t rp[kRecPropsSize] = {};
  if (Result r = a->ops->SetToBookmark(a, bookmark.bytes.data())) return Took(r, rp);
  return Took(a->ops->GetRecord(a, 0, record_.data(), rp), rp);
}

Status Cursor::CompareBookmarks(const Bookmark& first, const Bookmark& second, int* order) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  if (first.bytes.size() != bookmarkSize_ || second.bytes.size() != bookmarkSize_)
    return Status(Code::InvalidParameter, "not a bookmark of this cursor");
  CursorAdapter* a = adapter_->object;
  int16_t result = 0;
  // Only the sign of the driver's answer is passed on: -5 becomes -1.
  if (Result r = a->ops->CompareBookmarks(a, first.bytes.data(), second.bytes.data(), &result)) return Failure(r);
  *order = result < 0 ? -1 : result > 0 ? 1 : 0;
  return Status();
}

}  // namespace orval
