// The memo file object a table owns: its first member points at its operation table, and every
// operation takes the object first. The engine's BLOB service uses the same object. Four forms:
// the level-3 DBT (values only appended), the level-4 DBT (a free list of block runs), the FPT
// file another program wrote (read and updated, never created here) and the null memo that
// stands in when a table is opened without its memo file. Every failure of an operation is
// pushed to the engine's error stack with the memo file's path (the null memo's is empty).
//
// Writing a value: StartValue, then WriteValueData for consecutive pieces that bring exactly
// the announced length, the last with isLast 1; no other operation on the same object may run
// in between. The buffer of the first piece begins with headerSize bytes of room (GetMemoInfo)
// into which the memo file writes its value header.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/engine_services.h"
#include "frame/result_codes.h"
#include "storage/memo/memo_reference.h"

struct MemoFile;

struct MemoFileOps {
  // Reserves room for a value of length bytes and writes its reference into out; length 0
  // writes 10 blanks and reserves nothing. Only the FPT form reads the old reference: it keeps
  // the old blocks when the new value fits in them.
  Result (*StartValue)(MemoFile*, uint32_t length, const uint8_t* oldReference, uint8_t* reference);     // 0
  Result (*WriteValueData)(MemoFile*, uint8_t* buffer, uint32_t count, uint16_t isLast);                 // 1
  // Reads up to count bytes from offset within the value; none at all is ErrMemoCorrupt.
  Result (*ReadValueData)(MemoFile*, const uint8_t* reference, uint32_t offset, uint16_t count, uint8_t* buffer,
                          uint16_t* bytesRead);                                                            // 2
  Result (*GetValueLength)(MemoFile*, const uint8_t* reference, uint32_t* length);                        // 3
  // Gives the value's blocks back (level 4 only; the others keep them until a pack).
  Result (*FreeValue)(MemoFile*, const uint8_t* reference);                                               // 4
  // Writes back cached state, closes the file and frees the object.
  Result (*CloseMemo)(MemoFile*);                                                                          // 5
  Result (*ZapMemo)(MemoFile*);                                                                            // 6
  // Shortens a stored value in place (newLength at most oldLength); level 4 and FPT write the
  // reference the record keeps into newReference (10 blanks when nothing is left).
  Result (*TruncateValue)(MemoFile*, uint32_t oldLength, uint32_t newLength, const uint8_t* reference,
                          uint8_t* newReference);                                                          // 7
  Result (*FlushMemo)(MemoFile*);                                                                          // 8
  // Null pointers skip an output.
  Result (*GetMemoInfo)(MemoFile*, uint16_t* kind, uint16_t* headerSize, uint16_t* blockSize);            // 9
  // Replaces this file's content with a copy of the source's file (same form and kind).
  Result (*CopyMemoFrom)(MemoFile*, MemoFile* source);                                                     // 10
  Result (*RenameMemo)(MemoFile*, const char* newPath, uint16_t deleteTarget);                             // 11
};
static_assert(sizeof(MemoFileOps) == 12 * sizeof(void*));

struct MemoFile {
  const MemoFileOps* ops;
};

// Memo kinds as GetMemoInfo reports them.
constexpr uint16_t kMemoKindLevel3 = 3;
constexpr uint16_t kMemoKindLevel4 = 4;
constexpr uint16_t kMemoKindFpt = 205;

// The value being written between StartValue and its last piece.
struct PendingValue {
  uint32_t position;   // where the next piece goes
  uint32_t remaining;  // data bytes still to come
  uint16_t active;
  uint16_t firstChunk;  // the next piece carries the room for the value header
};

