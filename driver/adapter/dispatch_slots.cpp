// Driver dispatch slots that open a cursor adapter or work on one the engine hands in.
#include "adapter/dispatch_slots.h"

#include <cstring>

#include "abi/cursor_props.h"
#include "adapter/adapter_open.h"
#include "cursor/table_cursor.h"
#include "engine/binding.h"
#include "storage/dbf/dbf_file.h"

namespace {

constexpr uint16_t kHeaderBytes = 32;
constexpr uint16_t kLanguageDriverNameSize = 32;
// The count, the header length and the record length.
constexpr uint16_t kGeometryFirst = 4;
// The end is exclusive, so the guarded bytes are 4 to 11.
constexpr uint16_t kGeometryEnd = 12;
// The values are open mode, share mode, translation mode and temporary, in the order in which
// OpenTableSlot fills them. This set differs from the plain one only in translation mode 2.
constexpr OpenModes kLogicalShared{0, 0, 2, 0};
constexpr OpenModes kPlainShared{0, 0, 0, 0};

Result OpenPlain(void* database, const char* tableName, const OpenModes& modes, CursorAdapter** a) {
  return OpenCursorAdapter(database, tableName, nullptr, nullptr, nullptr, 0, modes, a);
}

}  // namespace

// The caller's cursor is written on failure too. It then gets whatever the open left in a, which
// starts as null.
Result OpenTableSlot(DriverObject*, void* database, const char* tableName, const char* driverType,
                     const char* indexFile, const char* indexTag, uint16_t indexNumber, uint16_t openMode,
                     uint16_t shareMode, uint16_t translationMode, uint16_t temporary, uint16_t, void** cursor) {
  if (!cursor) return ErrInvalidParameter;
  CursorAdapter* a = nullptr;
  Result r = OpenCursorAdapter(database, tableName, driverType, indexFile, indexTag, indexNumber,
                               OpenModes{openMode, shareMode, translationMode, temporary}, &a);
  *cursor = a;
  return r;
}

// The table is opened just for the question, and the count is set to 0 beforehand so that a failed
// open or query leaves a defined value.
Result CountOtherUsers(DriverObject*, void* database, const char* tableName, uint16_t* count) {
  if (!count) return ErrInvalidParameter;
  *count = 0;
  CursorAdapter* a = nullptr;
  if (Result r = OpenPlain(database, tableName, kLogicalShared, &a)) return r;
  uint16_t users = 0;
  Result r = a->ops->GetShareCount(a, &users);
  // The adapter opened above is itself one of the users and is taken off: a share count of 3 gives
  // 2. The test for 0 keeps the subtraction from wrapping to 65535.
  if (r == 0 && users > 0) *count = static_cast<uint16_t>(users - 1);
  a->ops->Close(a);
  return r;
}

Result GetLangDriverName(DriverObject* driver, const char* tableName, char* buffer) {
  if (!buffer) return ErrInvalidParameter;
  if (!tableName) {
    // The length is capped at one less than the field, so the copy ends inside it even when the
    // name has no NUL.
    size_t n = strnlen(driver->langDriverName, sizeof driver->langDriverName - 1);
    std::memcpy(buffer, driver->langDriverName, n);
    buffer[n] = '\0';
    return 0;
  }
  void* database = nullptr;
  // This slot gets no database from its caller, so the table name is resolved in the engine's
  // default one.
  if (Result r = EngineGetDefaultDatabase(0, 0, &database)) return r;
  CursorAdapter* a = nullptr;
  if (Result r = OpenPlain(database, tableName, kPlainShared, &a)) return r;
  uint16_t returned = 0;
  Result r = a->ops->GetProp(a, kPropLanguageDriver, kLanguageDriverNameSize, buffer, &returned);
  // The property's result is kept in r, so the adapter is closed on success and failure alike.
  a->ops->Close(a);
  return r;
}

Result GetHeaderBytes(DriverObject*, void* cursor, uint16_t size, void* buffer) {
  if (size > kHeaderBytes) return ErrNotSupported;
  // A null buffer is accepted only together with size 0, which copies nothing.
  if (!cursor || (size && !buffer)) return ErrInvalidParameter;
  const DbfFile* file = static_cast<CursorAdapter*>(cursor)->tableCursor->file;
  std::memcpy(buffer, file->header, size);
  return 0;
}

// The checks all come before the copy, so a refused call leaves the header in memory unchanged.
Result PutHeaderBytes(DriverObject*, void* cursor, uint16_t size, const void* buffer) {
  if (size > kHeaderBytes) return ErrNotSupported;
  if (!cursor || (size && !buffer)) return ErrInvalidParameter;
  TableCursor* c = static_cast<CursorAdapter*>(cursor)->tableCursor;
  DbfFile* file = c->file;
  // Either the cursor's mode or the file's own state is enough to refuse the write.
  if (c->openMode == kOpenReadOnly || file->readOnly) return ErrReadOnlyTable;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  // Only bytes that the caller really passed are compared. A size of 6 checks bytes 4 and 5, a
  // size of 4 or less checks none, and a size of 32 checks all eight.
  for (uint16_t i = kGeometryFirst; i < kGeometryEnd && i < size; ++i)
    if (bytes[i] != file->header[i]) return ErrInvalidParameter;
  // Whether the records are enciphered is the file's, decided at open.
  if (size > dbf::kCipherMark && bytes[dbf::kCipherMark] != file->header[dbf::kCipherMark]) return ErrInvalidParameter;
  std::memcpy(file->header, bytes, size);
  // The copy changes only the header in memory. The flag marks it as differing from the file.
  file->headerDirty = 1;
  return 0;
}
