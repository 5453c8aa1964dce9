// Opening a table as a cursor: the path and its default extension, the shared DbfFile, the
// cursor block with its own operations table, the engine registration, the production index
// and the rights of a protected table.
#include <cstring>

#include "abi/cursor_props.h"
#include "cursor/cursor_lists.h"
#include "cursor/production_index.h"
#include "cursor/table_cursor.h"
#include "cursor/table_rights.h"
#include "engine/binding.h"
#include "engine/database_name.h"
#include "fields/field_convert.h"
#include "fields/field_map.h"
#include "storage/dbf/dbf_file.h"
#include "storage/dbf/dbf_format.h"
#include "storage/lock/lock_manager.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The result points into path and is no copy. "/data.v2/orders" gives "orders", so a dot in a
// directory name does not count as an extension; a path that ends in a separator gives an empty
// string.
const char* LastComponent(const char* path) {
  const char* start = path;
  for (const char* p = path; *p; ++p)
    if (IsSeparator(*p)) start = p + 1;
  return start;
}

// Rounds up by whole division, so alignment must not be zero. AlignUp(13, 4) is 16 / 4 * 4 = 16,
// and AlignUp(12, 4) stays 12.
size_t AlignUp(size_t n, size_t alignment) { return (n + alignment - 1) / alignment * alignment; }

// A name whose last component has no '.' gets the extension "DBF".
Result WithDefaultExtension(const char* path, char* out) {
  // A trailing dot counts as an extension too, so "orders." is copied unchanged.
  if (std::strchr(LastComponent(path), '.')) {
    std::strcpy(out, path);
    return 0;
  }
  return EngineSetExtension(out, path, "DBF");
}

// The results of the production index open that mean "the index cannot be used": missing,
// damaged (a header that does not hold, a file that is no index this driver reads), built
// with another language driver or marked incomplete, or of a kind not offered.
bool CallsForProcedure(Result r) {
  return r == ErrIndexNotFound || r == ErrHeaderCorrupt || r == ErrFileCorrupt || r == ErrUnknownIndexFormat ||
         r == ErrIndexDamaged || r == ErrIndexVersion || r == ErrNotSupported;
}

// When the index cannot be used, the result of ProductionIndexProcedure takes the place of the
// open's own, so the table opens without its index only if that procedure answers 0. Another
// failure goes back as it is and ends the open.
Result OpenProductionIndex(TableCursor* c) {
  char indexPath[kMaxPath + 1];
  if (!dbf::CompanionPath(c->file->path, 'X', indexPath, sizeof indexPath)) return ErrInvalidFileName;
  Result r = c->ops->OpenIndex(c, indexPath, 0, 0);
  if (r && CallsForProcedure(r)) r = ProductionIndexProcedure(c, r, indexPath);
  return r;
}

}  // namespace

bool IsProtected(const DbfFile* file) {
  return file->tableKey[0] || file->tableKey[1] || file->tableKey[2] || file->tableKey[3];
}

// With S for sizeof(TableCursor), a 101-byte record, 5 fields and 2 BLOB fields, the record starts
// at S, the field words at S + 101 rounded up to S + 102, and the slots at S + 112, where 2 x 2 +
// 1 = 5 of them follow. The record is plain bytes and needs no alignment.
CursorBlockLayout CursorBlockLayoutFor(const DbfFile* file) {
  CursorBlockLayout l{};
  l.recordOffset = sizeof(TableCursor);
  l.size = l.recordOffset + file->recordLength;
  if (file->memo) {
    l.fieldWordsOffset = AlignUp(l.size, alignof(uint16_t));
    l.blobSlotsOffset = AlignUp(l.fieldWordsOffset + sizeof(uint16_t) * file->fieldCount, alignof(BlobSlot));
    l.size = l.blobSlotsOffset + sizeof(BlobSlot) * (2u * file->blobFieldCount + 1u);
  }
  return l;
}

