/*
 * Creates tables and does small repairs on them for the engine, mostly by turning slot arguments
 * into full paths and handing these to the creation and maintenance functions. Creating a
 * temporary table is the longest path: the files are made first, the table is then opened
 * exclusively through a cursor adapter, and its described indexes are opened one by one. A failure
 * after the files exist closes the cursor before the leftovers are deleted. The repair slots build
 * their path from database and table name in one shared helper.
 */
#include "adapter/create_slots.h"

#include <cstring>

#include "abi/byte_order.h"
#include "abi/open_modes.h"
#include "adapter/adapter_open.h"
#include "create/create_paths.h"
#include "create/table_create.h"
#include "create/table_maintenance.h"
#include "create/table_remove.h"
#include "cursor/table_cursor.h"
#include "engine/database_name.h"
#include "frame/driver_globals.h"
#include "storage/dbf/dbf_file.h"

namespace {

constexpr OpenModes kPlainShared{0, 0, 0, 0};
// A temporary table is the creator's alone: exclusive, and its files go at its last close.
constexpr OpenModes kTemporaryOpen{0, 1, 0, 1};

// The tests run from left to right and each guards the next one. A null source, an adapter of
// another driver or one without an open file gives 0, so the creation goes on without a borrowed
// language driver.
uint32_t LanguageDriverOf(void* source) {
  auto* a = static_cast<CursorAdapter*>(source);
  if (!a || a->driver != g_driver.current || !a->tableCursor || !a->tableCursor->file) return 0;
  return a->tableCursor->file->languageDriver;
}

// The table's full path with its default extension.
Result TablePath(void* database, const char* tableName, char* path) {
  // A null name and a failed expansion give the same error. The extension is added only after the
  // expansion has filled path.
  if (!tableName || ExpandDatabaseName(database, tableName, path) != 0) return ErrInvalidFileName;
  return AddMissingExtension(path, "DBF");
}

// What a failed open of a new temporary table leaves: its index files (the cursor's close
// removed the table and its memo file).
void RemoveTemporaryIndexes(const TableDesc& desc) {
  for (uint16_t i = 0; i < desc.indexCount; ++i) {
    // The extra byte stays zero, so a path that fills its whole field is still terminated.
    char path[kIndexDescPathSize + 1] = {};
    std::memcpy(path, desc.indexes + static_cast<size_t>(i) * kIndexDescSize + kIndexDescPath, kIndexDescPathSize);
    // A description without a path is skipped, and so is an index whose file is not there.
    if (path[0] && EngineFileExists(path)) DeleteClosedFile(path);
  }
}

}  // namespace

Result CreateTableSlot(DriverObject*, void* database, TableDesc* desc, uint16_t optionCount,
                       const FieldDesc* optionDescs, const void* optionRecord, void* sourceCursor, uint16_t replace) {
  const CreateRequest request{database,
                              desc,
                              optionCount,
                              optionDescs,
                              static_cast<const uint8_t*>(optionRecord),
                              LanguageDriverOf(sourceCursor),
                              replace != 0,
                              false};
  return CreateTableFiles(request, nullptr);
}

Result RecordTableNameSlot(DriverObject*, const char* newName, const char* path, uint16_t fileKind, uint16_t) {
  return RecordTableName(newName, path, fileKind);
}

Result CreateTempTableSlot(DriverObject*, void* database, TableDesc* desc, uint16_t optionCount,
                           const FieldDesc* optionDescs, const void* optionRecord, void** cursor) {
  // Both pointers are checked before anything is created, and the caller's cursor is then cleared,
  // so each later failure leaves it null.
  if (!cursor || !desc) return ErrInvalidParameter;
  *cursor = nullptr;
  // A null database means the engine's default one. It is settled here because both the creation
  // and the open need it.
  if (!database && EngineGetDefaultDatabase(0, 0, &database) != 0) return ErrInvalidParameter;
  char path[kMaxPath + 1];
  const CreateRequest request{database, desc, optionCount, optionDescs, static_cast<const uint8_t*>(optionRecord),
                              0,        true, true};
  if (Result r = CreateTableFiles(request, path)) return r;
  CursorAdapter* a = nullptr;
  Result r = OpenCursorAdapter(database, path, nullptr, nullptr, nullptr, 0, kTemporaryOpen, &a);
  // The loop ends at the first index that fails, and also does not run at all when the open
  // failed.
  for (uint16_t i = 0; r == 0 && i < desc->indexCount; ++i) {
    const uint8_t* d = desc->indexes + static_cast<size_t>(i) * kIndexDescSize;
    char name[kIndexDescPathSize + 1] = {};
    std::memcpy(name, d + kIndexDescPath, kIndexDescPathSize);
    r = a->ops->OpenIndexByName(a, name, LoadLe16(d + kIndexDescIndexId));
    // An index that the cursor already has open is what the loop wants, so this answer counts as
    // success.
    if (r == ErrIndexAlreadyOpen) r = 0;
  }
  if (r) {
    // The cursor may be null when the open itself failed. Closing comes before the deletions
    // because those work on closed files.
    if (a) a->ops->Close(a);
    RemoveTemporaryIndexes(*desc);
    DeleteClosedFile(path);
    return r;
  }
  *cursor = a;
  return 0;
}

Result RebuildMemoSlot(DriverObject*, void* database, const char* tableName, uint32_t) {
  char path[kMaxPath + 1];
  if (TablePath(database, tableName, path) != 0) return ErrInvalidFileName;
  // Opened without its memo file, the table would put the memo question to the application,
  // whose answer may open it without memo data; the slot is the answer that makes the file.
  if (MemoFileLost(path)) return RebuildLostMemo(path);
  CursorAdapter* a = nullptr;
  Result r = OpenCursorAdapter(database, path, nullptr, nullptr, nullptr, 0, kPlainShared, &a);
  if (r == 0) {
    a->ops->Close(a);
    return 0;
  }
  // Only a missing memo file leads to the rebuild. Any other failure of the open is reported as
  // ErrInvalidState and no file is made.
  if (r != ErrMemoFileMissing) return ErrInvalidState;
  return RebuildLostMemo(path);
}

Result SetProductionFlagSlot(DriverObject*, void* database, const char* tableName, uint32_t, uint16_t value) {
  char path[kMaxPath + 1];
  if (TablePath(database, tableName, path) != 0) return ErrInvalidFileName;
  return SetProductionFlag(path, value);
}
