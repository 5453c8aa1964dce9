// The driver's object for one open DBF file, shared by every cursor that has the file open:
// the file handle, the header image, the decoded fields, the memo object, the table's language
// driver and the file's registration with the engine's block cache. Records are handed out as
// pointers into cached blocks or into the object's record buffer. Each object carries its own
// copy of one of two operation tables: ExclusiveDbfOps (all I/O through the block cache) or
// SharedDbfOps (other programs may use the file: changes are written through at once and cached
// blocks are forgotten after a second).
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/engine_services.h"
#include "abi/field_desc.h"
#include "abi/open_modes.h"
#include "abi/result_codes.h"
#include "fields/field_types.h"
#include "frame/parked_file.h"
#include "storage/dbf/dbf_format.h"
#include "storage/dbf/dbf_header_check.h"

struct BatchCopy;
struct BatchFilter;
struct DbfFile;
struct KeyBuilder;
struct MemoFile;
struct ProtectionRecord;
struct RecordSet;
struct TableLock;

constexpr uint16_t kDbfWatchCapacity = 24;

struct DbfFileOps {
  CacheClientOps cache;  // slots 0..4: ReadBlock, WriteBlock, ReadBlocks, WriteBlocks, FlushHeader
  Result (*GetRecordForUpdate)(DbfFile*, uint32_t record, uint8_t** out, uint16_t unused);  // 5
  Result (*ReleaseRecord)(DbfFile*, uint16_t changed);                                      // 6
  Result (*AppendRecords)(DbfFile*, uint32_t count, uint32_t* first);                       // 7
  Result (*Empty8)(DbfFile*);                                                               // 8
  Result (*Empty9)(DbfFile*);                                                               // 9
  Result (*Close)(DbfFile*);                                                                // 10
  Result (*RefreshRecordCount)(DbfFile*, uint32_t* count);                                  // 11
  Result (*BlankRecord)(DbfFile*, uint8_t* buffer);                                         // 12
  // Writes the records (count of them, one after the other from records, or through the
  // pointer list) into the places AppendRecords made for them from *record on. *count gets the
  // records written and *record the last of them; a failure gives the rest back to the count.
  Result (*WriteNewRecords)(DbfFile*, uint32_t* record, const uint8_t* records, uint32_t* count,
                            const uint8_t* const* pointers);  // 13
  // Removes the deleted records and rebuilds the memo file, into new files renamed over the
  // old ones once they are complete; progress goes to the engine cursor progress names.
  Result (*Pack)(DbfFile*, uint32_t progressCursor, uint16_t progressWord);        // 14
  Result (*Zap)(DbfFile*);                                                         // 15
  Result (*GetLastUpdate)(DbfFile*, uint8_t* year, uint8_t* month, uint8_t* day);  // 16
  Result (*WriteTagFlags)(DbfFile*, uint16_t updateLanguageId);                    // 17
  Result (*ReadRecord)(DbfFile*, uint32_t record, uint8_t** out);                  // 18
  // The index entries of the records after *record into entries, at most *count of them, in
  // the layout of the key table's fields; ErrEndOfTable with *count the entries stored when
  // the table ends first, else *record becomes the last record examined.
  Result (*ScanKeys)(DbfFile*, uint32_t* record, uint32_t* count, uint8_t* entries, KeyBuilder* keyBuilder,
                     KeyBuilder* forCondition, DbfFile* keyTable);  // 19
  Result (*Flush)(DbfFile*);                                        // 20
  Result (*EndSharedUpdate)(DbfFile*);                              // 21
  Result (*Empty22)(DbfFile*);                                      // 22
  // Up to *count records from *record on into out (dbf_batch.h): deleted ones skipped unless
  // includeDeleted, filter (or null) deciding the rest, copy (or null: raw records) making the
  // output. With a record set and a non-zero mode (kSetExact: its members pass unevaluated)
  // the candidates come from the set; *setStale tells that it was found stale and the rest was
  // read in physical order. *count gets the records delivered, *record the last one examined;
  // ErrEndOfTable when the table ended first; *stopped when the filter stopped the batch.
  Result (*ReadRecordBatch)(DbfFile*, uint16_t includeDeleted, const BatchCopy* copy, uint32_t* record, uint32_t* count,
                            uint8_t* out, const BatchFilter* filter, RecordSet* set, uint16_t setMode,
                            uint16_t* setStale, uint16_t* stopped);  // 23
  // Moves records record .. count - 1 one place up, after AppendRecords made room.
  Result (*OpenGap)(DbfFile*, uint32_t record);                            // 24
  uint16_t (*IsUnshared)(DbfFile*);                                        // 25
  Result (*AddWatch)(DbfFile*, uintptr_t value);                           // 26
  Result (*RemoveWatch)(DbfFile*, uintptr_t value);                        // 27
  Result (*Rename)(DbfFile*, const char* newPath, uint16_t deleteTarget);  // 28
  Result (*DropLastRecords)(DbfFile*, uint32_t count);                     // 29
  // The table's protection into a protection record (field rights into the arrays it gives,
  // one item per field) and its key (null: not wanted).
  Result (*GetProtection)(DbfFile*, ProtectionRecord* rights, uint16_t* tableKey);  // 30
  // Rewrites the protection: the levels and masks of an enciphered table in place; a table
  // that becomes enciphered, changes its key or becomes plain (an empty group) is rewritten
  // whole, and the object is of no further use but to be closed.
  Result (*SetProtection)(DbfFile*, ProtectionRecord* rights);  // 31
  // Reopens the file in another share mode (1 exclusive, 0 shared) and hands out the caller's
  // new lock holder for it; the caller has released its holder of the file before.
  Result (*ChangeShareMode)(DbfFile*, TableLock** tableLock, uint16_t mode);  // 32
};
static_assert(sizeof(DbfFileOps) == 33 * sizeof(void*));

