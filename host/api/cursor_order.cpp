// Reading a cursor in key order: switching orders through the adapter, the active order's
// description, keys made from values by the order's key rules, seeks and key ranges.
#include <strings.h>

#include <charconv>
#include <cstring>
#include <memory>

#include "abi/byte_order.h"
#include "abi/cursor_props.h"
#include "abi/index_keys.h"
#include "cursor_internal.h"
#include "key_values.h"
#include "orval/expression.h"

namespace orval {
namespace {

// Switches the order a cursor reads in, and seeks and sets ranges by key in that order. Each
// switch goes through SwitchOrder, which has LoadOrderInfo describe the order now active in
// order_. MakeKey then builds keys from that description, so Seek and SetRange depend on order_
// matching the driver. A key is built before the position is given up, so a value that makes no
// key leaves the Cursor on its record.
constexpr char kNoKey[] = "no record has that key";

// Reads a fixed-size text field of a descriptor; text that fills the field has no closing zero, so
// the length is bounded by size.
std::string DescText(const uint8_t* desc, size_t offset, size_t size) {
  const char* p = reinterpret_cast<const char*>(desc + offset);
  return std::string(p, strnlen(p, size));
}

uint16_t DescWord(const uint8_t* desc, size_t offset) { return LoadLe16(desc + offset); }

bool ValidDate(const Date& d) { return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31; }

// The shortest decimal text that reads back as the number, as an expression the driver keys.
bool NumberText(double value, std::string* text) {
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  // Fixed notation has no exponent, so 1e300 takes 301 digits and is refused here; MakeKey then
  // answers ValueDoesNotFit.
  if (ec != std::errc() || end - buffer >= 220) return false;
  text->assign(buffer, end);
  return true;
}

}  // namespace

// Each of the three makers sets type together with the one member that belongs to it; MakeKey
// looks at type before it reads a value.
KeyValue KeyValue::OfText(std::string utf8) {
  KeyValue v;
  v.type = Type::Text;
  v.text = std::move(utf8);
  return v;
}

KeyValue KeyValue::OfNumber(double value) {
  KeyValue v;
  v.type = Type::Number;
  v.number = value;
  return v;
}

KeyValue KeyValue::OfDate(orval::Date value) {
  KeyValue v;
  v.type = Type::Date;
  v.date = value;
  return v;
}

// Takes no lock and calls no Begin, so callers must have done both. Field lookups by key field
// number need fields_ to be filled already.
Status Cursor::LoadOrderInfo() {
  CursorAdapter* a = adapter_->object;
  CursorProps p{};
  if (Result r = a->ops->GetCursorProps(a, &p)) return Failure(r);
  bookmarkSize_ = p.bookmarkSize;
  // Reset before the early returns, so nothing of the former order remains when no order is active
  // or its description cannot be read.
  order_ = OrderInfo{};
  if (!p.orderActive) return Status();
  uint8_t desc[kIndexDescSize] = {};
  if (Result r = a->ops->GetOneOrderDesc(a, 0, desc)) return Failure(r);
  order_.keyOrder = true;
  order_.indexPath = DescText(desc, kIndexDescPath, kIndexDescPathSize);
  order_.tag = DescText(desc, kIndexDescTagName, kIndexDescTagNameSize);
  order_.keyExpression = DescText(desc, kIndexDescKeyExpression, kIndexDescExpressionSize);
  order_.forExpression = DescText(desc, kIndexDescForExpression, kIndexDescExpressionSize);
  order_.keyType = DescWord(desc, kIndexDescKeyType);
  order_.keyLength = DescWord(desc, kIndexDescKeyLength);
  order_.unique = DescWord(desc, kIndexDescUnique) != 0;
  order_.descending = DescWord(desc, kIndexDescDescending) != 0;
  const uint16_t field = DescWord(desc, kIndexDescKeyFields);
  // Set only for a key made of exactly one field whose letter is D. Field numbers start at 1 and
  // are checked before use: number 3 looks at fields_[2].
  order_.dateKeys = DescWord(desc, kIndexDescKeyFieldCount) == 1 && field >= 1 && field <= fields_.size() &&
                    fields_[field - 1].letter == 'D';
  return Status();
}

// The arguments choose the order: a path for an index file, a number from 1 for one of the table's
// tags, or nulls and 0 for record order. Callers hold the lock and have called Begin.
Status Cursor::SwitchOrder(const char* path, const char* tag, uint16_t number, bool keepPosition) {
  CursorAdapter* a = adapter_->object;
  CursorAdapter* self = nullptr;
  const Result r = a->ops->SwitchOrder(a, path, tag, number, keepPosition ? 1 : 0, &self);
  // Whatever the switch did, the order it left the adapter in is the one described.
  Status loaded = LoadOrderInfo();
  // The switch's own error comes before one from reading the description.
  if (r) return Failure(r);
  if (!loaded.ok()) return loaded;
  // Without the position there is no current record, and the caller must move before reading
  // values.
  if (!keepPosition) {
    onRecord_ = false;
    return Status();
  }
  uint8_t rp[kRecPropsSize] = {};
  // Reads the kept record again, so that the buffer, number and deleted flag agree with the
  // driver.
  return Took(a->ops->GetRecord(a, 0, record_.data(), rp), rp);
}

Status Cursor::SetOrder(const std::string& tag, bool keepPosition) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  CursorProps p{};
  if (Result r = a->ops->GetCursorProps(a, &p)) return Failure(r);
  // The driver writes the descriptors back to back, so the one at index 2 starts at 2 *
  // kIndexDescSize.
  std::vector<uint8_t> descs(static_cast<size_t>(p.orderCount) * kIndexDescSize);
  if (p.orderCount)
    if (Result r = a->ops->GetOrderDescs(a, descs.data())) return Failure(r);
  for (uint16_t i = 0; i < p.orderCount; ++i) {
    const std::string name = DescText(descs.data() + i * kIndexDescSize, kIndexDescTagName, kIndexDescTagNameSize);
    // Case is ignored, and orders without a name are passed over, so an empty tag matches none.
    // The number handed on is i + 1, as 0 selects record order: the match at index 2 becomes order
    // 3.
    if (!name.empty() && strcasecmp(name.c_str(), tag.c_str()) == 0)
      return SwitchOrder(nullptr, nullptr, static_cast<uint16_t>(i + 1), keepPosition);
  }
  return Status(Code::IndexNotFound, "the table has no tag '" + tag + "'", props_.path);
}

