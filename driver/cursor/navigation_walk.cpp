// The record-by-record movements: next, prior, the current record, a record by number.
#include "cursor/checked_read.h"
#include "cursor/navigation.h"
#include "storage/dbf/dbf_file.h"

namespace {

bool Skippable(Result r) { return r == ErrRecordDeleted || r == ErrRecordFiltered; }

// A read that found the file ending before the record, rather than a filter that stopped the
// walk: forward the walk is at its end, backward it goes on below the records the file holds.
bool FileEndedBefore(const TableCursor* c, Result r) { return r == ErrEndOfTable && !c->pendingStatus; }

// One read that fills the record properties; the deleted flag is asked for only when they are.
Result ReadInto(TableCursor* c, uint32_t n, bool inSet, uint16_t lock, uint8_t* buffer, void* recProps) {
  uint16_t deleted = kDeletedUnknown;
  Result r = CheckedRead(c, n, inSet, lock, buffer, recProps ? &deleted : nullptr);
  FillRecordProps(recProps, n, deleted);
  return r;
}

// Puts the cursor after the last record when n lies beyond the end.
Result StopAtEnd(TableCursor* c, uint32_t n, bool* stopped) {
  if (Result r = BeyondEnd(c, n, stopped)) return r;
  if (*stopped) c->currentRecNo = kRecNoAfterLast;
  return 0;
}

// The walk over hidden records: reads without lock until a record passes, then, when a lock
// is wanted, once more with it (the record may have changed meanwhile).
Result Walk(TableCursor* c, bool forward, bool inSet, uint16_t lock, uint8_t* buffer, void* recProps) {
  for (;;) {
    if (forward) {
      bool stopped = false;
      if (Result r = StopAtEnd(c, c->currentRecNo, &stopped)) return r;
      if (stopped) return ErrEndOfTable;
    } else if (c->currentRecNo == kRecNoBeforeFirst) {
      return ErrBeginOfTable;
    }
    uint32_t n = c->currentRecNo;
    Result r = lock ? CheckedRead(c, n, inSet, 0, nullptr, nullptr) : ReadInto(c, n, inSet, 0, buffer, recProps);
    if (r == 0 && lock) {
      bool stopped = false;
      if (forward) {
        if (Result b = StopAtEnd(c, n, &stopped)) return b;
        if (stopped) return ErrEndOfTable;
      }
      r = ReadInto(c, n, false, lock, buffer, recProps);
    }
    if (FileEndedBefore(c, r)) {
      if (forward) {
        c->currentRecNo = kRecNoAfterLast;
        return r;
      }
      c->currentRecNo = c->file->recordCount + 1;
    } else if (!Skippable(r)) {
      return r;
    }
    if (Result a = Advance(c, forward, &inSet)) return a;
  }
}

}  // namespace

Result GetNextRecord(TableCursor* c, uint16_t lock, uint8_t* buffer, void* recProps) {
  if (c->currentRecNo == kRecNoAfterLast) {
    c->pendingStatus = 0;
    return ErrEndOfTable;
  }
  bool inSet = false;
  bool onCrack = c->pendingStatus != 0 && c->currentRecNo != kRecNoBeforeFirst;
  c->pendingStatus = 0;
  if (!onCrack)
    if (Result r = Advance(c, true, &inSet)) return r;
  if (!IsSimpleWalk(c)) return Walk(c, true, inSet, lock, buffer, recProps);
  bool stopped = false;
  if (Result r = StopAtEnd(c, c->currentRecNo, &stopped)) return r;
  if (stopped) return ErrEndOfTable;
  Result r = ReadInto(c, c->currentRecNo, inSet, lock, buffer, recProps);
  if (FileEndedBefore(c, r)) c->currentRecNo = kRecNoAfterLast;
  return r;
}

Result GetPriorRecord(TableCursor* c, uint16_t lock, uint8_t* buffer, void* recProps) {
  c->pendingStatus = 0;
  if (c->currentRecNo == kRecNoBeforeFirst) return ErrBeginOfTable;
  if (c->currentRecNo == kRecNoAfterLast) {
    uint32_t count = 0;
    if (Result r = FreshRecordCount(c, &count)) return r;
    c->currentRecNo = count + 1;
  }
  for (;;) {
    bool inSet = false;
    if (Result r = Advance(c, false, &inSet)) return r;
    if (!IsSimpleWalk(c)) return Walk(c, false, inSet, lock, buffer, recProps);
    if (c->currentRecNo == kRecNoBeforeFirst) return ErrBeginOfTable;
    Result r = ReadInto(c, c->currentRecNo, inSet, lock, buffer, recProps);
    if (!FileEndedBefore(c, r)) return r;
    c->currentRecNo = c->file->recordCount + 1;
  }
}

Result GetRecord(TableCursor* c, uint16_t lock, uint8_t* buffer, void* recProps) {
  if (c->pendingStatus) return c->pendingStatus;
  bool stopped = false;
  if (Result r = StopAtEnd(c, c->currentRecNo, &stopped)) return r;
  if (stopped) return ErrEndOfTable;
  if (c->currentRecNo == kRecNoBeforeFirst) return ErrBeginOfTable;
  bool inSet = false;
  if (Result r = TestCursorSet(c, c->currentRecNo, &inSet)) return r;
  Result r = ReadInto(c, c->currentRecNo, inSet, lock, buffer, recProps);
  return r == ErrRecordFiltered ? Result{ErrNoCurrentRecord} : r;
}

Result GetRecordAt(TableCursor* c, const uint32_t* recNo, uint16_t lock, uint8_t* buffer, void* recProps) {
  if (!recNo) return ErrInvalidParameter;
  uint32_t n = *recNo;
  bool stopped = false;
  if (Result r = StopAtEnd(c, n, &stopped)) return r;
  if (stopped) return ErrEndOfTable;
  if (n == kRecNoBeforeFirst) {
    c->currentRecNo = kRecNoBeforeFirst;
    return ErrBeginOfTable;
  }
  if (n == c->currentRecNo && c->pendingStatus) return c->pendingStatus;
  bool inSet = false;
  if (Result r = TestCursorSet(c, n, &inSet)) return r;
  Result r = ReadInto(c, n, inSet, lock, buffer, recProps);
  if (r) return r == ErrRecordFiltered ? Result{ErrNoCurrentRecord} : r;
  c->currentRecNo = n;
  c->pendingStatus = 0;
  return 0;
}

Result SetToRecNo(TableCursor* c, uint32_t recNo, uint8_t** image) {
  if (static_cast<int32_t>(recNo) <= 0) {
    c->currentRecNo = kRecNoBeforeFirst;
    return ErrBeginOfTable;
  }
  bool stopped = false;
  if (Result r = StopAtEnd(c, recNo, &stopped)) return r;
  if (stopped) return ErrEndOfTable;
  if (image)
    if (Result r = c->file->ops->ReadRecord(c->file, recNo, image)) return r;
  c->currentRecNo = recNo;
  c->pendingStatus = 0;
  return 0;
}
