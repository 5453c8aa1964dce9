// The engine's services as the driver calls them: one list of every service with its export
// ordinal, result kind and signature, shared by the driver (which binds them lazily, see
// binding.h) and by the engine stand-in (which hands them out by ordinal).
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/result_codes.h"

// Longest full path the engine services accept; a longer one answers ErrInvalidFileName.
constexpr size_t kMaxPath = 4096;

// The 16-byte cache-file record a file object hands to the block cache.
struct CacheFileRecord {
  // The engine overwrites this with every block taken for modification. Whoever holds two such
  // blocks at once has to save the first handle before taking the second, or the first can no
  // longer be named when it is released.
  uint16_t pinnedHandle;  // engine: handle of the block last taken for modification
  uint16_t reserved1;
  // A 32-bit millisecond count wraps to 0 after about 49.7 days, so an age is right only as an
  // unsigned difference. From 0xFFFFFFF0 to 0x00000010 the subtraction gives 0x20, that is 32 ms;
  // comparing the two counts directly would put the later one first.
  uint32_t lastRefreshMs;  // driver: tick count of the last shared refresh
  uint16_t reserved2;
  // Registration (EngineCacheOpenFile) takes the size in KB but this field holds bytes: 4 KB
  // stands here as 4096. Being 16-bit it ends at 65,535, so 64 KB would not fit. Until
  // registration has filled it in, nothing may be computed from it.
  uint16_t blockSize;   // engine: block size in bytes, set at registration
  // The driver has to keep this count current when the file grows or shrinks, since the engine
  // does not set it. The calls that get, add or discard a block are handed this record again each
  // time.
  uint32_t blockCount;  // driver: blocks the file holds
};
// The members add up to 2 + 2 + 4 + 2 + 2 + 4 = 16 bytes, with the reserved words bringing each
// 32-bit member to a multiple of 4 (offsets 4 and 12). So no packing is needed, and a member that
// changed its width would fail here instead of shifting what the engine reads.
static_assert(sizeof(CacheFileRecord) == 16);

// The leading members of every object that registers with the block cache.
struct CacheClient;
// The way back from the block cache into the driver: the cache decides when a block must be read
// or written, and the object that registered does the file access. Each function gets that object
// as obj and converts it to its own full type, which works because the object begins with the
// CacheClient members. The order of the entries is part of the agreement with the engine, so it
// must stay as it is.
struct CacheClientOps {
  Result (*ReadBlock)(CacheClient* obj, uint32_t block, uint8_t* buf);
  Result (*WriteBlock)(CacheClient* obj, uint32_t block, const uint8_t* buf);
  // The buffer comes before the count, unlike in the file services, where the count follows the
  // buffer but a handle leads. buf needs room for count whole blocks in a row: 3 blocks of 4096
  // bytes take 12,288.
  Result (*ReadBlocks)(CacheClient* obj, uint32_t first, uint8_t* buf, uint32_t count);
  // A caller has to test this entry before using it; where it is null, WriteBlock is the way to
  // write blocks, one at a time.
  Result (*WriteBlocks)(CacheClient* obj, uint32_t first, const uint8_t* buf, uint32_t count);  // may be null
  // Takes no block number or buffer: the object itself knows what its header holds and where it
  // goes, so the cache can ask for it without knowing the file format.
  Result (*FlushHeader)(CacheClient* obj);
};
// A file object must have these members at its very start, because the engine sees only a
// CacheClient pointer and reads from offset 0. An object with virtual functions of its own would
// have the compiler's table pointer there instead of ops. The object has to stay at its address
// for as long as it is registered.
struct CacheClient {
  // Points to a constant table that many objects of one kind can share. It must be set before the
  // object is registered and must outlive the registration.
  const CacheClientOps* ops;
  // A separate field from blockCount in CacheFileRecord: setting one does not change the other, so
  // code that alters the file's length has to consider both.
  uint32_t knownBlocks;
  uint16_t readAheadHint;
  uint16_t writeBehindHint;
};

