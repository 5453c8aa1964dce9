// Writing memo, OLE and binary values of the current record: a BLOB opened on the cursor's
// record buffer takes the new value, and the driver's ModifyRecord commits it with the record.
#include "abi/cursor_props.h"
#include "abi/field_types.h"
#include "cursor_internal.h"

namespace orval {

namespace {
constexpr uint16_t kWriteMode = 0;
}  // namespace

Status Cursor::SetMemo(std::string_view fieldName, std::string_view bytes) {
  const Field* f = FindField(fieldName);
  if (!f) return Status(Code::InvalidParameter, "no field " + std::string(fieldName), props_.path);
  return SetMemo(f->number, bytes);
}

Status Cursor::SetMemo(uint16_t fieldNumber, std::string_view bytes) {
  if (fieldNumber < 1 || fieldNumber > fields_.size())
    return Status(Code::InvalidParameter, "no field number " + std::to_string(fieldNumber), props_.path);
  const Field& f = fields_[fieldNumber - 1];
  if (f.logicalType != LogBlob)
    return Status(Code::NotBlobField, "the field " + f.name + " holds no memo value", props_.path);
  if (bytes.size() > UINT32_MAX) return Status(Code::InvalidParameter, "the value is too long", props_.path);
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  if (!onRecord_) return Status(Code::NoCurrentRecord, {}, props_.path);
  CursorAdapter* a = adapter_->object;
  if (Result r = a->ops->OpenBlob(a, record_.data(), f.number, kWriteMode)) return Failure(r);
  Result r = a->ops->TruncateBlob(a, record_.data(), f.number, 0);
  if (r == 0 && !bytes.empty())
    r = a->ops->PutBlob(a, record_.data(), f.number, 0, static_cast<uint32_t>(bytes.size()), bytes.data());
  uint16_t word = 0;
  if (r == 0) r = a->ops->ModifyRecord(a, record_.data(), 0, 0, &word);
  // Closing the BLOB puts the reference the table now holds into the record buffer.
  const Result closed = a->ops->FreeBlob(a, record_.data(), f.number);
  if (r == 0) r = closed;
  if (r) return Failure(r);
  // The stored record changed (its reference, and its lock field when it has one).
  uint8_t rp[sizeof(RecordProps)] = {};
  return Took(a->ops->GetRecord(a, 0, record_.data(), rp), rp);
}

Status Cursor::SetMemoText(std::string_view fieldName, std::string_view utf8) {
  const Field* f = FindField(fieldName);
  if (!f) return Status(Code::InvalidParameter, "no field " + std::string(fieldName), props_.path);
  return SetMemoText(f->number, utf8);
}

Status Cursor::SetMemoText(uint16_t fieldNumber, std::string_view utf8) {
  if (fieldNumber < 1 || fieldNumber > fields_.size())
    return Status(Code::InvalidParameter, "no field number " + std::to_string(fieldNumber), props_.path);
  const Field& f = fields_[fieldNumber - 1];
  if (f.logicalType != LogBlob || f.logicalSubtype != BlobMemo)
    return Status(Code::InvalidType, "the field " + f.name + " holds no text", props_.path);
  const TextDecoder* decoder = nullptr;
  if (Status s = GetDecoder(&decoder); !s.ok()) return s;
  std::string text;
  if (Status s = decoder->FromUtf8(utf8, &text); !s.ok())
    return Status(s.code(), "the field " + f.name + ": " + s.message(), props_.path);
  return SetMemo(fieldNumber, text);
}

}  // namespace orval
