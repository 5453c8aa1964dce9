// Pieces shared by the DbfFile operations: error reports, positioned file I/O, the record
// window, the header write and the block counts.
#pragma once
#include <cstdint>

#include "storage/dbf/dbf_file.h"

namespace dbf {

inline DbfFile* FromClient(CacheClient* c) { return reinterpret_cast<DbfFile*>(c); }
inline CacheClient* AsClient(DbfFile* f) { return reinterpret_cast<CacheClient*>(f); }

// Whether every transfer goes through the block cache: the file is held exclusively or no
// other program can share it.
inline bool UsesCacheOnly(const DbfFile* f) { return f->unshared || f->shareMode == 1; }

inline uint32_t BlockSize(const DbfFile* f) { return f->cacheFile.blockSize; }
inline uint32_t HeaderCount(const DbfFile* f) { return LoadLe32(f->header + kRecordCount); }

// Sets cacheFile.blockCount from the header's record count.
void RecomputeBlockCount(DbfFile* f);

// Whole records in the first size bytes of the file.
uint32_t WholeRecords(const DbfFile* f, uint64_t size);
// recordCount from the header's count and fileRecords.
void SetReadableCount(DbfFile* f);
// Takes fileRecords from the file's length now.
void MeasureFile(DbfFile* f);
// A read that came back short at end: the file holds no record past it.
void NoteFileEnd(DbfFile* f, uint64_t end);
// The header counts records the file does not hold.
inline bool IsShort(const DbfFile* f) { return f->recordCount < HeaderCount(f); }

// Pushes a file-level failure to the engine's error stack with the file's path and returns it.
Result Report(const DbfFile* f, Result code);

// Positioned transfers on the file; *done gets the bytes moved (reads only).
Result ReadAt(uint16_t handle, uint64_t position, void* buffer, uint32_t count, uint32_t* done);
Result WriteAt(uint16_t handle, uint64_t position, const void* buffer, uint32_t count);

// The record window: sets windowRecord, windowBlock and windowOffset for the record and the two
// hints from the access pattern.
void Locate(DbfFile* f, uint32_t record);
inline bool Straddles(const DbfFile* f) { return BlockSize(f) - f->windowOffset < f->recordLength; }

// Takes a block of the file from the cache: a fresh one past the blocks a file the cache owns
// holds.
Result TakeBlock(DbfFile* f, uint32_t block, uint8_t** data, bool modify);

// The header write: date stamp when data changed; through cache block 1 for a file the cache
// owns, directly otherwise (the whole image when it changed, else the three date bytes).
Result WriteHeader(DbfFile* f);

// Writes 0x1A at position and ends the file after it (ErrFileCorrupt, reported, on failure).
Result CutFile(DbfFile* f, uint64_t position);

// The production-flag and language-id updates of WriteTagFlags on the header image; true when
// the image changed.
bool UpdateHeaderFlags(DbfFile* f, uint16_t updateLanguageId);

// Rewrites an enciphered table's header in place from the image's bytes 16..31 and the
// tag flags and field masks: read whole, deciphered, changed, enciphered and written back from
// byte 16 after the file's pending changes are written; its cached blocks are forgotten.
Result RewriteEncipheredHeader(DbfFile* f);

// Opens the file in a share mode (16 exclusive, 64 shared), read-only when the object is.
Result OpenHandle(const char* path, uint16_t shareMode, bool readOnly, uint16_t* handle);

// The caller's lock holder for the file from the lock manager (shareMode 1 exclusive), and its
// release.
Result OpenHolder(DbfFile* f, uint16_t shareMode, uint16_t readOnlyRequest, TableLock** lock);
void ReleaseHolder(TableLock* lock);

// Tells the lock manager that the file was reopened under a new handle (and maybe a new path).
void UpdateLockHandle(DbfFile* f, uint16_t oldHandle);

// Sets the table's name for the engine from its path: the last component, upper case,
// without a "DBF" extension.
void SetName(DbfFile* f);

// Copies the template that fits the file's sharing into the object's operation table.
void InstallOps(DbfFile* f);

// The operations of the two templates.
Result ReadBlock(CacheClient* c, uint32_t block, uint8_t* buf);
Result WriteBlock(CacheClient* c, uint32_t block, const uint8_t* buf);
Result ReadBlocks(CacheClient* c, uint32_t first, uint8_t* buf, uint32_t count);
Result WriteBlocks(CacheClient* c, uint32_t first, const uint8_t* buf, uint32_t count);
Result FlushHeader(CacheClient* c);
Result ExclusiveGetRecordForUpdate(DbfFile* f, uint32_t record, uint8_t** out, uint16_t unused);
Result ExclusiveReleaseRecord(DbfFile* f, uint16_t changed);
Result ExclusiveReadRecord(DbfFile* f, uint32_t record, uint8_t** out);
Result SharedGetRecordForUpdate(DbfFile* f, uint32_t record, uint8_t** out, uint16_t unused);
Result SharedReleaseRecord(DbfFile* f, uint16_t changed);
Result SharedReadRecord(DbfFile* f, uint32_t record, uint8_t** out);
Result AppendRecords(DbfFile* f, uint32_t count, uint32_t* first);
Result CloseDbfFile(DbfFile* f);
Result RefreshRecordCount(DbfFile* f, uint32_t* count);
Result BlankRecord(DbfFile* f, uint8_t* buffer);
Result GetLastUpdate(DbfFile* f, uint8_t* year, uint8_t* month, uint8_t* day);
Result WriteTagFlags(DbfFile* f, uint16_t updateLanguageId);
Result EncipheredWriteTagFlags(DbfFile* f, uint16_t updateLanguageId);
Result GetProtection(DbfFile* f, ProtectionRecord* rights, uint16_t* tableKey);
Result SetProtection(DbfFile* f, ProtectionRecord* rights);
Result Flush(DbfFile* f);
Result EndSharedUpdate(DbfFile* f);
uint16_t IsUnshared(DbfFile* f);
Result AddWatch(DbfFile* f, uintptr_t value);
Result RemoveWatch(DbfFile* f, uintptr_t value);
Result Rename(DbfFile* f, const char* newPath, uint16_t deleteTarget);
Result DropLastRecords(DbfFile* f, uint32_t count);
Result ScanKeys(DbfFile* f, uint32_t* record, uint32_t* count, uint8_t* entries, KeyBuilder* keyBuilder,
                KeyBuilder* forCondition, DbfFile* keyTable);
Result OpenGap(DbfFile* f, uint32_t record);
Result ChangeShareMode(DbfFile* f, TableLock** tableLock, uint16_t mode);
Result WriteNewRecords(DbfFile* f, uint32_t* record, const uint8_t* records, uint32_t* count,
                       const uint8_t* const* pointers);
Result ReadRecordBatch(DbfFile* f, uint16_t includeDeleted, const BatchCopy* copy, uint32_t* record, uint32_t* count,
                       uint8_t* out, const BatchFilter* filter, RecordSet* set, uint16_t setMode, uint16_t* setStale,
                       uint16_t* stopped);
Result Pack(DbfFile* f, uint32_t progressCursor, uint16_t progressWord);
Result Zap(DbfFile* f);

}  // namespace dbf
