/*
 * Makes index keys straight from one field of a record, with no expression involved.
 * CreateFieldKeyBuilder copies the field descriptor and has FormOf settle the key form once;
 * BuildKey then only switches on that form for each record. The builder is a single allocation
 * with its function table inside, so Destroy frees one block.
 */
#include "storage/index/field_key_builder.h"

#include <cstring>

#include "engine/binding.h"
#include "fields/field_convert.h"
#include "frame/not_offered.h"
#include "keys/key_description.h"
#include "keys/make_key.h"
#include "keys/numeric_key.h"

namespace {

// Added to a day number to give the Julian day: 730120 becomes 2451545.
constexpr double kDayNumberToJulian = 1721425.0;

enum class KeyForm : uint8_t { Decimal, Double, Date, Bytes };

struct FieldKeyBuilder {
  KeyBuilderOps* ops;
  KeyBuilderOps table;
  FieldDesc field;
  uint16_t keyLength;
  KeyForm form;
};

FieldKeyBuilder* Self(KeyBuilder* b) { return reinterpret_cast<FieldKeyBuilder*>(b); }

Result BuildKey(KeyBuilder* builder, const uint8_t* record, uint32_t, uint8_t* key) {
  const FieldKeyBuilder* self = Self(builder);
  if (!record) return ErrKeyBuildFailed;
  const FieldDesc& f = self->field;
  // The field is read at its offset with no length check, so the record must reach at least to the
  // field's end.
  const uint8_t* text = record + f.offset;
  switch (self->form) {
    case KeyForm::Decimal: EncodeNumericKey(reinterpret_cast<const char*>(text), f.units1, false, key); return ResultOk;
    case KeyForm::Double: {
      double value = 0;
      // A field that does not convert gets the same key as a real zero, so the two sort together.
      if (FloatGet(text, &value, f.units1, f.units2) != ResultOk) value = 0;  // blank or no number
      PutDoubleKey(value, key);
      return ResultOk;
    }
    case KeyForm::Date: {
      int32_t day = 0;
      const bool valid = DateGet(text, &day, f.units1, 0) == ResultOk;
      // Unlike a blank number, a blank or invalid date gets a key far above that of real dates and
      // so sorts after them.
      PutDoubleKey(valid ? day + kDayNumberToJulian : kBlankDateKey, key);
      return ResultOk;
    }
    case KeyForm::Bytes:
      // Blanks are laid down first and the field copied over them: a 3-byte field in a 5-byte key
      // keeps two trailing blanks, while a 20-byte field in a 10-byte key is cut to its first 10
      // bytes.
      std::memset(key, ' ', self->keyLength);
      std::memcpy(key, text, f.units1 < self->keyLength ? f.units1 : self->keyLength);
      return ResultOk;
  }
  return ErrKeyBuildFailed;
}

void Destroy(KeyBuilder* builder) { EngineFree(builder); }

// Both types have to agree for a converted form. Other pairs, such as a date field with a decimal
// key type, fall through to the raw bytes.
KeyForm FormOf(uint16_t fieldType, uint16_t keyType) {
  const bool numeric = fieldType == PhysNumeric || fieldType == PhysFloat;
  if (keyType == kKeyBcd && numeric) return KeyForm::Decimal;
  if (keyType == kKeyDouble && numeric) return KeyForm::Double;
  if (keyType == kKeyDouble && fieldType == PhysDate) return KeyForm::Date;
  return KeyForm::Bytes;
}

}  // namespace

Result CreateFieldKeyBuilder(const FieldDesc& field, uint16_t keyType, uint16_t keyLength, KeyBuilder** out) {
  *out = nullptr;
  auto* self = static_cast<FieldKeyBuilder*>(EngineAllocZeroed(1, sizeof(FieldKeyBuilder)));
  if (!self) return ErrNoMemory;
  // A field key builder offers neither a FOR condition nor a description of its result.
  self->table = KeyBuilderOps{
      .BuildKey = BuildKey,
      .EvaluateCondition = NotOffered<kKeyBuilderNotOffered>,
      .DescribeResult = NotOffered<kKeyBuilderNotOffered>,
      .Unused3 = NotOffered<ResultOk>,
      .Reserved4 = NotOffered<ResultOk>,
      .Reserved5 = NotOffered<ResultOk>,
      .Destroy = Destroy,
  };
  self->ops = &self->table;
  self->field = field;
  self->keyLength = keyLength;
  self->form = FormOf(field.type, keyType);
  *out = reinterpret_cast<KeyBuilder*>(self);
  return ResultOk;
}
