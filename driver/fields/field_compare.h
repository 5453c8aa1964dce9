// Comparisons of two field images of one field, in the comparison calling form. The key
// variants order index keys (a blank number sorts just below zero); the filter variants serve
// compiled filters (a blank number equals zero). FLOATCOMPARE and FILTFLOATCOMPARE are exported
// so that the engine can call them directly.
#pragma once
#include <cstdint>

#include "fields/field_types.h"

#define ORVAL_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

// Numbers in fixed or exponent form; images of the same layout (sign, decimal point position,
// no exponent) are compared bytewise, the others by value.
ORVAL_DRIVER_EXPORT int16_t FLOATCOMPARE(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length);
ORVAL_DRIVER_EXPORT int16_t FILTFLOATCOMPARE(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length);

// Integer texts, ordered by sign and digit count before their bytes; blank images go to
// FLOATCOMPARE (key) or FILTFLOATCOMPARE (filter).
int16_t IntegerTextCompare(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length);
int16_t IntegerTextFilterCompare(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length);

// Logical bytes: every true letter equals every other, likewise the false letters.
int16_t LogicalCompare(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length);

// Date texts for filters: "99999999" and eight blanks both count as no date, which sorts last.
// A length of 0 compares the NUL-terminated texts.
int16_t DateFilterCompare(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length);

// The filter variant of a key comparison: FILTFLOATCOMPARE for FLOATCOMPARE, the filter
// IntegerTextCompare for the key one, any other routine itself.
FieldCompareProc FilterVariant(FieldCompareProc keyCompare);
