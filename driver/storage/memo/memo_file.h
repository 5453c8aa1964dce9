// The memo file forms a table owns behind the operation table of abi/memo_ops.h: the level-3
// DBT (values only appended), the level-4 DBT (a free list of block runs), the FPT file another
// program wrote (read and updated, and made anew only by a pack) and the null memo that stands in when a
// table is opened without its memo file (its failures are reported with an empty path). Opening
// them, and creating new, empty DBT files.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/engine_services.h"
#include "abi/memo_ops.h"
#include "abi/open_modes.h"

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
  uint16_t openMode;  // 16 exclusive, 64 shared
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
  MemoFileOps common;                                                                          // 0..11
  Result (*LoadFreeList)(Dbt4Memo*);                                                           // 12
  Result (*DropFreeList)(Dbt4Memo*);                                                           // 13
  Result (*ResetFreeList)(Dbt4Memo*);                                                          // 14
  Result (*SaveFreeList)(Dbt4Memo*);                                                           // 15
  Result (*AllocateMemoBlocks)(Dbt4Memo*, uint32_t count, uint32_t* first, uint16_t* reused);  // 16
  Result (*FreeMemoBlocks)(Dbt4Memo*, uint32_t count, uint32_t first);                         // 17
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
  uint16_t enciphered;    // every block of a value is enciphered whole with tableKey
  uint8_t* stagingBlock;  // enciphered files: the block being filled by a value's pieces
  uint16_t tableKey[4];
  uint16_t stagingFill;
  uint8_t* cipherBlock;  // enciphered files: a block deciphered for reading
  PendingValue pending;
  Dbt4MemoOps opsTable;
};

// The FPT file another program wrote: big-endian header of next free block and block size,
// values with a type and a data length and no terminator.
struct FptMemo {
  const MemoFileOps* ops;
  uint32_t nextFree;  // cached when not shared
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
// shared 1 when other programs may use the table). A missing file answers ErrMemoFileMissing, one
// whose permissions refuse the access ErrFileAccess.
Result OpenDbt3Memo(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared, MemoFile** out);
// A header whose block size cannot hold a value header answers ErrMemoVersion. An enciphered
// file (header byte 22) needs the table's key (four words, not all zero): ErrBadPassword
// without one.
Result OpenDbt4Memo(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared, const uint16_t* tableKey,
                    MemoFile** out);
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
// An empty FPT file with blocks of blockSize bytes (not 0) after its 512-byte header area.
Result CreateFptFile(const char* path, uint16_t blockSize);

// A table's memo file made again, as a conversion makes it: the level is the higher of the
// configured "LEVEL" and *level; at level 3 a level-3 file, otherwise a level-4 file of
// blockSize-byte blocks and the level 4. A block size of 0 takes the configured one, which is
// what a caller gives in place of a level-3 file's 512. A file at path is deleted first. On
// success *level is the new file's level (3 or 4).
Result RecreateMemoFile(uint16_t* level, uint16_t blockSize, uint16_t enciphered, const char* path,
                        const char* tableName);

// The block of the level-3 form, and the smallest block of the level-4 form: its header.
constexpr uint16_t kMemoLevel3BlockSize = 512;
constexpr uint16_t kDbt4MinBlockSize = 24;

// The configured "MEMO FILE BLOCK SIZE" of new level-4 files.
uint16_t ConfiguredMemoBlockSize();

// Values are copied through one buffer of this size, in pieces of at most this many bytes.
constexpr uint32_t kMemoCopyBufferSize = 32768;

// Copies the value that source holds at reference into a new value of target, whose reference
// goes into newReference (10 blanks for a value of length 0), in pieces through buffer
// (kMemoCopyBufferSize bytes). A failed or short read of a piece is ErrReadFailed; the
// failures of the target's operations come as they are.
Result CopyMemoValue(MemoFile* source, const uint8_t* reference, MemoFile* target, uint8_t* newReference,
                     uint8_t* buffer);

// Values copied from an FPT file into a new, empty DBT file (kind 3 or 4) at the very blocks
// their references name in the FPT file, so that the records that refer to them stay as they
// are: the conversion of an FPT file into a DBT of its block size (which the level-3 form has
// only when it is 512: ErrIncompatibleForm otherwise, and for a source that is no FPT file).
// The placement holds the new file alone. A value whose blocks lie outside the source file or
// overlap another value's is ErrMemoCorrupt; a reference already placed is placed once. Finish
// writes the header's next free block past the last value and commits the file to disk; both
// it and Discard close the file and free the placement.
struct MemoPlacement;
Result BeginMemoPlacement(const char* path, uint16_t kind, MemoFile* source, MemoPlacement** out);
Result PlaceMemoValue(MemoPlacement* placement, MemoFile* source, const uint8_t* reference);
Result FinishMemoPlacement(MemoPlacement* placement);
void DiscardMemoPlacement(MemoPlacement* placement);
