// The cursor operations of the table object, its properties and queries and its field
// access, as they stand in the CursorOps template. Each takes the cursor first; see
// cursor_ops.h for the slot numbers and table_cursor.h, cursor_props.h for what they do.
#pragma once
#include "cursor/table_cursor.h"

// Field translation through the cursor's state (slots 24, 25, 26, 57, 73, 74, 81).
Result CursorGetField(TableCursor* c, int16_t field, const uint8_t* record, void* value, uint16_t* blank);
Result CursorPutField(TableCursor* c, int16_t field, uint8_t* record, const void* value);
Result CursorIsFieldBlank(TableCursor* c, int16_t field, const uint8_t* bytes, uint16_t* blank);
Result CursorSetFieldMap(TableCursor* c, uint16_t count, const FieldDesc* descs);
// The plain record-image slots of the template; SyncRecordImageSlots puts the variants of the
// translation state in force (field map, rights) into the cursor's slots 73 and 74.
void CursorPutRecordImage(TableCursor* c, const uint8_t* source, uint8_t* destination);
void CursorGetRecordImage(TableCursor* c, const uint8_t* source, uint8_t* destination);
void SyncRecordImageSlots(TableCursor* c);
Result CursorGetFieldCompare(TableCursor* c, int16_t field, uint16_t kind, FieldCompareProc* routine,
                             uint16_t* useDefault);
Result CursorGetFieldFilterCompare(TableCursor* c, int16_t field, uint16_t kind, FieldCompareProc* routine,
                                   uint16_t* useDefault);

// Properties and queries (slots 0, 1, 63 to 66, 70, 71, 75, 77, 86 to 89, 99, 101).
Result GetCursorProps(TableCursor* c, CursorProps* record);
Result GetFieldDescs(TableCursor* c, FieldDesc* descs);
Result MakePermanent(TableCursor* c, const char* newName, uint16_t flag);
Result GetProp(TableCursor* c, uint32_t id, uint16_t bufferLength, void* buffer, uint16_t* returned);
Result SetProp(TableCursor* c, uint32_t id, uintptr_t value, uint16_t length);
Result GetFieldOrigin(TableCursor* c, int16_t field, void* record);
Result GetTableName(TableCursor* c, char* buffer);
Result GetRecordSize(TableCursor* c, uint16_t* size);
Result GetChangeCounter(TableCursor* c, uint16_t* value);
uint16_t GetSoftDelete(TableCursor* c);
Result GetTranslationMode(TableCursor* c, uint16_t* mode);
Result GetShareCount(TableCursor* c, uint16_t* count);
// The program of an expression over the table's fields, as a CompiledExpr block from the
// engine's memory that the caller frees (EngineFree). ErrInvalidParameter for a text that
// does not compile.
Result CompileTableExpression(TableCursor* c, const char* text, void** code);
Result GetEngineCursorHandle(TableCursor* c, uint32_t* handle);
Result GetLanguageDriver(TableCursor* c, uint32_t* handle);
Result GetOwner(TableCursor* c, uintptr_t* owner);
// The name of the table's language driver, at most 31 characters (empty without one).
void LanguageDriverName(const DbfFile* file, char* out32);
Result SetOwner(TableCursor* c, uintptr_t owner);

// Slot 47: memoOnly writes back the memo file only; else the table file (a temporary table is
// kept from then on), the memo file and every open order's index file. The first failure.
Result FlushTable(TableCursor* c, uint16_t memoOnly);

// Value queries answered from the cursor's own fields (slots 76, 78, 96).
uint16_t HasFilters(TableCursor* c);
uint16_t GetBookmarkSize(TableCursor* c);
uint16_t FindFirstBlobField(TableCursor* c);

// Locks and lock queries over the cursor's TableLock (slots 44 to 46, 50 to 52, 93, 100).
// The table lock waits without limit (as the engine's lock service decides) and, on a
// read/write cursor of a table with a lock field, stamps record 1; a table without records has
// nothing to stamp. A stamp that fails gives the level just taken back and ErrNotFound.
Result AcquireTableLock(TableCursor* c, uint16_t type);
// all: every level; else one level of a non-zero type.
Result ReleaseTableLock(TableCursor* c, uint16_t all, uint16_t type);
// all: every record lock of the holder; else the current record's (ErrNotLocked when not held).
Result ReleaseRecordLock(TableCursor* c, uint16_t all);
// Whether this cursor's holder (its client) holds the lock of the current or the given record.
Result IsRecordLocked(TableCursor* c, uint16_t* flag);
Result IsRecordNumberLocked(TableCursor* c, uint32_t recNo, uint16_t* flag);
// kind 1: 1 when the table is open exclusively; any other kind: the table lock's nesting count.
Result GetTableLockState(TableCursor* c, uint16_t kind, uint16_t* value);
// 0 for a table open exclusively; else 1 when operating-system locks are taken for it.
Result IsTableShared(TableCursor* c, uint16_t* flag);
// The holder's locks to the sink (table locks first when includeTableLocks).
Result ListCursorLocks(TableCursor* c, uint16_t wanted, uint16_t includeTableLocks, LockListSink* sink);
