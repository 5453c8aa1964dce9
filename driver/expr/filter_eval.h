// Evaluation of a cursor's filter chain for one record, with the record sets that cache the
// answers: the cursor's combined set and each filter's own.
#pragma once
#include <cstdint>

#include "expr/filter_node.h"
#include "expr/record_set.h"

#ifndef ORVAL_DRIVER_EXPORT
#define ORVAL_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// 1 when the record passes every active filter, 0 when one fails it, -2 when a callback stops
// the walk. With a combined set (unless skipSetTest), its bit answers alone in mode kSetExact,
// and a clear bit excludes the record in any mode; a failing record is cleared from the sets
// that hold it. preferCallback: the cursor's callback filter mode.
ORVAL_DRIVER_EXPORT int16_t XBFILTEREVAL(FilterNode* chain, RecordSet* set, uint16_t mode, uint16_t skipSetTest,
                                         uint16_t preferCallback, const uint8_t* record, uint32_t recNo);

// The combined set state of the chain: the OR of the states of the active filters, stopping at
// the first active filter without a set (an exact state then becomes a superset).
uint16_t CombinedSetState(const FilterNode* chain);

// Fills set with records 1..records and narrows it by each active filter's set, in order, up
// to the first active filter without one (the set is then a superset); false when the first
// active filter has none.
bool IntersectFilterSets(const FilterNode* chain, RecordSet* set, uint32_t records);
