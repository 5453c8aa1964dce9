// Key ranges of an order: setting and clearing the range, the order's version that record sets
// filled from its ranges watch, and the scan of a range into a record set for the filters.
#include <cstddef>
#include <cstring>

#include "cursor/order_internal.h"
#include "storage/index/index_file.h"

namespace order {
namespace {

constexpr uint8_t kBlank = ' ';

IndexOrder* OrderOfWatch(WatchedObject* w) {
  return reinterpret_cast<IndexOrder*>(reinterpret_cast<char*>(w) - offsetof(IndexOrder, versionWatch));
}

Result WatchVersion(WatchedObject* w, uint8_t* version) { return ::OrderVersion(OrderOfWatch(w), version); }

// A bound's key: given, or computed from a record; the length compared (0: the whole key).
Result TakeBound(IndexOrder* o, uint16_t keyGiven, uint16_t length, const void* bound, uint8_t* key) {
  if (keyGiven) {
    std::memcpy(key, bound, length);
    return 0;
  }
  uint16_t inFor = 0;
  return ComputeKey(o, static_cast<const uint8_t*>(bound), 0, key, &inFor);
}

struct Range {
  uint16_t rangeActive, lowLength, highLength, lowInclusive, noLowBound, highInclusive, noHighBound;
  uint8_t lowKey[kMaxKeyLength], highKey[kMaxKeyLength];
};

void SaveRange(const IndexOrder* o, Range* r) {
  *r = Range{o->rangeActive,
             o->lowLength,
             o->highLength,
             o->lowInclusive,
             o->noLowBound,
             o->highInclusive,
             o->noHighBound,
             {},
             {}};
  std::memcpy(r->lowKey, o->lowKey, sizeof r->lowKey);
  std::memcpy(r->highKey, o->highKey, sizeof r->highKey);
}

void RestoreRange(IndexOrder* o, const Range& r) {
  o->rangeActive = r.rangeActive;
  o->lowLength = r.lowLength;
  o->highLength = r.highLength;
  o->lowInclusive = r.lowInclusive;
  o->noLowBound = r.noLowBound;
  o->highInclusive = r.highInclusive;
  o->noHighBound = r.noHighBound;
  std::memcpy(o->lowKey, r.lowKey, sizeof o->lowKey);
  std::memcpy(o->highKey, r.highKey, sizeof o->highKey);
}

// Marks the record of every key of the range; reaching the range's end or the last key ends it.
// The first key is sought after the tag's update counter is checked, so that a tree another
// program changed is read afresh; the steps from there skip the check, since the versions
// taken around the scan tell whether the tag changed meanwhile.
Result MarkRange(IndexOrder* o, RecordSet* set) {
  IndexTag* t = o->tag;
  Result r = GoFirstKey(o);
  t->noCounterCheck = 1;
  while (r == 0) {
    if ((r = SetRecord(set, RecordOf(o)))) break;
    int32_t moved = 0;
    if ((r = t->ops->Skip(t, PathOf(o), 1, &moved)) == 0) r = CheckRange(o);
  }
  t->noCounterCheck = 0;
  return r == ErrEndOfTable ? Result{0} : r;
}

}  // namespace

const WatchedObjectOps kOrderWatchOps = {WatchVersion};

Result SetRange(IndexOrder* o, uint16_t keyGiven, uint16_t, uint16_t lowLength, const void* low, uint16_t lowInclusive,
                uint16_t, uint16_t highLength, const void* high, uint16_t highInclusive) {
  IndexTag* t = o->tag;
  const uint16_t keyLength = KeyLength(o);
  if (!low && !high) {
    o->rangeActive = o->noLowBound = o->noHighBound = 0;
    o->lowInclusive = o->highInclusive = 0;
    o->lowLength = o->highLength = 0;
    std::memset(o->lowKey, kBlank, sizeof o->lowKey);
    std::memset(o->highKey, kBlank, sizeof o->highKey);
    return SetToBegin(o);
  }
  if (lowLength == 0) lowLength = keyLength;
  if (highLength == 0) highLength = keyLength;
  // A shorter bound compares a prefix of character keys; none may pass the key.
  if (lowLength > keyLength || highLength > keyLength) return ErrPartialKey;
  if (!IsCharacterKey(o) && (lowLength != keyLength || highLength != keyLength)) return ErrPartialKey;
  uint8_t lowKey[kMaxKeyLength], highKey[kMaxKeyLength];
  if (low) {
    if (Result r = TakeBound(o, keyGiven, lowLength, low, lowKey)) return r;
  } else {
    t->ops->FillLowKey(t, lowKey, keyLength);
    lowLength = keyLength;
  }
  if (high) {
    if (Result r = TakeBound(o, keyGiven, highLength, high, highKey)) return r;
  } else {
    t->ops->FillHighKey(t, highKey, keyLength);
    highLength = keyLength;
  }
  std::memcpy(o->lowKey, lowKey, lowLength);
  std::memcpy(o->highKey, highKey, highLength);
  o->lowLength = lowLength;
  o->highLength = highLength;
  o->noLowBound = low ? 0 : 1;
  o->noHighBound = high ? 0 : 1;
  o->lowInclusive = lowInclusive ? 1 : 0;
  o->highInclusive = highInclusive ? 1 : 0;
  o->rangeActive = 1;
  PathOf(o)->entry = kEntryBeforeFirst;
  o->pendingStatus = 0;
  return 0;
}

Result FillRangeBitmap(IndexOrder* o, uint16_t keyGiven, uint16_t unused1, uint16_t lowLength, const void* low,
                       uint16_t lowInclusive, uint16_t unused2, uint16_t highLength, const void* high,
                       uint16_t highInclusive, void* bitmap) {
  auto* set = static_cast<RecordSet*>(bitmap);
  if (!set) return ErrInvalidParameter;
  Range range;
  SaveRange(o, &range);
  SavedPosition position;
  SavePosition(o, &position);
  uint8_t before = 0, after = 0;
  Result r = SetRange(o, keyGiven, unused1, lowLength, low, lowInclusive, unused2, highLength, high, highInclusive);
  if (r == 0) r = ::OrderVersion(o, &before);
  if (r == 0) r = WatchObject(set, &o->versionWatch, before);
  if (r == 0) r = MarkRange(o, set);
  if (r == 0 && (::OrderVersion(o, &after) || after != before)) r = ErrRecordSetStale;
  RestoreRange(o, range);
  RestorePosition(o, position);
  return r;
}

}  // namespace order

Result OrderVersion(IndexOrder* o, uint8_t* version) {
  IndexTag* t = o->tag;
  uint8_t counter = 0;
  if (!t->file->unlocked)
    if (Result r = t->ops->ReadUpdateCounter(t, &counter)) return r;
  *version = static_cast<uint8_t>(t->changeCounter + counter);
  return 0;
}
