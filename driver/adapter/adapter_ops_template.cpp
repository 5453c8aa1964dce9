// The adapter's natural-order template and the patch that switches the order-dependent slots.
#include "adapter/adapter_ops_template.h"

#include "adapter/adapter_forward.h"
#include "adapter/adapter_order.h"
#include "adapter/adapter_slots.h"
#include "frame/not_offered.h"

namespace {

// Returns an error without touching the table cursor, so a caller of slot 66 sees a failure where
// the Accept slots report success.
Result Refused(CursorAdapter*) { return ErrRequestRefused; }
// Slots 35, 36, 75 and 76 accept the call and do nothing.
Result Accept(CursorAdapter*) { return 0; }

}  // namespace

// NewAdapter copies this table into each adapter, so later patches change that copy and not this
// one. The initializers must follow the order in which AdapterOps declares its members, and a slot
// left out would be a null pointer, which is why unused slots still get a function. Every slot in
// ORDER_DEPENDENT_SLOTS has an adapter function here and not a plain Forward, because its work
// differs once an order is active. slot31 names its own error code.
const AdapterOps kAdapterOpsTemplate = {
    .GetCursorProps = AdapterGetCursorProps,
    .GetFieldDescs = Forward<&CursorOps::GetFieldDescs>,
    .GetNextRecord = AdapterGetNextRecord,
    .GetPriorRecord = AdapterGetPriorRecord,
    .GetRecord = AdapterGetRecord,
    .GetRelativeRecord = AdapterGetRelativeRecord,
    .InitRecord = Forward<&CursorOps::InitRecord>,
    .InsertRecord = AdapterInsertRecord,
    .DeleteRecord = AdapterDeleteRecord,
    .ModifyRecord = AdapterModifyRecord,
    .SetToBegin = AdapterSetToBegin,
    .SetToEnd = AdapterSetToEnd,
    .SetToCursor = AdapterSetToCursor,
    .GetBookmark = AdapterGetBookmark,
    .SetToBookmark = AdapterSetToBookmark,
    .CompareBookmarks = AdapterCompareBookmarks,
    .Clone = AdapterClone,
    .OpenIndexByName = AdapterOpenIndexByName,
    .CloseIndexByName = AdapterCloseIndexByName,
    .SwitchOrder = AdapterSwitchOrder,
    .GetOneOrderDesc = AdapterGetOneOrderDesc,
    .Seek = AdapterSeek,
    .ExtractKey = AdapterExtractKey,
    .SetRange = AdapterSetRange,
    .slot24 = NotOffered,
    .slot25 = NotOffered,
    .GetRecordCount = Forward<&CursorOps::GetRecordCount>,
    .Close = AdapterClose,
    .GetField = Forward<&CursorOps::GetField>,
    .PutField = Forward<&CursorOps::PutField>,
    .IsFieldBlank = Forward<&CursorOps::IsFieldBlank>,
    .slot31 = NotOffered<ErrNotSupportedHere>,
    .GetTableCursor = AdapterGetTableCursor,
    .GetOrderPosition = AdapterGetOrderPosition,
    .MoveCheck = AdapterMoveCheck,
    .slot35 = Accept,
    .slot36 = Accept,
    .slot37 = NotOffered,
    .EngineRequest = AdapterEngineRequest,
    .ReadRecordBlock = AdapterReadRecordBlock,
    .WriteRecordBlock = AdapterWriteRecordBlock,
    .GetFieldCompare = Forward<&CursorOps::GetFieldCompare>,
    .OpenBlob = Forward<&CursorOps::OpenBlob>,
    .GetBlobSize = Forward<&CursorOps::GetBlobSize>,
    .GetBlob = Forward<&CursorOps::GetBlob>,
    .PutBlob = Forward<&CursorOps::PutBlob>,
    .TruncateBlob = Forward<&CursorOps::TruncateBlob>,
    .FreeBlob = Forward<&CursorOps::FreeBlob>,
    .GoToRecNo = AdapterGoToRecNo,
    .slot49 = NotOffered,
    .slot50 = NotOffered,
    .AcquireTableLock = Forward<&CursorOps::AcquireTableLock>,
    .ReleaseTableLock = Forward<&CursorOps::ReleaseTableLock>,
    .ReleaseRecordLock = Forward<&CursorOps::ReleaseRecordLock>,
    .FlushTable = Forward<&CursorOps::FlushTable>,
    .Reread = AdapterReread,
    .slot56 = NotOffered,
    .slot57 = NotOffered,
    .SetPendingStatus = AdapterSetPendingStatus,
    .RefreshRecord = AdapterRefreshRecord,
    .PackTable = AdapterPackTable,
    .EmptyTable = AdapterEmptyTable,
    .IsRecordLocked = Forward<&CursorOps::IsRecordLocked>,
    .GetTableLockState = Forward<&CursorOps::GetTableLockState>,
    .IsTableShared = Forward<&CursorOps::IsTableShared>,
    .AddIndex = AdapterAddIndex,
    .slot66 = Refused,
    .GetShareCount = Forward<&CursorOps::GetShareCount>,
    .RegenerateIndexes = AdapterRegenerateIndexes,
    .slot69 = NotOffered,
    .slot70 = NotOffered,
    .GetOrderDesc = Forward<&CursorOps::GetOrderDesc>,
    .ListLocks = Forward<&CursorOps::ListLocks>,
    .slot73 = NotOffered,
    .slot74 = NotOffered,
    .slot75 = Accept,
    .slot76 = Accept,
    .slot77 = NotOffered,
    .GetLanguageDriver = Forward<&CursorOps::GetLanguageDriver>,
    .CompileTableExpression = Forward<&CursorOps::CompileTableExpression>,
    .EngineRequestEx = AdapterEngineRequestEx,
    .InsertPlain = AdapterInsertPlain,
    .CompareWithKey = AdapterCompareWithKey,
    .GetRecordForKey = AdapterGetRecordForKey,
    .SetFieldMap = Forward<&CursorOps::SetFieldMap>,
    .RecallRecord = AdapterRecallRecord,
    .InsertRecordAt = AdapterInsertRecordAt,
    .CopyBlobsFrom = AdapterCopyBlobsFrom,
    .AddFilter = Forward<&CursorOps::AddFilter>,
    .DropFilter = Forward<&CursorOps::DropFilter>,
    .ActivateFilter = Forward<&CursorOps::ActivateFilter>,
    .DeactivateFilter = Forward<&CursorOps::DeactivateFilter>,
    .CountRecords = AdapterCountRecords,
    .slot93 = NotOffered,
    .SetFieldMapSelf = AdapterSetFieldMapSelf,
    .MakePermanent = Forward<&CursorOps::MakePermanent>,
    .GetProp = Forward<&CursorOps::GetProp>,
    .SetProp = Forward<&CursorOps::SetProp>,
    .GetOrderDescs = AdapterGetOrderDescs,
    .GetFieldOrigin = Forward<&CursorOps::GetFieldOrigin>,
    .GetFilterInfo = Forward<&CursorOps::GetFilterInfo>,
};

