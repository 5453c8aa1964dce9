/*
 * Decides how a tag's keys are made from records and checks that the header agrees. SetUpTagKey
 * first looks for a single field that the expression names; such a tag gets a field key builder,
 * and other expressions go to the expression service. A FOR condition of an MDX tag is a second
 * object from the same service. BuildTagKey then runs both for a record, and ReleaseTagKey
 * destroys them.
 */
#include "storage/index/tag_key.h"

#include <cstring>

#include "abi/field_types.h"
#include "keys/key_description.h"
#include "keys/numeric_key.h"
#include "lgx01.h"
#include "storage/index/field_key_builder.h"

namespace {

// A field of 10 units accepts key lengths 10 to 22, within kMaxKeyLength.
constexpr uint16_t kMaxWidthOverKey = 12;  // a character field key may be this much longer

bool IsNumericField(uint16_t type) { return type == PhysNumeric || type == PhysFloat; }

// The field whose name the whole expression is (blanks around it allowed), or -1.
int SingleFieldOf(const char* expression, const FieldDesc* fields, uint16_t count, uint32_t ld) {
  // Names are compared in upper case under the tag's language driver: " name " finds a field NAME,
  // while "NAME+X" matches only a field of exactly that name. The first match wins.
  size_t start = 0, end = std::strlen(expression);
  while (start < end && expression[start] == ' ') ++start;
  while (end > start && expression[end - 1] == ' ') --end;
  char name[sizeof fields[0].name];
  // Blank text, or text too long for a field name with its NUL, cannot be a field.
  if (end - start == 0 || end - start >= sizeof name) return -1;
  std::memcpy(name, expression + start, end - start);
  name[end - start] = '\0';
  lgx01::UpperText(ld, name);
  for (uint16_t i = 0; i < count; ++i) {
    char field[sizeof name];
    std::memcpy(field, fields[i].name, sizeof field);
    // A name that fills its array has no NUL of its own.
    field[sizeof field - 1] = '\0';
    lgx01::UpperText(ld, field);
    if (std::strcmp(name, field) == 0) return i;
  }
  return -1;
}

uint16_t KeyTypeOf(const TagKeyHeader& h, int field, const FieldDesc* fields) {
  // The flag outranks both the field's type and the letter. After it, a field's own type decides,
  // and the letter counts only for expressions.
  if (h.dateNumericFlag) return kKeyDouble;
  if (field < 0) return h.keyTypeLetter == 'N' || h.keyTypeLetter == 'F' ? kKeyBcd : kKeyCharacter;
  return IsNumericField(fields[field].type) ? kKeyBcd : kKeyCharacter;
}

// The key length the key type fixes (12, 8), or 0 for character keys.
uint16_t FixedLength(uint16_t keyType) {
  return keyType == kKeyBcd ? kNumericKeyLength : keyType == kKeyDouble ? 8 : 0;
}

bool FieldKeyFits(const TagKeyHeader& h, bool isMdx, uint16_t keyType, const FieldDesc& field) {
  // Double and BCD keys have one possible length, so nothing else is compared for them.
  if (const uint16_t fixed = FixedLength(keyType)) return h.keyLength == fixed;
  if (isMdx && h.keyTypeLetter == 'D' && h.keyLength != 8) return false;
  // Only character keys get this far, which contradicts an N or F letter in an MDX tag.
  if (isMdx && (h.keyTypeLetter == 'N' || h.keyTypeLetter == 'F')) return false;
  return h.keyLength >= field.units1 && h.keyLength <= field.units1 + kMaxWidthOverKey && h.keyLength <= kMaxKeyLength;
}

// The expression's result must make keys of the tag's type and length.
bool ExpressionKeyFits(const TagKeyHeader& h, uint16_t keyType, uint16_t resultType, uint16_t resultLength) {
  switch (keyType) {
    case kKeyBcd: return h.keyLength == kNumericKeyLength && resultType == kKeyBcd;
    case kKeyDouble:
      // Three result types are accepted for double keys, but the stored key is 8 bytes for each.
      return h.keyLength == 8 && (resultType == kKeyDouble || resultType == kKeyDate || resultType == kKeyNumericText);
    default:
      // Character results must have exactly the key's length; the slack given to plain fields does
      // not apply.
      return h.keyLength >= 1 && h.keyLength <= kMaxKeyLength && resultLength == h.keyLength &&
             (resultType == kKeyCharacter || resultType == kKeyLogical);
  }
}

// Destroys whatever was built so far, so a failed set-up leaves the caller no objects to release.
Result Fail(TagKey* out, Result r) {
  ReleaseTagKey(out);
  return r;
}

}  // namespace

