// A record's values set one field at a time: each checked against its field, then turned into
// the field's bytes by the driver's conversion (the cursor's field operation).
#include "orval/record.h"

#include <cmath>
#include <cstdio>

#include "abi/field_types.h"
#include "services.h"

namespace orval {
namespace {

bool IsNumber(uint16_t logicalType) {
  switch (logicalType) {
    case LogInt16:
    case LogInt16Alt:
    case LogInt32:
    case LogInt32Alt:
    case LogFloat:
    case LogFloatAlt: return true;
    default: return false;
  }
}

// The field as people name its type: C(10), N(8,2), D.
std::string TypeText(const Field& f) {
  std::string t(1, f.letter);
  if (f.letter == 'C') return t + "(" + std::to_string(f.width) + ")";
  if (f.letter == 'N' || f.letter == 'F')
    return t + "(" + std::to_string(f.width) + (f.decimals ? "," + std::to_string(f.decimals) : "") + ")";
  return t;
}

}  // namespace

// A record made this way has no cursor, so both lookups refuse it and the setters fail with
// InvalidState.
Record::Record() : cursor_(nullptr), recordNumber_(0) {}

// The cursor is read at once for the number of fields, so it must not be null. set_ starts with a
// false mark per field, which a successful setter turns true.
Record::Record(Cursor* cursor, std::vector<uint8_t> image, uint32_t recordNumber)
    : cursor_(cursor), image_(std::move(image)), set_(cursor->fields().size()), recordNumber_(recordNumber) {}

// Looks up the name only. The right to change the field is checked by the lookup by number, which
// the setters by name reach through their counterparts.
Status Record::Find(std::string_view name, const Field** field) const {
  if (!cursor_) return Status(Code::InvalidState, "the record belongs to no cursor");
  *field = cursor_->FindField(name);
  if (*field) return Status();
  return Status(Code::InvalidParameter, "the table has no field " + std::string(name), cursor_->properties().path,
                std::string(name));
}

Status Record::Find(uint16_t number, const Field** field) const {
  if (!cursor_) return Status(Code::InvalidState, "the record belongs to no cursor");
  const auto& fields = cursor_->fields();
  // Field numbers start at 1: with 5 fields, 1 to 5 pass and become indexes 0 to 4, while 0 is
  // refused before the subtraction.
  if (number < 1 || number > fields.size())
    return Status(Code::InvalidParameter, "the table has no field number " + std::to_string(number),
                  cursor_->properties().path);
  *field = &fields[number - 1];
  // The driver writes only the fields the user may change and would drop the value unsaid.
  if ((*field)->access != FieldAccess::Full)
    return Refused(**field, Code::NoFieldRight, "the user may not change the field");
  return Status();
}

// Gives messages such as NAME C(10): holds no number. It uses the cursor without a check, so call
// it only once the cursor is known to exist.
Status Record::Refused(const Field& field, Code code, const std::string& why) const {
  return Status(code, field.name + " " + TypeText(field) + ": " + why, cursor_->properties().path, field.name);
}

// The driver writes into a copy that replaces the image only on success, so a failed conversion
// changes neither the image nor the field's mark. The pointer carries no size: what it points to
// must match the field's logical type.
Status Record::Put(const Field& field, const void* value) {
  std::vector<uint8_t> changed = image_;
  if (Status s = cursor_->PutField(field, changed.data(), value); !s.ok())
    return Status(s.code(), field.name + ": " + s.message(), s.path(), field.name);
  image_ = std::move(changed);
  set_[field.number - 1] = true;
  return Status();
}

Status Record::SetText(uint16_t number, std::string_view utf8) {
  const Field* f = nullptr;
  if (Status s = Find(number, &f); !s.ok()) return s;
  if (f->logicalType != LogText) return Refused(*f, Code::InvalidType, "holds no text");
  const TextDecoder* decoder = nullptr;
  if (Status s = cursor_->GetDecoder(&decoder); !s.ok()) return s;
  std::string text;
  if (Status s = decoder->FromUtf8(utf8, &text); !s.ok()) return Refused(*f, s.code(), s.message());
  // The width is held against the converted text, not the UTF-8: a letter of two UTF-8 bytes may
  // take a single byte in the table's character set.
  if (text.size() > f->width)
    return Refused(*f, Code::ValueDoesNotFit, std::to_string(text.size()) + " characters, more than the field holds");
  // The text is passed on as a C string, which would end at an inner NUL and lose the rest.
  if (text.find('\0') != std::string::npos) return Refused(*f, Code::ValueDoesNotFit, "a text cannot hold NUL");
  return Put(*f, text.c_str());
}

Status Record::SetNumber(uint16_t number, double value) {
  const Field* f = nullptr;
  if (Status s = Find(number, &f); !s.ok()) return s;
  if (!IsNumber(f->logicalType)) return Refused(*f, Code::InvalidType, "holds no number");
  // Infinity and NaN would print as a few letters and could pass the width test below.
  if (!std::isfinite(value)) return Refused(*f, Code::ValueDoesNotFit, "the number is not finite");
  char digits[400];
  // snprintf returns the length the number needs even if the buffer cuts it, so the width test
  // still holds. For N(8,2), 12345.678 prints as 12345.68 and fits with 8 characters; 123456.7
  // prints as 123456.70 and is refused with 9.
  const int length = std::snprintf(digits, sizeof digits, "%.*f", static_cast<int>(f->decimals), value);
  if (length < 0 || length > f->width)
    return Refused(*f, Code::ValueDoesNotFit, std::string(digits) + " has more digits than the field holds");
  // Kept because the last check comes after Put, which by then has replaced the image and set the
  // mark.
  const std::vector<uint8_t> before = image_;
  const bool wasSet = set_[number - 1];
  Status s;
  switch (f->logicalType) {
    case LogInt16:
    case LogInt16Alt: {
      const auto v = static_cast<int16_t>(std::llround(value));
      s = Put(*f, &v);
      break;
    }
    case LogInt32:
    case LogInt32Alt: {
      const auto v = static_cast<int32_t>(std::llround(value));
      s = Put(*f, &v);
      break;
    }
    default: s = Put(*f, &value);
  }
  if (!s.ok()) return s;
  // The driver falls back on other forms when the fixed one does not fit: never here.
  const char* bytes = reinterpret_cast<const char*>(image_.data()) + f->offset;
  for (uint16_t i = 0; i < f->width; ++i)
    if (bytes[i] == '*' || bytes[i] == 'E') {
      // Both go back together, so a value set earlier survives the refusal.
      image_ = before;
      set_[number - 1] = wasSet;
      return Refused(*f, Code::ValueDoesNotFit, std::string(digits) + " has more digits than the field holds");
    }
  return Status();
}

Status Record::SetDate(uint16_t number, const Date& date) {
  const Field* f = nullptr;
  if (Status s = Find(number, &f); !s.ok()) return s;
  if (f->logicalType != LogDate) return Refused(*f, Code::InvalidType, "holds no date");
  const int32_t day = host::EngineEncodeDate(date.month, date.day, date.year);
  // A day number of 0 means that there is no such date. Years above 9999 are refused even where
  // the encoder gives a day.
  if (day == 0 || date.year > 9999) {
    char text[48];
    std::snprintf(text, sizeof text, "%d-%02u-%02u is no day of the calendar", date.year, date.month, date.day);
    return Refused(*f, Code::ValueDoesNotFit, text);
  }
  return Put(*f, &day);
}

Status Record::SetLogical(uint16_t number, bool value) {
  const Field* f = nullptr;
  if (Status s = Find(number, &f); !s.ok()) return s;
  if (f->logicalType != LogBoolean) return Refused(*f, Code::InvalidType, "holds no logical value");
  // The driver is handed a 16-bit 1 or 0, not a C++ bool.
  const int16_t truth = value ? 1 : 0;
  return Put(*f, &truth);
}

// A memo field is blanked by an empty memo value, since its content is kept in memo_ and not in
// the image. For the other types a null value pointer asks the conversion for a blank.
Status Record::SetBlank(uint16_t number) {
  const Field* f = nullptr;
  if (Status s = Find(number, &f); !s.ok()) return s;
  if (f->logicalType == LogBlob) return SetMemo(number, {});
  if (f->logicalType == LogLockInfo) return Refused(*f, Code::InvalidType, "the lock field is written by the driver");
  return Put(*f, nullptr);
}

// Keeps a copy of the bytes in memo_ under the field's number and leaves the image alone; a second
// call replaces the first value. The bytes are not converted and may contain NUL. Their length
// must fit in 32 bits.
Status Record::SetMemo(uint16_t number, std::string_view bytes) {
  const Field* f = nullptr;
  if (Status s = Find(number, &f); !s.ok()) return s;
  if (f->logicalType != LogBlob) return Refused(*f, Code::NotBlobField, "holds no memo value");
  if (bytes.size() > UINT32_MAX) return Refused(*f, Code::ValueDoesNotFit, "the value is too long");
  memo_[number] = std::string(bytes);
  set_[number - 1] = true;
  return Status();
}

// Other kinds of blob are refused because their bytes are not text. There is no width test here:
// the converted text goes to SetMemo, which applies its own limit.
Status Record::SetMemoText(uint16_t number, std::string_view utf8) {
  const Field* f = nullptr;
  if (Status s = Find(number, &f); !s.ok()) return s;
  if (f->logicalType != LogBlob || f->logicalSubtype != BlobMemo)
    return Refused(*f, Code::InvalidType, "holds no text");
  const TextDecoder* decoder = nullptr;
  if (Status s = cursor_->GetDecoder(&decoder); !s.ok()) return s;
  std::string text;
  if (Status s = decoder->FromUtf8(utf8, &text); !s.ok()) return Refused(*f, s.code(), s.message());
  return SetMemo(number, text);
}

Status Record::SetText(std::string_view name, std::string_view utf8) {
  const Field* f = nullptr;
  Status s = Find(name, &f);
  return s.ok() ? SetText(f->number, utf8) : s;
}

Status Record::SetNumber(std::string_view name, double value) {
  const Field* f = nullptr;
  Status s = Find(name, &f);
  return s.ok() ? SetNumber(f->number, value) : s;
}

Status Record::SetDate(std::string_view name, const Date& date) {
  const Field* f = nullptr;
  Status s = Find(name, &f);
  return s.ok() ? SetDate(f->number, date) : s;
}

Status Record::SetLogical(std::string_view name, bool value) {
  const Field* f = nullptr;
  Status s = Find(name, &f);
  return s.ok() ? SetLogical(f->number, value) : s;
}

Status Record::SetBlank(std::string_view name) {
  const Field* f = nullptr;
  Status s = Find(name, &f);
  return s.ok() ? SetBlank(f->number) : s;
}

Status Record::SetMemo(std::string_view name, std::string_view bytes) {
  const Field* f = nullptr;
  Status s = Find(name, &f);
  return s.ok() ? SetMemo(f->number, bytes) : s;
}

Status Record::SetMemoText(std::string_view name, std::string_view utf8) {
  const Field* f = nullptr;
  Status s = Find(name, &f);
  return s.ok() ? SetMemoText(f->number, utf8) : s;
}

}  // namespace orval
