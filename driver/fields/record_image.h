// The record-image routines of a cursor: the plain copy, the field-map reshaping and the
// rights-driven copy, each for both directions (get: physical -> caller, put: caller ->
// physical).
#pragma once
#include "fields/translation_state.h"

void PlainGetImage(const TranslationState& state, const FieldLayout& layout, const uint8_t* source,
                   uint8_t* destination);
void PlainPutImage(const TranslationState& state, const FieldLayout& layout, const uint8_t* source,
                   uint8_t* destination);
// Mapped fields in map order; a map entry that names no table field reads as zero bytes and is
// not written.
void MapGetImage(const TranslationState& state, const FieldLayout& layout, const uint8_t* source, uint8_t* destination);
void MapPutImage(const TranslationState& state, const FieldLayout& layout, const uint8_t* source, uint8_t* destination);
// Only the fields the user may read (others read as blanks) or change (others are not written).
void RightsGetImage(const TranslationState& state, const FieldLayout& layout, const uint8_t* source,
                    uint8_t* destination);
void RightsPutImage(const TranslationState& state, const FieldLayout& layout, const uint8_t* source,
                    uint8_t* destination);
