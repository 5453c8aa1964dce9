// Records appended, changed, deleted and recalled through the cursor adapter's record slots.
// The memo values of a Record go through BLOBs opened on the record image just before the
// write, which commits them with the record; the driver takes the locks.
#include "abi/byte_order.h"
#include "cursor_internal.h"
#include "orval/record.h"

namespace orval {
namespace {

constexpr uint16_t kWriteMode = 0;
constexpr uint16_t kAllBlobs = 0;

}  // namespace

Record Cursor::NewRecord() {
  std::vector<uint8_t> image(record_.size(), ' ');
  auto lock = adapter_->Lock();
  if (Begin().ok()) static_cast<void>(adapter_->object->ops->InitRecord(adapter_->object, image.data()));
  return Record(this, std::move(image), 0);
}

Status Cursor::EditRecord(Record* record) {
  if (!adapter_->object) return Status(Code::InvalidState, "the cursor is closed", props_.path);
  if (!onRecord_) return Status(Code::NoCurrentRecord, {}, props_.path);
  *record = Record(this, record_, recNo_);
  return Status();
}

Status Cursor::PutField(const Field& field, uint8_t* image, const void* value) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  if (Result r = a->ops->PutField(a, static_cast<int16_t>(field.number), image, value)) return Failure(r);
  return Status();
}

Status Cursor::StageMemos(const Record& record, uint8_t* image, bool* opened) {
  CursorAdapter* a = adapter_->object;
  for (const auto& [number, bytes] : record.memo_) {
    // A new record's empty value is its blank field.
    if (bytes.empty() && record.recordNumber_ == 0) continue;
    Result r = a->ops->OpenBlob(a, image, number, kWriteMode);
    if (r == 0) {
      *opened = true;
      r = a->ops->TruncateBlob(a, image, number, 0);
    }
    if (r == 0 && !bytes.empty())
      r = a->ops->PutBlob(a, image, number, 0, static_cast<uint32_t>(bytes.size()), bytes.data());
    if (r) {
      const Field& f = fields_[number - 1];
      Status s = Failure(r);
      return Status(s.code(), f.name + ": " + s.message(), s.path(), f.name);
    }
  }
  return Status();
}

Status Cursor::Reread() {
  CursorAdapter* a = adapter_->object;
  uint8_t rp[kRecPropsSize] = {};
  const Result r = a->ops->GetRecord(a, 0, record_.data(), rp);
  // A record the cursor does not show (deleted ones hidden, a filter) is written all the same;
  // the cursor stands on it without a record to read.
  if (r == ErrRecordDeleted || r == ErrNoCurrentRecord) {
    onRecord_ = false;
    recNo_ = LoadLe32(rp + kRecPropsRecNo);
    return Status();
  }
  return Took(r, rp);
}

Status Cursor::Append(const Record& record, uint32_t* recordNumber, const LockOptions& options) {
  if (record.cursor_ != this)
    return Status(Code::InvalidParameter, "the record belongs to another cursor", props_.path);
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  std::vector<uint8_t> image = record.image_;
  bool opened = false;
  Status staged = StageMemos(record, image.data(), &opened);
  Result r = 0;
  if (staged.ok()) {
    LockWaitFor wait(options.waitMs);
    uint16_t word = 0;
    r = a->ops->InsertRecord(a, 0, image.data(), 0, &word);
  }
  if (opened) static_cast<void>(a->ops->FreeBlob(a, image.data(), kAllBlobs));
  if (!staged.ok()) return staged;
  if (r) return Failure(r);
  Status s = Reread();
  if (s.ok() && recordNumber) *recordNumber = recNo_;
  return s;
}

Status Cursor::Update(const Record& record, const LockOptions& options) {
  if (record.cursor_ != this)
    return Status(Code::InvalidParameter, "the record belongs to another cursor", props_.path);
  if (record.recordNumber_ == 0) return Status(Code::InvalidParameter, "a new record is appended", props_.path);
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  // The record under its lock, as the table holds it now.
  Result r = a->ops->GoToRecNo(a, record.recordNumber_);
  uint8_t rp[kRecPropsSize] = {};
  bool ownLock = false;
  if (r == 0) {
    LockWaitFor wait(options.waitMs);
    r = a->ops->GetRecord(a, 1, record_.data(), rp);
    ownLock = r == 0;
    if (r == ErrAlreadyLocked) r = a->ops->GetRecord(a, 0, record_.data(), rp);
  }
  // A refused lock leaves the cursor where it was.
  if (r == ErrLockedByOther || r == ErrTableWriteLocked || r == ErrInUse) {
    if (onRecord_ && recNo_ != record.recordNumber_) static_cast<void>(a->ops->GoToRecNo(a, recNo_));
    return Failure(r);
  }
  if (r) return Took(r, rp);
  std::vector<uint8_t> image = record_;
  for (const Field& f : fields_)
    if (record.set_[f.number - 1] && !record.memo_.count(f.number))
      std::copy_n(record.image_.begin() + f.offset, f.width, image.begin() + f.offset);
  bool opened = false;
  Status staged = StageMemos(record, image.data(), &opened);
  if (staged.ok()) {
    uint16_t word = 0;
    r = a->ops->ModifyRecord(a, image.data(), 0, ownLock ? 1 : 0, &word);
  }
  if (opened) static_cast<void>(a->ops->FreeBlob(a, image.data(), kAllBlobs));
  if ((!staged.ok() || r) && ownLock) static_cast<void>(a->ops->ReleaseRecordLock(a, 0));
  if (!staged.ok()) return staged;
  if (r) return Failure(r);
  return Reread();
}

Status Cursor::MarkDeleted(bool deleted, const LockOptions& options) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  if (!onRecord_) return Status(Code::NoCurrentRecord, {}, props_.path);
  CursorAdapter* a = adapter_->object;
  Result r;
  {
    LockWaitFor wait(options.waitMs);
    r = deleted ? a->ops->DeleteRecord(a, nullptr) : a->ops->RecallRecord(a);
  }
  if (r) return Failure(r);
  Status s = Reread();
  if (s.ok() && deleted && !onRecord_) {
    // Hidden now: the record's values stay readable where the cursor stands.
    onRecord_ = true;
    deleted_ = true;
    record_[0] = '*';
  }
  return s;
}

Status Cursor::Delete(const LockOptions& options) { return MarkDeleted(true, options); }
Status Cursor::Recall(const LockOptions& options) { return MarkDeleted(false, options); }

}  // namespace orval
