// What field translation needs to know about a table: its physical field descriptors, its
// record length and the per-field routines. The table's file object fills one at open and
// every cursor on the table reads it.
#pragma once
#include <cstdint>

#include "abi/field_desc.h"
#include "fields/field_types.h"

struct FieldLayout {
  uint16_t fieldCount;
  uint16_t recordLength;                  // physical record, delete flag included
  const FieldDesc* physical;              // fieldCount descriptors, field k at [k - 1]; rights words
                                          // hold the user's field rights on a protected table
  const FieldFunctions* functions;        // fieldCount entries, field k at [k - 1]
  uint16_t defaultLanguageDriver;         // 1 when the table uses "VL437US0" or no language driver
  FieldCompareProc collationVariants[2];  // own language driver: its comparisons of kinds 1 and 2
};
