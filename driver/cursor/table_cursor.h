// The driver's working object for one engine cursor on a DBF table: the shared DbfFile under
// it, its position, its scratch record, its open orders, filters and BLOB slots, its
// translation state (mode, field map, rights) and its TableLock. The object is one zero-filled
// block: the fixed fields, the cursor's own CursorOps copy, one physical record and, when the
// table has a memo file, a word per field and the BLOB slots. Opening, cloning and closing are
// here; the operations reach it through its ops copy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "abi/memo_ops.h"
#include "abi/open_modes.h"
#include "cursor/cursor_ops.h"
#include "fields/translation_state.h"

struct DbfFile;
struct TableLock;
struct FilterNode;
struct RecordSet;

constexpr uint32_t kRecNoBeforeFirst = 0;
constexpr uint32_t kRecNoAfterLast = 0x7FFFFF00;

constexpr size_t kCursorNameSize = 32;  // at most 31 characters and a NUL

// One open BLOB of the cursor. The marker that stands in the record's memo field names the
// slot and carries the token, never the object's address.
struct BlobSlot {
  void* blob;                             // the engine's open-BLOB object
  uint8_t reference[kMemoReferenceSize];  // the memo field as stored when the BLOB was opened or last written
  uint16_t inUse;
  uint16_t openMode;
  uint32_t token;
  // During one record write: the reference the table is to store, and whether the BLOB wrote
  // a new value for it.
  uint8_t committed[kMemoReferenceSize];
  uint16_t committedChanged;
};

struct TableCursor {
  CursorOps* ops;   // &opsTable
  void* database;   // the engine database the table was opened through
  uintptr_t owner;  // the caller's value (the cursor adapter)
  DbfFile* file;
  uint16_t pendingStatus;
  uint32_t currentRecNo;
  BlobSlot* blobSlots;      // 2 x BLOB fields + 1 entries (entry 0 unused); null without a memo file
  uint16_t* fieldBlobSlot;  // one word per field; null without a memo file
  uint16_t fieldsWithMarkers;
  uint16_t openBlobCount;
  uint8_t* scratchRecord;  // one physical record at the end of this block
  uint32_t engineHandle;
  uint16_t inBlockWrite;
  const FieldDesc* fieldDescs;  // the physical descriptors: the file's, or ownDescs
  // A protected table's user lacks some right: the cursor's own copy of the physical
  // descriptors, whose rights words hold the user's field rights; null otherwise.
  FieldDesc* ownDescs;
  FieldLayout layout;            // what field translation reads about the table
  TranslationState translation;  // translation mode, field map, rights and their lists
  uint16_t includeDeleted;
  uint16_t callbackFilterMode;
  uint16_t filterState;  // 0 none, 2 a filter list is installed
  uint16_t filterIdCounter;
  FilterNode* filters;  // in evaluation order
  uint16_t filterCount;
  uint16_t bitmapValid;
  RecordSet* bitmap;   // the combined set of the active filters; bitmapValid its state
  uint16_t shareMode;  // kShareShared or kShareExclusive
  uint16_t openMode;   // kOpenReadWrite or kOpenReadOnly
  TableLock* tableLock;
  TableCursor* keySource;  // key tables only: the cursor being indexed
  IndexOrder* keyOrder;    // key tables only: the order being built
  IndexOrder* orders;      // open orders, in opening order
  uint16_t suppressLockStamp;
  char cursorName[kCursorNameSize];
  CursorOps opsTable;
};
// What the engine relies on when it calls a cursor's slots (CursorOpsOf).
static_assert(std::is_standard_layout_v<TableCursor> && offsetof(TableCursor, ops) == 0);

// The block's size and the places of its variable parts for a table.
struct CursorBlockLayout {
  size_t recordOffset;
  size_t fieldWordsOffset;  // 0 without a memo file
  size_t blobSlotsOffset;   // 0 without a memo file
  size_t size;
};
CursorBlockLayout CursorBlockLayoutFor(const DbfFile* file);

// Opens the table `tableName` (expanded by the database; "DBF" added when the name has no
// extension) as a cursor. openMode 1 read-only; shareMode 1 exclusive; translationMode 0 or 2
// (any other leaves 0); temporary 1 marks a temporary table. tableTypeName is not used. On
// failure *cursor is null and nothing stays open.
Result OpenTableCursor(void* database, uintptr_t owner, const char* tableName, const char* tableTypeName,
                       uint16_t openMode, uint16_t shareMode, uint16_t translationMode, uint16_t temporary,
                       TableCursor** cursor);

// Slot 23: frees the cursor whatever the result; the file's release result wins.
Result CloseCursor(TableCursor* cursor);

// Slot 16: a new cursor on the same file at the same position with the same mode, soft-delete
// setting, field map, rights, filters and orders; readOnly 1 makes it read-only.
Result CloneCursor(TableCursor* cursor, uint16_t readOnly, TableCursor** clone);

// True when the file carries an encryption key (the table is protected).
bool IsProtected(const DbfFile* file);

// Reacquires the cursor's file in another share mode with a new TableLock; only while the
// cursor is the file's only user (else ErrInUse). The cursor's shareMode follows on success.
Result ChangeCursorShareMode(TableCursor* cursor, uint16_t shareMode);

// Sets the block's inner pointers (ops, scratch record, BLOB area) for its layout.
void PlaceCursorParts(TableCursor* cursor, const CursorBlockLayout& layout);

// Releases what a failed open or clone obtained, in reverse: the engine registration, the
// orders, the TableLock, the DbfFile, the rights and translation lists, the block.
void DiscardFailedCursor(TableCursor* cursor);

// Points the cursor's layout at its file's descriptors and routines, building the file's
// per-field routines on its first use. ErrNoMemory.
Result BindFieldLayout(TableCursor* cursor);
