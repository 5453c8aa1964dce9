#include "expr/filter_eval.h"

#include "expr/filter_code.h"

int16_t EvaluateFilter(const FilterNode* node, uint16_t preferCallback, const uint8_t* record, uint32_t recNo) {
  const bool useCallback = node->callback && (!node->compiled || (node->preferCallback && preferCallback));
  if (useCallback) return node->callback(node->clientData, record, recNo);
  return XBFILTEREVALEXPR(node->compiled, record, recNo);
}

int16_t XBFILTEREVAL(FilterNode* chain, RecordSet* set, uint16_t mode, uint16_t skipSetTest, uint16_t preferCallback,
                     const uint8_t* record, uint32_t recNo) {
  if (set && !skipSetTest) {
    bool bit = false;
    if (TestRecord(set, recNo, &bit) == 0 && (mode == kSetExact || !bit)) return bit ? kFilterPass : kFilterFail;
  }
  int16_t answer = kFilterPass;
  for (FilterNode* node = chain; node && answer == kFilterPass; node = node->next) {
    if (!node->active) continue;
    answer = EvaluateFilter(node, preferCallback, record, recNo);
    if (answer == kFilterFail && node->bitmap) ClearRecord(node->bitmap, recNo);
  }
  if (set && mode != kSetNone && answer == kFilterFail) ClearRecord(set, recNo);
  return answer;
}

Result EvaluateFilterChainRecording(FilterNode* chain, uint16_t preferCallback, const uint8_t* record, uint32_t recNo,
                                    int16_t* combined) {
  *combined = kFilterPass;
  Result failure = 0;
  for (FilterNode* node = chain; node; node = node->next) {
    if (node->hasBitmap == kSetNone || !node->bitmap) continue;
    const int16_t answer = EvaluateFilter(node, preferCallback, record, recNo);
    // An undecided answer cannot be kept: the filter goes on without its set.
    Result r = answer == kFilterStop   ? Result{ErrRecordSetStale}
               : answer == kFilterPass ? SetRecord(node->bitmap, recNo)
                                       : ClearRecord(node->bitmap, recNo);
    if (r) DropFilterSet(node);
    if (!node->active) continue;
    if (answer == kFilterFail) *combined = kFilterFail;
    if (r && !failure) failure = r;
  }
  return failure;
}

void UpdateFilterSetsForRecord(FilterNode* chain, uint16_t preferCallback, RecordSet** set, uint16_t* state,
                               const uint8_t* record, uint32_t recNo) {
  int16_t combined = kFilterPass;
  const Result lost = EvaluateFilterChainRecording(chain, preferCallback, record, recNo, &combined);
  if (!*set) return;
  if (lost) *state = kSetSuperset;
  if ((combined == kFilterFail ? ClearRecord(*set, recNo) : SetRecord(*set, recNo)) != 0) {
    FreeRecordSet(*set);
    *set = nullptr;
    *state = kSetNone;
  }
}

bool ForgetObjectInFilters(FilterNode* chain, const WatchedObject* object) {
  bool held = false;
  for (FilterNode* node = chain; node; node = node->next)
    if (node->bitmap && ForgetObject(node->bitmap, object)) held = true;
  return held;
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

uint16_t RefreshFilterSets(FilterNode* chain, int16_t mode, FilterTable* table) {
  for (FilterNode* node = chain; node; node = node->next) {
    if (!node->bitmap || mode == 0) continue;
    if (mode == -1 && !IsRecordSetStale(node->bitmap)) continue;
    DropFilterSet(node);
    BuildFilterRecordSet(table, node);
  }
  return CombinedSetState(chain);
}

bool IntersectFilterSets(const FilterNode* chain, RecordSet* set, uint32_t records) {
  FillRecordSet(set, records);
  ClearWatches(set);
  bool narrowed = false;
  for (const FilterNode* node = chain; node; node = node->next) {
    if (!node->active) continue;
    if (node->hasBitmap == kSetNone || !node->bitmap) break;
    for (const RecordSetWatch& w : node->bitmap->watches)
      if (w.object && WatchObject(set, w.object, w.version) != 0) return false;
    IntersectRecordSets(set, node->bitmap);
    narrowed = true;
  }
  return narrowed;
}
