// The cursor's single-field operations: reading and writing one field of a record image in the
// cursor's translation mode, the blank test, and the comparison routine handed out for a field.
// A positive field number counts in the field map when one is set; -k names table field k,
// and the record is then a physical record.
#pragma once
#include <cstdint>

#include "fields/translation_state.h"

// Where a field lies in the caller's record and which table field it is (0: a map entry that
// names none). ErrInvalidType for 0 or a number out of range.
struct ResolvedField {
  const FieldDesc* desc;  // the table field's physical descriptor, or the map entry's own
  uint16_t tableField;    // 1-based, 0 for none
  uint16_t offset;        // in the caller's record
  uint16_t length;
};
Result ResolveField(const TranslationState& state, const FieldLayout& layout, int16_t number, ResolvedField* field);

// Slot 24. The blank flag (when asked for) tells whether the value was blank; a field the user
// may not read is blank and is not converted. ErrInvalidParameter for a null record.
Result GetField(const TranslationState& state, const FieldLayout& layout, int16_t number, const uint8_t* record,
                void* value, uint16_t* blank);
// Slot 25: stores a value (null: the blank form). Rights are applied when the record is stored.
Result PutField(const TranslationState& state, const FieldLayout& layout, int16_t number, uint8_t* record,
                const void* value);
// Slot 26: blank = 1 unless one of the field's bytes (when given) is not a blank. ErrNoTableRight
// when the user lacks the read right (the flag is set all the same).
Result IsFieldBlank(const TranslationState& state, const FieldLayout& layout, int16_t number, const uint8_t* bytes,
                    uint16_t* blank);

// Slot 81: the comparison for a field and a kind (0 key order, 1 and 2 the collation's
// variants). useDefault = 1 leaves the comparison to the engine. Memo, OLE, binary and lock
// fields write neither output.
Result GetFieldCompare(const TranslationState& state, const FieldLayout& layout, int16_t number, uint16_t kind,
                       FieldCompareProc* routine, uint16_t* useDefault);
// The same while a filter is compiled: dates, integer and float texts get their filter variants.
Result GetFieldFilterCompare(const TranslationState& state, const FieldLayout& layout, int16_t number, uint16_t kind,
                             FieldCompareProc* routine, uint16_t* useDefault);
