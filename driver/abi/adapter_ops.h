// The 101 operations the engine calls on every open cursor, by slot. Each takes the cursor
// adapter first and answers a result code. Every adapter carries its own copy of the table;
// the slots whose work depends on the reading order are patched to their order variants while
// an index order is active and back when the cursor returns to natural order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/field_desc.h"
#include "abi/field_types.h"
#include "abi/result_codes.h"

// The table uses these types only through pointers, so declaring them is enough here.
struct CursorAdapter;
struct CursorProps;
struct LockListSink;
struct TableCursor;

using AdapterNoArgs = Result (*)(CursorAdapter*);
using AdapterRead = Result (*)(CursorAdapter*, uint16_t lock, uint8_t* buffer, void* recProps);

// A member's place is its slot number, which the number at the end of each entry repeats. Adding,
// dropping or moving a member shifts the slots after it, and a call would then reach the wrong
// function. Renaming a member in place is harmless to the layout. Since the return value is the
// result code, whatever else an operation yields comes back through pointer arguments.
struct AdapterOps {
  Result (*GetCursorProps)(CursorAdapter*, CursorProps* record);  // 0
  Result (*GetFieldDescs)(CursorAdapter*, FieldDesc* descs);      // 1
  // The three reads share one type, so an order variant can be assigned without a cast. For the
  // same reason the compiler does not notice if two of them are mixed up.
  AdapterRead GetNextRecord;                                      // 2
  AdapterRead GetPriorRecord;                                     // 3
  AdapterRead GetRecord;                                          // 4
  // offset is signed, so it can express a step in either direction, and moved points to a signed
  // number of the same width.
  Result (*GetRelativeRecord)(CursorAdapter*, int32_t offset, uint16_t lock, uint8_t* buffer, void* recProps,
                              int32_t* moved);            // 5
  Result (*InitRecord)(CursorAdapter*, uint8_t* buffer);  // 6
  // The record is const here, unlike the buffer of InitRecord, so the caller's bytes are not to be
  // written. One 16-bit argument stands before the record and one after it; in ModifyRecord both
  // come after.
  Result (*InsertRecord)(CursorAdapter*, uint16_t lockAfter, const uint8_t* record, uint16_t keepPosition,
                         uint16_t* word);                   // 7
  Result (*DeleteRecord)(CursorAdapter*, uint8_t* before);  // 8
  // keepPosition and releaseLock have the same type, so swapping them at a call compiles without a
  // message.
  Result (*ModifyRecord)(CursorAdapter*, const uint8_t* record, uint16_t keepPosition, uint16_t releaseLock,
                         uint16_t* word);                                                              // 9
  AdapterNoArgs SetToBegin;                                                                            // 10
  AdapterNoArgs SetToEnd;                                                                              // 11
  // Both arguments are adapters of one type: the first is the cursor operated on, as in the other
  // slots, and other is the second one.
  Result (*SetToCursor)(CursorAdapter*, CursorAdapter* other);                                         // 12
  // No size goes with the bookmark. The caller's buffer must already be large enough for what the
  // adapter writes.
  Result (*GetBookmark)(CursorAdapter*, void* bookmark);                                               // 13
  Result (*SetToBookmark)(CursorAdapter*, const void* bookmark);                                       // 14
  // The outcome is written to result; the return value is the result code and says nothing about
  // the order of the two bookmarks.
  Result (*CompareBookmarks)(CursorAdapter*, const void* first, const void* second, int16_t* result);  // 15
  // The argument named ignored still has to be passed, because clone is expected in the place
  // after it.
  Result (*Clone)(CursorAdapter*, uint16_t mode, uint16_t ignored, CursorAdapter** clone);             // 16
  Result (*OpenIndexByName)(CursorAdapter*, const char* name, uint16_t indexNumber);                   // 17
  Result (*CloseIndexByName)(CursorAdapter*, const char* name, uint16_t word);                         // 18
  // indexFile, tag and indexNumber come in the same sequence in GetOrderPosition, slot 33.
  Result (*SwitchOrder)(CursorAdapter*, const char* indexFile, const char* tag, uint16_t indexNumber,
                        uint16_t keepPosition, CursorAdapter** cursor);                                        // 19
  Result (*GetOneOrderDesc)(CursorAdapter*, uint16_t orderNumber, void* desc);                                 // 20
  // keyOrRecord is untyped, so the compiler cannot check it against keyGiven, which tells the two
  // kinds apart.
  Result (*Seek)(CursorAdapter*, uint16_t mode, uint16_t keyGiven, uint16_t length, const void* keyOrRecord);  // 21
  Result (*ExtractKey)(CursorAdapter*, const uint8_t* record, uint8_t* key, uint16_t word);                    // 22
  // Each bound is a group of length, pointer and inclusive flag, the low one first. unused1 stands
  // before the low group and unused2 before the high one; both must be passed to keep the rest in
  // place.
  Result (*SetRange)(CursorAdapter*, uint16_t keyGiven, uint16_t unused1, uint16_t lowLength, const void* low,
                     uint16_t lowInclusive, uint16_t unused2, uint16_t highLength, const void* high,
                     uint16_t highInclusive);                                                              // 23
  // Members named only by number hold a pointer's room so that the later ones keep their slots.
  // Their type passes the adapter alone; a call with more arguments needs another type first.
  AdapterNoArgs slot24;                                                                                    // 24
  AdapterNoArgs slot25;                                                                                    // 25
  // CountRecords, slot 92, has the same signature, so using one for the other compiles. Both
  // positions are asserted below.
  Result (*GetRecordCount)(CursorAdapter*, uint32_t* count);                                               // 26
  AdapterNoArgs Close;                                                                                     // 27
  // The field number is signed here and in slots 29, 30, 41 and 99, but unsigned in the blob
  // operations, slots 42 to 47. value comes without a length, so its buffer must fit the field.
  Result (*GetField)(CursorAdapter*, int16_t field, const uint8_t* record, void* value, uint16_t* blank);  // 28
  Result (*PutField)(CursorAdapter*, int16_t field, uint8_t* record, const void* value);                   // 29
  Result (*IsFieldBlank)(CursorAdapter*, int16_t field, const uint8_t* bytes, uint16_t* blank);            // 30
  AdapterNoArgs slot31;                                                                                    // 31
  Result (*GetTableCursor)(CursorAdapter*, TableCursor** cursor);                                          // 32
  Result (*GetOrderPosition)(CursorAdapter*, const char* indexFile, const char* tag, uint16_t indexNumber,
                             uint16_t* position);                            // 33
  Result (*MoveCheck)(CursorAdapter*, int16_t* backward, int16_t* forward);  // 34
  AdapterNoArgs slot35;                                                      // 35
  AdapterNoArgs slot36;                                                      // 36
  AdapterNoArgs slot37;                                                      // 37
  // uintptr_t can hold a number or a pointer; a pointer needs a cast on both sides.
  // EngineRequestEx, slot 80, takes one argument more, so the two cannot stand in for each other.
  Result (*EngineRequest)(CursorAdapter*, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                          uintptr_t a6);  // 38
  // count is a pointer in both block operations, which lets the adapter write a number back. The
  // caller therefore needs a variable of its own, not a constant.
  Result (*ReadRecordBlock)(CursorAdapter*, uint32_t* count, uint8_t* buffer, uint16_t unused,
                            const uint32_t* recNos);                                                             // 39
  Result (*WriteRecordBlock)(CursorAdapter*, uint32_t* count, const uint8_t* records, const uint16_t* indexes);  // 40
  Result (*GetFieldCompare)(CursorAdapter*, int16_t field, uint16_t kind, FieldCompareProc* routine,
                            uint16_t* useDefault);                                         // 41
  // The blob operations from here to slot 47 take the record and then the field. The record is not
  // const even where a size or bytes are read, so callers must pass a writable buffer.
  Result (*OpenBlob)(CursorAdapter*, uint8_t* record, uint16_t field, uint16_t mode);      // 42
  Result (*GetBlobSize)(CursorAdapter*, uint8_t* record, uint16_t field, uint32_t* size);  // 43
  // count is separate from length, so the caller can be told a number other than the one asked
  // for.
  Result (*GetBlob)(CursorAdapter*, uint8_t* record, uint16_t field, uint32_t offset, uint32_t length, void* buffer,
                    uint32_t* count);  // 44
  Result (*PutBlob)(CursorAdapter*, uint8_t* record, uint16_t field, uint32_t offset, uint32_t length,
                    const void* buffer);                                                     // 45
  Result (*TruncateBlob)(CursorAdapter*, uint8_t* record, uint16_t field, uint32_t length);  // 46
  Result (*FreeBlob)(CursorAdapter*, uint8_t* record, uint16_t field);                       // 47
  Result (*GoToRecNo)(CursorAdapter*, uint32_t recNo);                                       // 48
  AdapterNoArgs slot49;                                                                      // 49
  AdapterNoArgs slot50;                                                                      // 50
  Result (*AcquireTableLock)(CursorAdapter*, uint16_t type);                                 // 51
  // all comes before type. Both are 16 bits wide, so a type passed first, as in AcquireTableLock,
  // would be taken for all.
  Result (*ReleaseTableLock)(CursorAdapter*, uint16_t all, uint16_t type);                   // 52
  Result (*ReleaseRecordLock)(CursorAdapter*, uint16_t all);                                 // 53
  Result (*FlushTable)(CursorAdapter*, uint16_t memoOnly);                                   // 54
  AdapterNoArgs Reread;                                                                      // 55
  AdapterNoArgs slot56;                                                                      // 56
  AdapterNoArgs slot57;                                                                      // 57
  Result (*SetPendingStatus)(CursorAdapter*, uint16_t status);                               // 58
  AdapterNoArgs RefreshRecord;                                                               // 59
  Result (*PackTable)(CursorAdapter*, uint16_t regenerateIndexes);                           // 60
  AdapterNoArgs EmptyTable;                                                                  // 61
  Result (*IsRecordLocked)(CursorAdapter*, uint16_t* flag);                                  // 62
  Result (*GetTableLockState)(CursorAdapter*, uint16_t kind, uint16_t* value);               // 63
  Result (*IsTableShared)(CursorAdapter*, uint16_t* flag);                                   // 64
  // source is a second adapter beside the one operated on. The trailing unused argument is still
  // part of the signature and has to be passed.
  Result (*AddIndex)(CursorAdapter*, uint16_t perform, uint16_t kind, const void* desc, void* pointer,
                     CursorAdapter* source, uint32_t unused);                                            // 65
  AdapterNoArgs slot66;                                                                                  // 66
  Result (*GetShareCount)(CursorAdapter*, uint16_t* count);                                              // 67
  Result (*RegenerateIndexes)(CursorAdapter*, uint16_t* filterReferred);                                 // 68
  AdapterNoArgs slot69;                                                                                  // 69
  AdapterNoArgs slot70;                                                                                  // 70
  // desc is untyped, as in slots 20 and 98, so the compiler does not check which descriptor a
  // caller hands over.
  Result (*GetOrderDesc)(CursorAdapter*, uint16_t field, uint16_t byName, void* desc);                   // 71
  Result (*ListLocks)(CursorAdapter*, uint16_t wanted, uint16_t includeTableLocks, LockListSink* sink);  // 72
  AdapterNoArgs slot73;                                                                                  // 73
  AdapterNoArgs slot74;                                                                                  // 74
  AdapterNoArgs slot75;                                                                                  // 75
  AdapterNoArgs slot76;                                                                                  // 76
  AdapterNoArgs slot77;                                                                                  // 77
  Result (*GetLanguageDriver)(CursorAdapter*, uint32_t* handle);                                         // 78
  Result (*CompileTableExpression)(CursorAdapter*, const char* text, void** code);                       // 79
  Result (*EngineRequestEx)(CursorAdapter*, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                            uintptr_t a6, uintptr_t a7);                                                         // 80
  Result (*InsertPlain)(CursorAdapter*, const uint8_t* record);                                                  // 81
  // As in CompareBookmarks, the comparison is answered through the last pointer, not by the return
  // value.
  Result (*CompareWithKey)(CursorAdapter*, const void* key, const void* other, uint16_t length, int16_t* sign);  // 82
  Result (*GetRecordForKey)(CursorAdapter*, uint16_t kind, uint16_t length, const void* keyOrRecord,
                            uint8_t* buffer);                                        // 83
  // A bare pointer does not carry its length, so count must match the array. Slot 94 takes the
  // same pair and a further pointer, self.
  Result (*SetFieldMap)(CursorAdapter*, uint16_t count, const FieldDesc* descs);     // 84
  AdapterNoArgs RecallRecord;                                                        // 85
  Result (*InsertRecordAt)(CursorAdapter*, uint16_t unused, const uint8_t* record);  // 86
  Result (*CopyBlobsFrom)(CursorAdapter*, CursorAdapter* other);                     // 87
  // The handle given back through filter is what slots 89, 90, 91 and 100 take. It is a plain void
  // pointer, so any other pointer would compile there as well.
  Result (*AddFilter)(CursorAdapter*, uintptr_t clientData, uint16_t priority, uint16_t option, const void* expression,
                      void* callback, void** filter);                                                       // 88
  Result (*DropFilter)(CursorAdapter*, void* filter);                                                       // 89
  Result (*ActivateFilter)(CursorAdapter*, void* filter);                                                   // 90
  Result (*DeactivateFilter)(CursorAdapter*, void* filter);                                                 // 91
  Result (*CountRecords)(CursorAdapter*, uint32_t* count);                                                  // 92
  AdapterNoArgs slot93;                                                                                     // 93
  Result (*SetFieldMapSelf)(CursorAdapter*, uint16_t count, const FieldDesc* descs, CursorAdapter** self);  // 94
  Result (*MakePermanent)(CursorAdapter*, const char* newName, uint16_t flag);                              // 95
  // The buffer's size is passed ahead of the buffer, and returned points to a 16-bit number.
  // SetProp instead takes its value as uintptr_t with the length after it.
  Result (*GetProp)(CursorAdapter*, uint32_t id, uint16_t bufferLength, void* buffer, uint16_t* returned);  // 96
  Result (*SetProp)(CursorAdapter*, uint32_t id, uintptr_t value, uint16_t length);                         // 97
  Result (*GetOrderDescs)(CursorAdapter*, void* descs);                                                     // 98
  Result (*GetFieldOrigin)(CursorAdapter*, int16_t field, void* record);                                    // 99
  Result (*GetFilterInfo)(CursorAdapter*, void* filter, uint16_t id, uint16_t position, void* info);        // 100
};
// Catches an added or dropped slot: the table must be 808 bytes with 8-byte pointers and 404 with
// 4-byte ones. A swap leaves the size unchanged, which is why single slots are checked as well.
static_assert(sizeof(AdapterOps) == 101 * sizeof(void*));
// One member too many ahead of SetToCursor would put it at 13 pointers and stop the build. The
// checks see positions, not signatures, and two members between checked slots, such as 51 and 52,
// can trade places unnoticed. There the trailing numbers are the guide.
static_assert(offsetof(AdapterOps, SetToCursor) == 12 * sizeof(void*));
static_assert(offsetof(AdapterOps, Clone) == 16 * sizeof(void*));
static_assert(offsetof(AdapterOps, GetRecordCount) == 26 * sizeof(void*));
static_assert(offsetof(AdapterOps, Close) == 27 * sizeof(void*));
static_assert(offsetof(AdapterOps, MoveCheck) == 34 * sizeof(void*));
static_assert(offsetof(AdapterOps, ReadRecordBlock) == 39 * sizeof(void*));
static_assert(offsetof(AdapterOps, GoToRecNo) == 48 * sizeof(void*));
static_assert(offsetof(AdapterOps, Reread) == 55 * sizeof(void*));
static_assert(offsetof(AdapterOps, GetShareCount) == 67 * sizeof(void*));
static_assert(offsetof(AdapterOps, ListLocks) == 72 * sizeof(void*));
static_assert(offsetof(AdapterOps, InsertPlain) == 81 * sizeof(void*));
static_assert(offsetof(AdapterOps, CopyBlobsFrom) == 87 * sizeof(void*));
static_assert(offsetof(AdapterOps, CountRecords) == 92 * sizeof(void*));
static_assert(offsetof(AdapterOps, GetProp) == 96 * sizeof(void*));
// Slot 100 is the last of the 101, so with the size check above nothing can follow it.
static_assert(offsetof(AdapterOps, GetFilterInfo) == 100 * sizeof(void*));
