// The memo file forms a table owns behind the operation table of abi/memo_ops.h: opening,
// flushing, renaming and closing the two DBT forms and the FPT form, and reading values from
// them. The operations that write values answer ErrNotSupported.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/engine_services.h"
#include "abi/memo_ops.h"
#include "abi/open_modes.h"

// Reads the block number of a reference (null, blank or zero bytes: 0): digits with blanks or
// zero bytes before and after them. False for anything else (a sign, a letter, binary bytes,
// two numbers) and for a number past 32 bits, which no file can hold: such a reference names a
// value the memo file cannot have, not an empty one.
bool ParseMemoReference(const uint8_t* reference, uint32_t* block);

// The level-3 DBT file: 512-byte blocks, the next free block in bytes 0..3 of the header.
struct Dbt3Memo {
  const MemoFileOps* ops;
  uint32_t nextFree;       // cached when not shared
  uint32_t pendingLength;  // length + 2 of the value being written
  uint16_t shared;         // other programs may use the table at the same time
  uint16_t fileHandle;
  uint16_t openMode;  // 16 exclusive, 64 shared
  uint16_t readOnly;
  char path[kMaxPath + 1];
  uint8_t scanBuffer[4096];  // the length scan reads this much at a time
};

// The level-4 DBT file: blocks of the size its header gives, a free list of block runs.
struct Dbt4Memo {
  const MemoFileOps* ops;  // &opsTable
  uint32_t pendingLength;
  uint16_t padRemainder;
  uint16_t firstChunk;
  void* freeList;
  uint16_t freeListComplete;
  uint16_t fileHandle;
  uint16_t blockSize;
  uint16_t openMode;
  uint16_t readOnly;
  char path[kMaxPath + 1];
  uint16_t enciphered;
  uint8_t* stagingBlock;
  uint16_t tableKey[4];
  uint16_t stagingFill;
  MemoFileOps opsTable;
};

// The FPT file another program wrote: big-endian header of next free block and block size,
// values with a type and a data length and no terminator.
struct FptMemo {
  const MemoFileOps* ops;
  uint32_t nextFree;  // cached when not shared
  uint32_t pendingLength;
  uint16_t firstChunk;
  uint16_t fileHandle;
  uint16_t shared;
  uint16_t blockSize;
  uint16_t readOnly;
  char path[kMaxPath + 1];
};

// Open the memo file at path (readOnly 1: for reading only; shareMode 1 exclusive, else shared;
// shared 1 when other programs may use the table). A missing file answers ErrMemoFileMissing.
// Failures are reported with the memo file's path.
Result OpenDbt3Memo(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared, MemoFile** out);
Result OpenDbt4Memo(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared, const uint16_t* tableKey,
                    MemoFile** out);
// A header whose block size is 0 answers ErrMemoVersion.
Result OpenFptMemo(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared, MemoFile** out);
