#include "cursor/table_pack.h"

#include <cstring>
#include <vector>

#include "cursor/index_build.h"
#include "cursor/index_order.h"
#include "cursor/lock_stamp.h"
#include "cursor/navigation.h"
#include "cursor/order_upkeep.h"
#include "cursor/record_blobs.h"
#include "storage/dbf/dbf_file.h"

namespace {

bool TagsAlone(TableCursor* c) {
  for (IndexOrder* o = c->orders; o; o = o->next) {
    uint16_t users = 0;
    o->ops->GetTagUseCount(o, &users);
    if (users != 1) return false;
  }
  return true;
}

bool MayDelete(const TableCursor* c) { return !c->translation.rights || c->translation.rights->remove; }

// Moves records t + 1 .. count one place down, taking back an opened gap.
Result CloseGap(DbfFile* f, uint32_t t) {
  const uint32_t count = f->recordCount;
  std::vector<uint8_t> moving(f->recordLength);
  for (uint32_t k = t; k < count; ++k) {
    uint8_t* from = nullptr;
    if (Result r = f->ops->ReadRecord(f, k + 1, &from)) return r;
    std::memcpy(moving.data(), from, f->recordLength);
    uint8_t* to = nullptr;
    if (Result r = f->ops->GetRecordForUpdate(f, k, &to, 0)) return r;
    std::memcpy(to, moving.data(), f->recordLength);
    if (Result r = f->ops->ReleaseRecord(f, 1)) return r;
  }
  return 0;
}

}  // namespace

Result PackTable(TableCursor* c, uint16_t regenerateIndexes) {
  DbfFile* f = c->file;
  if (f->shareMode != kShareExclusive) return ErrExclusiveNeeded;
  if (f->useCount != 1) return ErrTableShared;
  if (regenerateIndexes && !TagsAlone(c)) return ErrTableShared;
  if (!MayDelete(c)) return ErrNoTableRight;
  if (c->openMode == kOpenReadOnly) return ErrReadOnlyTable;
  // An open BLOB holds the memo file the pack replaces.
  if (c->openBlobCount) return ErrInUse;
  if (Result r = f->ops->Pack(f, c->engineHandle, 0)) {
    SuspendOrders(c);
    return r;
  }
  SetToBegin(c);
  Result r = 0;
  if (regenerateIndexes)
    r = RegenerateIndexes(c, nullptr);
  else
    SuspendOrders(c);
  c->ops->RebuildFilterBitmap(c, 1);
  return r;
}

Result EmptyTable(TableCursor* c) {
  DbfFile* f = c->file;
  if (f->shareMode != kShareExclusive || f->useCount != 1 || !TagsAlone(c)) return ErrTableShared;
  if (!MayDelete(c)) return ErrNoTableRight;
  if (c->openMode == kOpenReadOnly) return ErrReadOnlyTable;
  if (c->openBlobCount) return ErrInUse;
  if (Result r = f->ops->Zap(f)) {
    SuspendOrders(c);
    return r;
  }
  SetToBegin(c);
  Result r = RegenerateIndexes(c, nullptr);
  c->ops->RebuildFilterBitmap(c, 1);
  return r;
}

Result InsertRecordAt(TableCursor* c, uint16_t, const uint8_t* record) {
  if (!record) return ErrInvalidParameter;
  DbfFile* f = c->file;
  if (f->shareMode != kShareExclusive) return ErrExclusiveNeeded;
  if (f->useCount != 1 || !TagsAlone(c)) return ErrTableShared;
  const RightsBlock* rights = c->translation.rights;
  if (rights && !rights->insert) return ErrNoTableRight;
  if (static_cast<int32_t>(c->currentRecNo) < 0) {
    c->currentRecNo = kRecNoBeforeFirst;
    return ErrBeginOfTable;
  }
  uint32_t t = c->currentRecNo == kRecNoBeforeFirst ? 1 : c->currentRecNo;
  if (t > f->recordCount) {
    uint32_t count = 0;
    if (Result r = f->ops->RefreshRecordCount(f, &count)) return r;
    if (t > count) t = count + 1;
  }
  uint32_t n = 0;
  if (Result r = f->ops->AppendRecords(f, 1, &n)) return r;
  bool gap = false;
  auto undo = [&](Result r) {
    if (gap) static_cast<void>(CloseGap(f, t));
    static_cast<void>(f->ops->DropLastRecords(f, 1));
    SuspendOrders(c);
    return r;
  };
  if (n != t) {
    if (Result r = f->ops->OpenGap(f, t)) return undo(r);
    gap = true;
  }
  const bool blobs = f->memo != nullptr && !c->inBlockWrite;
  if (blobs)
    if (Result r = CheckRecordBlobs(c, record, nullptr)) return undo(r);
  if (blobs)
    if (Result r = CommitRecordBlobs(c, record, nullptr)) {
      static_cast<void>(FinishRecordBlobs(c, nullptr, false));
      return undo(r);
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
  const Result released = f->ops->ReleaseRecord(f, 1);
  if (blobs) static_cast<void>(FinishRecordBlobs(c, nullptr, released == 0));
  if (released) return undo(released);
  const Result r = RegenerateIndexes(c, nullptr);
  c->ops->RebuildFilterBitmap(c, 1);
  // The rebuild walked the table; the cursor stands on the record it inserted.
  c->currentRecNo = t;
  c->pendingStatus = 0;
  return r;
}
