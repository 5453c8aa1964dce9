#include "expr/filter_eval.h"

int16_t XBFILTEREVAL(FilterNode* chain, RecordSet* set, uint16_t mode, uint16_t skipSetTest, uint16_t,
                     const uint8_t* record, uint32_t recNo) {
  if (set && !skipSetTest) {
    bool bit = TestRecord(set, recNo);
    if (mode == kSetExact || !bit) return bit ? kFilterPass : kFilterFail;
  }
  int16_t answer = kFilterPass;
  for (FilterNode* node = chain; node && answer == kFilterPass; node = node->next) {
    if (!node->active) continue;
    answer = node->callback(node->clientData, record, recNo);
    if (answer == kFilterFail && node->bitmap) ClearRecord(node->bitmap, recNo);
  }
  if (set && mode != kSetNone && answer == kFilterFail) ClearRecord(set, recNo);
  return answer;
}

uint16_t CombinedSetState(const FilterNode* chain) {
  uint16_t state = kSetNone;
  for (const FilterNode* node = chain; node; node = node->next) {
    if (!node->active) continue;
    if (node->hasBitmap == kSetNone || !node->bitmap) return state == kSetExact ? kSetSuperset : state;
    state |= node->hasBitmap;
  }
  return state;
}

bool IntersectFilterSets(const FilterNode* chain, RecordSet* set, uint32_t records) {
  FillRecordSet(set, records);
  bool narrowed = false;
  for (const FilterNode* node = chain; node; node = node->next) {
    if (!node->active) continue;
    if (node->hasBitmap == kSetNone || !node->bitmap) break;
    IntersectRecordSets(set, node->bitmap);
    narrowed = true;
  }
  return narrowed;
}