// What EngineFileGetStamp tells of an open file: which file it is, its size and the times of
// its last changes, in nanoseconds since the epoch.
struct FileStamp {
  // Identifies the file only together with inode, since inode numbers are unique just within one
  // device. Two paths that lead to the same file, such as hard links, give the same pair.
  uint64_t device;
  // The number can be given to a new file once the old one is deleted and closed, so a remembered
  // pair proves the same file only while that file still exists.
  uint64_t inode;
  // 64-bit, although the file services take 32-bit positions and lengths. A file of 4,294,967,296
  // bytes or more still shows its true size here, and narrowing the value to 32 bits would turn
  // exactly that size into 0.
  uint64_t size;
  // Programs can set this time themselves, for instance when a copy keeps the times of its source,
  // so an equal value alone does not prove equal contents. Compare it together with changedNs and
  // size.
  int64_t modifiedNs;  // contents
  // Moves with every write, but also with a mere change of permissions or a rename on many file
  // systems. A new value therefore means that the contents may have changed, not that they did.
  int64_t changedNs;   // contents or attributes
  // File times advance in steps, so two writes within one step carry the same time. With steps of
  // 4 ms, writes at 1 ms and at 3 ms look alike, and a stamp taken between them would equal one
  // taken after both. When this is 0, equal stamps do not prove that the file is unchanged.
  uint16_t settled;    // 1: the last change lies so far back that any later one shows in the times
};

// The parameter block of EngineSortTable (abi/sort_service.h).
struct SortParameters;

// Record filled by EngineGetDate.
struct EngineDate {
  // 16-bit here, while EngineEncodeDate and EngineDecodeDate handle the year as a signed 32-bit
  // value; widening it is harmless, but a pointer to this member cannot be passed to
  // EngineDecodeDate.
  uint16_t year;
  // The day comes before the month, the reverse of the argument order of EngineEncodeDate. 9 March
  // 2024 is {2024, 9, 3} here and is encoded with (3, 9, 2024). All three members have the same
  // type, so the compiler does not notice a swap.
  uint16_t day;
  uint16_t month;
};

// The engine's system record (EngineLockSystem).
struct EngineSystemRecord {
  // The config argument of EngineConfigPath and EngineConfigRead. The record is reached through
  // EngineLockSystem, which gives null when the binding fails, so test the pointer before reading
  // this. Each successful lock needs its EngineUnlockSystem, on error paths as well.
  uint32_t configHandle;
  uint16_t passFailedBlockWrites;  // kept 0: a failed block write is always a failure
};

// Offsets into the per-session context record (EngineGetContext).
constexpr size_t kContextRememberedAnswers = 1062;                         // 32-bit word
// The offsets from here on follow each other without gaps: 1198 + 32 = 1230, 1230 + 32 = 1262,
// 1262 + 32 = 1294. A text written past its 32 bytes runs into the next field, and a text of 32
// characters leaves no byte for a closing null.
constexpr size_t kContextGroupName = 1198;                                 // 32 bytes
constexpr size_t kContextUserName = 1230;                                  // 32 bytes
// Holds a password in the session's shared record, so its text should not be copied into messages
// or logs.
constexpr size_t kContextPassword = 1262;                                  // 32 bytes
// Room for the longest path and its closing null: 4097 bytes, from 1294 to 5390. The two constants
// after it are computed from kMaxPath, so a change of that limit moves them too and has to be made
// in the engine at the same time.
constexpr size_t kContextSecurityPath = 1294;                              // kMaxPath + 1 bytes
// Comes to 1294 + 4096 + 1 = 5391, an odd offset. The context is a plain byte array, so copy the
// two bytes into an int16_t with memcpy; reading them through an int16_t pointer would be a
// misaligned access. The value is signed, and read as unsigned the -1 would become 65,535.
constexpr size_t kContextLockRetry = kContextSecurityPath + kMaxPath + 1;  // int16, -1 waits for ever
// The end of the last field: 5391 + 2 = 5393 bytes. A field added behind the lock retry has to be
// counted in here.
constexpr size_t kContextSize = kContextLockRetry + 2;

