// The cursor's small queries: table name, record size, change counter, owner, share count,
// handles, the origin of a field, an expression compiled over the table's fields, and the
// values the engine reads from the cursor's own fields.
#include <cstdlib>
#include <cstring>

#include "abi/cursor_props.h"
#include "cursor/cursor_slots.h"
#include "engine/binding.h"
#include "expr/compiler.h"
#include "storage/dbf/dbf_file.h"

namespace {

constexpr uint16_t kLogicalBlob = 3;
constexpr uint16_t kBookmarkSize = 6;

}  // namespace

Result GetTableName(TableCursor* c, char* buffer) {
  if (!buffer) return ErrInvalidParameter;
  // The buffer must hold the whole name and its terminator, since no size is passed.
  std::strcpy(buffer, c->file->name);
  return 0;
}

// Gives the physical or mapped record length whatever the translation mode, the same value as
// bufferSize in GetCursorProps, not its recordSize.
Result GetRecordSize(TableCursor* c, uint16_t* size) {
  if (!size) return ErrInvalidParameter;
  *size = c->translation.mapCount ? c->translation.mapRecordLength : c->file->recordLength;
  return 0;
}

// The shared file's counter, so that every cursor on the file sees every write through any.
Result GetChangeCounter(TableCursor* c, uint16_t* value) {
  if (!value) return ErrInvalidParameter;
  *value = c->file->changeCount;
  return 0;
}

uint16_t GetSoftDelete(TableCursor* c) { return c->includeDeleted; }

Result GetTranslationMode(TableCursor* c, uint16_t* mode) {
  if (!mode) return ErrInvalidParameter;
  *mode = c->translation.translationMode;
  return 0;
}

Result GetShareCount(TableCursor* c, uint16_t* count) {
  if (!count) return ErrInvalidParameter;
  *count = c->file->useCount;
  return 0;
}

// Compiles in two stages: the text goes into a CompileBuffer with the help of a temporary field
// table, then the result is packed into one block of exactly the size it needs. The names come
// from the table's native descriptors, so a field map on the cursor has no influence. On any
// failure after the argument check, *code is null.
Result CompileTableExpression(TableCursor* c, const char* text, void** code) {
  if (!text || !code) return ErrInvalidParameter;
  *code = nullptr;
  const DbfFile* f = c->file;
  const uint16_t n = f->fieldCount;
  // At least one slot is requested, so a table without fields does not ask for a block of 0 bytes.
  auto* slots = static_cast<FieldSlot*>(EngineAlloc(static_cast<uint32_t>(sizeof(FieldSlot) * (n ? n : 1))));
  if (!slots) return ErrNoMemory;
  FieldNameTable fields;
  FieldNameTableInit(&fields, slots, n);
  ExprError e = FieldNameTableFill(&fields, f->nativeDescs, n, f->languageDriver);
  CompileBuffer buffer;
  if (e == ExprOk) e = CompileExpression(text, CompileEnv{f->languageDriver, &fields}, &buffer);
  // The slots serve name lookup during compilation and are released here for success and failure
  // alike, ahead of the returns below.
  EngineFree(slots);
  // Lack of memory keeps its own code; every other compile error is reported as a bad parameter.
  if (e != ExprOk) return e == ExprOutOfMemory ? Result{ErrNoMemory} : Result{ErrInvalidParameter};
  auto* packed = static_cast<CompiledExpr*>(EngineAlloc(static_cast<uint32_t>(PackedSize(buffer))));
  if (!packed) return ErrNoMemory;
  PackCompiledExpr(buffer, packed);
  *code = packed;
  return 0;
}

Result GetEngineCursorHandle(TableCursor* c, uint32_t* handle) {
  if (!handle) return ErrInvalidParameter;
  *handle = c->engineHandle;
  return 0;
}

Result GetLanguageDriver(TableCursor* c, uint32_t* handle) {
  if (!handle) return ErrInvalidParameter;
  *handle = c->file->languageDriver;
  return 0;
}

Result GetOwner(TableCursor* c, uintptr_t* owner) {
  if (!owner) return ErrInvalidParameter;
  *owner = c->owner;
  return 0;
}

// Compiling a filter hands this value to the engine, so a new owner takes effect for filters added
// afterwards.
Result SetOwner(TableCursor* c, uintptr_t owner) {
  c->owner = owner;
  return 0;
}

// A positive number counts in the cursor's field map when one is set; a negative one names the
// table's field directly. With a map of fields 3 and 1, field 1 describes table field 3, while -1
// describes table field 1.
Result GetFieldOrigin(TableCursor* c, int16_t field, void* record) {
  // -32768 has no positive counterpart in 16 bits: it names no field.
  if (!record || field == 0 || field == INT16_MIN) return ErrInvalidParameter;
  const TranslationState& t = c->translation;
  uint16_t n = static_cast<uint16_t>(std::abs(field));
  if (field > 0 && t.mapCount) {
    if (n > t.mapCount) return ErrInvalidParameter;
    n = t.mapDescs[n - 1].number;
  }
  const DbfFile* f = c->file;
  // Zero arises here when the map entry names no table field.
  if (n == 0 || n > f->fieldCount) return ErrInvalidParameter;
  const FieldDesc& logical = f->logicalDescs[n - 1];
  FieldOrigin origin{};
  std::memcpy(origin.fieldName, logical.name, sizeof origin.fieldName);
  // The copy above takes the full array, so the last byte is forced to zero in case the source
  // fills it.
  origin.fieldName[sizeof origin.fieldName - 1] = 0;
  std::strncpy(origin.tableName, f->name, sizeof origin.tableName - 1);
  std::strcpy(origin.driverType, kDriverTypeName);
  LanguageDriverName(f, origin.languageDriver);
  origin.isBlob = logical.type == kLogicalBlob ? 1 : 0;
  // The record is assembled locally and copied as bytes, so the caller's memory needs no alignment
  // and stays untouched on the error returns.
  std::memcpy(record, &origin, sizeof origin);
  return 0;
}

// Inactive filters count too: deactivating leaves filterState alone, and it returns to 0 when the
// last filter is dropped.
uint16_t HasFilters(TableCursor* c) { return c->filterState ? 1 : 0; }

uint16_t GetBookmarkSize(TableCursor*) { return kBookmarkSize; }

// Answers whether the table has a blob field at all: the result is 1 or 0, not the field's
// position.
uint16_t FindFirstBlobField(TableCursor* c) { return c->file->blobFieldCount ? 1 : 0; }
