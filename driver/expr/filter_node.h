// One filter of a cursor's filter list. The cursor creates, orders and owns the nodes; the
// filter evaluation reads them and keeps each filter's record set up to date.
#pragma once
#include <cstdint>

#include "abi/filter_program.h"

struct RecordSet;
struct IndexRange;

// Set states of a filter or of a cursor's combined set.
constexpr uint16_t kSetNone = 0;
constexpr uint16_t kSetExact = 1;     // the set holds exactly the passing records
constexpr uint16_t kSetSuperset = 3;  // a record outside fails; one inside must still be evaluated

struct FilterNode {
  FilterNode* next;
  uint16_t active;
  uint16_t id;
  uintptr_t clientData;
  uint16_t priority;
  uint16_t option;            // the caller's; the optimiser sets 1 when the tree cannot be used
  const uint8_t* expression;  // the node's own copy of the engine's filter tree, or null
  void* compiled;             // the engine's filter code for it (abi/filter_program.h), or null
  FilterCallback callback;    // null when the compiled form stands alone
  uint16_t hasBitmap;         // set state of bitmap
  uint16_t preferCallback;    // with the cursor's callback filter mode, ask the callback
  RecordSet* bitmap;
  IndexRange* ranges;  // the index ranges that filled bitmap (freed with it), or null
  // The expression copy follows the node in the same block.
};
