// The table of 105 operations every TableCursor carries a copy of, by slot. The cursor adapter
// and the index orders call a cursor only through its own copy; so does the engine's sort
// service, which drives the key table of an index build through its slots (sort_service.h).
// Every operation takes the cursor first and answers a result code unless its comment says
// otherwise.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/field_desc.h"
#include "abi/field_types.h"
#include "abi/result_codes.h"

// Incomplete types are enough here because the table passes cursors, orders, sinks and property
// records by pointer alone. Their layouts can change without touching this header, except that a
// TableCursor has to keep its table pointer as first member, which CursorOpsOf reads.
struct TableCursor;
struct IndexOrder;
struct LockListSink;
struct CursorProps;

// A slot is nothing but a position, so inserting, removing or reordering a member shifts every
// later one and callers that go by slot reach the wrong operation. New operations belong in an
// empty place or at the end. Since a cursor calls through its own copy, replacing an entry in one
// copy changes that cursor alone and leaves the others as they were.
struct CursorOps {
  // The record is not complete after this call: keyLayout, bookmarkSize, bookmarkStable and
  // orderActive are the cursor adapter's to fill, so code that calls the slot directly must not
  // rely on them.
  Result (*GetCursorProps)(TableCursor*, CursorProps* record);                             // 0
  // No length travels with descs, so the caller has to provide room for the whole set of
  // descriptors before the call.
  Result (*GetFieldDescs)(TableCursor*, FieldDesc* descs);                                 // 1
  // recProps is untyped here but stands for the 14-byte RecordProps record of cursor_props.h, with
  // the record number at byte 4 and the delete mark at byte 12. The same holds for the other reads
  // that take one.
  Result (*GetNextRecord)(TableCursor*, uint16_t lock, uint8_t* buffer, void* recProps);   // 2
  Result (*GetPriorRecord)(TableCursor*, uint16_t lock, uint8_t* buffer, void* recProps);  // 3
  Result (*GetRecord)(TableCursor*, uint16_t lock, uint8_t* buffer, void* recProps);       // 4
  // Offset and moved are 32-bit here but 16-bit in MoveRelative (slot 79), which ends at 32767
  // forward and -32768 back. A move of 40000 records therefore fits this slot and would be cut to
  // another number in that one.
  Result (*GetRelativeRecord)(TableCursor*, int32_t offset, uint16_t lock, uint8_t* buffer, void* recProps,
                              int32_t* moved);                                                                 // 5
  Result (*InitRecord)(TableCursor*, uint8_t* buffer);                                                         // 6
  Result (*InsertRecord)(TableCursor*, uint16_t lockAfter, const uint8_t* record, uint16_t keepPosition);      // 7
  // An empty slot is a plain pointer that keeps the later numbers in place: without the two at 8
  // and 9, SetToBegin would slide from 10 to 8. Its type also stops it from being called without a
  // cast.
  void* empty8;                                                                                                // 8
  void* empty9;                                                                                                // 9
  Result (*SetToBegin)(TableCursor*);                                                                          // 10
  Result (*SetToEnd)(TableCursor*);                                                                            // 11
  // The source is a TableCursor, not the adapter the engine holds, so an adapter has to hand over
  // its tableCursor member.
  Result (*SetToCursor)(TableCursor*, TableCursor* source);                                                    // 12
  // The bookmark buffer comes without a length, so it has to be sized beforehand, from
  // GetBookmarkSize in slot 78.
  Result (*GetBookmark)(TableCursor*, void* bookmark);                                                         // 13
  Result (*SetToBookmark)(TableCursor*, const void* bookmark);                                                 // 14
  // The outcome of the comparison comes back through result. The return value is a result code, so
  // success does not mean that the two bookmarks are equal.
  Result (*CompareBookmarks)(TableCursor*, const void* first, const void* second, int16_t* result);            // 15
  Result (*CloneCursor)(TableCursor*, uint16_t readOnly, TableCursor** clone);                                 // 16
  Result (*OpenIndex)(TableCursor*, const char* path, uint16_t unused1, uint16_t unused2);                     // 17
  Result (*CloseIndex)(TableCursor*, const char* path, uint16_t unused);                                       // 18
  void* empty19;                                                                                               // 19
  void* empty20;                                                                                               // 20
  // The record number is passed by address here, but by value in SetToRecNo and the other
  // operations that take a single one.
  Result (*GetRecordAt)(TableCursor*, const uint32_t* recNo, uint16_t lock, uint8_t* buffer, void* recProps);  // 21
  Result (*GetRecordCount)(TableCursor*, uint32_t* count);                                                     // 22
  Result (*CloseCursor)(TableCursor*);                                                                         // 23
  Result (*GetField)(TableCursor*, int16_t field, const uint8_t* record, void* value, uint16_t* blank);        // 24
  // The record buffer is what gets written and value is the input, the reverse of GetField. Both
  // are byte or untyped pointers, so the const marks are the main help against mixing them up.
  Result (*PutField)(TableCursor*, int16_t field, uint8_t* record, const void* value);                         // 25
  Result (*IsFieldBlank)(TableCursor*, int16_t field, const uint8_t* bytes, uint16_t* blank);                  // 26
  void* empty27;                                                                                               // 27
  void* empty28;                                                                                               // 28
  // An MDX file can hold several tagged orders, so its path alone does not pick one; an NDX file
  // has no tags.
  Result (*FindOrder)(TableCursor*, const char* path, const char* tag, uint16_t number, IndexOrder** order);   // 29
  Result (*GetOrderPosition)(TableCursor*, const char* path, const char* tag, uint16_t number,
                             uint16_t* position);                                        // 30
  void* empty31;                                                                         // 31
  void* empty32;                                                                         // 32
  void* empty33;                                                                         // 33
  void* empty34;                                                                         // 34
  // The blob operations take the record buffer as writable, unlike GetField, so a caller must not
  // pass an image it needs unchanged or one it holds as const. Their field number is unsigned,
  // while GetField and PutField take a signed one.
  Result (*OpenBlob)(TableCursor*, uint8_t* record, uint16_t field, uint16_t mode);      // 35
  Result (*GetBlobSize)(TableCursor*, uint8_t* record, uint16_t field, uint32_t* size);  // 36
  // The bytes delivered are reported in count, apart from the length asked for, so the caller
  // should go by count. PutBlob has no such output and reports through its result code alone.
  Result (*GetBlob)(TableCursor*, uint8_t* record, uint16_t field, uint32_t offset, uint32_t length, void* buffer,
                    uint32_t* count);  // 37
  Result (*PutBlob)(TableCursor*, uint8_t* record, uint16_t field, uint32_t offset, uint32_t length,
                    const void* buffer);                                                   // 38
  Result (*TruncateBlob)(TableCursor*, uint8_t* record, uint16_t field, uint32_t length);  // 39
  Result (*FreeBlob)(TableCursor*, uint8_t* record, uint16_t field);                       // 40
  Result (*CloseAllBlobs)(TableCursor*);                                                   // 41
  void* empty42;                                                                           // 42
  void* empty43;                                                                           // 43
  Result (*AcquireTableLock)(TableCursor*, uint16_t type);                                 // 44
  // The all word comes before the type, whereas AcquireTableLock takes the type first. Both are
  // 16-bit words, so a swapped pair compiles without a warning.
  Result (*ReleaseTableLock)(TableCursor*, uint16_t all, uint16_t type);                   // 45
  Result (*ReleaseRecordLock)(TableCursor*, uint16_t all);                                 // 46
  Result (*FlushTable)(TableCursor*, uint16_t memoOnly);                                   // 47
  Result (*RereadTable)(TableCursor*);                                                     // 48
  void* empty49;                                                                           // 49
  Result (*IsRecordLocked)(TableCursor*, uint16_t* flag);                                  // 50
  Result (*GetTableLockState)(TableCursor*, uint16_t kind, uint16_t* value);               // 51
  Result (*IsTableShared)(TableCursor*, uint16_t* flag);                                   // 52
  Result (*GetOrderDesc)(TableCursor*, uint16_t field, uint16_t byName, void* desc);       // 53
  // The count goes by address and is not const, here and in WriteRecordBlock, so a caller must not
  // assume that its variable keeps its value across the call. Records are named by 32-bit numbers
  // here, but by 16-bit indexes in the write.
  Result (*ReadRecordBlock)(TableCursor*, uint32_t* count, uint8_t* buffer, uint16_t unused,
                            const uint32_t* recNos);                                                           // 54
  Result (*WriteRecordBlock)(TableCursor*, uint32_t* count, const uint8_t* records, const uint16_t* indexes);  // 55
  void* empty56;                                                                                               // 56
  Result (*SetFieldMap)(TableCursor*, uint16_t count, const FieldDesc* descs);                                 // 57
  // The handle stored through filter is what slots 59 to 61 and 67 take to name this filter.
  // clientData is an integer of pointer width, so it can carry an address as well as a number.
  Result (*AddFilter)(TableCursor*, uintptr_t clientData, uint16_t priority, uint16_t option, const void* expression,
                      void* callback, void** filter);                                                     // 58
  Result (*DropFilter)(TableCursor*, void* filter);                                                       // 59
  Result (*ActivateFilter)(TableCursor*, void* filter);                                                   // 60
  Result (*DeactivateFilter)(TableCursor*, void* filter);                                                 // 61
  Result (*SetPendingStatus)(TableCursor*, uint16_t status);                                              // 62
  Result (*MakePermanent)(TableCursor*, const char* newName, uint16_t flag);                              // 63
  // The buffer length is a word, so no property can exceed 65535 bytes. That is what limits
  // kPropFilterRanges to 100 records: with 8-byte handles a FilterRangeRecord takes 484 bytes, and
  // 100 of them make 48400.
  Result (*GetProp)(TableCursor*, uint32_t id, uint16_t bufferLength, void* buffer, uint16_t* returned);  // 64
  Result (*SetProp)(TableCursor*, uint32_t id, uintptr_t value, uint16_t length);                         // 65
  Result (*GetFieldOrigin)(TableCursor*, int16_t field, void* record);                                    // 66
  Result (*GetFilterInfo)(TableCursor*, void* filter, uint16_t id, uint16_t position, void* info);        // 67
  Result (*GetRecNo)(TableCursor*, uint32_t* recNo);                                                      // 68
  // The record comes as a buffer with its number beside it, so the key does not depend on the
  // cursor standing on that record. The key buffer has no length, so it must be large enough for
  // the order's keys.
  Result (*BuildOrderKey)(TableCursor*, IndexOrder* order, const uint8_t* record, uint8_t* key, uint16_t* inFor,
                          uint32_t recNo);                                                // 69
  Result (*GetTableName)(TableCursor*, char* buffer);                                     // 70
  Result (*GetRecordSize)(TableCursor*, uint16_t* size);                                  // 71
  // The image comes back as an address stored through the pointer, not as bytes copied into a
  // caller's buffer as in GetRecordAt.
  Result (*SetToRecNo)(TableCursor*, uint32_t recNo, uint8_t** image);                    // 72
  // This slot and the next return nothing and take no lengths: they cannot report a failure, so
  // both buffers must be valid and large enough before the call.
  void (*PutRecordImage)(TableCursor*, const uint8_t* source, uint8_t* destination);      // 73
  void (*GetRecordImage)(TableCursor*, const uint8_t* source, uint8_t* destination);      // 74
  // Slots 75, 76, 78 and 96 return the value itself. Passing it to a result-code check would
  // misread it: a 1 here means that deleted records stay in the table, marked, and is no error.
  uint16_t (*GetSoftDelete)(TableCursor*);                                                // 75, a value
  uint16_t (*HasFilters)(TableCursor*);                                                   // 76, a value
  Result (*GetTranslationMode)(TableCursor*, uint16_t* mode);                             // 77
  uint16_t (*GetBookmarkSize)(TableCursor*);                                              // 78, a value
  Result (*MoveRelative)(TableCursor*, int16_t offset, uint8_t* buffer, int16_t* moved);  // 79
  Result (*LinkOrder)(TableCursor*, IndexOrder* order, uint16_t* position);               // 80
  // useDefault is a second answer beside the routine, so a caller has to look at it as well as at
  // the result code before choosing how to compare.
  Result (*GetFieldCompare)(TableCursor*, int16_t field, uint16_t kind, FieldCompareProc* routine,
                            uint16_t* useDefault);                      // 81
  Result (*PackTable)(TableCursor*, uint16_t regenerateIndexes);        // 82
  Result (*RegenerateIndexes)(TableCursor*, uint16_t* filterReferred);  // 83
  Result (*EmptyTable)(TableCursor*);                                   // 84
  Result (*AddIndex)(TableCursor*, uint16_t perform, uint16_t kind, const void* desc, void* unused,
                     TableCursor* source);                                        // 85
  Result (*GetShareCount)(TableCursor*, uint16_t* count);                         // 86
  Result (*CompileTableExpression)(TableCursor*, const char* text, void** code);  // 87
  Result (*GetEngineCursorHandle)(TableCursor*, uint32_t* handle);                // 88
  Result (*GetLanguageDriver)(TableCursor*, uint32_t* handle);                    // 89
  // keepPosition is followed by releaseLock here but is the last argument of InsertRecord, where
  // the lock word comes before the record. The words share one type, so the compiler does not
  // catch a mix-up.
  Result (*ModifyRecord)(TableCursor*, uint32_t recNo, const uint8_t* record, uint16_t keepPosition,
                         uint16_t releaseLock);                                                        // 90
  // With soft deletion the record stays in the table under its number and merely carries the mark,
  // which is what lets RecallRecord in slot 94 name it by that number.
  Result (*DeleteRecord)(TableCursor*, uint32_t recNo, uint8_t* before);                               // 91
  // The adapter keeps the last value it saw in changeStamp, also 16 bits wide. The two should be
  // tested for being different, not for which is larger, because a word that counts past 65535
  // starts again at 0.
  Result (*GetChangeCounter)(TableCursor*, uint16_t* value);                                           // 92
  Result (*ListLocks)(TableCursor*, uint16_t wanted, uint16_t includeTableLocks, LockListSink* sink);  // 93
  Result (*RecallRecord)(TableCursor*, uint32_t recNo);                                                // 94
  Result (*InsertRecordAt)(TableCursor*, uint16_t unused, const uint8_t* record);                      // 95
  uint16_t (*FindFirstBlobField)(TableCursor*);                                                        // 96, a value
  Result (*CopyBlobsFrom)(TableCursor*, TableCursor* source);                                          // 97
  Result (*FindOrderByKey)(TableCursor*, uint16_t field, uint16_t word1, uint16_t word2, IndexOrder** order);  // 98
  // The owner has pointer width here and in SetOwner, so an address survives the round trip on
  // 32-bit and 64-bit builds alike.
  Result (*GetOwner)(TableCursor*, uintptr_t* owner);                                                          // 99
  Result (*IsRecordNumberLocked)(TableCursor*, uint32_t recNo, uint16_t* flag);                                // 100
  Result (*SetOwner)(TableCursor*, uintptr_t owner);                                                           // 101
  Result (*GetOrderDescs)(TableCursor*, IndexOrder* order, void* descs);                                       // 102
  Result (*RebuildFilterBitmap)(TableCursor*, int16_t mode);                                                   // 103
  Result (*CountVisibleRecords)(TableCursor*, uint32_t* count);                                                // 104
};
// The size check catches an added or dropped member and any padding: 105 pointers are 840 bytes in
// a 64-bit build and 420 in a 32-bit one. It cannot notice two members changing places, since the
// total stays the same.
static_assert(sizeof(CursorOps) == 105 * sizeof(void*));
// These checks pin chosen slots. An entry inserted after slot 11, for example, leaves SetToBegin
// at 10 but pushes CloneCursor from 16 to 17 and stops the build. Operations between two pins can
// still trade places unnoticed, so their slot numbers have to be kept by hand.
static_assert(offsetof(CursorOps, GetCursorProps) == 0 * sizeof(void*));
static_assert(offsetof(CursorOps, GetFieldDescs) == 1 * sizeof(void*));
static_assert(offsetof(CursorOps, SetToBegin) == 10 * sizeof(void*));
static_assert(offsetof(CursorOps, CloneCursor) == 16 * sizeof(void*));
static_assert(offsetof(CursorOps, GetRecordCount) == 22 * sizeof(void*));
static_assert(offsetof(CursorOps, CloseCursor) == 23 * sizeof(void*));
static_assert(offsetof(CursorOps, ReadRecordBlock) == 54 * sizeof(void*));
static_assert(offsetof(CursorOps, WriteRecordBlock) == 55 * sizeof(void*));
static_assert(offsetof(CursorOps, MakePermanent) == 63 * sizeof(void*));
static_assert(offsetof(CursorOps, GetProp) == 64 * sizeof(void*));
static_assert(offsetof(CursorOps, GetRecordSize) == 71 * sizeof(void*));
static_assert(offsetof(CursorOps, PutRecordImage) == 73 * sizeof(void*));
static_assert(offsetof(CursorOps, GetFieldCompare) == 81 * sizeof(void*));
static_assert(offsetof(CursorOps, GetLanguageDriver) == 89 * sizeof(void*));
static_assert(offsetof(CursorOps, GetOwner) == 99 * sizeof(void*));
// The 104 pointers before this entry and the entry itself make up the 105 of the size check, so
// nothing can follow it.
static_assert(offsetof(CursorOps, CountVisibleRecords) == 104 * sizeof(void*));

// Every TableCursor begins with the pointer to its own copy of the table (a standard-layout
// record, so the cursor and its first member share one address); that pointer is all the
// engine reads of a cursor.
inline CursorOps* CursorOpsOf(TableCursor* cursor) { return *reinterpret_cast<CursorOps**>(cursor); }
