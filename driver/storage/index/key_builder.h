// The key builder of an index tag: a record whose first member points at its own copy of its
// operation table. A field key builder (field_key_builder.h) or an expression-backed one
// (expr_key_builder.h) sits behind it.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

struct KeyBuilder;

struct KeyBuilderOps {
  // Slot 0: the key of a record into key (the builder's key length).
  Result (*BuildKey)(KeyBuilder* self, const uint8_t* record, uint32_t recordNumber, uint8_t* key);
  // Slot 1: the truth of a FOR condition for a record.
  Result (*EvaluateCondition)(KeyBuilder* self, const uint8_t* record, uint32_t recordNumber, bool* truth);
  // Slot 2: the key type and key length of the builder's result.
  Result (*DescribeResult)(KeyBuilder* self, uint16_t* keyType, uint16_t* keyLength);
  Result (*Unused3)(KeyBuilder* self);
  Result (*Reserved4)(KeyBuilder* self);
  Result (*Reserved5)(KeyBuilder* self);
  // Slot 6: frees the builder.
  void (*Destroy)(KeyBuilder* self);
};

struct KeyBuilder {
  KeyBuilderOps* ops;
};

// The answer of a slot that a kind of builder does not offer.
constexpr Result kKeyBuilderNotOffered = 2;