// The level-3 DBT file: 512-byte blocks, the next free block in bytes 0..3 of the header.
struct Dbt3Memo {
  const MemoFileOps* ops;
  uint32_t nextFree;       // cached when not shared
  uint32_t pendingLength;  // length + 2 of the value being written
  uint16_t shared;         // other programs may use the table at the same time
  uint16_t fileHandle;
  uint16_t openMode;       // 16 exclusive, 64 shared
  uint16_t readOnly;
  char path[kMaxPath + 1];
  PendingValue pending;
  uint8_t scanBuffer[4096];  // the length scan reads this much at a time
};

struct Dbt4Memo;
struct FreeRunList;

// A level-4 object's own operation table: the common slots, then the free-list operations in
// the variant chosen at open (on disk under the memo lock when shared, else on the list held
// in memory and written back at flush and close).
struct Dbt4MemoOps {
  MemoFileOps common;                                                                   // 0..11
  Result (*LoadFreeList)(Dbt4Memo*);                                                    // 12
  Result (*DropFreeList)(Dbt4Memo*);                                                    // 13
  Result (*ResetFreeList)(Dbt4Memo*);                                                   // 14
  Result (*SaveFreeList)(Dbt4Memo*);                                                    // 15
  Result (*AllocateMemoBlocks)(Dbt4Memo*, uint32_t count, uint32_t* first, uint16_t* reused);  // 16
  Result (*FreeMemoBlocks)(Dbt4Memo*, uint32_t count, uint32_t first);                  // 17
};
static_assert(sizeof(Dbt4MemoOps) == 18 * sizeof(void*));

// The level-4 DBT file: blocks of the size its header gives, a free list of block runs.
struct Dbt4Memo {
  const MemoFileOps* ops;  // &opsTable.common
  uint32_t pendingLength;  // length + 8 of the value being written
  uint16_t padRemainder;   // (length + 8) mod B for a value placed at the end of the file, else 0
  FreeRunList* freeList;   // the runs read so far, when not shared
  uint16_t fileHandle;
  uint16_t blockSize;
  uint16_t openMode;
  uint16_t readOnly;
  uint16_t shared;
  char path[kMaxPath + 1];
  uint16_t enciphered;
  uint8_t* stagingBlock;
  uint16_t tableKey[4];
  uint16_t stagingFill;
  PendingValue pending;
  Dbt4MemoOps opsTable;
};

// The FPT file another program wrote: big-endian header of next free block and block size,
// values with a type and a data length and no terminator.
struct FptMemo {
  const MemoFileOps* ops;
  uint32_t nextFree;       // cached when not shared
  uint32_t pendingLength;
  uint16_t fileHandle;
  uint16_t shared;
  uint16_t blockSize;
  uint16_t readOnly;
  char path[kMaxPath + 1];
  PendingValue pending;
};

// The memo object of a table opened without its memo file: it reads every value as empty and
// refuses every write with ErrWriteFailed.
struct NullMemo {
  const MemoFileOps* ops;
  uint16_t kind;
};

// Open the memo file at path (readOnly 1: for reading only; shareMode 1 exclusive, else shared;
// shared 1 when other programs may use the table). A missing file answers ErrMemoFileMissing.
Result OpenDbt3Memo(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared, MemoFile** out);
// A header whose block size cannot hold a value header answers ErrMemoVersion.
Result OpenDbt4Memo(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared,
                    const uint16_t* tableKey, MemoFile** out);
// A header whose block size is 0 answers ErrMemoVersion.
Result OpenFptMemo(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared, MemoFile** out);
// kind 3 or 4, as GetMemoInfo is to report it. ErrNoMemory.
Result MakeNullMemo(uint16_t kind, MemoFile** out);

// New, empty memo files, created and closed again; an existing file is never replaced. On a
// failed write the half-made file is deleted and ErrWriteFailed returned. The level-4 file is
// one block of blockSize bytes (at least 24, the header; a multiple of 4 when enciphered) and
// keeps the first 9 characters of tableName.
Result CreateDbt3File(const char* path);
Result CreateDbt4File(const char* path, const char* tableName, uint16_t blockSize, uint16_t enciphered);