Status Cursor::SetIndexOrder(const std::string& path, const std::string& tag, bool keepPosition) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  if (path.empty()) return Status(Code::InvalidParameter, "no index file given", props_.path);
  // An empty tag is passed as null, with the path alone naming the index.
  return SwitchOrder(path.c_str(), tag.empty() ? nullptr : tag.c_str(), 0, keepPosition);
}

Status Cursor::SetRecordOrder(bool keepPosition) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  return SwitchOrder(nullptr, nullptr, 0, keepPosition);
}

// Builds the key bytes for the active order's key type; length tells the driver how many of them
// count. Only a text key is shortened for a prefix, other types keep the order's full key length.
Status Cursor::MakeKey(const KeyValue& value, bool prefix, std::vector<uint8_t>* key, uint16_t* length) {
  if (!order_.keyOrder) return Status(Code::NoActiveOrder, "the cursor reads in record order", props_.path);
  const uint16_t keyLength = order_.keyLength;
  *length = keyLength;
  switch (order_.keyType) {
    case kKeyCharacter: {
      if (value.type != KeyValue::Type::Text) return Status(Code::InvalidType, "the key is text", props_.path);
      std::string bytes = value.text;
      // Without a decoder the text's bytes go into the key unchanged.
      if (decoder_) {
        if (Status s = decoder_->FromUtf8(value.text, &bytes); !s.ok())
          return Status(Code::ValueDoesNotFit, "the key has a character the table's code page lacks", props_.path);
      }
      // Measured after conversion, since the key length counts bytes in the table's code page and
      // not in UTF-8.
      if (bytes.size() > keyLength)
        return Status(Code::ValueDoesNotFit, "the text is longer than the key", props_.path);
      // Short text is padded with blanks. With a key length of 10, "Sm" becomes those two bytes
      // and eight blanks; length is 2 for a prefix and 10 otherwise. An empty prefix keeps the
      // full length.
      key->assign(keyLength, ' ');
      std::memcpy(key->data(), bytes.data(), bytes.size());
      if (prefix && !bytes.empty()) *length = static_cast<uint16_t>(bytes.size());
      return Status();
    }
    case kKeyDouble: {
      double number = 0;
      if (value.type == KeyValue::Type::Number) {
        number = value.number;
      } else if (value.type == KeyValue::Type::Date) {
        if (!ValidDate(value.date)) return Status(Code::ValueDoesNotFit, "not a date", props_.path);
        number = static_cast<double>(DayOfDate(value.date));
      } else {
        return Status(Code::InvalidType, "the key is a number or a date", props_.path);
      }
      key->assign(kDoubleKeyLength, 0);
      uint64_t bits = 0;
      std::memcpy(&bits, &number, sizeof bits);
      // Lowest byte first whatever the host's byte order: 1.0, with bits 0x3FF0000000000000, gives
      // six zero bytes, then F0 and 3F.
      for (size_t i = 0; i < kDoubleKeyLength; ++i) (*key)[i] = static_cast<uint8_t>(bits >> (8 * i));
      return Status();
    }
    case kKeyBcd: {
      if (value.type != KeyValue::Type::Number) return Status(Code::InvalidType, "the key is a number", props_.path);
      std::string text;
      if (!NumberText(value.number, &text)) return Status(Code::ValueDoesNotFit, "the number has no key", props_.path);
      // The driver's own decimal key of the number, made by its expression engine.
      std::unique_ptr<Expression> number;
      if (Status s = Expression::Compile(*this, text, NumberKeys::Decimal, &number); !s.ok()) return s;
      // The expression is a bare number that names no field, so a blank record of the right size
      // is enough to evaluate it.
      const std::vector<uint8_t> blank(record_.size(), ' ');
      return number->KeyOf(*this, blank, 0, key);
    }
    default: return Status(Code::NotSupported, "the order's keys are of an unknown type", props_.path);
  }
}