Result BindFieldLayout(TableCursor* c) {
  DbfFile* f = c->file;
  // The routines belong to the shared file, so a further cursor on the same file finds them ready.
  if (!f->fieldFunctions) {
    size_t n = f->fieldCount ? f->fieldCount : 1;
    auto* functions =
        static_cast<FieldFunctions*>(EngineAllocZeroed(1, static_cast<uint32_t>(n * sizeof(FieldFunctions))));
    if (!functions) return ErrNoMemory;
    // The array is attached to the file only when every entry is filled. A field without routines
    // therefore leaves the file as it was, and the next cursor starts over.
    for (uint16_t i = 0; i < f->fieldCount; ++i) {
      if (Result r = FieldFunctionsFor(f->nativeDescs[i], &functions[i])) {
        EngineFree(functions);
        return r;
      }
    }
    f->fieldFunctions = functions;
  }
  // These are the file's own descriptors. SetUpRights later replaces them with the cursor's copy
  // and relies on the field count set here.
  c->fieldDescs = f->nativeDescs;
  c->layout.fieldCount = f->fieldCount;
  c->layout.recordLength = f->recordLength;
  c->layout.physical = f->nativeDescs;
  c->layout.functions = static_cast<const FieldFunctions*>(f->fieldFunctions);
  c->layout.defaultLanguageDriver = f->defaultLanguageDriver;
  return 0;
}

// The pointers lead into the cursor's own block, so they are valid for this address only. A zero
// offset becomes a null pointer, the sign of a table without a memo file.
void PlaceCursorParts(TableCursor* c, const CursorBlockLayout& l) {
  auto* base = reinterpret_cast<uint8_t*>(c);
  c->ops = &c->opsTable;
  c->scratchRecord = base + l.recordOffset;
  c->fieldBlobSlot = l.fieldWordsOffset ? reinterpret_cast<uint16_t*>(base + l.fieldWordsOffset) : nullptr;
  c->blobSlots = l.blobSlotsOffset ? reinterpret_cast<BlobSlot*>(base + l.blobSlotsOffset) : nullptr;
}

Result OpenTableCursor(void* database, uintptr_t owner, const char* tableName, const char*, uint16_t openMode,
                       uint16_t shareMode, uint16_t translationMode, uint16_t temporary, TableCursor** cursor) {
  if (!cursor) return ErrInvalidParameter;
  *cursor = nullptr;
  if (!tableName) return ErrInvalidParameter;
  char expanded[kMaxPath + 1];
  char path[kMaxPath + 1];
  if (Result r = ExpandDatabaseName(database, tableName, expanded)) return r;
  if (Result r = WithDefaultExtension(expanded, path)) return r;

  // Values other than the two named ones fall back to read-write and shared.
  openMode = openMode == kOpenReadOnly ? kOpenReadOnly : kOpenReadWrite;
  shareMode = shareMode == kShareExclusive ? kShareExclusive : kShareShared;
  DbfFile* file = nullptr;
  TableLock* lock = nullptr;
  uint16_t hasProductionIndex = 0;
  if (Result r = OpenDbfFile(path, openMode, shareMode, &file, &hasProductionIndex, &lock, temporary ? 1 : 0, nullptr))
    return r;

  // The block's size depends on the record length and the memo file, so the file has to be open
  // first.
  CursorBlockLayout l = CursorBlockLayoutFor(file);
  auto* c = static_cast<TableCursor*>(EngineAllocZeroed(1, static_cast<uint32_t>(l.size)));
  // There is no cursor yet for DiscardFailedCursor to work on, so the lock and the file are
  // released here, in the order it would use.
  if (!c) {
    lock->ops->Release(lock);
    file->ops->Close(file);
    return ErrNoMemory;
  }
  // This sets c->ops, and the next line fills the table it points at; both must come before the
  // first call through c->ops.
  PlaceCursorParts(c, l);
  c->opsTable = kCursorOpsTemplate;
  c->database = database;
  c->owner = owner;
  // The file and the lock are stored before the next step that can fail, because
  // DiscardFailedCursor releases only what it finds in the cursor.
  c->file = file;
  c->tableLock = lock;
  c->openMode = openMode;
  c->shareMode = shareMode;
  InitTranslationState(&c->translation);

  Result r = BindFieldLayout(c);
  if (r == 0) {
    c->ops->SetProp(c, kPropTranslationMode, translationMode, 0);
    r = EngineRegisterCursor(c, &c->engineHandle);
    // Cleared so that DiscardFailedCursor does not release a registration that never succeeded.
    if (r) c->engineHandle = 0;
  }
  if (r == 0) {
    // The patch goes to this cursor's own copy of the operations, so read-write cursors keep
    // theirs.
    if (openMode == kOpenReadOnly) ApplyReadOnlyPatch(c->ops);
    c->currentRecNo = kRecNoBeforeFirst;
    if (hasProductionIndex) r = OpenProductionIndex(c);
  }
  if (r == 0 && IsProtected(file)) r = SetUpRights(c);
  // *cursor is still null here, so the caller gets either a complete cursor or none.
  if (r) {
    DiscardFailedCursor(c);
    return r;
  }
  *cursor = c;
  return 0;
}