// out is overwritten without being released, so an earlier key in it must be released first. On
// success the caller owns the objects until ReleaseTagKey.
Result SetUpTagKey(const TagKeyHeader& header, const FieldDesc* fields, uint16_t fieldCount, bool isMdx,
                   uint32_t langDriver, ExpressionKeyService service, TagKey* out) {
  *out = TagKey{};
  const int field = SingleFieldOf(header.keyExpression, fields, fieldCount, langDriver);
  out->keyType = KeyTypeOf(header, field, fields);
  out->keyLength = header.keyLength;
  out->order = MakeKeyOrder(out->keyType, header.descending && isMdx, langDriver);  // NDX tags ascend
  if (field >= 0) {
    if (!FieldKeyFits(header, isMdx, out->keyType, fields[field])) return Fail(out, ErrInconsistent);
    out->fieldKey = true;
    out->fieldNumber = static_cast<uint16_t>(field);
    if (Result r = CreateFieldKeyBuilder(fields[field], out->keyType, header.keyLength, &out->key)) return Fail(out, r);
  } else {
    if (!service) return Fail(out, ErrNotSupported);
    // The service's own code is dropped: any expression it cannot handle is ErrNotSupported.
    if (service(header.keyExpression, fields, fieldCount, isMdx, langDriver, &out->key) != ResultOk) {
      return Fail(out, ErrNotSupported);
    }
    uint16_t type = 0, length = 0;
    if (out->key->ops->DescribeResult(out->key, &type, &length) != ResultOk ||
        !ExpressionKeyFits(header, out->keyType, type, length)) {
      return Fail(out, ErrInconsistent);
    }
  }
  if (isMdx && header.forExpression) {
    if (!service) return Fail(out, ErrNotSupported);
    if (service(header.forExpression, fields, fieldCount, isMdx, langDriver, &out->forCondition) != ResultOk) {
      return Fail(out, ErrNotSupported);
    }
    uint16_t type = 0, length = 0;
    // A condition must yield a logical value; the key built above is released along with it on
    // failure.
    if (out->forCondition->ops->DescribeResult(out->forCondition, &type, &length) != ResultOk || type != kKeyLogical) {
      return Fail(out, ErrInconsistent);
    }
  }
  return ResultOk;
}

Result BuildTagKey(const TagKey& tagKey, const uint8_t* record, uint32_t recordNumber, uint8_t* key, bool* inFor) {
  *inFor = true;
  if (tagKey.forCondition) {
    bool truth = false;
    // A condition that cannot be evaluated counts as false, leaving the record out of the tag
    // without an error.
    if (tagKey.forCondition->ops->EvaluateCondition(tagKey.forCondition, record, recordNumber, &truth) != ResultOk) {
      truth = false;
    }
    *inFor = truth;
  }
  // The key is built even when inFor is false, so callers must look at both results.
  if (!tagKey.key || tagKey.key->ops->BuildKey(tagKey.key, record, recordNumber, key) != ResultOk) {
    return ErrKeyBuildFailed;
  }
  return ResultOk;
}

void ReleaseTagKey(TagKey* tagKey) {
  if (tagKey->key) tagKey->key->ops->Destroy(tagKey->key);
  if (tagKey->forCondition) tagKey->forCondition->ops->Destroy(tagKey->forCondition);
  // Cleared so that a second release does nothing.
  tagKey->key = tagKey->forCondition = nullptr;
}