// Block-cache classes of parked file objects.
constexpr uint16_t kCacheClassDbf = 0xDBAA;
constexpr uint16_t kCacheClassUnused = 0xDBAB;
// Parked objects are found by path and class together, and EngineCacheFindParked and
// EngineCacheUnparkFile return a bare pointer. The class is thus what tells the caller which type
// to convert it to; asking with the wrong class could treat a table object as an index object.
constexpr uint16_t kCacheClassIndex = 0xDBAC;

using EngineDestroyProc = void (*)(void* object);

// X(ordinal, name, kind, return type, parameter list). kind RC: the service returns a result
// code, and a binding failure comes back in its place; VAL: it returns a value, and a binding
// failure gives zero or null.
#define ORVAL_ENGINE_SERVICES(X)                                                                                     \
  X(142, EngineValidateNameLd, RC, Result,                                                                           \
    (const char* name, uint16_t word, uint16_t maxLen, uint32_t ld, uint16_t flag, const char* extra,                \
     uint16_t reserved))                                                                                             \
  X(600, EngineAlloc, VAL, void*, (uint32_t size))                                                                   \
  X(601, EngineAllocZeroed, VAL, void*, (uint16_t flags, uint32_t size))                                             \
  X(603, EngineFree, VAL, void, (void* block))                                                                       \
  X(604, EngineStrDup, VAL, char*, (const char* text))                                                               \
  X(608, EngineFileCreateNew, RC, Result, (const char* name, uint16_t* handle, uint16_t reserved))                   \
  X(609, EngineFileWriteCount, RC, Result, (uint16_t handle, const void* buf, uint32_t count, uint32_t* done))       \
  X(610, EngineFileSeek, RC, Result, (uint16_t handle, uint32_t pos, uint16_t origin, uint32_t * newPos))            \
  X(611, EngineFileOpen, RC, Result, (const char* name, uint16_t mode, uint16_t* handle, uint16_t reserved))         \
  X(612, EngineFileClose, RC, Result, (uint16_t handle))                                                             \
  X(613, EngineFileReadCount, RC, Result, (uint16_t handle, void* buf, uint32_t count, uint32_t* done))              \
  X(614, EngineFileWrite, RC, Result, (uint16_t handle, const void* buf, uint32_t count))                            \
  X(615, EngineFileRead, RC, Result, (uint16_t handle, void* buf, uint32_t count))                                   \
  X(616, EngineFileSetSize, RC, Result, (uint16_t handle, uint32_t length))                                          \
  X(622, EngineGetDate, RC, Result, (EngineDate * date))                                                             \
  X(623, EngineFileRename, RC, Result, (const char* oldName, const char* newName))                                   \
  X(627, EngineFileDelete, RC, Result, (const char* name))                                                           \
  X(629, EngineFileGetSize, RC, Result, (uint16_t handle, uint32_t * length))                                        \
  X(653, EngineFileLock, RC, Result, (uint16_t handle, uint32_t offset, uint32_t length, uint32_t waitMs))           \
  X(654, EngineFileUnlock, RC, Result, (uint16_t handle, uint32_t offset, uint32_t length))                          \
  X(656, EngineFileOpenReadOnly, RC, Result, (const char* name, uint16_t mode, uint16_t* handle, uint16_t reserved)) \
  X(658, EngineGetTime, RC, Result, (uint16_t * hours, uint16_t * minutes, uint16_t * milliseconds))                 \
  X(660, EngineMakeTempName, RC, Result, (char* name))                                                               \
  X(661, EngineValidateName, RC, Result,                                                                             \
    (const char* name, char* out, const char* startSet, const char* charSet, uint16_t maxLen, uint16_t reserved))    \
  X(668, EngineFileExists, VAL, uint16_t, (const char* name))                                                        \
  X(685, EngineErrorReset, RC, Result, ())                                                                           \
  X(691, EngineEncodeDate, VAL, int32_t, (uint16_t month, uint16_t day, int32_t year))                               \
  X(692, EngineDecodeDate, RC, Result, (int32_t date, uint16_t * month, uint16_t * day, int32_t * year))             \
  X(694, EngineEncodeTime, VAL, uint32_t, (uint16_t hours, uint16_t minutes, uint16_t milliseconds))                 \
  X(772, EngineAllocBuffer, VAL, void*, (uint16_t reserved, uint32_t size, uint16_t flags))                          \
  X(774, EngineFreeBuffer, VAL, void, (void* block))                                                                 \
  X(778, EngineIsLetter, VAL, uint16_t, (uint16_t c))                                                                \
  X(779, EngineIsDigit, VAL, uint16_t, (uint16_t c))                                                                 \
  X(785, EngineLdOpenDefault, RC, Result, (uint32_t * ld))                                                           \
  X(789, EngineLdOpen, RC, Result, (const char* name, uint32_t* ld))                                                 \
  X(790, EngineLdCompareChars, VAL, int16_t, (uint32_t ld, const uint8_t* a, const uint8_t* b, uint16_t count))      \
  X(794, EngineLdCompareNames, VAL, int16_t, (uint32_t ld, const char* a, const char* b))                            \
  X(796, EngineLdUpperName, RC, Result, (uint32_t ld, char* name))                                                   \
  X(798, EngineLdGetName, RC, Result, (uint32_t ld, char* buf))                                                      \
  X(808, EngineLdClose, RC, Result, (uint32_t * ld))                                                                 \
  X(809, EngineLdIsLetter, VAL, uint16_t, (uint32_t ld, uint16_t c))                                                 \
  X(810, EngineLdIsDigit, VAL, uint16_t, (uint32_t ld, uint16_t c))                                                  \
  X(811, EngineLdToUpper, VAL, uint16_t, (uint32_t ld, uint16_t c))                                                  \
  X(816, EngineOpenBlob, RC, Result,                                                                                 \
    (void* database, void* memo, uint16_t headerSize, uint16_t blockSize, int16_t mode, const char* reference,       \
     uint16_t c10, uint16_t c12, void** blob))                                                                       \
  X(825, EngineCursorRequest, RC, Result,                                                                            \
    (uint32_t cursor, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6))           \
  X(826, EngineCursorRequestEx, RC, Result,                                                                          \
    (uint32_t cursor, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6,            \
     uintptr_t a7))                                                                                                  \
  X(827, EngineInvokeCallback, RC, Result,                                                                           \
    (uint32_t cursor, uint16_t word, uint16_t kind, uint16_t length, void* data, uint16_t* answer))                  \
  X(884, EngineReportError, RC, Result,                                                                              \
    (uint16_t seven, Result code, uint16_t contextKind, uintptr_t v1, uintptr_t v2, uintptr_t v3))                   \
  X(895, EngineGetMessage, RC, Result, (uint16_t number, char* buf, uint16_t size))                                  \
  X(964, EngineFileCommit, RC, Result, (uint16_t handle))                                                            \
  X(967, EngineFileIsReadOnly, RC, Result, (uint16_t handle, uint16_t * flag))                                       \
  X(970, EngineSetExtension, RC, Result, (char* out, const char* path, const char* ext))                             \
  X(973, EngineGetExtension, RC, Result, (const char* path, char* out))                                              \
  X(974, EngineNormalizeTablePath, RC, Result, (const char* path, char* out))                                        \
  X(976, EngineNormalizeFileName, RC, Result, (const char* name, char* out))                                         \
  X(977, EngineStripTableExtension, RC, Result, (const char* path, char* out))                                       \
  X(990, EngineLdGetId, RC, Result, (uint32_t ld, uint16_t * id))                                                    \
  X(991, EngineLdOpenById, RC, Result, (uint16_t id, uint32_t * ld))                                                 \
  X(992, EngineGetUserName, RC, Result, (char* buf))                                                                 \
  X(993, EngineLdCollate, VAL, int16_t, (const uint8_t* a, uint16_t lenA, const uint8_t* b, uint16_t lenB))          \
  X(995, EngineGetLocalShare, RC, Result, (int16_t * value))                                                         \
  X(996, EngineFileCopy, RC, Result,                                                                                 \
    (const char* source, uint16_t sourceMode, const char* target, uint16_t targetMode))                              \
  X(997, EngineIsSharedDrive, RC, Result, (const char* name, uint16_t* flag))                                        \
  X(1002, EngineStrToFloat, VAL, double, (const char* text))                                                         \
  X(1003, EngineSortTable, RC, Result, (const SortParameters* parameters))                                           \
  X(1005, EngineCacheNewBlock, RC, Result,                                                                           \
    (uint8_t key, uint32_t block, CacheFileRecord * record, uint8_t * *data, uint16_t modify))                       \
  X(1006, EngineCacheReleaseDirty, RC, Result, (uint8_t key, uint16_t handle))                                       \
  X(1008, EngineCacheDiscardBlock, RC, Result, (uint8_t key, uint32_t block, CacheFileRecord * record))              \
  X(1010, EngineCacheGetBlock, RC, Result,                                                                           \
    (uint8_t key, uint32_t block, CacheFileRecord * record, uint8_t * *data, uint16_t modify))                       \
  X(1012, EngineCacheUnpin, RC, Result, (uint8_t key, uint16_t handle))                                              \
  X(1013, EngineCacheFlushFile, RC, Result, (uint8_t key))                                                           \
  X(1015, EngineCacheDropFile, RC, Result, (uint8_t key))                                                            \
  X(1017, EngineCacheOpenFile, RC, Result,                                                                           \
    (CacheClient * file, uint16_t blockKb, CacheFileRecord * record, uint8_t * key))                                 \
  X(1018, EngineCacheCloseFile, RC, Result, (uint8_t key))                                                           \
  X(1019, EngineGetContext, RC, Result, (uint16_t r1, uint16_t r2, uint8_t * *context))                              \
  X(1020, EngineGetCallback, RC, Result, (uint16_t kind, void** out1, void** out2, void** out3, void** function))    \
  X(1021, EngineGetDefaultDatabase, RC, Result, (uint16_t r1, uint16_t r2, void** database))                         \
  X(1024, EngineCacheFindParked, VAL, void*, (const char* path, uint16_t cls))                                       \
  X(1025, EngineCacheUnparkFile, VAL, void*, (const char* path, uint16_t cls))                                       \
  X(1026, EngineCacheRegisterClass, RC, Result,                                                                      \
    (uint32_t size, void* owner, uint16_t cls, EngineDestroyProc writeBack))                                         \
  X(1027, EngineCacheReleaseClass, RC, Result, (uint16_t cls))                                                       \
  X(1029, EngineFloatToDigits, VAL, const char*, (double value, int16_t digits, int16_t* point, int16_t* sign))      \
  X(1030, EngineFloatToDigitsE, VAL, const char*, (double value, int16_t digits, int16_t* point, int16_t* sign))     \
  X(1031, EngineIntToStr, RC, Result, (int32_t value, char* buf, uint16_t radix))                                    \
  X(1033, EngineLongToStr, RC, Result, (int32_t value, char* buf, uint16_t radix))                                   \
  X(1034, EngineStrToInt, VAL, int32_t, (const char* text))                                                          \
  X(1040, EngineFindDriver, VAL, void*, (const char* typeName))                                                      \
  X(1041, EngineLockSystem, VAL, EngineSystemRecord*, ())                                                            \
  X(1061, EngineConfigPath, RC, Result,                                                                              \
    (uint32_t config, char* buf, const char* p1, const char* p2, const char* p3, const char* p4, uint16_t r1,        \
     uint16_t r2))                                                                                                   \
  X(1095, EngineConfigRead, RC, Result, (uint32_t config, const char* path, uint16_t size, char* buf))               \
  X(1096, EngineTickCount, VAL, uint32_t, ())                                                                        \
  X(1104, EngineFileReplace, RC, Result, (const char* source, const char* target))                                   \
  X(1113, EngineSplitPath, RC, Result, (const char* path, char* drive, char* dir, char* name, char* ext))            \
  X(1114, EngineMakePath, RC, Result,                                                                                \
    (char* out, const char* drive, const char* dir, const char* name, const char* ext))                              \
  X(1118, EngineUnlockSystem, RC, Result, ())                                                                        \
  X(1120, EngineCachePark, RC, Result, (const char* path, uint16_t cls, void* object, EngineDestroyProc destroy))    \
  X(1121, EngineRegisterCursor, RC, Result, (void* cursor, uint32_t* handle))                                        \
  X(1122, EngineReleaseCursor, RC, Result, (uint32_t handle))                                                        \
  X(1123, EngineCompileFilter, RC, Result, (uintptr_t owner, const void* expression, void** program))                \
  X(1124, EngineGetCompareProvider, RC, Result, (uint16_t kind, void** routine))                                     \
  X(1125, EngineComposeDateTime, RC, Result, (int32_t date, uint32_t time, uint8_t * out8))                          \
  X(1126, EngineGetClientId, RC, Result, (uint32_t * client))                                                        \
  X(1127, EngineGetExpressionObject, RC, Result, (const void* request, void** object))                               \
  X(1128, EngineCacheFindBlock, VAL, uint8_t*, (uint8_t key, uint32_t block))                                        \
  X(1129, EngineResolveFileName, RC, Result, (const char* name, char* out))                                          \
  X(1130, EngineFileGetStamp, RC, Result, (uint16_t handle, FileStamp * stamp))

