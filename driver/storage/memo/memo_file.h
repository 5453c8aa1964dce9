// The memo file object a table owns: its first member points at its operation table, and every
// operation takes the object first. The engine's BLOB service uses the same object. Opening,
// flushing, renaming and closing the two DBT forms and the FPT form, and reading values from
// them, are here; the writing value operations answer ErrNotSupported until they are built.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/engine_services.h"
#include "abi/result_codes.h"

struct MemoFile;

struct MemoFileOps {
  Result (*StartValue)(MemoFile*, uint32_t length, const uint8_t* oldReference, uint8_t* reference);       // 0
  Result (*WriteValueData)(MemoFile*, uint8_t* buffer, uint16_t count, uint16_t isLast);                   // 1
  Result (*ReadValueData)(MemoFile*, const uint8_t* reference, uint32_t offset, uint16_t count, uint8_t* buffer,
                          uint16_t* bytesRead);                                                            // 2
  Result (*GetValueLength)(MemoFile*, const uint8_t* reference, uint32_t* length);                        // 3
  Result (*FreeValue)(MemoFile*, const uint8_t* reference);                                               // 4
  Result (*CloseMemo)(MemoFile*);                                                                          // 5
  Result (*ZapMemo)(MemoFile*);                                                                            // 6
  Result (*TruncateValue)(MemoFile*, uint32_t oldLength, uint32_t newLength, const uint8_t* reference,
                          uint8_t* newReference);                                                          // 7
  Result (*FlushMemo)(MemoFile*);                                                                          // 8
  Result (*GetMemoInfo)(MemoFile*, uint16_t* kind, uint16_t* headerSize, uint16_t* blockSize);            // 9
  Result (*CopyMemoFrom)(MemoFile*, MemoFile* source);                                                     // 10
  Result (*RenameMemo)(MemoFile*, const char* newPath, uint16_t deleteTarget);                             // 11
};

struct MemoFile {
  const MemoFileOps* ops;
};

// Memo kinds as GetMemoInfo reports them.
constexpr uint16_t kMemoKindLevel3 = 3;
constexpr uint16_t kMemoKindLevel4 = 4;
constexpr uint16_t kMemoKindFpt = 205;

// A record's memo field: the value's first block as decimal digits, right-aligned after blanks.
constexpr size_t kMemoReferenceSize = 10;

// Reads the block number of a reference (null or blank: 0): leading blanks skipped, digits up to
// the first other byte. False when the number does not fit 32 bits, which no file can hold.
bool ParseMemoReference(const uint8_t* reference, uint32_t* block);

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
  uint32_t nextFree;       // cached when not shared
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
Result OpenDbt4Memo(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared,
                    const uint16_t* tableKey, MemoFile** out);
// A header whose block size is 0 answers ErrMemoVersion.
Result OpenFptMemo(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared, MemoFile** out);
