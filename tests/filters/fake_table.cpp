/*
 * Keeps records as byte images and answers the optimiser's table calls on them. View hands out a
 * FilterTable whose callbacks find their way back to the owning FakeTable through Of. A range scan
 * walks the records in number order and makes each key on the spot, so nothing has to be updated
 * when a record is added or patched. FieldKey, NumberKey and the bounds must share one byte form,
 * since keys are compared as plain bytes. Index versions move only through Touch.
 */
#include "fake_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "abi/capability_records.h"
#include "expr/record_set.h"
#include "fields/field_convert.h"
#include "fields/field_mapping.h"

namespace filtertest {
namespace {

constexpr double kDayNumberToJulian = 1721425.0;

// A letter other than C, N or D gives a logical field, so a mistyped letter is not reported here.
uint16_t PhysicalTypeOf(char letter) {
  switch (letter) {
    case 'C': return PhysCharacter;
    case 'N': return PhysNumeric;
    case 'D': return PhysDate;
    default: return PhysLogical;
  }
}

// Only length bytes count, so a short bound matches by prefix: key "SMITH " and bound "SM" with
// length 2 compare as equal.
int CompareBounded(const uint8_t* key, const uint8_t* bound, uint16_t length) {
  return std::memcmp(key, bound, length);
}

}  // namespace

FakeTable::FakeTable(std::vector<FakeField> fields) {
  for (const FakeField& f : fields) {
    FieldDesc p{};
    p.number = static_cast<uint16_t>(physical_.size() + 1);
    std::strncpy(p.name, f.name.c_str(), sizeof p.name - 1);
    p.type = PhysicalTypeOf(f.letter);
    p.units1 = f.width;
    p.units2 = f.decimals;
    p.offset = recordLength_;
    p.length = f.width;
    recordLength_ = static_cast<uint16_t>(recordLength_ + f.width);
    // The logical descriptor starts as a copy of the physical one and goes to SelectTranslation by
    // address. The routine it returns is not kept; the call has to succeed, or the constructor
    // throws.
    FieldDesc l = p;
    void* routine = nullptr;
    if (SelectTranslation(nullptr, 0, &p, &l, &routine) != 0) throw std::runtime_error("field type");
    physical_.push_back(p);
    logical_.push_back(l);
  }
  scratch_.assign(recordLength_, ' ');
}

uint32_t FakeTable::Add(const std::vector<std::string>& texts) {
  std::vector<uint8_t> record(recordLength_, ' ');
  // Byte 0 and fields without a text stay blank, and texts beyond the last field are ignored.
  for (size_t i = 0; i < texts.size() && i < physical_.size(); ++i)
    std::memcpy(record.data() + physical_[i].offset, texts[i].data(),
                std::min<size_t>(texts[i].size(), physical_[i].units1));
  records_.push_back(record);
  // Records are numbered from 1, so the new count is also the new record's number.
  return count();
}

void FakeTable::Patch(uint32_t n, const std::string& field, const std::string& text) {
  const FieldDesc& d = Physical(field);
  uint8_t* at = records_[n - 1].data() + d.offset;
  // Blanking first removes the old tail: "SMITH" patched with "AL" becomes "AL" and three blanks.
  std::memset(at, ' ', d.units1);
  std::memcpy(at, text.data(), std::min<size_t>(text.size(), d.units1));
}

uint16_t FakeTable::Number(const std::string& name) const {
  for (const FieldDesc& d : physical_)
    if (name == d.name) return d.number;
  throw std::runtime_error("no field " + name);
}

const WatchedObjectOps FakeTable::kIndexOps = {FakeTable::CurrentVersion};

void FakeTable::IndexField(const std::string& name) {
  auto index = std::make_unique<Index>();
  index->ops = &kIndexOps;
  index->name = name;
  // Field numbers start at 1, so a non-zero field marks a field index and 0 is left to mean a key
  // expression.
  index->field = Number(name);
  const FieldDesc& d = physical_[index->field - 1];
  index->keyType = d.type == PhysCharacter ? 0x201 : 0x210;
  index->keyLength = d.type == PhysCharacter ? d.units1 : 8;
  indexes_.push_back(std::move(index));
}

void FakeTable::IndexExpression(const std::string& text, uint16_t keyType, uint16_t keyLength,
                                std::function<std::vector<uint8_t>(const uint8_t* record)> key) {
  auto index = std::make_unique<Index>();
  // The field stays 0, which sends key building to the key function and lets FindExpressionIndex
  // match the text.
  index->ops = &kIndexOps;
  index->name = text;
  index->keyType = keyType;
  index->keyLength = keyLength;
  index->key = std::move(key);
  indexes_.push_back(std::move(index));
}

void FakeTable::Touch(const std::string& fieldOrText) {
  for (auto& i : indexes_)
    if (i->name == fieldOrText) ++i->version;
}

// Makes 8 bytes that memcmp orders like the numbers. Positive values get the top bit set, and
// negative ones have all bits inverted, which also reverses their order. So -2 starts 3F FF, -1
// starts 40 0F, 0 starts 80 00 and 1 starts BF F0.
std::vector<uint8_t> FakeTable::NumberKeyBytes(double value) {
  if (value == 0) value = 0;  // one zero
  uint64_t bits = std::bit_cast<uint64_t>(value);
  bits = bits >> 63 ? ~bits : bits | (uint64_t{1} << 63);
  std::vector<uint8_t> out(8);
  // The highest byte goes first, because memcmp decides on the first byte that differs.
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  return out;
}

std::vector<uint8_t> FakeTable::FieldKey(uint16_t field, const uint8_t* record) const {
  const FieldDesc& d = physical_[field - 1];
  const uint8_t* bytes = record + d.offset;
  if (d.type == PhysCharacter || d.type == PhysLogical) return std::vector<uint8_t>(bytes, bytes + d.units1);
  if (d.type == PhysDate) {
    int32_t day = 0;
    // A date that DateGet does not return as a day gets a huge key and sorts after the real dates.
    return NumberKeyBytes(DateGet(bytes, &day, d.units1, 0) == 0 ? day + kDayNumberToJulian : 1.0E+100);
  }
  double value = 0;
  // A number that cannot be read is keyed as 0 and falls into the same ranges as a real zero.
  if (FloatGet(bytes, &value, d.units1, d.units2) != 0) value = 0;
  return NumberKeyBytes(value);
}

// The result points into the single view_ member, so a later call overwrites an earlier view. Call
// it again after Add, since the record count is copied in here.
FilterTable* FakeTable::View(bool onlyUser) {
  static constexpr FilterTableOps kOps = {FindFieldIndex, FindExpressionIndex, PutField,       GetField,
                                          BuildKey,       NumberKey,           FillRangeBitmap};
  view_.table = FilterTable{&kOps,   static_cast<uint16_t>(physical_.size()), physical_.data(), logical_.data(),
                            count(), static_cast<uint16_t>(onlyUser ? 1 : 0), scratch_.data(),  recordLength_};
  // Of casts the table pointer back to the View_ around it, which works only while table is the
  // first member.
  view_.owner = this;
  return &view_.table;
}

Result FakeTable::CurrentVersion(WatchedObject* self, uint8_t* version) {
  *version = static_cast<Index*>(self)->version;
  return 0;
}

void* FakeTable::FindFieldIndex(FilterTable* t, uint16_t field) {
  for (auto& i : Of(t)->indexes_)
    if (i->field == field) return i.get();
  return nullptr;
}

void* FakeTable::FindExpressionIndex(FilterTable* t, const char* text, uint16_t* keyType, uint16_t* keyLength) {
  // Field indexes are passed over even when their name equals the text. The type and length are
  // written only when an index is found.
  for (auto& i : Of(t)->indexes_)
    if (!i->field && i->name == text) {
      *keyType = i->keyType;
      *keyLength = i->keyLength;
      return i.get();
    }
  return nullptr;
}

Result FakeTable::PutField(FilterTable* t, uint16_t field, uint8_t* record, const void* value) {
  const FieldDesc& d = Of(t)->physical_[field - 1];
  FieldFunctions f{};
  FieldFunctionsFor(d, &f);
  return f.logical.put(value, record + d.offset, d.units1, d.units2);
}

Result FakeTable::GetField(FilterTable* t, uint16_t field, const uint8_t* record, void* value, uint16_t* blank) {
  const FieldDesc& d = Of(t)->physical_[field - 1];
  FieldFunctions f{};
  FieldFunctionsFor(d, &f);
  const Result r = f.logical.get(record + d.offset, value, d.units1, d.units2);
  *blank = r == ErrFieldBlank;
  return r == ErrFieldBlank ? Result{0} : r;
}

Result FakeTable::BuildKey(FilterTable* t, void* index, const uint8_t* record, uint8_t* key, uint16_t* keyLength) {
  const auto* i = static_cast<Index*>(index);
  const std::vector<uint8_t> k = i->field ? Of(t)->FieldKey(i->field, record) : i->key(record);
  // The whole key is copied without a length check, so the caller's buffer must have room for it.
  std::memcpy(key, k.data(), k.size());
  *keyLength = static_cast<uint16_t>(k.size());
  return 0;
}

Result FakeTable::NumberKey(FilterTable*, uint16_t, double value, uint8_t* key, uint16_t* keyLength) {
  // These are the bytes FieldKey makes for numeric fields. A date bound must already include
  // kDayNumberToJulian to compare with date keys.
  const std::vector<uint8_t> k = NumberKeyBytes(value);
  std::memcpy(key, k.data(), k.size());
  *keyLength = 8;
  return 0;
}

// Adds the records within the range to the set and leaves bits already there alone. With low "B"
// included, high "D" excluded and key length 1, "BOB" and "CAT" go in and "DAN" does not.
Result FakeTable::FillRangeBitmap(FilterTable* t, void* index, const IndexRange* range, RecordSet* set) {
  FakeTable* self = Of(t);
  auto* i = static_cast<Index*>(index);
  ++self->scans;
  // The set is tied to the index's present version before any bit is set, so a failure here leaves
  // it unfilled.
  if (Result r = WatchObject(set, i, i->version)) return r;
  for (uint32_t n = 1; n <= self->count(); ++n) {
    const uint8_t* record = self->Record(n).data();
    const std::vector<uint8_t> key = i->field ? self->FieldKey(i->field, record) : i->key(record);
    if (range->hasLow) {
      const int c = CompareBounded(key.data(), range->lowKey, range->keyLength);
      if (c < 0 || (c == 0 && !range->includeLow)) continue;
    }
    if (range->hasHigh) {
      const int c = CompareBounded(key.data(), range->highKey, range->keyLength);
      if (c > 0 || (c == 0 && !range->includeHigh)) continue;
    }
    if (Result r = SetRecord(set, n)) return r;
  }
  return 0;
}

}  // namespace filtertest
