// The two operation templates of a DbfFile. They differ only in record access (slots 5, 6
// and 18). The bulk record operations, the key scan and the protection slots answer
// ErrNotSupported until their implementations exist.
#include "storage/dbf/dbf_file_internal.h"

namespace dbf {
namespace {

Result Empty(DbfFile*) { return ErrNotSupported; }

Result WriteNewRecordsUnsupported(DbfFile*, uint32_t*, const uint8_t*, uint32_t*, const uint8_t* const*, uintptr_t,
                                  uintptr_t, uintptr_t, uintptr_t) {
  return ErrNotSupported;
}
Result PackUnsupported(DbfFile*, uintptr_t, uintptr_t) { return ErrNotSupported; }
Result ZapUnsupported(DbfFile*) { return ErrNotSupported; }
Result ScanKeysUnsupported(DbfFile*, uint32_t*, uint32_t*, uint8_t*, void*, void*, void*) { return ErrNotSupported; }
Result ReadRecordBatchUnsupported(DbfFile*, uint16_t, const void*, uint32_t*, uint32_t*, uint8_t*, void*, void*, void*,
                                  uint16_t, uint16_t*, uint16_t*) {
  return ErrNotSupported;
}
Result OpenGapUnsupported(DbfFile*, uint32_t) { return ErrNotSupported; }
Result GetProtectionUnsupported(DbfFile*, void*, uint16_t*) { return ErrNotSupported; }
Result SetProtectionUnsupported(DbfFile*, const void*) { return ErrNotSupported; }

constexpr DbfFileOps MakeOps(decltype(DbfFileOps::GetRecordForUpdate) get, decltype(DbfFileOps::ReleaseRecord) release,
                             decltype(DbfFileOps::ReadRecord) read) {
  return DbfFileOps{
      {ReadBlock, WriteBlock, ReadBlocks, WriteBlocks, FlushHeader},
      get,
      release,
      AppendRecords,
      Empty,
      Empty,
      CloseDbfFile,
      RefreshRecordCount,
      BlankRecord,
      WriteNewRecordsUnsupported,
      PackUnsupported,
      ZapUnsupported,
      GetLastUpdate,
      WriteTagFlags,
      read,
      ScanKeysUnsupported,
      Flush,
      EndSharedUpdate,
      Empty,
      ReadRecordBatchUnsupported,
      OpenGapUnsupported,
      IsUnshared,
      AddWatch,
      RemoveWatch,
      Rename,
      DropLastRecords,
      GetProtectionUnsupported,
      SetProtectionUnsupported,
      ChangeShareMode,
  };
}

}  // namespace
}  // namespace dbf

const DbfFileOps ExclusiveDbfOps =
    dbf::MakeOps(dbf::ExclusiveGetRecordForUpdate, dbf::ExclusiveReleaseRecord, dbf::ExclusiveReadRecord);
const DbfFileOps SharedDbfOps = dbf::MakeOps(dbf::SharedGetRecordForUpdate, dbf::SharedReleaseRecord, dbf::SharedReadRecord);
