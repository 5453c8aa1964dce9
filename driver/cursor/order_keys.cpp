// Key maintenance through an order: a record's key, the comparison of a change's old and new
// keys, the insertion of a key and the replacement of a changed one, and sorted appends. Every
// key change raises the tag's change counter, so that the other orders on the tag relocate.
#include <cstring>

#include "abi/byte_order.h"
#include "cursor/order_internal.h"

namespace order {
namespace {

// The entry of (key, recordNumber) sought for insertion: ErrRecordFiltered when it is not
// there and the path stands where it belongs; 0 when it is there already.
Result SeekInsertion(IndexOrder* o, const uint8_t* key, uint32_t recordNumber, uint16_t* exactKey) {
  const SearchRequest s{key, KeyLength(o), 0, recordNumber, kSeekInsertion, 0};
  return o->tag->ops->Seek(o->tag, PathOf(o), &s, exactKey);
}

// Deletes the entry (key, recordNumber) when the tag holds it.
Result DeleteEntry(IndexOrder* o, const uint8_t* key, uint32_t recordNumber) {
  IndexTag* t = o->tag;
  const SearchRequest s{key, KeyLength(o), 0, recordNumber, kSeekExact, 0};
  uint16_t exact = 0;
  Result r = t->ops->Seek(t, PathOf(o), &s, &exact);
  if (r == ErrRecordFiltered || r == ErrEndOfTable) return 0;
  if (r) return r;
  if ((r = t->ops->DeleteKey(t, PathOf(o)))) return r;
  CountKeyChange(o);
  return 0;
}

// Inserts (key, recordNumber) unless the tag holds that entry, or the key in a unique tag. The
// order stands on the entry afterwards.
Result InsertEntry(IndexOrder* o, const uint8_t* key, uint32_t recordNumber) {
  uint16_t exactKey = 0;
  Result r = SeekInsertion(o, key, recordNumber, &exactKey);
  if (r == 0) return 0;
  if (r != ErrRecordFiltered) return r;
  if (exactKey && DescWord(o, kIndexDescUnique)) return 0;
  IndexTag* t = o->tag;
  if ((r = t->ops->InsertKey(t, PathOf(o), key, recordNumber))) return r;
  o->pendingStatus = 0;
  CountKeyChange(o);
  return 0;
}

// Runs a change of the tag: on failure, and when the caller keeps its position, the order
// stands where it stood before (relocating when the tag changed meanwhile).
template <typename Change>
Result KeepingPosition(IndexOrder* o, uint16_t keep, Change&& change) {
  SavedPosition saved;
  SavePosition(o, &saved);
  const Result r = change();
  if (r || keep) RestorePosition(o, saved);
  return r;
}

}  // namespace

Result ComputeKey(IndexOrder* o, const uint8_t* record, uint32_t recordNumber, uint8_t* key, uint16_t* inFor) {
  if (!record || !key) return ErrInvalidParameter;
  if (recordNumber == 0) recordNumber = RecordOf(o);
  return o->tag->ops->BuildKey(o->tag, record, recordNumber, key, inFor);
}

Result KeysEqual(IndexOrder* o, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uint16_t* equal) {
  if (!equal) return ErrInvalidParameter;
  *equal = o->oldInFor && o->newInFor && ::CompareKeys(o->tag->order, o->oldKey, o->newKey, KeyLength(o)) == 0;
  return 0;
}

Result InsertKey(IndexOrder* o, const uint8_t* record, uint32_t recordNumber, uint16_t keep) {
  if (OutOfDate(o)) return 0;
  uint8_t key[kMaxKeyLength];
  uint16_t inFor = 0;
  if (record) {
    if (Result r = ComputeKey(o, record, recordNumber, key, &inFor)) return r;
  } else {
    std::memcpy(key, o->newKey, KeyLength(o));
    inFor = o->newInFor;
  }
  if (!inFor) return 0;
  return KeepingPosition(o, keep, [&] { return InsertEntry(o, key, recordNumber); });
}

Result ReplaceKey(IndexOrder* o, uint32_t recordNumber, const void*, const void*, uint16_t keep) {
  if (OutOfDate(o)) return 0;
  return KeepingPosition(o, keep, [&] {
    if (Result r = DeleteEntry(o, o->oldKey, recordNumber)) return r;
    if (!o->newInFor) return Result{0};
    return InsertEntry(o, o->newKey, recordNumber);
  });
}

// Entries in the key layout of GetKeyLayout, record numbers big-endian. A unique tag takes
// them one by one, the first of equal keys only; the order then stands after its last key.
Result AppendSorted(IndexOrder* o, uint32_t* count, const uint8_t* entries, const uint8_t* const* pointers) {
  if (!count || (!entries && !pointers)) return ErrInvalidParameter;
  IndexTag* t = o->tag;
  if (!DescWord(o, kIndexDescUnique)) {
    const Result r = t->ops->AppendSorted(t, PathOf(o), entries, count, pointers);
    if (*count) CountKeyChange(o);
    return r;
  }
  uint16_t keyLength = 0, entrySize = 0, keyOffset = 0, recordOffset = 0;
  t->ops->GetKeyLayout(t, &keyLength, &entrySize, &keyOffset, &recordOffset);
  uint32_t done = 0;
  Result r = 0;
  for (; done < *count; ++done) {
    const uint8_t* e = pointers ? pointers[done] : entries + static_cast<size_t>(done) * entrySize;
    if ((r = InsertEntry(o, e + keyOffset, LoadBe32(e + recordOffset)))) break;
  }
  *count = done;
  SetToEnd(o);
  return r;
}

}  // namespace order
