#include "cursor/record_insert.h"

#include <cstring>

#include "cursor/append_locks.h"
#include "cursor/checked_read.h"
#include "cursor/filter_list.h"
#include "cursor/index_build.h"
#include "cursor/lock_stamp.h"
#include "cursor/order_upkeep.h"
#include "cursor/record_blobs.h"
#include "cursor/table_pack.h"
#include "storage/dbf/dbf_file.h"
#include "storage/lock/lock_manager.h"

namespace {

constexpr int16_t kNoWait = 0;

}  // namespace

Result CursorInitRecord(TableCursor* c, uint8_t* record) {
  if (!record) return ErrInvalidParameter;
  std::memset(record, ' ', CallerRecordSize(c));
  return 0;
}

Result CursorInsertRecord(TableCursor* c, uint16_t lockAfter, const uint8_t* record, uint16_t keepPosition) {
  if (!record) return ErrInvalidParameter;
  const RightsBlock* rights = c->translation.rights;
  if (rights && !rights->insert) return ErrNoTableRight;
  DbfFile* f = c->file;
  TableLock* h = c->tableLock;
  AppendLocks locks{h};
  if (Result r = locks.Take()) return r;
  uint32_t n = 0;
  if (Result r = f->ops->AppendRecords(f, 1, &n)) return r;
  uint16_t slot = 0;
  if (Result r = h->ops->LockRecord(h, &n, kNoWait, &slot)) {
    static_cast<void>(f->ops->DropLastRecords(f, 1));
    return r;
  }
  locks.ReleaseGuard();
  auto undoAppend = [&](Result r) {
    static_cast<void>(f->ops->DropLastRecords(f, 1));
    static_cast<void>(h->ops->UnlockRecordAt(h, slot));
    return r;
  };
  uint8_t* stored = nullptr;
  if (f->ops->GetRecordForUpdate(f, n, &stored, 0) != 0) return undoAppend(ErrNotFound);
  const bool blobs = f->memo != nullptr && !c->inBlockWrite;
  bool keysApplied = false;
  auto fail = [&](Result r) {
    if (keysApplied) UndoKeyChanges(c, n, true);
    static_cast<void>(EndKeyChanges(c, false));
    if (blobs) static_cast<void>(FinishRecordBlobs(c, nullptr, false));
    static_cast<void>(f->ops->ReleaseRecord(f, 0));
    return undoAppend(r);
  };
  // Fields the caller's record does not carry (a field map, fields the rights hide) are blank.
  if (c->translation.mapCount || rights) f->ops->BlankRecord(f, stored);
  if (blobs)
    if (Result r = CheckRecordBlobs(c, record, nullptr)) return fail(r);
  c->ops->PutRecordImage(c, record, stored);
  if (!c->suppressLockStamp) StampRecordLockField(f, stored, true);
  if (Result r = BeginKeyChanges(c, n, nullptr, stored)) return fail(r);
  if (Result r = ApplyKeyChanges(c, n, keepPosition, true)) return fail(r);
  keysApplied = true;
  if (blobs) {
    if (Result r = CommitRecordBlobs(c, record, nullptr)) return fail(r);
    PlaceRecordBlobs(c, record, nullptr, stored);
  }
  UpdateTrackingCursors(f, stored, n);
  Result r = f->ops->ReleaseRecord(f, 1);
  const bool written = r == 0;
  if (!written) UndoKeyChanges(c, n, true);
  if (Result e = EndKeyChanges(c, written); e && !r) r = e;
  if (blobs) {
    Result finished = FinishRecordBlobs(c, nullptr, written);
    if (r == 0) r = finished;
  }
  if (!written) return undoAppend(r);
  if (!lockAfter) static_cast<void>(h->ops->UnlockRecordAt(h, slot));
  if (!keepPosition) c->currentRecNo = n;
  return r;
}

Result CursorInsertRecordAt(TableCursor* c, uint16_t, const uint8_t* record) {
  if (!record) return ErrInvalidParameter;
  DbfFile* f = c->file;
  if (f->shareMode != kShareExclusive) return ErrExclusiveNeeded;
  if (f->useCount != 1) return ErrTableShared;
  const RightsBlock* rights = c->translation.rights;
  if (rights && !rights->insert) return ErrNoTableRight;
  if (!TagsUsedAlone(c)) return ErrTableShared;
  uint32_t t = c->currentRecNo;
  if (t == kRecNoBeforeFirst) {
    t = 1;
  } else if (t > INT32_MAX) {
    c->currentRecNo = kRecNoBeforeFirst;
    return ErrBeginOfTable;
  } else {
    uint32_t count = 0;
    if (Result r = FreshRecordCount(c, &count)) return r;
    if (t > count) t = count + 1;
  }
  uint32_t n = 0;
  if (Result r = f->ops->AppendRecords(f, 1, &n)) return r;
  bool moved = false;
  auto undo = [&](Result r) {
    if (moved) static_cast<void>(CloseGap(f, t));
    static_cast<void>(f->ops->DropLastRecords(f, 1));
    return r;
  };
  // A gap that could not be opened whole was closed again by the file.
  if (n != t)
    if (Result r = f->ops->OpenGap(f, t)) return undo(r);
  moved = n != t;
  const bool blobs = f->memo != nullptr && !c->inBlockWrite;
  if (blobs) {
    Result r = CheckRecordBlobs(c, record, nullptr);
    if (r == 0) r = CommitRecordBlobs(c, record, nullptr);
    if (r) {
      static_cast<void>(FinishRecordBlobs(c, nullptr, false));
      return undo(r);
    }
  }
  uint8_t* stored = nullptr;
  if (f->ops->GetRecordForUpdate(f, t, &stored, 0) != 0) {
    if (blobs) static_cast<void>(FinishRecordBlobs(c, nullptr, false));
    return undo(ErrNotFound);
  }
  if (c->translation.mapCount || rights) f->ops->BlankRecord(f, stored);
  c->ops->PutRecordImage(c, record, stored);
  if (blobs) PlaceRecordBlobs(c, record, nullptr, stored);
  StampRecordLockField(f, stored, true);
  Result r = f->ops->ReleaseRecord(f, 1);
  if (blobs) {
    Result finished = FinishRecordBlobs(c, nullptr, r == 0);
    if (r == 0) r = finished;
  }
  if (r) return undo(r);
  // The records after it have new numbers: the indexes and the filters' sets are made again.
  const Result regenerated = RegenerateIndexes(c, nullptr);
  const Result rebuilt = c->filterState ? c->ops->RebuildFilterBitmap(c, 1) : Result{0};
  c->currentRecNo = t;
  c->pendingStatus = 0;
  return regenerated ? regenerated : rebuilt;
}
