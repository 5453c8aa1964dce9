// A cursor's field map and rights-driven translation lists, and the lifetime of its
// translation state (start, copy for a clone, release at close).
#pragma once
#include <cstdint>

#include "fields/translation_state.h"

// A state with no map, no rights and the plain record-image routines, in translation mode 0.
void InitTranslationState(TranslationState* state);

// Slot 57: sets a field map of `count` engine field descriptors, or removes it (count 0).
// A descriptor of type 0 names no table field; the others name a table field by number (when
// the name is empty or agrees) or by name. ErrInvalidState when a map is already set or a
// descriptor names no field of the table, ErrRecordTooLong when the mapped record would exceed
// 65535 bytes, ErrNoMemory.
Result SetFieldMap(TranslationState* state, const FieldLayout& layout, uint16_t count, const FieldDesc* descs);

// Builds the read and write lists from the rights words of the mapped fields (or of all table
// fields without a map) and selects the record-image routines they call for. ErrNoMemory.
Result BuildRightsLists(TranslationState* state, const FieldLayout& layout);

// Frees the field map, the rights lists and the rights block.
void ReleaseTranslationState(TranslationState* state);

// `copy` becomes an independent duplicate of `source` (for a cloned cursor); on ErrNoMemory
// it is left empty.
Result CopyTranslationState(const TranslationState& source, TranslationState* copy);
