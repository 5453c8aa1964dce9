// Blocks of records in one call: the read of consecutive visible records through the file's
// batch read, and the write of a block of new records, in one piece through the file's bulk
// append when no order, field map or rights ask for each record to be inserted on its own.
#include <vector>

#include "cursor/append_locks.h"
#include "cursor/checked_read.h"
#include "cursor/filter_list.h"
#include "cursor/navigation.h"
#include "cursor/record_insert.h"
#include "expr/filter_node.h"
#include "storage/dbf/dbf_batch.h"
#include "storage/dbf/dbf_file.h"

namespace {

constexpr uint64_t kMaxBlockBytes = 65536;

void CopyThroughCursor(void* context, const uint8_t* record, uint8_t* out) {
  auto* c = static_cast<TableCursor*>(context);
  c->ops->GetRecordImage(c, record, out);
}

int16_t EvaluateThroughCursor(void* context, const uint8_t* record, uint32_t n, bool inSet) {
  return EvaluateCursorFilters(static_cast<TableCursor*>(context), record, n, inSet);
}

}  // namespace

Result ReadRecordBlock(TableCursor* c, uint32_t* count, uint8_t* buffer, uint16_t, const uint32_t* recNos) {
  if (recNos) return ErrNotSupported;
  if (!count) return ErrInvalidParameter;
  const RightsBlock* rights = c->translation.rights;
  if (rights && !rights->read) return ErrNoTableRight;
  const uint32_t want = *count;
  const uint16_t size = CallerRecordSize(c);
  if (static_cast<uint64_t>(want) * size > kMaxBlockBytes) return ErrRecordTooLong;
  *count = 0;
  if (want == 0) return 0;
  if (!buffer) return ErrInvalidParameter;
  const bool onCrack = c->pendingStatus != 0 && c->currentRecNo != kRecNoBeforeFirst;
  if (!onCrack && c->currentRecNo != kRecNoAfterLast) ++c->currentRecNo;
  c->pendingStatus = 0;
  bool beyond = c->currentRecNo == kRecNoAfterLast;
  if (!beyond)
    if (Result r = BeyondEnd(c, c->currentRecNo, &beyond)) return r;
  if (beyond) {
    c->currentRecNo = kRecNoAfterLast;
    return ErrEndOfTable;
  }

  const BatchCopy copy{CopyThroughCursor, c, size};
  const BatchFilter filter{EvaluateThroughCursor, c};
  const bool translated = c->translation.mapCount != 0 || rights != nullptr;
  RecordSet* set = c->bitmap;
  const uint16_t setMode = !set ? 0 : c->bitmapValid == kSetExact ? kSetExact : kSetSuperset;
  uint32_t record = c->currentRecNo, delivered = want;
  uint16_t stale = 0, stopped = 0;
  DbfFile* f = c->file;
  Result r = f->ops->ReadRecordBatch(f, c->includeDeleted, translated ? &copy : nullptr, &record, &delivered, buffer,
                                     c->filterState ? &filter : nullptr, set, setMode, &stale, &stopped);
  *count = delivered;
  c->currentRecNo = record;
  if (stale) c->ops->RebuildFilterBitmap(c, -1);
  if (stopped) {
    // On a crack at the record the filter stopped at, as a single read leaves it.
    c->pendingStatus = ErrEndOfTable;
    return ErrEndOfTable;
  }
  if (r != ErrEndOfTable) return r;
  if (delivered == 0) {
    c->currentRecNo = kRecNoAfterLast;
  } else {
    // On a crack after the last record delivered: the next read finds the end, a prior read
    // the last record.
    c->currentRecNo = f->recordCount + 1;
    c->pendingStatus = ErrEndOfTable;
  }
  return ErrEndOfTable;
}

Result WriteRecordBlock(TableCursor* c, uint32_t* count, const uint8_t* records, const uint16_t* indexes) {
  if (!count) return ErrInvalidParameter;
  const RightsBlock* rights = c->translation.rights;
  if (rights && (!rights->modify || !rights->insert)) return ErrNoTableRight;
  const uint32_t n = *count;
  if (n == 0) return 0;
  if (!records) return ErrInvalidParameter;
  const auto* pointers = reinterpret_cast<const uint8_t* const*>(records);
  const size_t size = CallerRecordSize(c);
  auto recordAt = [&](uint32_t i) { return indexes ? pointers[indexes[i]] : records + i * size; };

  if (c->orders || c->translation.mapCount || rights) {
    c->inBlockWrite = 1;
    for (uint32_t i = 0; i < n; ++i) {
      if (Result r = c->ops->InsertRecord(c, 0, recordAt(i), 0)) {
        *count = i;
        c->inBlockWrite = 0;
        return r;
      }
    }
    c->inBlockWrite = 0;
    return 0;
  }

  std::vector<const uint8_t*> list;
  if (indexes) {
    try {
      list.resize(n);
    } catch (const std::bad_alloc&) {
      return ErrNoMemory;
    }
    for (uint32_t i = 0; i < n; ++i) list[i] = recordAt(i);
  }
  DbfFile* f = c->file;
  AppendLocks locks{c->tableLock};
  if (Result r = locks.Take()) {
    *count = 0;
    return r;
  }
  uint32_t first = 0;
  if (Result r = f->ops->AppendRecords(f, n, &first)) {
    *count = 0;
    return r;
  }
  uint32_t last = first, written = n;
  const Result r =
      f->ops->WriteNewRecords(f, &last, indexes ? nullptr : records, &written, indexes ? list.data() : nullptr);
  *count = written;
  if (written) c->currentRecNo = last;
  // The cursors that track the file's changes see every new record.
  if (f->watchCount)
    for (uint32_t i = 0; i < written; ++i) UpdateTrackingCursors(f, recordAt(i), first + i);
  return r;
}
