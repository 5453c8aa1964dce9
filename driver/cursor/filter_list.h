// A cursor's filter list: filters added by the client (a callback, with or without the engine's
// filter expression), kept in ascending priority, switched on and off, dropped, reported, and
// the cursor's combined record set rebuilt from them. The walk asks EvaluateCursorFilters about
// each candidate record.
#pragma once
#include <cstdint>

#include "cursor/table_cursor.h"
#include "expr/filter_node.h"

// What GetFilterInfo writes, in this order.
#pragma pack(push, 1)
struct FilterInfo {
  uint16_t id;
  uintptr_t handle;
  uintptr_t clientData;
  uint16_t priority;
  uint16_t option;
  uintptr_t callback;
  uintptr_t expression;
  uint16_t active;
};
#pragma pack(pop)

// Slot 58. A new filter starts inactive; *filter gets its handle. ErrFilterEmpty without
// expression and callback. An expression (the engine's filter tree) is compiled by the engine
// into filter code; when that fails, a filter without callback fails with the engine's answer,
// one with a callback is evaluated through it. The optimiser then gives the filter the record
// set its tree allows.
Result AddFilter(TableCursor* c, uintptr_t clientData, uint16_t priority, uint16_t option, const void* expression,
                 void* callback, void** filter);
// Slots 59 to 61: null means every filter. ErrFilterNotFound for a handle not in the list.
Result DropFilter(TableCursor* c, void* filter);
Result ActivateFilter(TableCursor* c, void* filter);
Result DeactivateFilter(TableCursor* c, void* filter);
// Slot 67: the filter with that handle; else the position-th (1-based) when id is 0; else the
// one with that id. info is a FilterInfo.
Result GetFilterInfo(TableCursor* c, void* filter, uint16_t id, uint16_t position, void* info);
// Slot 103: mode -1 the set is stale, 0 the filters changed, 1 rebuild from scratch. Keeps a
// combined set only while the active filters' own sets decide it.
Result RebuildFilterBitmap(TableCursor* c, int16_t mode);

// The property kPropFilterPlans: a FilterPlanRecord for each filter, in list order.
Result GetFilterPlans(TableCursor* c, uint16_t bufferLength, void* buffer, uint16_t* returned);
// The property kPropFilterRanges: a FilterRangeRecord for each range that filled a filter's set.
Result GetFilterRanges(TableCursor* c, uint16_t bufferLength, void* buffer, uint16_t* returned);

// The answer of the active filters for record n (1 pass, 0 fail, -2 stop). inSet: the
// cursor's set already says n passes.
int16_t EvaluateCursorFilters(TableCursor* c, const uint8_t* record, uint32_t n, bool inSet);

// The record-change upkeep after record recNo of file was added, changed, deleted or recalled
// (record: its image as stored now): every cursor that tracks the file's changes gets its
// filters' sets and its combined set brought up to date.
void UpdateTrackingCursors(DbfFile* file, const uint8_t* record, uint32_t recNo);
