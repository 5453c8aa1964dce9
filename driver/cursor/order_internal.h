// What the files of the index orders share (index_order.h is what the rest of the cursor sees):
// the order operations each file defines for the OrderOps template, the tests of an order's
// state, its relocation after its tag changed, the range check, the moves to the first and last
// key of its range, the position check before a record operation, and a saved position.
//
// Position invariants (an order between operations):
// - path.tag.entry is kEntryBeforeFirst, kEntryAfterLast, or a leaf entry; on a leaf entry the
//   path names pages and entries that hold while tagChangeSnapshot equals the tag's counter;
//   otherwise the order relocates by (currentKey, recordNumber) before it trusts them;
// - pendingStatus 0x2205 (or 0x2201 after going to the first key) marks a crack: the next
//   GetNextRecord answers the entry the order stands on without stepping;
// - currentKey holds the key of the entry, or the search key after a seek.
#pragma once
#include <cstddef>

#include "cursor/index_order.h"

namespace order {

inline uint16_t KeyLength(const IndexOrder* o) { return o->tag->layout.keyLength; }
inline bool IsCharacterKey(const IndexOrder* o) { return o->tag->key.keyType == kKeyCharacter; }
// A word of the tag's description.
uint16_t DescWord(const IndexOrder* o, size_t offset);
inline bool OutOfDate(const IndexOrder* o) { return DescWord(o, kIndexDescOutOfDate) != 0; }
inline bool TagChanged(const IndexOrder* o) { return o->tag->changeCounter != o->tagChangeSnapshot; }
// Every record is a candidate: deleted records are visible and no filter is installed.
inline bool IsPlainWalk(const IndexOrder* o) { return o->includeDeleted && !o->filterState; }
inline TagPath* PathOf(IndexOrder* o) { return &o->path.tag; }
inline uint32_t RecordOf(const IndexOrder* o) { return o->path.tag.recordNumber; }

// The order of key a against key b over length bytes as the order sees it: the language
// driver's collation for character keys while callbackFilterMode is set (reversed for a
// descending tag), else the tag's comparison. < 0 when a sorts first.
int CompareKeys(const IndexOrder* o, const uint8_t* a, const uint8_t* b, uint16_t length);

// A key change made through this order: the tag's counter rises and the order's path is current.
void CountKeyChange(IndexOrder* o);

// Seeks (currentKey, record number) again after the tag changed; the tag's counter becomes the
// snapshot. *lost when that entry is gone: the order then stands on the next entry in key
// order, or after the last key (ErrEndOfTable). Other failures of the tag are returned.
Result Relocate(IndexOrder* o, bool* lost);

// Where key lies against the range: -1 below it, 0 inside (or no range), 1 above it.
int RangeSide(const IndexOrder* o, const uint8_t* key);
// The current key against the range: below it the order goes before its first key
// (ErrBeginOfTable), above it after its last (ErrEndOfTable).
Result CheckRange(IndexOrder* o);

// The first and the last key of the order's range (of the tag without one), the range checked.
// ErrEndOfTable / ErrBeginOfTable when the range holds no key.
Result GoFirstKey(IndexOrder* o);
Result GoLastKey(IndexOrder* o);

// Before a record operation through the order: a crack's status, the ends, a relocation (an
// entry gone gives ErrRecordDeleted and the crack 0x2205) and the range.
Result CheckPosition(IndexOrder* o);

// The record the order stands on, read through the cursor (GetRecordAt).
Result ReadCurrent(IndexOrder* o, uint16_t lock, uint8_t* buffer, void* recProps);

// A position as it stands, to be put back exactly (the path stays trusted while the tag's
// counter is unchanged).
struct SavedPosition {
  OrderPath path;
  uint16_t pendingStatus;
  uint16_t snapshot;
  uint8_t key[kMaxKeyLength];
};
void SavePosition(const IndexOrder* o, SavedPosition* saved);
void RestorePosition(IndexOrder* o, const SavedPosition& saved);

// The order operations of each file, as the template (index_order.cpp) holds them.
// Key maintenance (order_keys.cpp).
Result ComputeKey(IndexOrder* o, const uint8_t* record, uint32_t recordNumber, uint8_t* key, uint16_t* inFor);
Result InsertKey(IndexOrder* o, const uint8_t* record, uint32_t recordNumber, uint16_t keep);
Result ReplaceKey(IndexOrder* o, uint32_t recordNumber, const void*, const void*, uint16_t keep);
Result KeysEqual(IndexOrder* o, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uint16_t* equal);
Result AppendSorted(IndexOrder* o, uint32_t* count, const uint8_t* entries, const uint8_t* const* pointers);

// Record operations through the order (order_records.cpp).
Result DeleteRecord(IndexOrder* o, uint8_t* record);
Result ModifyRecord(IndexOrder* o, const uint8_t* record, uint16_t keep, uint16_t releaseLock, uint16_t* keyChanged);
Result RecallRecord(IndexOrder* o);
Result InsertRecord(IndexOrder* o, uint16_t lockAfter, const uint8_t* record, uint16_t keep, uint16_t* one);

// Positions (order_position.cpp).
Result SetToBegin(IndexOrder* o);
Result SetToEnd(IndexOrder* o);
Result GetPositionKey(IndexOrder* o, uint8_t* key, uint32_t* recordNumber);
Result SetToPositionKey(IndexOrder* o, const uint8_t* key, uint32_t recordNumber);
Result GetBookmark(IndexOrder* o, uint8_t* bookmark);
Result SetToBookmark(IndexOrder* o, const uint8_t* bookmark);
Result CompareBookmarks(IndexOrder* o, const uint8_t* a, const uint8_t* b, int16_t* sign);
Result CopyPosition(IndexOrder* o, IndexOrder* source);

// Walks and counts (order_walk.cpp).
Result GetNextRecord(IndexOrder* o, uint16_t lock, uint8_t* buffer, void* recProps);
Result GetPriorRecord(IndexOrder* o, uint16_t lock, uint8_t* buffer, void* recProps);
Result GetRecord(IndexOrder* o, uint16_t lock, uint8_t* buffer, void* recProps);
Result GetRelativeRecord(IndexOrder* o, int32_t offset, uint16_t lock, uint8_t* buffer, void* recProps, int32_t* moved);
Result MoveRelative(IndexOrder* o, int16_t count, int16_t* moved);
Result ReadRecordBlock(IndexOrder* o, uint32_t* count, uint8_t* buffer, uint32_t, const uint32_t* list);
Result CountRecords(IndexOrder* o, uint32_t* count);

// Seeks (order_seek.cpp).
Result SetToKey(IndexOrder* o, uint16_t mode, uint16_t keyGiven, uint16_t length, const void* key);
Result GetRecordForKey(IndexOrder* o, uint16_t keyGiven, uint16_t length, const void* key, uint8_t* buffer);
Result CompareWithKey(IndexOrder* o, const uint8_t* key, const uint8_t* other, uint16_t length, int16_t* sign);

// Ranges (order_range.cpp), and the operations of the order's version watch.
extern const WatchedObjectOps kOrderWatchOps;
Result SetRange(IndexOrder* o, uint16_t keyGiven, uint16_t, uint16_t lowLength, const void* low, uint16_t lowInclusive,
                uint16_t, uint16_t highLength, const void* high, uint16_t highInclusive);
Result FillRangeBitmap(IndexOrder* o, uint16_t keyGiven, uint16_t, uint16_t lowLength, const void* low,
                       uint16_t lowInclusive, uint16_t, uint16_t highLength, const void* high, uint16_t highInclusive,
                       void* bitmap);

}  // namespace order
