// The table's name in its index or memo file, for a table renamed under another name.
#include <cstring>

#include "abi/byte_order.h"
#include "create/create_paths.h"
#include "create/table_maintenance.h"
#include "create/table_remove.h"
#include "engine/binding.h"
#include "frame/driver_globals.h"

namespace {

constexpr uint16_t kExclusive = 16;
constexpr uint32_t kIndexHeaderBytes = 512;
constexpr size_t kIndexMonth = 2;
constexpr size_t kIndexName = 4;
constexpr size_t kIndexNameSize = 16;  // 15 characters and the NUL
constexpr uint32_t kMemoHeaderBytes = 24;
constexpr size_t kMemoName = 8;
constexpr size_t kMemoNameSize = 9;
constexpr size_t kMemoMark = 18;
constexpr uint16_t kLevel4MemoMark = 0x0102;

// The seek to the start makes the read independent of the file position. A short read counts as a
// failure, so the callers never work on a partly filled header.
Result ReadHeader(uint16_t handle, uint8_t* bytes, uint32_t size) {
  uint32_t at = 0, done = 0;
  if (EngineFileSeek(handle, 0, 0, &at) != 0 || EngineFileReadCount(handle, bytes, size, &done) != 0 || done != size)
    return ErrReadFailed;
  return 0;
}

Result WriteHeader(uint16_t handle, const uint8_t* bytes, uint32_t size) {
  uint32_t at = 0, done = 0;
  if (EngineFileSeek(handle, 0, 0, &at) != 0 || EngineFileWriteCount(handle, bytes, size, &done) != 0 || done != size)
    return ErrWriteFailed;
  return 0;
}

// The name part, upper case, zero-padded over the field's bytes; cut to leave a NUL when
// terminated is set.
void PutName(const char* newName, bool withoutAnyExtension, uint8_t* field, size_t size, bool terminated) {
  char name[kIndexNameSize + 1] = {};
  // The index field gets at most 15 characters, so its sixteenth byte stays NUL. The memo field
  // may use all 9 of its bytes, which is why the limit is one higher there and name has room for a
  // NUL beyond it.
  TableNameOf(newName, withoutAnyExtension, name, terminated ? size : size + 1);
  EngineLdUpperName(g_driver.langDriver, name);
  std::memset(field, 0, size);
  // The field was cleared first, so a shorter name leaves no remains of the old one.
  std::memcpy(field, name, strnlen(name, size));
}

Result RecordInIndex(const char* newName, uint16_t handle) {
  uint8_t header[kIndexHeaderBytes];
  if (Result r = ReadHeader(handle, header, sizeof header)) return r;
  const uint8_t month = header[kIndexMonth];
  // Month 0 ends the call with success and no write, while a month above 12 is refused. Either way
  // the file stays unchanged.
  if (month == 0) return 0;
  if (month > 12) return ErrInconsistent;
  PutName(newName, true, header + kIndexName, kIndexNameSize, true);
  return WriteHeader(handle, header, sizeof header);
}

Result RecordInMemo(const char* newName, uint16_t handle) {
  uint8_t header[kMemoHeaderBytes];
  if (Result r = ReadHeader(handle, header, sizeof header)) return r;
  // A memo file with another mark is left alone, and this counts as success.
  if (LoadLe16(header + kMemoMark) != kLevel4MemoMark) return 0;
  PutName(newName, false, header + kMemoName, kMemoNameSize, false);
  return WriteHeader(handle, header, sizeof header);
}

}  // namespace

Result RecordTableName(const char* newName, const char* path, uint16_t fileKind) {
  // Other kinds succeed at once, even with null names, since this test comes before the pointer
  // check.
  if (fileKind != kFileKindIndex && fileKind != kFileKindMemo) return 0;
  if (!newName || !path) return ErrInvalidParameter;
  // This must come before the exclusive open. When it fails, the same error is given for a memo
  // file as for an index.
  if (!LetParkedGo(path)) return ErrIndexAlreadyOpen;
  uint16_t handle = 0;
  Result r = EngineFileOpen(path, kExclusive, &handle, 0);
  // Only for an index does a failed open turn into ErrIndexNotFound. A memo file keeps the
  // engine's own code.
  if (r) return r == ErrCannotOpen && fileKind == kFileKindIndex ? Result{ErrIndexNotFound} : r;
  r = fileKind == kFileKindIndex ? RecordInIndex(newName, handle) : RecordInMemo(newName, handle);
  // The handle is closed whatever the recording gave, and r still holds that result.
  EngineFileClose(handle);
  return r;
}
