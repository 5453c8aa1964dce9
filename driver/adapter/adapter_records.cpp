// Record changes through the adapter in natural order. Each takes the change stamp afterwards,
// so that a change made through this cursor is not reported back to it as made elsewhere.
#include "adapter/adapter_forward.h"
#include "adapter/adapter_slots.h"

// word may be null. It is set to 0 only after a successful insert, so on failure the caller's
// value stays as it was.
Result AdapterInsertRecord(CursorAdapter* a, uint16_t lockAfter, const uint8_t* record, uint16_t keepPosition,
                           uint16_t* word) {
  if (!record) return ErrInvalidParameter;
  Result r = Ops(a).InsertRecord(a->tableCursor, lockAfter, record, keepPosition);
  if (r) return r;
  if (word) *word = 0;
  TakeChangeStamp(a);
  return 0;
}

// The stamp is taken whether or not the delete succeeded, and the delete's own result is kept in r
// and returned.
Result AdapterDeleteRecord(CursorAdapter* a, uint8_t* before) {
  Result r = Ops(a).DeleteRecord(a->tableCursor, 0, before);
  TakeChangeStamp(a);
  return r;
}

Result AdapterModifyRecord(CursorAdapter* a, const uint8_t* record, uint16_t keepPosition, uint16_t releaseLock,
                           uint16_t* word) {
  if (!record) return ErrInvalidParameter;
  Result r = Ops(a).ModifyRecord(a->tableCursor, 0, record, keepPosition, releaseLock);
  if (r) return r;
  if (word) *word = 0;
  TakeChangeStamp(a);
  return 0;
}

// The stamp also follows a failed write, so that any records written before the failure count as
// this cursor's own changes.
Result AdapterWriteRecordBlock(CursorAdapter* a, uint32_t* count, const uint8_t* records, const uint16_t* indexes) {
  Result r = Ops(a).WriteRecordBlock(a->tableCursor, count, records, indexes);
  TakeChangeStamp(a);
  return r;
}

// The insert goes through the adapter's operation table, so the entry in force there does the
// work. The local word only gives that call somewhere to store its answer, which is dropped.
Result AdapterInsertPlain(CursorAdapter* a, const uint8_t* record) {
  uint16_t word = 0;
  return a->ops->InsertRecord(a, 0, record, 0, &word);
}

Result AdapterRecallRecord(CursorAdapter* a) {
  Result r = Ops(a).RecallRecord(a->tableCursor, 0);
  TakeChangeStamp(a);
  return r;
}

Result AdapterInsertRecordAt(CursorAdapter* a, uint16_t unused, const uint8_t* record) {
  if (!record) return ErrInvalidParameter;
  Result r = Ops(a).InsertRecordAt(a->tableCursor, unused, record);
  // A refused insert leaves the stamp alone, unlike a failed delete or recall.
  if (r == 0) TakeChangeStamp(a);
  return r;
}
