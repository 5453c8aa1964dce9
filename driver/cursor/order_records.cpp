// Record changes through an order: the record the order stands on is checked first (ends,
// crack, relocation, range), then the cursor's own operation changes it. With a range, a
// record the caller keeps locked, or inserts with a lock, must keep its key inside the range.
#include "cursor/order_internal.h"
#include "cursor/table_cursor.h"

namespace order {
namespace {

// Whether the key record would have (record number recordNumber) lies inside the range; a
// record that leaves the FOR condition has no key there.
Result KeyInRange(IndexOrder* o, const uint8_t* record, uint32_t recordNumber, bool* inside) {
  TableCursor* c = o->cursor;
  uint8_t key[kMaxKeyLength];
  uint16_t inFor = 0;
  if (Result r = c->ops->BuildOrderKey(c, o, record, key, &inFor, recordNumber)) return r;
  *inside = inFor && RangeSide(o, key) == 0;
  return 0;
}

}  // namespace

Result DeleteRecord(IndexOrder* o, uint8_t* record) {
  if (Result r = CheckPosition(o)) return r;
  TableCursor* c = o->cursor;
  return c->ops->DeleteRecord(c, RecordOf(o), record);
}

Result RecallRecord(IndexOrder* o) {
  if (Result r = CheckPosition(o)) return r;
  TableCursor* c = o->cursor;
  return c->ops->RecallRecord(c, RecordOf(o));
}

Result ModifyRecord(IndexOrder* o, const uint8_t* record, uint16_t keep, uint16_t releaseLock, uint16_t* keyChanged) {
  if (!record) return ErrInvalidParameter;
  if (Result r = CheckPosition(o)) return r;
  TableCursor* c = o->cursor;
  const uint32_t n = RecordOf(o);
  if (o->rangeActive && !releaseLock) {
    uint16_t locked = 0;
    if (Result r = c->ops->IsRecordNumberLocked(c, n, &locked)) return r;
    bool inside = true;
    if (locked)
      if (Result r = KeyInRange(o, record, n, &inside)) return r;
    if (!inside) return ErrKeyOutOfRange;
  }
  o->changed = 0;
  const Result r = c->ops->ModifyRecord(c, n, record, keep, releaseLock);
  if (keyChanged) *keyChanged = o->changed;
  return r;
}

Result InsertRecord(IndexOrder* o, uint16_t lockAfter, const uint8_t* record, uint16_t keep, uint16_t* one) {
  if (!record) return ErrInvalidParameter;
  TableCursor* c = o->cursor;
  if (o->rangeActive && lockAfter) {
    uint32_t count = 0;
    if (Result r = c->ops->GetRecordCount(c, &count)) return r;
    bool inside = true;
    if (Result r = KeyInRange(o, record, count + 1, &inside)) return r;
    if (!inside) return ErrKeyOutOfRange;
  }
  const Result r = c->ops->InsertRecord(c, lockAfter, record, keep);
  if (r == 0 && one) *one = 1;
  return r;
}

}  // namespace order
