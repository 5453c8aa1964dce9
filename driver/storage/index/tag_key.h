// The key of an index tag, decided when the tag is opened: a field key (the key expression is
// one field's name) or an expression key, the key type (0x201 character, 0x211 12-byte
// decimal, 0x210 double), the FOR condition, the order of the keys; and a record's key.
#pragma once
#include <cstdint>

#include "abi/field_desc.h"
#include "storage/index/key_builder.h"
#include "storage/index/key_compare.h"

constexpr uint16_t kMaxKeyLength = 100;

// What the tag header says about its key.
struct TagKeyHeader {
  const char* keyExpression;  // NUL-terminated
  const char* forExpression;  // NUL-terminated, or null without a FOR condition
  bool dateNumericFlag;       // keys are doubles (MDX D tags, NDX numeric tags)
  char keyTypeLetter;         // 'C', 'N', 'F' or 'D' (MDX)
  uint16_t keyLength;
  bool descending;
};

// Builds the key builder of an expression (numbers as 12-byte decimals when numbersAsBcd); a
// failure means the expression cannot be compiled by this service.
using ExpressionKeyService = Result (*)(const char* text, const FieldDesc* fields, uint16_t fieldCount,
                                        bool numbersAsBcd, uint32_t langDriver, KeyBuilder** out);

struct TagKey {
  uint16_t keyType;
  uint16_t keyLength;
  bool fieldKey;
  uint16_t fieldNumber;  // 0-based, for a field key
  KeyBuilder* key;
  KeyBuilder* forCondition;  // null without one
  KeyOrder order;
};

// Decides the tag's key. ErrInconsistent (0x2305) when the key length or type does not fit the
// field or the expression's result, or the FOR condition is not logical; ErrNotSupported
// (0x3001) when the service is missing or cannot compile an expression.
Result SetUpTagKey(const TagKeyHeader& header, const FieldDesc* fields, uint16_t fieldCount, bool isMdx,
                   uint32_t langDriver, ExpressionKeyService service, TagKey* out);
// The key of a record (the tag's key length) and whether the record meets the FOR condition
// (a failing condition counts as not met). ErrKeyBuildFailed (0x272A) when no key is made.
Result BuildTagKey(const TagKey& tagKey, const uint8_t* record, uint32_t recordNumber, uint8_t* key, bool* inFor);
void ReleaseTagKey(TagKey* tagKey);