extern const DbfFileOps ExclusiveDbfOps;
extern const DbfFileOps SharedDbfOps;

struct DbfFile {
  // The block cache reads these four members (as a CacheClient).
  const DbfFileOps* ops;  // &opsTable
  uint32_t knownBlocks;
  uint16_t readAheadHint;
  uint16_t writeBehindHint;

  uint16_t useCount;
  uint16_t changeCount;
  char name[32];            // upper case, "DBF" extension removed
  char path[kMaxPath + 1];  // normalised full path: the registry key and the name in error reports
  uint16_t fieldCount;
  uint16_t blobFieldCount;
  uint16_t logicalRecordSize;
  uint16_t recordLength;
  uint16_t readOnly;
  uint16_t shareMode;  // 1 exclusive, 0 shared
  uint16_t level;
  uint16_t hasProductionIndex;
  uint16_t temporary;
  uint16_t hasLockField;
  uint16_t lockFieldNo;
  // The records a reader may take: the header's count, but never more than fileRecords.
  uint32_t recordCount;
  uint16_t* tagFlags;
  FieldDesc* nativeDescs;
  FieldDesc* logicalDescs;
  FieldFunctions* fieldFunctions;  // per field: the converters of both translation modes, the key comparison
  char memoPath[kMaxPath + 1];
  MemoFile* memo;
  uint16_t defaultLanguageDriver;
  uint16_t ownsLanguageDriver;
  uint32_t languageDriver;
  uint16_t rememberedActions;
  uint16_t failed;
  uint16_t watchCount;
  uintptr_t watchList[kDbfWatchCapacity];
  uint16_t fileHandle;
  uint16_t unshared;
  uint8_t cacheKey;
  CacheFileRecord cacheFile;
  uint8_t header[dbf::kHeaderSize];
  uint16_t headerDirty;
  uint16_t dataDirty;
  uint16_t recordPinned;
  uint16_t windowInBuffer;
  uint8_t* recordBuffer;
  uint32_t windowRecord;
  uint32_t windowBlock;
  uint16_t windowOffset;
  uint8_t* recordBufferTail;
  uint16_t tableKey[4];
  uint8_t* readMasks;
  uint8_t* changeMasks;
  // The geometry validated at open; record location never takes it from the header image,
  // which a header write through the engine may change.
  uint16_t headerLength;
  uint16_t headerDirtyBeforeAppend;  // what DropLastRecords gives back
  // Where the record obtained for update lies, kept apart from the window, which reads by
  // other cursors of the file move.
  uint32_t pinnedRecord;
  uint32_t pinnedBlock;
  uint16_t pinnedOffset;
  uint16_t pinnedHandle;  // the cache handle of its block, when it is handed out in one
  // Where a straddling record is assembled for reading while recordBuffer holds a record
  // obtained for update, so that the read does not overwrite the pending change.
  uint8_t* readBuffer;
  // Records and header bytes 16 onward are enciphered with tableKey (the cipher mark read at
  // open; the header image may be changed through the engine, this may not).
  uint16_t enciphered;
  // The key SetProtection enciphers with: set by the caller that protects the table; all zero
  // keeps tableKey.
  uint16_t protectionKey[4];
  // The file was rewritten under the object (a change of its protection): the last close
  // destroys the object without writing anything of it back.
  uint16_t discardAtClose;
  // Whole records the file holds (a file the cache owns: with those appended into its cache).
  // A header that counts more is kept as it is and its surplus is never read: the file ends
  // before them (it was cut, or another program is appending one at this moment).
  uint32_t fileRecords;
  // The memo object the header asks for, opened again when a parked object is taken back.
  dbf::MemoNeed memoNeed;
  // While parked: what the table file was when its handle was closed.
  ParkedFile parked;
  DbfFileOps opsTable;
};
static_assert(offsetof(DbfFile, ops) == offsetof(CacheClient, ops));
static_assert(offsetof(DbfFile, knownBlocks) == offsetof(CacheClient, knownBlocks));
static_assert(offsetof(DbfFile, readAheadHint) == offsetof(CacheClient, readAheadHint));
static_assert(offsetof(DbfFile, writeBehindHint) == offsetof(CacheClient, writeBehindHint));

// Opens the DBF file at path (a full path), or shares the object already open or parked for
// it. readOnlyRequest 1 asks for read-only access; shareMode 1 exclusive, else shared;
// temporary 1 marks a temporary table; tableKey four words or null. On success *file and
// *tableLock are set (the caller's lock holder for the file) and *hasProductionIndex reports
// header byte 28.
Result OpenDbfFile(const char* path, uint16_t readOnlyRequest, uint16_t shareMode, DbfFile** file,
                   uint16_t* hasProductionIndex, TableLock** tableLock, uint16_t temporary, const uint16_t* tableKey);

// Slot 24, OpenGap(record), moves the records from record on one place up after AppendRecords
// made room at the end (a move that fails part-way is taken back); CloseGap(record) moves them
// back down over record, before the caller drops the last record again. Records before record
// stay where they are.
Result CloseGap(DbfFile* file, uint32_t record);

// Whether the table at path is enciphered (its cipher mark), read from the file itself; the
// open's failures as OpenDbfFile maps them.
Result IsEncipheredTable(const char* path, bool* enciphered);

// The engine's destroy procedure for parked objects (class 0xDBAA).
void DestroyDbfFile(void* file);
