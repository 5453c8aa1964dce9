// Where an order stands: its relocation after the tag changed, its range check, the first and
// last key of its range, the position check of record operations, saved positions, and the
// position operations (ends, position keys, bookmarks, a copied position).
#include <cstring>

#include "abi/byte_order.h"
#include "cursor/order_internal.h"
#include "cursor/table_cursor.h"
#include "engine/binding.h"

namespace order {
namespace {

// The order bookmark: a position as the engine keeps it.
constexpr size_t kBookmarkRecord = 0;
constexpr size_t kBookmarkPending = 4;
constexpr size_t kBookmarkEntry = 6;
constexpr size_t kBookmarkKey = 8;
constexpr size_t kBookmarkWord = 108;
// Sixteen levels of four bytes run from 110 to 174, the handles' two bytes each to 206 and the
// indexes' to 238; the snapshot word then ends the bookmark at 240, which the assertion below
// checks against its size.
constexpr size_t kBookmarkPages = 110;
constexpr size_t kBookmarkHandles = 174;
constexpr size_t kBookmarkIndexes = 206;
constexpr size_t kBookmarkSnapshot = 238;
constexpr uint16_t kBookmarkLevels = 16;
static_assert(kBookmarkSnapshot + 2 == kOrderBookmarkSize);
static_assert(kBookmarkWord - kBookmarkKey == kMaxKeyLength);

SearchRequest Request(const IndexOrder* o, const uint8_t* key, uint16_t length, uint16_t mode) {
  return SearchRequest{key, length, o->languageDriver, 0, mode, o->callbackFilterMode};
}

Result SeekBound(IndexOrder* o, const uint8_t* key, uint16_t length, uint16_t mode) {
  const SearchRequest s = Request(o, key, length, mode);
  uint16_t exact = 0;
  return o->tag->ops->Seek(o->tag, PathOf(o), &s, &exact);
}

// The last key at or below the high bound: the first key past the bound, then one step back.
Result LastKeyOnce(IndexOrder* o) {
  IndexTag* t = o->tag;
  TagPath* p = PathOf(o);
  o->tagChangeSnapshot = t->changeCounter;  // the path is sought afresh from the root
  if (!o->rangeActive || o->noHighBound) {
    if (Result r = t->ops->GoLast(t, p)) return r;
    return CheckRange(o);
  }
  // With an inclusive high bound M the seek passes the keys equal to M, so one step back lands on
  // the last M; with an exclusive one it stops at the first M and the step back lands below it.
  Result r = SeekBound(o, o->highKey, o->highLength, o->highInclusive ? kSeekAfterEqual : kSeekFirstEqual);
  if (r == ErrEndOfTable) {
    r = t->ops->GoLast(t, p);
  } else if (r == 0) {
    int32_t moved = 0;
    r = t->ops->Skip(t, p, -1, &moved);
  }
  if (r) return r;
  return CheckRange(o);
}

void PlaceBookmark(IndexOrder* o, const uint8_t* b) {
  TagPath* p = PathOf(o);
  p->recordNumber = LoadLe32(b + kBookmarkRecord);
  o->pendingStatus = LoadLe16(b + kBookmarkPending);
  p->entry = static_cast<int16_t>(LoadLe16(b + kBookmarkEntry));
  std::memcpy(o->currentKey, b + kBookmarkKey, KeyLength(o));
  o->path.word = LoadLe16(b + kBookmarkWord);
  for (uint16_t i = 0; i < kBookmarkLevels; ++i) {
    p->page[i] = LoadLe32(b + kBookmarkPages + 4 * i);
    p->handle[i] = 0;
    p->index[i] = LoadLe16(b + kBookmarkIndexes + 2 * i);
  }
  // The engine's copy is never trusted for pages: the next use seeks the key and record again.
  p->depth = 0;
  // A snapshot one behind the counter makes CheckPosition see a changed tag and relocate. The cast
  // keeps the wrap in 16 bits: counter 0 gives 65535, which still differs.
  o->tagChangeSnapshot = static_cast<uint16_t>(o->tag->changeCounter - 1);
}

int16_t Sign(int v) { return static_cast<int16_t>(v < 0 ? -1 : v > 0 ? 1 : 0); }

}  // namespace

uint16_t DescWord(const IndexOrder* o, size_t offset) { return LoadLe16(o->tag->desc + offset); }

int CompareKeys(const IndexOrder* o, const uint8_t* a, const uint8_t* b, uint16_t length) {
  if (o->callbackFilterMode && IsCharacterKey(o)) {
    const int c = EngineLdCollate(a, length, b, length);
    return o->tag->order.descending ? -c : c;
  }
  return ::CompareKeys(o->tag->order, a, b, length);
}

// Call it right after this order's own change, while its path is still good: the snapshot taken
// after the raise spares this order a relocation, while others on the tag keep an older snapshot
// and relocate.
void CountKeyChange(IndexOrder* o) {
  ++o->tag->changeCounter;
  o->tagChangeSnapshot = o->tag->changeCounter;
}

// Finds the entry again by key and record number. With lost false the order stands on it; with
// lost true the entry is gone and the path stands where it would be inserted, or after the last
// key with ErrEndOfTable. That status comes only with lost set, on which CheckPosition and
// SetToPositionKey rely.
Result Relocate(IndexOrder* o, bool* lost) {
  IndexTag* t = o->tag;
  TagPath* p = PathOf(o);
  *lost = false;
  o->tagChangeSnapshot = t->changeCounter;
  // The seek writes the entries it passes into currentKey: it searches a copy.
  uint8_t key[kMaxKeyLength];
  std::memcpy(key, o->currentKey, KeyLength(o));
  SearchRequest s{key, KeyLength(o), 0, p->recordNumber, kSeekExact, 0};
  uint16_t exact = 0;
  Result r = t->ops->Seek(t, p, &s, &exact);
  if (r == 0) return 0;
  if (r != ErrRecordFiltered && r != ErrEndOfTable) return r;
  *lost = true;
  if (p->entry == kEntryAfterLast) return ErrEndOfTable;
  s.mode = kSeekInsertion;
  r = t->ops->Seek(t, p, &s, &exact);
  if (r && r != ErrRecordFiltered) return r;
  return p->entry == kEntryAfterLast ? Result{ErrEndOfTable} : Result{0};
}

// Gives -1 below the range, 1 above it and 0 inside. Only the bound's length is compared: with an
// exclusive low bound B of length 1, the key BA compares equal and so counts as below.
int RangeSide(const IndexOrder* o, const uint8_t* key) {
  if (!o->rangeActive) return 0;
  if (!o->noLowBound) {
    const int c = CompareKeys(o, key, o->lowKey, o->lowLength);
    if (c < 0 || (c == 0 && !o->lowInclusive)) return -1;
  }
  if (!o->noHighBound) {
    const int c = CompareKeys(o, key, o->highKey, o->highLength);
    if (c > 0 || (c == 0 && !o->highInclusive)) return 1;
  }
  return 0;
}

Result CheckRange(IndexOrder* o) {
  TagPath* p = PathOf(o);
  if (p->entry == kEntryBeforeFirst) return ErrBeginOfTable;
  if (p->entry == kEntryAfterLast) return ErrEndOfTable;
  const int side = RangeSide(o, o->currentKey);
  if (side < 0) {
    // The path is turned into the end itself, so that later calls answer from the entry without
    // comparing keys.
    p->entry = kEntryBeforeFirst;
    return ErrBeginOfTable;
  }
  if (side > 0) {
    p->entry = kEntryAfterLast;
    return ErrEndOfTable;
  }
  return 0;
}

Result GoFirstKey(IndexOrder* o) {
  IndexTag* t = o->tag;
  o->tagChangeSnapshot = t->changeCounter;  // the path is sought afresh from the root
  Result r = !o->rangeActive || o->noLowBound
                 ? t->ops->GoFirst(t, PathOf(o))
                 : SeekBound(o, o->lowKey, o->lowLength, o->lowInclusive ? kSeekFirstEqual : kSeekAfterEqual);
  if (r) return r;
  // The first key at or past the low bound can already lie past the high one; such an empty range
  // ends as ErrEndOfTable, which MarkRange takes as no records.
  return CheckRange(o);
}

// A last key beyond the high bound can only come from another program's change between the
// seek and the step back: the search runs once more with the file locked.
Result GoLastKey(IndexOrder* o) {
  Result r = LastKeyOnce(o);
  if (r != ErrEndOfTable) return r;
  IndexTag* t = o->tag;
  // Without the lock the first answer stands; with it, EndUpdate follows whatever the second
  // search returns.
  if (t->ops->BeginUpdate(t)) return ErrEndOfTable;
  r = LastKeyOnce(o);
  t->ops->EndUpdate(t);
  return r;
}

Result CheckPosition(IndexOrder* o) {
  if (o->pendingStatus) return o->pendingStatus;
  const TagPath* p = PathOf(o);
  if (p->entry == kEntryAfterLast) return ErrEndOfTable;
  if (p->entry == kEntryBeforeFirst) return ErrBeginOfTable;
  if (TagChanged(o)) {
    bool lost = false;
    const Result r = Relocate(o, &lost);
    if (r && r != ErrEndOfTable) return r;
    if (lost) {
      // The loss is told once as ErrRecordDeleted; until the order is positioned anew, the pending
      // status answers further checks with ErrNoCurrentRecord.
      o->pendingStatus = ErrNoCurrentRecord;
      return ErrRecordDeleted;
    }
  }
  return CheckRange(o);
}

// The order owns the position: a crack the cursor kept from reading in record order is not
// the answer for this record.
Result ReadCurrent(IndexOrder* o, uint16_t lock, uint8_t* buffer, void* recProps) {
  TableCursor* c = o->cursor;
  c->pendingStatus = 0;
  const uint32_t n = RecordOf(o);
  return c->ops->GetRecordAt(c, &n, lock, buffer, recProps);
}

void SavePosition(const IndexOrder* o, SavedPosition* saved) {
  saved->path = o->path;
  saved->pendingStatus = o->pendingStatus;
  saved->snapshot = o->tagChangeSnapshot;
  std::memcpy(saved->key, o->currentKey, KeyLength(o));
}

void RestorePosition(IndexOrder* o, const SavedPosition& saved) {
  // The saved path carries the key pointer it was copied with, so the order's own pointer is put
  // back and the key bytes are copied separately.
  uint8_t* key = o->path.tag.key;
  o->path = saved.path;
  o->path.tag.key = key;
  o->pendingStatus = saved.pendingStatus;
  // With the old snapshot back, a change counted since the save makes the next CheckPosition
  // relocate.
  o->tagChangeSnapshot = saved.snapshot;
  std::memcpy(o->currentKey, saved.key, KeyLength(o));
}

// The ends hold the lowest and highest keys, so that a relocation from after the last key
// finds nothing beyond it.
Result SetToBegin(IndexOrder* o) {
  TagPath* p = PathOf(o);
  p->entry = kEntryBeforeFirst;
  p->recordNumber = 0;
  o->tag->ops->FillLowKey(o->tag, o->currentKey, KeyLength(o));
  o->pendingStatus = 0;
  return 0;
}

Result SetToEnd(IndexOrder* o) {
  TagPath* p = PathOf(o);
  p->entry = kEntryAfterLast;
  p->recordNumber = UINT32_MAX;
  o->tag->ops->FillHighKey(o->tag, o->currentKey, KeyLength(o));
  o->pendingStatus = 0;
  return 0;
}

Result GetPositionKey(IndexOrder* o, uint8_t* key, uint32_t* recordNumber) {
  if (key) std::memcpy(key, o->currentKey, KeyLength(o));
  if (recordNumber) *recordNumber = RecordOf(o);
  return 0;
}

// The key is a whole key of the tag, not a prefix. When the entry is missing, the path stands
// where it would belong, and the pending status keeps CheckPosition from taking a neighbour for
// the record sought. The range is not checked here.
Result SetToPositionKey(IndexOrder* o, const uint8_t* key, uint32_t recordNumber) {
  if (!key) return ErrInvalidParameter;
  std::memcpy(o->currentKey, key, KeyLength(o));
  PathOf(o)->recordNumber = recordNumber;
  o->pendingStatus = 0;
  bool lost = false;
  const Result r = Relocate(o, &lost);
  if (r && r != ErrEndOfTable) return r;
  if (!lost) return 0;
  o->pendingStatus = ErrNoCurrentRecord;
  return ErrRecordFiltered;
}

Result GetBookmark(IndexOrder* o, uint8_t* b) {
  if (!b) return ErrInvalidParameter;
  // Zeroing first leaves defined bytes behind a short key and for the levels beyond the depth: a
  // path of depth 3 fills slots 0 to 2 only.
  std::memset(b, 0, kOrderBookmarkSize);
  const TagPath* p = PathOf(o);
  StoreLe32(b + kBookmarkRecord, p->recordNumber);
  StoreLe16(b + kBookmarkPending, o->pendingStatus);
  StoreLe16(b + kBookmarkEntry, static_cast<uint16_t>(p->entry));
  std::memcpy(b + kBookmarkKey, o->currentKey, KeyLength(o));
  StoreLe16(b + kBookmarkWord, o->path.word);
  for (uint16_t i = 0; i < kBookmarkLevels && i < p->depth; ++i) {
    StoreLe32(b + kBookmarkPages + 4 * i, p->page[i]);
    StoreLe16(b + kBookmarkHandles + 2 * i, p->handle[i]);
    StoreLe16(b + kBookmarkIndexes + 2 * i, p->index[i]);
  }
  StoreLe16(b + kBookmarkSnapshot, o->tagChangeSnapshot);
  return 0;
}

// Nothing is sought here, so a bookmark whose entry has gone is accepted and CheckPosition finds
// the loss later. The bookmark must come from an order on the same tag, whose key length decides
// how many key bytes are taken.
Result SetToBookmark(IndexOrder* o, const uint8_t* b) {
  if (!b) return ErrInvalidParameter;
  PlaceBookmark(o, b);
  return 0;
}

// Compares the ends first, then the keys in the tag's order, then the record numbers: for equal
// keys, records 12 and 7 give 1. The ends are settled from the entry word because the key stored
// with them need not be an entry's.
Result CompareBookmarks(IndexOrder* o, const uint8_t* a, const uint8_t* b, int16_t* sign) {
  if (!a || !b || !sign) return ErrInvalidParameter;
  const auto ea = static_cast<int16_t>(LoadLe16(a + kBookmarkEntry));
  const auto eb = static_cast<int16_t>(LoadLe16(b + kBookmarkEntry));
  if (ea == kEntryBeforeFirst || ea == kEntryAfterLast) {
    *sign = ea == eb ? 0 : ea == kEntryBeforeFirst ? -1 : 1;
    return 0;
  }
  if (eb == kEntryBeforeFirst || eb == kEntryAfterLast) {
    *sign = eb == kEntryBeforeFirst ? 1 : -1;
    return 0;
  }
  const int c = ::CompareKeys(o->tag->order, a + kBookmarkKey, b + kBookmarkKey, KeyLength(o));
  if (c != 0) {
    *sign = Sign(c);
    return 0;
  }
  const uint32_t ra = LoadLe32(a + kBookmarkRecord);
  const uint32_t rb = LoadLe32(b + kBookmarkRecord);
  *sign = static_cast<int16_t>(rb < ra ? 1 : rb > ra ? -1 : 0);
  return 0;
}

Result CopyPosition(IndexOrder* o, IndexOrder* source) {
  // Page numbers and keys mean something only within one tag, so a source on another tag is
  // refused.
  if (!source || source->tag != o->tag) return ErrInvalidParameter;
  uint8_t* key = o->path.tag.key;
  o->path = source->path;
  o->path.tag.key = key;
  std::memcpy(o->currentKey, source->currentKey, KeyLength(o));
  o->pendingStatus = source->pendingStatus;
  o->rangeActive = source->rangeActive;
  o->lowLength = source->lowLength;
  o->highLength = source->highLength;
  o->lowInclusive = source->lowInclusive;
  o->noLowBound = source->noLowBound;
  o->highInclusive = source->highInclusive;
  o->noHighBound = source->noHighBound;
  std::memcpy(o->lowKey, source->lowKey, sizeof o->lowKey);
  std::memcpy(o->highKey, source->highKey, sizeof o->highKey);
  o->tagChangeSnapshot = static_cast<uint16_t>(o->tag->changeCounter - 1);
  return 0;
}

}  // namespace order
