// The adapter's natural-order operations as they stand in its template (adapter_ops.h gives
// the slot numbers). Each takes the adapter first.
#pragma once
#include "adapter/adapter_open.h"

// Properties and queries (slots 0, 1, 32, 38, 80, 94, 96 to 100 and the plain forwards).
Result AdapterGetCursorProps(CursorAdapter* a, CursorProps* record);
Result AdapterGetTableCursor(CursorAdapter* a, TableCursor** cursor);
Result AdapterEngineRequest(CursorAdapter* a, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                            uintptr_t a6);
Result AdapterEngineRequestEx(CursorAdapter* a, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                              uintptr_t a6, uintptr_t a7);
Result AdapterSetFieldMapSelf(CursorAdapter* a, uint16_t count, const FieldDesc* descs, CursorAdapter** self);
Result AdapterCopyBlobsFrom(CursorAdapter* a, CursorAdapter* other);

// Reading in natural order (slots 2 to 5, 10, 11, 13 to 15, 39, 58, 59, 92).
Result AdapterGetNextRecord(CursorAdapter* a, uint16_t lock, uint8_t* buffer, void* recProps);
Result AdapterGetPriorRecord(CursorAdapter* a, uint16_t lock, uint8_t* buffer, void* recProps);
Result AdapterGetRecord(CursorAdapter* a, uint16_t lock, uint8_t* buffer, void* recProps);
Result AdapterGetRelativeRecord(CursorAdapter* a, int32_t offset, uint16_t lock, uint8_t* buffer, void* recProps,
                                int32_t* moved);
Result AdapterSetToBegin(CursorAdapter* a);
Result AdapterSetToEnd(CursorAdapter* a);
Result AdapterGetBookmark(CursorAdapter* a, void* bookmark);
Result AdapterSetToBookmark(CursorAdapter* a, const void* bookmark);
Result AdapterCompareBookmarks(CursorAdapter* a, const void* first, const void* second, int16_t* result);
Result AdapterReadRecordBlock(CursorAdapter* a, uint32_t* count, uint8_t* buffer, uint16_t unused,
                              const uint32_t* recNos);
Result AdapterSetPendingStatus(CursorAdapter* a, uint16_t status);
Result AdapterRefreshRecord(CursorAdapter* a);
Result AdapterCountRecords(CursorAdapter* a, uint32_t* count);

// Record changes, each followed by the change stamp (slots 7 to 9, 40, 81, 85, 86).
Result AdapterInsertRecord(CursorAdapter* a, uint16_t lockAfter, const uint8_t* record, uint16_t keepPosition,
                           uint16_t* word);
Result AdapterDeleteRecord(CursorAdapter* a, uint8_t* before);
Result AdapterModifyRecord(CursorAdapter* a, const uint8_t* record, uint16_t keepPosition, uint16_t releaseLock,
                           uint16_t* word);
Result AdapterWriteRecordBlock(CursorAdapter* a, uint32_t* count, const uint8_t* records, const uint16_t* indexes);
Result AdapterInsertPlain(CursorAdapter* a, const uint8_t* record);
Result AdapterRecallRecord(CursorAdapter* a);
Result AdapterInsertRecordAt(CursorAdapter* a, uint16_t unused, const uint8_t* record);

// Positioning (slots 12, 34, 48) and the reread with its notification (slot 55).
Result AdapterSetToCursor(CursorAdapter* a, CursorAdapter* other);
Result AdapterMoveCheck(CursorAdapter* a, int16_t* backward, int16_t* forward);
Result AdapterGoToRecNo(CursorAdapter* a, uint32_t recNo);
Result AdapterReread(CursorAdapter* a);

// Cloning and closing (slots 16, 27).
Result AdapterClone(CursorAdapter* a, uint16_t mode, uint16_t ignored, CursorAdapter** clone);
Result AdapterClose(CursorAdapter* a);

// Indexes and orders in natural order (slots 17 to 23, 33, 60, 61, 65, 68, 82, 83, 98).
Result AdapterOpenIndexByName(CursorAdapter* a, const char* name, uint16_t indexNumber);
Result AdapterCloseIndexByName(CursorAdapter* a, const char* name, uint16_t word);
Result AdapterSwitchOrder(CursorAdapter* a, const char* indexFile, const char* tag, uint16_t indexNumber,
                          uint16_t keepPosition, CursorAdapter** cursor);
Result AdapterGetOneOrderDesc(CursorAdapter* a, uint16_t orderNumber, void* desc);
Result AdapterSeek(CursorAdapter* a, uint16_t mode, uint16_t keyGiven, uint16_t length, const void* keyOrRecord);
Result AdapterExtractKey(CursorAdapter* a, const uint8_t* record, uint8_t* key, uint16_t word);
Result AdapterSetRange(CursorAdapter* a, uint16_t keyGiven, uint16_t unused1, uint16_t lowLength, const void* low,
                       uint16_t lowInclusive, uint16_t unused2, uint16_t highLength, const void* high,
                       uint16_t highInclusive);
Result AdapterGetOrderPosition(CursorAdapter* a, const char* indexFile, const char* tag, uint16_t indexNumber,
                               uint16_t* position);
Result AdapterPackTable(CursorAdapter* a, uint16_t regenerateIndexes);
Result AdapterEmptyTable(CursorAdapter* a);
Result AdapterRegenerateIndexes(CursorAdapter* a, uint16_t* filterReferred);
Result AdapterCompareWithKey(CursorAdapter* a, const void* key, const void* other, uint16_t length, int16_t* sign);
Result AdapterGetRecordForKey(CursorAdapter* a, uint16_t kind, uint16_t length, const void* keyOrRecord,
                              uint8_t* buffer);
Result AdapterGetOrderDescs(CursorAdapter* a, void* descs);
// Slot 65: the description's block size (0: the driver's configured one) and its index path
// (the table's production index when it is maintained, else the given name expanded) are
// completed in a copy; the source's TableCursor goes along when the source is a cursor of
// this driver.
// The path the index of an engine description gets: the production index beside the table when
// the description is maintained, else its name expanded; out has kIndexDescPathSize bytes. A
// path the description cannot hold is refused (ErrInvalidFileName), never cut.
Result DescribedIndexPath(CursorAdapter* a, const uint8_t* desc, char* out);
Result AdapterAddIndex(CursorAdapter* a, uint16_t perform, uint16_t kind, const void* desc, void* pointer,
                       CursorAdapter* source, uint32_t unused);
