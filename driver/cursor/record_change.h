// What the changes of a stored record share (modify, delete, recall): the record a change
// names, the record lock it takes on a shared file, and the pinned record it works on with the
// bytes it held before.
#pragma once
#include <cstdint>

#include "cursor/table_cursor.h"

// recNo 0 is the current record. A number before the first record moves the cursor before it
// (ErrBeginOfTable), one past the last (after the count was read again from the header) after
// it (ErrEndOfTable).
Result ResolveChangeRecord(TableCursor* c, uint32_t* recNo);

// The record lock of one change. On a shared file the change locks its record, waiting as the
// engine's lock service does without a limit; a lock the cursor's client holds already is used
// and kept (own is then false). An exclusively opened file takes no record lock.
struct ChangeLock {
  TableLock* holder = nullptr;
  uint32_t recNo = 0;
  uint16_t slot = 0;       // the holder's entry of the lock, when slotKnown
  bool slotKnown = false;  // the change locked the record, or found the client's lock
  bool own = false;
};
Result LockChangeRecord(TableCursor* c, uint32_t recNo, ChangeLock* lock);
// Gives the lock back when the change took it, or when release is set and the client holds it.
void UnlockChangeRecord(const ChangeLock& lock, bool release);

// A stored record obtained for a change: resolved (recNo 0 the current record), locked and
// pinned with GetRecordForUpdate. old (the cursor's scratch record) holds its bytes as they
// were: the old keys come from them, and the stored record gets them back when the change is
// given up.
struct PinnedRecord {
  ChangeLock lock;
  uint32_t recNo = 0;
  uint8_t* stored = nullptr;
  uint8_t* old = nullptr;
};
Result PinChangeRecord(TableCursor* c, uint32_t recNo, PinnedRecord* pinned);
// Gives the change up: the stored record's bytes back, released unchanged, and the lock the
// change took given back.
void DropChange(TableCursor* c, const PinnedRecord& pinned);
// Writes the changed stored record after its keys were applied: the cursors that track the
// file learn it first, and its old bytes again when the write fails, whose keys are then
// given back; the orders' updates end either way. *written tells whether the record was
// written; the result is the write's failure or else the orders'.
Result WriteChange(TableCursor* c, const PinnedRecord& pinned, bool* written);
