// The CursorOps template and the patches a cursor applies to its own copy.
#include "cursor/cursor_blob.h"
#include "cursor/cursor_ops.h"
#include "cursor/cursor_slots.h"
#include "cursor/filter_list.h"
#include "cursor/navigation.h"
#include "engine/binding.h"

namespace {

// A slot whose operation belongs to a part of the cursor core that is not built yet: it
// answers as an operation that is not offered.
template <typename... Args>
Result NotBuilt(TableCursor*, Args...) {
  return ErrNotSupported;
}

// Index files cannot be read yet. One that is not there is told apart all the same, so that
// the production-index procedure offers what suits a missing index.
Result OpenIndexNotBuilt(TableCursor*, const char* path, uint16_t, uint16_t) {
  return path && EngineFileExists(path) != 1 ? ErrIndexNotFound : ErrNotSupported;
}

// The record-changing slots of a read-only cursor.
Result ReadOnlyInsert(TableCursor*, uint16_t, const uint8_t*, uint16_t) { return ErrReadOnlyTable; }
Result ReadOnlyWriteBlock(TableCursor*, uint32_t*, const uint8_t*, const uint16_t*) { return ErrReadOnlyTable; }
Result ReadOnlyModify(TableCursor*, uint32_t, const uint8_t*, uint16_t, uint16_t) { return ErrReadOnlyTable; }
Result ReadOnlyDelete(TableCursor*, uint32_t, uint8_t*) { return ErrReadOnlyTable; }
Result ReadOnlyRecall(TableCursor*, uint32_t) { return ErrReadOnlyTable; }
Result ReadOnlyInsertAt(TableCursor*, uint16_t, const uint8_t*) { return ErrReadOnlyTable; }

}  // namespace

const CursorOps kCursorOpsTemplate = {
    .GetCursorProps = GetCursorProps,
    .GetFieldDescs = GetFieldDescs,
    .GetNextRecord = GetNextRecord,
    .GetPriorRecord = GetPriorRecord,
    .GetRecord = GetRecord,
    .GetRelativeRecord = GetRelativeRecord,
    .InitRecord = NotBuilt,
    .InsertRecord = NotBuilt,
    .empty8 = nullptr,
    .empty9 = nullptr,
    .SetToBegin = SetToBegin,
    .SetToEnd = SetToEnd,
    .SetToCursor = SetToCursor,
    .GetBookmark = GetBookmark,
    .SetToBookmark = SetToBookmark,
    .CompareBookmarks = CompareBookmarks,
    .CloneCursor = CloneCursor,
    .OpenIndex = OpenIndexNotBuilt,
    .CloseIndex = NotBuilt,
    .empty19 = nullptr,
    .empty20 = nullptr,
    .GetRecordAt = GetRecordAt,
    .GetRecordCount = GetRecordCount,
    .CloseCursor = CloseCursor,
    .GetField = CursorGetField,
    .PutField = CursorPutField,
    .IsFieldBlank = CursorIsFieldBlank,
    .empty27 = nullptr,
    .empty28 = nullptr,
    .FindOrder = NotBuilt,
    .GetOrderPosition = NotBuilt,
    .empty31 = nullptr,
    .empty32 = nullptr,
    .empty33 = nullptr,
    .empty34 = nullptr,
    .OpenBlob = CursorOpenBlob,
    .GetBlobSize = CursorGetBlobSize,
    .GetBlob = CursorGetBlob,
    .PutBlob = NotBuilt,
    .TruncateBlob = NotBuilt,
    .FreeBlob = CursorFreeBlob,
    .CloseAllBlobs = CursorCloseAllBlobs,
    .empty42 = nullptr,
    .empty43 = nullptr,
    .AcquireTableLock = AcquireTableLock,
    .ReleaseTableLock = ReleaseTableLock,
    .ReleaseRecordLock = ReleaseRecordLock,
    .FlushTable = NotBuilt,
    .RereadTable = RereadTable,
    .empty49 = nullptr,
    .IsRecordLocked = IsRecordLocked,
    .GetTableLockState = GetTableLockState,
    .IsTableShared = IsTableShared,
    .GetOrderDesc = NotBuilt,
    .ReadRecordBlock = ReadRecordBlock,
    .WriteRecordBlock = NotBuilt,
    .empty56 = nullptr,
    .SetFieldMap = CursorSetFieldMap,
    .AddFilter = AddFilter,
    .DropFilter = DropFilter,
    .ActivateFilter = ActivateFilter,
    .DeactivateFilter = DeactivateFilter,
    .SetPendingStatus = SetPendingStatus,
    .MakePermanent = MakePermanent,
    .GetProp = GetProp,
    .SetProp = SetProp,
    .GetFieldOrigin = GetFieldOrigin,
    .GetFilterInfo = GetFilterInfo,
    .GetRecNo = GetRecNo,
    .BuildOrderKey = NotBuilt,
    .GetTableName = GetTableName,
    .GetRecordSize = GetRecordSize,
    .SetToRecNo = SetToRecNo,
    .PutRecordImage = CursorPutRecordImage,
    .GetRecordImage = CursorGetRecordImage,
    .GetSoftDelete = GetSoftDelete,
    .HasFilters = HasFilters,
    .GetTranslationMode = GetTranslationMode,
    .GetBookmarkSize = GetBookmarkSize,
    .MoveRelative = MoveRelative,
    .LinkOrder = NotBuilt,
    .GetFieldCompare = CursorGetFieldCompare,
    .PackTable = NotBuilt,
    .RegenerateIndexes = NotBuilt,
    .EmptyTable = NotBuilt,
    .AddIndex = NotBuilt,
    .GetShareCount = GetShareCount,
    .CompileTableExpression = CompileTableExpression,
    .GetEngineCursorHandle = GetEngineCursorHandle,
    .GetLanguageDriver = GetLanguageDriver,
    .ModifyRecord = NotBuilt,
    .DeleteRecord = NotBuilt,
    .GetChangeCounter = GetChangeCounter,
    .ListLocks = ListCursorLocks,
    .RecallRecord = NotBuilt,
    .InsertRecordAt = NotBuilt,
    .FindFirstBlobField = FindFirstBlobField,
    .CopyBlobsFrom = NotBuilt,
    .FindOrderByKey = NotBuilt,
    .GetOwner = GetOwner,
    .IsRecordNumberLocked = IsRecordNumberLocked,
    .SetOwner = SetOwner,
    .GetOrderDescs = NotBuilt,
    .RebuildFilterBitmap = RebuildFilterBitmap,
    .CountVisibleRecords = CountVisibleRecords,
};

void ApplyReadOnlyPatch(CursorOps* ops) {
  ops->InsertRecord = ReadOnlyInsert;
  ops->WriteRecordBlock = ReadOnlyWriteBlock;
  ops->ModifyRecord = ReadOnlyModify;
  ops->DeleteRecord = ReadOnlyDelete;
  ops->RecallRecord = ReadOnlyRecall;
  ops->InsertRecordAt = ReadOnlyInsertAt;
}

void PatchFilterCompare(CursorOps* ops) { ops->GetFieldCompare = CursorGetFieldFilterCompare; }
void RestoreFieldCompare(CursorOps* ops) { ops->GetFieldCompare = CursorGetFieldCompare; }
