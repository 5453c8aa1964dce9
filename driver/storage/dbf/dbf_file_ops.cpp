// The two operation templates of a DbfFile. They differ only in record access (slots 5, 6
// and 18); an enciphered table's object replaces slot 17 in its copy.
#include "frame/not_offered.h"
#include "storage/dbf/dbf_file_internal.h"

namespace dbf {
namespace {

// The get and release passed in must belong together: the shared get leaves pinnedBlock and
// pinnedOffset unset, so the exclusive release would copy its buffer into whatever block was
// pinned before.
constexpr DbfFileOps MakeOps(decltype(DbfFileOps::GetRecordForUpdate) get, decltype(DbfFileOps::ReleaseRecord) release,
                             decltype(DbfFileOps::ReadRecord) read) {
  // Designated initializers must follow the declaration order of the slots; one left out still
  // compiles, so slots without an operation name NotOffered explicitly.
  return DbfFileOps{
      .cache =
          {
              .ReadBlock = ReadBlock,
              .WriteBlock = WriteBlock,
              .ReadBlocks = ReadBlocks,
              .WriteBlocks = WriteBlocks,
              .FlushHeader = FlushHeader,
          },
      .GetRecordForUpdate = get,
      .ReleaseRecord = release,
      .AppendRecords = AppendRecords,
      .Empty8 = NotOffered,
      .Empty9 = NotOffered,
      .Close = CloseDbfFile,
      .RefreshRecordCount = RefreshRecordCount,
      .BlankRecord = BlankRecord,
      .WriteNewRecords = WriteNewRecords,
      .Pack = Pack,
      .Zap = Zap,
      .GetLastUpdate = GetLastUpdate,
      .WriteTagFlags = WriteTagFlags,
      .ReadRecord = read,
      .ScanKeys = ScanKeys,
      .Flush = Flush,
      .EndSharedUpdate = EndSharedUpdate,
      .Empty22 = NotOffered,
      .ReadRecordBatch = ReadRecordBatch,
      .OpenGap = OpenGap,
      .IsUnshared = IsUnshared,
      .AddWatch = AddWatch,
      .RemoveWatch = RemoveWatch,
      .Rename = Rename,
      .DropLastRecords = DropLastRecords,
      .GetProtection = GetProtection,
      .SetProtection = SetProtection,
      .ChangeShareMode = ChangeShareMode,
  };
}

}  // namespace
}  // namespace dbf

// An update works on the pinned cache block, or on recordBuffer when the record straddles blocks
// or is enciphered; release only dirties cache blocks.
const DbfFileOps ExclusiveDbfOps =
    dbf::MakeOps(dbf::ExclusiveGetRecordForUpdate, dbf::ExclusiveReleaseRecord, dbf::ExclusiveReadRecord);
// Release writes the record to the file at once, then patches cached blocks. Reads use the cache
// but drop the file's blocks once over 1000 ms have passed since the last refresh: at 1001, not at
// 1000.
const DbfFileOps SharedDbfOps =
    dbf::MakeOps(dbf::SharedGetRecordForUpdate, dbf::SharedReleaseRecord, dbf::SharedReadRecord);