// The binding keeps one entry per engine export ordinal it may call: the ordinals above, and
// the remaining ordinals from 4 upward that the engine exports for other clients.
constexpr size_t kEngineEntryCount = 587;
// Lower than the first ordinal in the list above, 142, because the range also covers the ordinals
// kept for other clients.
constexpr uint16_t kEngineFirstOrdinal = 4;
// The ordinal of EngineFileGetStamp, the highest in the list; a service added above it has to
// raise this value. The range 4 to 1130 spans 1127 numbers but there are only 587 entries, so the
// ordinals have gaps and ordinal minus 4 is no valid index into the entries: for 1130 it would
// give 1126.
constexpr uint16_t kEngineLastOrdinal = 1130;

// Entry points of the engine module, looked up by name.
#define ORVAL_SERVICE_BY_ORDINAL "OrvalServiceByOrdinal"
// Looked up by its exact spelling, capitals included. The address found has no type, so it must be
// converted to EngineDllInitProc, whose plain 16-bit answer is not a Result and must not be tested
// as one.
#define ORVAL_DLL_INIT "DLLINITFUNCTION"
// Converted to EngineDllExitProc, which takes no argument and returns nothing, so the caller
// learns of no failure here.
#define ORVAL_DLL_EXIT "DLLEXITFUNCTION"
using ServiceByOrdinalProc = void* (*)(uint16_t ordinal);

// Argument of DLLINITFUNCTION.
struct EngineInitRecord {
  // With 8-byte pointers, 6 bytes of padding follow, which puts moduleName at offset 8 and
  // clientId at 16, 24 bytes in all. Both sides have to be built with the same alignment rules.
  uint16_t one;
  // The record carries only pointers, so this text and clientId must stay valid at least until the
  // init call returns; string literals meet that.
  const char* moduleName;  // always "ORVAL01.DLL"
  const char* clientId;    // "QRM"
};
using EngineDllInitProc = uint16_t (*)(EngineInitRecord* record);
using EngineDllExitProc = void (*)();
