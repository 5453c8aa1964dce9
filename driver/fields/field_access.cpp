/*
 * Reads, writes and blank-tests one field of a record, and hands out the routine that compares its
 * images. Each operation turns the caller's number into a descriptor, table field and offset
 * through ResolveField; table field 0 is answered without a converter or key comparison. GetField
 * and PutField then call the routine that ConverterOf picks from the layout, while both compare
 * getters share SelectCompare. State and layout are only read here.
 */
#include "fields/field_access.h"

#include "engine/binding.h"
#include "fields/field_compare.h"

namespace {

// tableField must be at least 1, since 0 would index before the array; callers return early for 0.
// Any mode but kModeLogical takes the physical pair.
const FieldConverter* ConverterOf(const TranslationState& state, const FieldLayout& layout, uint16_t tableField) {
  const FieldFunctions& functions = layout.functions[tableField - 1];
  return state.translationMode == kModeLogical ? &functions.logical : &functions.physical;
}

Result SelectCompare(const TranslationState& state, const FieldLayout& layout, int16_t number, uint16_t kind,
                     bool filter, FieldCompareProc* routine, uint16_t* useDefault) {
  if (kind > 2) return ErrInvalidParameter;
  ResolvedField field;
  if (Result r = ResolveField(state, layout, number, &field)) return r;
  auto hand = [&](FieldCompareProc proc, uint16_t engineDefault) {
    if (routine) *routine = proc;
    if (useDefault) *useDefault = engineDefault;
    return ResultOk;
  };
  if (field.tableField == 0) return hand(nullptr, 1);
  const FieldCompareProc keyCompare = layout.functions[field.tableField - 1].compare;
  switch (field.desc->type) {
    case PhysMemo:
    case PhysOle:
    case PhysBinary:
    case PhysLockInfo: return ResultOk;
    case PhysNumeric:
    case PhysFloat:
    case PhysLogical:
      if (!keyCompare) return hand(nullptr, 1);
      // A filter needs a blank number to equal zero, so FLOATCOMPARE becomes FILTFLOATCOMPARE;
      // LogicalCompare comes back unchanged.
      return hand(filter ? FilterVariant(keyCompare) : keyCompare, 0);
    case PhysCharacter:
      if (!layout.defaultLanguageDriver) {
        // Kinds 1 and 2 pick variants 0 and 1; the check on kind at the top keeps this index in
        // range.
        const FieldCompareProc proc = kind == 0 ? keyCompare : layout.collationVariants[kind - 1];
        return proc ? hand(proc, 0) : hand(nullptr, 1);
      }
      // A failed or empty provider lookup is not an error: it falls through to the engine default,
      // as kind 0 does.
      if (kind != 0) {
        void* provided = nullptr;
        if (EngineGetCompareProvider(kind, &provided) == ResultOk && provided)
          return hand(reinterpret_cast<FieldCompareProc>(provided), 0);
      }
      return hand(nullptr, 1);
    case PhysDate:
      if (filter) return hand(DateFilterCompare, 0);
      return hand(nullptr, 1);
  }
  return hand(nullptr, 1);
}

}  // namespace

Result ResolveField(const TranslationState& state, const FieldLayout& layout, int16_t number, ResolvedField* field) {
  if (number > 0 && state.mapCount != 0) {
    if (number > state.mapCount) return ErrInvalidType;
    const FieldDesc& entry = state.mapDescs[number - 1];
    // An entry of type 0 names no table field and describes itself. Otherwise an entry with number
    // 5 takes its descriptor from physical[4], but offset and length stay the entry's own, because
    // the caller's record follows the map.
    const uint16_t tableField = entry.type == 0 ? 0 : entry.number;
    if (tableField > layout.fieldCount) return ErrInvalidType;
    const FieldDesc* desc = tableField ? &layout.physical[tableField - 1] : &entry;
    *field = {desc, tableField, entry.offset, entry.length};
    return ResultOk;
  }
  // -32768 has no positive counterpart.
  const int k = number < 0 ? -static_cast<int>(number) : number;
  if (k == 0 || k > layout.fieldCount || k > INT16_MAX) return ErrInvalidType;
  const FieldDesc& desc = layout.physical[k - 1];
  *field = {&desc, static_cast<uint16_t>(k), desc.offset, desc.length};
  return ResultOk;
}

Result GetField(const TranslationState& state, const FieldLayout& layout, int16_t number, const uint8_t* record,
                void* value, uint16_t* blank) {
  if (!record) return ErrInvalidParameter;
  ResolvedField field;
  if (Result r = ResolveField(state, layout, number, &field)) return r;
  // Null rights mean no restriction. The value buffer is left untouched on this path.
  if (field.tableField == 0 || (state.rights && field.desc->rights == kFieldRightNone)) {
    if (blank) *blank = 1;
    return ResultOk;
  }
  const Result r = ConverterOf(state, layout, field.tableField)
                       ->get(record + field.offset, value, field.desc->units1, field.desc->units2);
  if (blank) *blank = r == ErrFieldBlank ? 1 : 0;
  // ErrFieldBlank is the converter's signal, not a failure, so it becomes the flag plus ResultOk.
  // A caller that passes no flag cannot tell a blank from a value.
  return r == ErrFieldBlank ? Result{ResultOk} : r;
}

Result PutField(const TranslationState& state, const FieldLayout& layout, int16_t number, uint8_t* record,
                const void* value) {
  if (!record) return ErrInvalidParameter;
  ResolvedField field;
  if (Result r = ResolveField(state, layout, number, &field)) return r;
  // Nothing in the table backs this entry, so the write succeeds and leaves the record as it was.
  if (field.tableField == 0) return ResultOk;
  return ConverterOf(state, layout, field.tableField)
      ->put(value, record + field.offset, field.desc->units1, field.desc->units2);
}

// Unlike the record in GetField, bytes points at the field itself, so the offset is not added.
// Null bytes or a zero length count as blank.
Result IsFieldBlank(const TranslationState& state, const FieldLayout& layout, int16_t number, const uint8_t* bytes,
                    uint16_t* blank) {
  ResolvedField field;
  if (Result r = ResolveField(state, layout, number, &field)) return r;
  uint16_t isBlank = 1;
  if (bytes)
    for (uint16_t i = 0; i < field.length; ++i)
      if (bytes[i] != ' ') isBlank = 0;
  if (blank) *blank = isBlank;
  if (state.rights && !state.rights->read) return ErrNoTableRight;
  return ResultOk;
}

Result GetFieldCompare(const TranslationState& state, const FieldLayout& layout, int16_t number, uint16_t kind,
                       FieldCompareProc* routine, uint16_t* useDefault) {
  return SelectCompare(state, layout, number, kind, false, routine, useDefault);
}

Result GetFieldFilterCompare(const TranslationState& state, const FieldLayout& layout, int16_t number, uint16_t kind,
                             FieldCompareProc* routine, uint16_t* useDefault) {
  return SelectCompare(state, layout, number, kind, true, routine, useDefault);
}
