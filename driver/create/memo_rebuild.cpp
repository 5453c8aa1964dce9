// A lost memo file made again, empty, and the references to it in the records blanked, so that
// the table opens again with its memo, OLE and binary values empty.
#include <cstring>

#include "abi/field_types.h"
#include "create/create_paths.h"
#include "create/table_maintenance.h"
#include "engine/binding.h"
#include "storage/dbf/dbf_file.h"
#include "storage/lock/lock_manager.h"
#include "storage/memo/memo_file.h"

namespace {

constexpr uint16_t kExclusive = 16;
constexpr uint16_t kRebuiltBlockSize = 1024;
constexpr size_t kMemoTableName = 9;
// BlankReferences clears exactly this many bytes at a field's offset, so each type that IsBlob
// accepts must store a reference of this width.
constexpr uint8_t kBlobReferenceWidth = 10;

bool IsBlob(uint16_t type) { return type == PhysMemo || type == PhysOle || type == PhysBinary; }

// Reads a whole header rather than one byte, so a file shorter than a header gives
// ErrHeaderCorrupt; a failed open gives ErrFileCorrupt. *version has a meaning only when the
// result is 0.
Result ReadVersion(const char* path, uint8_t* version) {
  uint16_t handle = 0;
  if (EngineFileOpen(path, kExclusive, &handle, 0) != 0) return ErrFileCorrupt;
  uint8_t header[dbf::kHeaderSize];
  uint32_t at = 0, done = 0;
  Result r = EngineFileSeek(handle, 0, 0, &at) == 0 && EngineFileReadCount(handle, header, sizeof header, &done) == 0 &&
                     done == sizeof header
                 ? Result{0}
                 : Result{ErrHeaderCorrupt};
  EngineFileClose(handle);
  *version = header[0];
  return r;
}

// Visits records 1 to recordCount, deleted ones included, and stops at the first error, with the
// records before it already blanked.
Result BlankReferences(DbfFile* f) {
  for (uint32_t n = 1; n <= f->recordCount; ++n) {
    uint8_t* record = nullptr;
    if (Result r = f->ops->GetRecordForUpdate(f, n, &record, 0)) return r;
    for (uint16_t i = 0; i < f->fieldCount; ++i) {
      const FieldDesc& d = f->nativeDescs[i];
      if (IsBlob(d.type)) std::memset(record + d.offset, ' ', kBlobReferenceWidth);
    }
    // The 1 hands the record back as changed; with 0 the blanks would not count as a change.
    if (Result r = f->ops->ReleaseRecord(f, 1)) return r;
  }
  return 0;
}

}  // namespace

bool MemoFileLost(const char* path) {
  uint8_t version = 0;
  char memo[kMaxPath + 1];
  // A table whose version cannot be read is not reported as having lost its memo.
  if (ReadVersion(path, &version) != 0 || version == dbf::kVersionForeignMemo) return false;
  const uint8_t kind = version & dbf::kMemoKindMask;
  if (kind != dbf::kMemoKindDbt4 && kind != dbf::kMemoKindDbt3) return false;
  return dbf::CompanionPath(path, 'T', memo, sizeof memo) && !EngineFileExists(memo);
}

Result RebuildLostMemo(const char* path) {
  uint8_t version = 0;
  if (Result r = ReadVersion(path, &version)) return r;
  if (version == dbf::kVersionForeignMemo) return ErrNotSupported;
  char memo[kMaxPath + 1], name[kMemoTableName + 1];
  if (!dbf::CompanionPath(path, 'T', memo, sizeof memo)) return ErrInvalidFileName;
  TableNameOf(path, false, name, sizeof name);
  const uint8_t kind = version & dbf::kMemoKindMask;
  if (kind != dbf::kMemoKindDbt4 && kind != dbf::kMemoKindDbt3) return ErrHeaderCorrupt;
  // The memo comes before the open below, which would otherwise meet a table without its memo
  // file. A later failure leaves the new memo in place.
  const Result made =
      kind == dbf::kMemoKindDbt4 ? CreateDbt4File(memo, name, kRebuiltBlockSize, 0) : CreateDbt3File(memo);
  if (made) return ErrFileCorrupt;
  Result r = 0;
  DbfFile* f = nullptr;
  TableLock* lock = nullptr;
  uint16_t hasProduction = 0;
  if ((r = OpenDbfFile(path, 0, 1, &f, &hasProduction, &lock, 0, nullptr))) return r;
  r = BlankReferences(f);
  if (lock) lock->ops->Release(lock);
  const Result closed = f->ops->Close(f);
  return r ? r : closed;
}
