// The CursorOps template and the patches a cursor applies to its own copy.
#include "cursor/cursor_blob.h"
#include "cursor/cursor_ops.h"
#include "cursor/cursor_slots.h"
#include "cursor/filter_list.h"
#include "cursor/index_build.h"
#include "cursor/index_order.h"
#include "cursor/navigation.h"
#include "cursor/order_list.h"
#include "cursor/record_delete.h"
#include "cursor/record_insert.h"
#include "cursor/record_modify.h"
#include "cursor/table_pack.h"
#include "engine/binding.h"
#include "frame/not_offered.h"

// Lists the routine behind each numbered slot of a cursor's operation table and swaps single slots
// on one cursor's copy. Slots count from 0, so GetCursorProps is 0, OpenBlob is 35 and
// GetFieldCompare is 81; the emptyN entries carry their own number and keep the count visible.
// Calls go through the copy, so a patch changes one cursor and leaves the template and other
// cursors alone. The record-image slots start with the plain routines, and SyncRecordImageSlots
// replaces them when a field map or rights are in force.
const CursorOps kCursorOpsTemplate = {
    .GetCursorProps = GetCursorProps,
    .GetFieldDescs = GetFieldDescs,
    .GetNextRecord = GetNextRecord,
    .GetPriorRecord = GetPriorRecord,
    .GetRecord = GetRecord,
    .GetRelativeRecord = GetRelativeRecord,
    .InitRecord = CursorInitRecord,
    .InsertRecord = CursorInsertRecord,
    .empty8 = nullptr,
    .empty9 = nullptr,
    .SetToBegin = SetToBegin,
    .SetToEnd = SetToEnd,
    .SetToCursor = SetToCursor,
    .GetBookmark = GetBookmark,
    .SetToBookmark = SetToBookmark,
    .CompareBookmarks = CompareBookmarks,
    .CloneCursor = CloneCursor,
    .OpenIndex = OpenIndex,
    .CloseIndex = CloseIndex,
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
    .FindOrder = FindOrder,
    .GetOrderPosition = GetOrderPosition,
    .empty31 = nullptr,
    .empty32 = nullptr,
    .empty33 = nullptr,
    .empty34 = nullptr,
    .OpenBlob = CursorOpenBlob,
    .GetBlobSize = CursorGetBlobSize,
    .GetBlob = CursorGetBlob,
    .PutBlob = CursorPutBlob,
    .TruncateBlob = CursorTruncateBlob,
    .FreeBlob = CursorFreeBlob,
    .CloseAllBlobs = CursorCloseAllBlobs,
    .empty42 = nullptr,
    .empty43 = nullptr,
    .AcquireTableLock = AcquireTableLock,
    .ReleaseTableLock = ReleaseTableLock,
    .ReleaseRecordLock = ReleaseRecordLock,
    .FlushTable = FlushTable,
    .RereadTable = RereadTable,
    .empty49 = nullptr,
    .IsRecordLocked = IsRecordLocked,
    .GetTableLockState = GetTableLockState,
    .IsTableShared = IsTableShared,
    .GetOrderDesc = GetOrderDesc,
    .ReadRecordBlock = ReadRecordBlock,
    .WriteRecordBlock = WriteRecordBlock,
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
    .BuildOrderKey = BuildOrderKey,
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
    .LinkOrder = LinkOrder,
    .GetFieldCompare = CursorGetFieldCompare,
    .PackTable = PackTable,
    .RegenerateIndexes = RegenerateIndexes,
    .EmptyTable = EmptyTable,
    .AddIndex = AddIndex,
    .GetShareCount = GetShareCount,
    .CompileTableExpression = CompileTableExpression,
    .GetEngineCursorHandle = GetEngineCursorHandle,
    .GetLanguageDriver = GetLanguageDriver,
    .ModifyRecord = CursorModifyRecord,
    .DeleteRecord = CursorDeleteRecord,
    .GetChangeCounter = GetChangeCounter,
    .ListLocks = ListCursorLocks,
    .RecallRecord = CursorRecallRecord,
    .InsertRecordAt = CursorInsertRecordAt,
    .FindFirstBlobField = FindFirstBlobField,
    .CopyBlobsFrom = NotOffered,
    .FindOrderByKey = FindOrderByKey,
    .GetOwner = GetOwner,
    .IsRecordNumberLocked = IsRecordNumberLocked,
    .SetOwner = SetOwner,
    .GetOrderDescs = GetOrderDescs,
    .RebuildFilterBitmap = RebuildFilterBitmap,
    .CountVisibleRecords = CountVisibleRecords,
};

// The record-changing slots of a read-only cursor refuse.
void ApplyReadOnlyPatch(CursorOps* ops) {
  // Assigning to the slot selects the NotOffered instance with that slot's signature, so one
  // template serves slots with different parameters. The normal insert routine is then never
  // entered through this copy.
  ops->InsertRecord = NotOffered<ErrReadOnlyTable>;
  // Block writes have a slot of their own, so refusing insert and modify alone would still let
  // records be changed here.
  ops->WriteRecordBlock = NotOffered<ErrReadOnlyTable>;
  // PutField and PutRecordImage stay usable because they only fill a buffer the caller passes. The
  // patch covers only calls made through these slots: AcquireTableLock stamps record 1 through the
  // file's operations and therefore tests openMode itself.
  ops->ModifyRecord = NotOffered<ErrReadOnlyTable>;
  ops->DeleteRecord = NotOffered<ErrReadOnlyTable>;
  // Recall is refused along with delete, since both change a stored record.
  ops->RecallRecord = NotOffered<ErrReadOnlyTable>;
  ops->InsertRecordAt = NotOffered<ErrReadOnlyTable>;
}

// Both comparison routines take the same parameters, so callers of the slot need no change. Until
// RestoreFieldCompare runs, every call through this cursor's slot gets the filter variant, so a
// compilation that fails must restore it too.
void PatchFilterCompare(CursorOps* ops) { ops->GetFieldCompare = CursorGetFieldFilterCompare; }
// Puts back the template's routine rather than a remembered one, so patches do not nest: after two
// patches, one restore already ends the filter variant.
void RestoreFieldCompare(CursorOps* ops) { ops->GetFieldCompare = CursorGetFieldCompare; }