// Writes to the adapter's own table, so other adapters on the same table keep their order. It only
// assigns, so applying it twice gives the same table. Call it through SetActiveOrder, which sets
// activeOrder first; with a null activeOrder the patched slots would dereference null.
void ApplyOrderSlots(AdapterOps* ops) {
#define PATCH(slot) ops->slot = kAdapterOrderSlots.slot;
  // Expands to one assignment for each listed slot: PATCH(Seek) becomes ops->Seek =
  // kAdapterOrderSlots.Seek, which puts OrderSeek in place of AdapterSeek. A slot added to the
  // list but not filled in kAdapterOrderSlots would be patched in as null.
  ORDER_DEPENDENT_SLOTS(PATCH)
#undef PATCH
}

// Needs no record of what was patched, since the template supplies the natural functions. It can
// therefore run on a table that is already in natural order, as happens when SetActiveOrder gets
// null twice.
void ApplyNaturalSlots(AdapterOps* ops) {
#define RESTORE(slot) ops->slot = kAdapterOpsTemplate.slot;
  // Walks the same list as ApplyOrderSlots, so exactly the slots patched there are put back:
  // RESTORE(Seek) brings AdapterSeek back. Slots outside the list are left alone in both
  // directions.
  ORDER_DEPENDENT_SLOTS(RESTORE)
#undef RESTORE
}