// Has the driver seek the key, then reads the record with GetNextRecord. Exact sends the whole
// padded key, while other modes send only the bytes given for text, so "Sm" on a ten-byte key has
// length 10 or 2.
Status Cursor::Seek(const KeyValue& value, SeekMode mode) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  std::vector<uint8_t> key;
  uint16_t length = 0;
  if (Status s = MakeKey(value, mode != SeekMode::Exact, &key, &length); !s.ok()) return s;
  const uint16_t driverMode = mode == SeekMode::After       ? kOrderSeekAfter
                              : mode == SeekMode::AtOrAfter ? kOrderSeekAtOrAfter
                                                            : kOrderSeekEqual;
  CursorAdapter* a = adapter_->object;
  // From here on a failed seek leaves the Cursor on no record.
  onRecord_ = false;
  const Result r = a->ops->Seek(a, driverMode, 1, length, key.data());
  // A filtered record keeps its own code, so callers can tell it from other failures, but carries
  // the text for a missing key.
  if (r == ErrRecordFiltered) return Status(Code::RecordFiltered, kNoKey, props_.path);
  if (r) return Failure(r);
  uint8_t rp[kRecPropsSize] = {};
  return Took(a->ops->GetNextRecord(a, 0, record_.data(), rp), rp);
}

// A null bound leaves that end open. Both keys are built before the driver is called, so a bad
// high bound leaves the range in force as it was.
Status Cursor::SetRange(const KeyBound* low, const KeyBound* high) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  // ClearRange takes the Engine's lock a second time, which works because the mutex is recursive.
  if (!low && !high) return ClearRange();
  std::vector<uint8_t> lowKey, highKey;
  uint16_t lowLength = 0, highLength = 0;
  if (low)
    if (Status s = MakeKey(low->key, low->prefix, &lowKey, &lowLength); !s.ok()) return s;
  if (high)
    if (Status s = MakeKey(high->key, high->prefix, &highKey, &highLength); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  onRecord_ = false;
  // An open end goes to the driver as a null key with length 0 and not inclusive.
  if (Result r = a->ops->SetRange(a, 1, 0, lowLength, low ? lowKey.data() : nullptr, low && low->inclusive, 0,
                                  highLength, high ? highKey.data() : nullptr, high && high->inclusive))
    return Failure(r);
  return Status();
}

Status Cursor::ClearRange() {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  // SetRange gets the same answer in record order, from MakeKey or from here when both bounds are
  // null.
  if (!order_.keyOrder) return Status(Code::NoActiveOrder, "the cursor reads in record order", props_.path);
  CursorAdapter* a = adapter_->object;
  onRecord_ = false;
  // Null keys at both ends lift the range; the position is given up as in SetRange.
  if (Result r = a->ops->SetRange(a, 1, 0, 0, nullptr, 0, 0, 0, nullptr, 0)) return Failure(r);
  return Status();
}

}  // namespace orval
