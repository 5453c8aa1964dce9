// Field values of the current record in the engine's types, through the cursor's field
// operations; memo, OLE and binary values through its BLOB operations.
#include <algorithm>
#include <cstring>

#include "abi/field_types.h"
#include "cursor_internal.h"
#include "services.h"

namespace orval {
namespace {

// Room for any scalar value the engine's types have, and for text of the widest field.
constexpr size_t kScalarRoom = 32;

template <typename T>
T LoadAs(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

std::string_view Cursor::FieldBytes(uint16_t fieldNumber) const {
  if (fieldNumber < 1 || fieldNumber > fields_.size()) return {};
  const Field& f = fields_[fieldNumber - 1];
  return std::string_view(reinterpret_cast<const char*>(record_.data()) + f.offset, f.width);
}

Status Cursor::GetValue(std::string_view fieldName, Value* value) {
  const Field* f = FindField(fieldName);
  if (!f) return Status(Code::InvalidParameter, "no field " + std::string(fieldName), props_.path);
  return GetValue(f->number, value);
}

Status Cursor::GetValue(uint16_t fieldNumber, Value* value) { return ReadValue(fieldNumber, UINT32_MAX, value); }

Status Cursor::GetValueHead(uint16_t fieldNumber, uint32_t maxBytes, Value* value) {
  return ReadValue(fieldNumber, maxBytes, value);
}

Status Cursor::ReadValue(uint16_t fieldNumber, uint32_t blobLimit, Value* value) {
  if (fieldNumber < 1 || fieldNumber > fields_.size())
    return Status(Code::InvalidParameter, "no field number " + std::to_string(fieldNumber), props_.path);
  if (!adapter_->object) return Status(Code::InvalidState, "the cursor is closed", props_.path);
  if (!onRecord_) return Status(Code::NoCurrentRecord, {}, props_.path);
  const Field& f = fields_[fieldNumber - 1];
  *value = Value{};
  if (f.logicalType == LogBlob) return ReadBlob(f, blobLimit, value);

  auto lock = adapter_->Lock();
  if (Status s = BeginReading(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  // Most values fit the buffer on the stack; a wide text field takes one of its size.
  uint8_t local[512];
  std::vector<uint8_t> wide;
  const size_t room = std::max<size_t>(f.valueLength, f.width) + kScalarRoom;
  uint8_t* buffer = local;
  if (room > sizeof local) {
    wide.resize(room);
    buffer = wide.data();
  }
  std::memset(buffer, 0, std::min(room, sizeof local));
  uint16_t blank = 0;
  if (Result r = a->ops->GetField(a, static_cast<int16_t>(f.number), record_.data(), buffer, &blank)) return Failure(r);
  value->blank = blank != 0;
  const uint8_t* b = buffer;
  switch (f.logicalType) {
    case LogText: {
      value->type = Value::Type::Text;
      if (value->blank) break;
      // Bytes after a zero byte are text too; zero bytes at the end pad like blanks.
      size_t end = f.width;
      while (end > 0 && (b[end - 1] == 0 || b[end - 1] == ' ')) --end;
      value->text.assign(reinterpret_cast<const char*>(b), end);
      break;
    }
    case LogInt16:
    case LogInt16Alt:
      value->type = Value::Type::Integer;
      if (!value->blank) value->integer = LoadAs<int16_t>(b);
      break;
    case LogInt32:
    case LogInt32Alt:
      value->type = Value::Type::Integer;
      if (!value->blank) value->integer = LoadAs<int32_t>(b);
      break;
    case LogFloat:
    case LogFloatAlt:
      value->type = Value::Type::Float;
      if (!value->blank) value->number = LoadAs<double>(b);
      break;
    case LogBoolean:
      value->type = Value::Type::Boolean;
      if (!value->blank) value->boolean = LoadAs<int16_t>(b) != 0;
      break;
    case LogDate: {
      value->type = Value::Type::Date;
      if (value->blank) break;
      uint16_t month = 0, day = 0;
      int32_t year = 0;
      if (Result r = host::EngineDecodeDate(LoadAs<int32_t>(b), &month, &day, &year)) return Failure(r);
      value->date = {year, month, day};
      break;
    }
    case LogLockInfo:
      value->type = Value::Type::LockInfo;
      if (!value->blank) {
        LockInfoValue info = LoadAs<LockInfoValue>(b);
        value->integer = info.changeCount;
        value->text.assign(info.userName, strnlen(info.userName, sizeof info.userName));
      }
      break;
    default:
      value->type = Value::Type::Bytes;
      if (!value->blank) value->text.assign(reinterpret_cast<const char*>(b), f.valueLength ? f.valueLength : f.width);
      break;
  }
  return Status();
}

Status Cursor::GetText(std::string_view fieldName, std::string* utf8) {
  const Field* f = FindField(fieldName);
  if (!f) return Status(Code::InvalidParameter, "no field " + std::string(fieldName), props_.path);
  return GetText(f->number, utf8);
}

Status Cursor::GetText(uint16_t fieldNumber, std::string* utf8) {
  const TextDecoder* decoder = nullptr;
  if (Status s = GetDecoder(&decoder); !s.ok()) return s;
  Value v;
  if (Status s = GetValue(fieldNumber, &v); !s.ok()) return s;
  const Field& f = fields_[fieldNumber - 1];
  const bool memo = v.type == Value::Type::Blob && f.logicalSubtype == BlobMemo;
  if (v.type != Value::Type::Text && !memo)
    return Status(Code::InvalidType, "the field " + f.name + " holds no text", props_.path);
  *utf8 = decoder->ToUtf8(v.text);
  return Status();
}

// The value is read whole, or as far as maxBytes, while the BLOB is open; the record's field
// is restored on close. A value that ends before its length is damaged, never cut short.
Status Cursor::ReadBlob(const Field& f, uint32_t maxBytes, Value* value) {
  value->type = Value::Type::Blob;
  auto lock = adapter_->Lock();
  if (Status s = BeginReading(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  uint16_t blank = 0;
  if (Result r = a->ops->IsFieldBlank(a, static_cast<int16_t>(f.number), record_.data() + f.offset, &blank))
    return Failure(r);
  if (blank) {
    value->blank = true;
    return Status();
  }
  constexpr uint16_t kReadMode = 1;
  if (Result r = a->ops->OpenBlob(a, record_.data(), f.number, kReadMode)) return Failure(r);
  uint32_t size = 0;
  Result r = a->ops->GetBlobSize(a, record_.data(), f.number, &size);
  const uint32_t wanted = std::min(size, maxBytes);
  // Read in pieces: the size comes from the memo file, and a damaged one may claim far more
  // than it holds.
  constexpr uint32_t kPiece = 1 << 16;
  std::string bytes;
  while (r == 0 && bytes.size() < wanted) {
    const uint32_t offset = static_cast<uint32_t>(bytes.size());
    const uint32_t want = std::min(kPiece, wanted - offset);
    bytes.resize(offset + want);
    uint32_t count = 0;
    r = a->ops->GetBlob(a, record_.data(), f.number, offset, want, bytes.data() + offset, &count);
    if (r == 0 && count < want) r = ErrBlobPartialRead;
    bytes.resize(offset + std::min(count, want));
  }
  Result closed = a->ops->FreeBlob(a, record_.data(), f.number);
  if (r == 0) r = closed;
  if (r) return Failure(r);
  value->text = std::move(bytes);
  value->blank = size == 0;
  value->cut = wanted < size;
  return Status();
}

}  // namespace orval
