// Seeking in an order: by key, equal, after or at-or-after, with whole or partial character
// keys; a record by its key; and comparing a key with another or with the current record's.
// A seek leaves the order on a crack before the entry it found, so that the next
// GetNextRecord delivers that entry.
#include <cstring>

#include "cursor/order_internal.h"
#include "cursor/table_cursor.h"
#include "storage/dbf/dbf_file.h"

namespace order {
namespace {

bool Hidden(Result r) { return r == ErrRecordDeleted || r == ErrNoCurrentRecord; }

// The search key: the key given (length bytes; 0 is the whole key, a part only of a character
// key) or the key of a given record.
Result SearchKey(IndexOrder* o, uint16_t keyGiven, uint16_t* length, const void* keyOrRecord, uint8_t* key) {
  const uint16_t keyLength = KeyLength(o);
  if (!keyOrRecord) return ErrInvalidParameter;
  if (*length == 0) *length = keyLength;
  if (*length > keyLength || (*length != keyLength && !IsCharacterKey(o))) return ErrInvalidParameter;
  if (keyGiven) {
    std::memcpy(key, keyOrRecord, *length);
    return 0;
  }
  uint16_t inFor = 0;
  return ComputeKey(o, static_cast<const uint8_t*>(keyOrRecord), 0, key, &inFor);
}

// The rest of a partial key, for what the order remembers of the search: the lowest key
// characters stand before every key with that beginning.
void FillRest(IndexOrder* o, uint8_t* key, uint16_t length, bool high) {
  IndexTag* t = o->tag;
  const uint16_t rest = static_cast<uint16_t>(KeyLength(o) - length);
  if (!rest) return;
  if (high)
    t->ops->FillHighKey(t, key + length, rest);
  else
    t->ops->FillLowKey(t, key + length, rest);
}

Result SeekKey(IndexOrder* o, const uint8_t* key, uint16_t length, uint16_t tagMode, uint16_t* exact) {
  IndexTag* t = o->tag;
  const SearchRequest s{key, length, o->languageDriver, 0, tagMode, o->callbackFilterMode};
  const Result r = t->ops->Seek(t, PathOf(o), &s, exact);
  o->tagChangeSnapshot = t->changeCounter;
  return r;
}

// From the entry an exact seek found, over the entries of the same key to the first the cursor
// delivers (into buffer). None of them: the order stands on a crack after them and
// ErrRecordFiltered is the answer.
Result VisibilityWalk(IndexOrder* o, const uint8_t* key, uint16_t length, uint8_t* buffer) {
  TableCursor* c = o->cursor;
  if (Result r = c->ops->RereadTable(c)) return r;
  for (;;) {
    Result r = ReadCurrent(o, 0, buffer, nullptr);
    if (r == ErrEndOfTable) o->pendingStatus = ErrEndOfTable;
    if (!Hidden(r)) return r;
    int32_t moved = 0;
    r = o->tag->ops->Skip(o->tag, PathOf(o), 1, &moved);
    if (r && r != ErrEndOfTable) return r;
    if (r || CompareKeys(o, o->currentKey, key, length) != 0) {
      o->pendingStatus = ErrNoCurrentRecord;
      return ErrRecordFiltered;
    }
  }
}

}  // namespace

Result SetToKey(IndexOrder* o, uint16_t mode, uint16_t keyGiven, uint16_t length, const void* key) {
  if (mode > kOrderSeekAtOrAfter) return ErrInvalidParameter;
  uint8_t search[kMaxKeyLength];
  if (Result r = SearchKey(o, keyGiven, &length, key, search)) return r;
  // Past every key with a partial key's beginning: the rest holds the highest characters.
  FillRest(o, search, length, mode == kOrderSeekAfter);
  if (mode == kOrderSeekAfter) length = KeyLength(o);
  uint16_t exact = 0;
  Result r = SeekKey(o, search, length, mode == kOrderSeekAfter ? kSeekAfterEqual : kSeekFirstEqual, &exact);
  if (r == 0 && mode == kOrderSeekEqual && !exact) r = ErrRecordFiltered;
  if (r == 0) r = CheckRange(o);
  if (mode == kOrderSeekEqual) {
    if (r == 0 && !IsPlainWalk(o)) r = VisibilityWalk(o, search, length, nullptr);
    if (r) r = ErrRecordFiltered;
  } else {
    r = 0;
  }
  std::memcpy(o->currentKey, search, KeyLength(o));
  if (mode == kOrderSeekAfter) PathOf(o)->recordNumber = kRecordAfterAll;
  o->pendingStatus = ErrNoCurrentRecord;
  return r;
}

Result GetRecordForKey(IndexOrder* o, uint16_t keyGiven, uint16_t length, const void* key, uint8_t* buffer) {
  uint8_t search[kMaxKeyLength];
  if (Result r = SearchKey(o, keyGiven, &length, key, search)) return r;
  FillRest(o, search, length, false);
  std::memcpy(o->currentKey, search, KeyLength(o));
  o->pendingStatus = 0;
  if (const int side = RangeSide(o, search)) {
    PathOf(o)->entry = side < 0 ? kEntryBeforeFirst : kEntryAfterLast;
    return side < 0 ? ErrBeginOfTable : ErrEndOfTable;
  }
  uint16_t exact = 0;
  Result r = SeekKey(o, search, length, kSeekFirstEqual, &exact);
  if ((r && r != ErrEndOfTable) || (r == 0 && exact && !buffer && IsPlainWalk(o))) return r;
  if (r || !exact) {
    o->pendingStatus = ErrNoCurrentRecord;
    return ErrRecordFiltered;
  }
  return VisibilityWalk(o, search, length, buffer);
}

Result CompareWithKey(IndexOrder* o, const uint8_t* key, const uint8_t* other, uint16_t length, int16_t* sign) {
  if (!key || !sign) return ErrInvalidParameter;
  const uint16_t keyLength = KeyLength(o);
  if (length == 0 || length > keyLength) length = keyLength;
  uint8_t own[kMaxKeyLength];
  if (!other) {
    if (Result r = GetRecord(o, 0, nullptr, nullptr)) return r;
    DbfFile* f = o->cursor->file;
    uint8_t* image = nullptr;
    if (Result r = f->ops->ReadRecord(f, RecordOf(o), &image)) return r;
    uint16_t inFor = 0;
    if (Result r = ComputeKey(o, image, RecordOf(o), own, &inFor)) return r;
    if (!inFor) return ErrKeyBuildFailed;
    other = own;
  }
  const int c = CompareKeys(o, key, other, length);
  *sign = static_cast<int16_t>(c < 0 ? -1 : c > 0 ? 1 : 0);
  return 0;
}

}  // namespace order
