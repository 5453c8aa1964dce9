// Evaluation of a cursor's filter chain for one record, with the record sets that cache the
// answers (the cursor's combined set and each filter's own), their upkeep when a record
// changes, and their rebuild when they went stale.
#pragma once
#include <cstdint>

#include "expr/filter_node.h"
#include "expr/filter_optimiser.h"
#include "expr/record_set.h"

#ifndef ORVAL_DRIVER_EXPORT
#define ORVAL_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// One filter's answer for a record: its filter code, unless it has none or it prefers its
// callback and preferCallback asks for that.
int16_t EvaluateFilter(const FilterNode* node, uint16_t preferCallback, const uint8_t* record, uint32_t recNo);

// 1 when the record passes every active filter, 0 when one fails it, -2 when a callback stops
// the walk or a program is undecided. With a combined set (unless skipSetTest), its bit answers
// alone in mode kSetExact, and a clear bit excludes the record in any mode; a set that cannot
// answer (stale, or not covering the record) leaves the answer to the filters. A failing record
// is cleared from the sets that hold it. preferCallback: the cursor's callback filter mode.
ORVAL_DRIVER_EXPORT int16_t XBFILTEREVAL(FilterNode* chain, RecordSet* set, uint16_t mode, uint16_t skipSetTest,
                                         uint16_t preferCallback, const uint8_t* record, uint32_t recNo);

// Evaluates every filter that keeps a set and records its answer there; *combined is the AND of
// the active ones' answers (an undecided answer counts as a pass). A filter whose set cannot
// take the answer loses its set; the first such failure is returned.
Result EvaluateFilterChainRecording(FilterNode* chain, uint16_t preferCallback, const uint8_t* record, uint32_t recNo,
                                    int16_t* combined);

// The upkeep after record recNo was added, changed, deleted or recalled: the filters' sets, then
// the cursor's combined set (*set, in state *state), which becomes a superset when an active
// filter lost its set, and is dropped when it cannot take the answer.
void UpdateFilterSetsForRecord(FilterNode* chain, uint16_t preferCallback, RecordSet** set, uint16_t* state,
                               const uint8_t* record, uint32_t recNo);

// Drops every watch of object in the chain's sets; true when one held it.
bool ForgetObjectInFilters(FilterNode* chain, const WatchedObject* object);

// The combined set state of the chain: the OR of the states of the active filters, stopping at
// the first active filter without a set (an exact state then becomes a superset).
uint16_t CombinedSetState(const FilterNode* chain);

// Rebuilds the filters' own sets: mode -1 those that went stale, 0 none, any other every one
// that has a set; a rebuilt set comes from the optimiser over table. Returns the combined state.
uint16_t RefreshFilterSets(FilterNode* chain, int16_t mode, FilterTable* table);

// Fills set with records 1..records and narrows it by each active filter's set, in order, up
// to the first active filter without one, taking over the watches of those sets; false when
// the first active filter has none or a watch cannot be taken over.
bool IntersectFilterSets(const FilterNode* chain, RecordSet* set, uint32_t records);
