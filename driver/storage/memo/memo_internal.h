// What the memo forms share inside the memo module: failure reporting with the file's path,
// file access with every position checked against the file's length, the object of an open in
// progress, the flush and close of the forms that cache header state, the memo lock, the piece
// writer, and the operations of each form that the operation tables name.
#pragma once
#include <cstdint>
#include <utility>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "storage/memo/memo_file.h"

namespace memo {

constexpr uint32_t kDbt3BlockSize = 512;
constexpr uint32_t kValueHeaderSize = 8;            // level 4 and FPT
constexpr uint32_t kDbt4HeaderSize = 24;            // the level-4 header in block 0
constexpr uint64_t kMaxFileLength = 0xFFFFFFFFull;  // file offsets are 32-bit

// A level-3 value ends at its first 0x1A; it is written with two of them.
constexpr uint8_t kDbt3EndOfValue = 0x1A;
constexpr uint32_t kDbt3TerminatorSize = 2;
constexpr uint8_t kDbt3Terminator[kDbt3TerminatorSize] = {kDbt3EndOfValue, kDbt3EndOfValue};

// The level-4 value header: 0xFFFF, 8 (its size), the stored length (data + 8).
inline void StoreDbt4ValueHeader(uint8_t* header, uint32_t storedLength) {
  StoreLe16(header, 0xFFFF);
  StoreLe16(header + 2, kValueHeaderSize);
  StoreLe32(header + 4, storedLength);
}

// Pushes code to the engine's error stack with the memo file's path and returns it.
Result Report(const char* path, Result code);

// Opens the file as the open operations do: share mode 16 when shareMode is 1, else 64;
// read-only when readOnly is 1. A missing file answers ErrMemoFileMissing, a refused one
// ErrFileAccess.
Result OpenFile(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t* handle, uint16_t* openMode);

// Reads exactly count bytes at position; anything less is ErrReadFailed.
Result ReadAt(uint16_t handle, uint32_t position, uint8_t* buffer, uint32_t count);

// Reads up to count bytes at position, never past the file's end (length): *done is what came.
// A position at or past the end brings nothing.
Result ReadUpTo(uint16_t handle, uint32_t length, uint64_t position, uint8_t* buffer, uint32_t count, uint32_t* done);

// Writes count bytes at position; anything less is ErrWriteFailed.
Result WriteAt(uint16_t handle, uint32_t position, const uint8_t* buffer, uint32_t count);

// The file's length in blocks of blockSize bytes, a partly filled last block counted.
Result FileBlocks(uint16_t handle, uint32_t blockSize, uint32_t* blocks);

// Copies path into a kMaxPath + 1 buffer; false when it does not fit.
bool CopyPath(char* to, const char* path);

// Where a value's first block starts, checked against the file: ErrMemoCorrupt when the block is
// 0 (the header) or starts at or past the end; *length is the file's length.
Result LocateValue(uint16_t handle, uint32_t block, uint32_t blockSize, uint64_t* start, uint32_t* length);

// An enciphered level-4 object's blocks and key: wiped (they hold deciphered values) and freed.
void ReleaseCipherState(Dbt4Memo* d);

// Closes the file of a memo object (when it has one) and frees the object with what it owns.
template <typename Memo>
void Discard(Memo* d) {
  if (d->fileHandle) EngineFileClose(d->fileHandle);
  if constexpr (requires { d->opsTable.DropFreeList; }) {
    if (d->opsTable.DropFreeList) d->opsTable.DropFreeList(d);
  }
  if constexpr (requires { d->stagingBlock; }) ReleaseCipherState(d);
  EngineFree(d);
}

// The zero-filled object of an open in progress: every return before Keep() discards it with
// its file, so that a failed open leaves nothing open or allocated.
template <typename Memo>
class PendingMemo {
 public:
  PendingMemo() : d_(static_cast<Memo*>(EngineAllocZeroed(1, sizeof(Memo)))) {}
  ~PendingMemo() {
    if (d_) Discard(d_);
  }
  PendingMemo(const PendingMemo&) = delete;
  PendingMemo& operator=(const PendingMemo&) = delete;

  Memo* operator->() const { return d_; }
  Memo* get() const { return d_; }
  MemoFile* Keep() { return reinterpret_cast<MemoFile*>(std::exchange(d_, nullptr)); }

  // The steps every form begins with: the object, its path and its open file, read-only when
  // readOnly is 1, shared by other programs when shared is non-zero. 0, ErrNoMemory,
  // ErrInvalidFileName or the open's failure.
  Result Begin(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared) {
    if (!d_) return ErrNoMemory;
    if (!CopyPath(d_->path, path)) return ErrInvalidFileName;
    uint16_t openMode = 0;
    if (Result r = OpenFile(path, readOnly, shareMode, &d_->fileHandle, &openMode)) return r;
    if constexpr (requires { d_->openMode; }) d_->openMode = openMode;
    if constexpr (requires { d_->shared; }) d_->shared = shared ? 1 : 0;
    d_->readOnly = readOnly == kOpenReadOnly ? 1 : 0;
    return 0;
  }

 private:
  Memo* d_;
};

// Flush and close of a form that caches state of its header: WriteState writes it back (and
// writes nothing to a shared or read-only file). A failed write at close is not reported.
template <typename Memo, Result (*WriteState)(const Memo*)>
Result FlushCachedState(MemoFile* m) {
  auto* d = reinterpret_cast<Memo*>(m);
  if (Result r = WriteState(d)) return Report(d->path, r);
  return 0;
}

template <typename Memo, Result (*WriteState)(const Memo*)>
Result CloseWritingCachedState(MemoFile* m) {
  auto* d = reinterpret_cast<Memo*>(m);
  WriteState(d);
  Result r = EngineFileClose(d->fileHandle);
  EngineFree(d);
  return r;
}

// The level-3 header: the next free block, little-endian, in its first 4 bytes.
Result WriteDbt3NextFree(uint16_t handle, uint32_t nextFree);

// The FPT header: the next free block (32 bits, big-endian) and, at byte 6, the block size
// (16 bits). A value starts with its type and its data length (32 bits each).
constexpr uint32_t kFptHeaderSize = 8;
constexpr size_t kFptBlockSizeAt = 6;
constexpr size_t kFptValueLengthAt = 4;
constexpr uint32_t kFptValueTypeText = 1;  // the type values are written with
Result WriteFptHeader(const FptMemo* d, uint32_t nextFree);

// The memo lock of a shared file: one byte at 0xEFFFFFFE, waited for without limit, or for 10 s
// when the session's lock-retry word is not -1 and below 10. The lock service's answer.
Result LockMemoFile(uint16_t handle);
void UnlockMemoFile(uint16_t handle);

// Holds the memo lock of a shared file for a scope; does nothing for one that is not shared.
class MemoLock {
 public:
  MemoLock(uint16_t handle, bool shared) : handle_(handle), held_(false) {
    result_ = shared ? LockMemoFile(handle) : Result{0};
    held_ = shared && result_ == 0;
  }
  ~MemoLock() {
    if (held_) UnlockMemoFile(handle_);
  }
  MemoLock(const MemoLock&) = delete;
  MemoLock& operator=(const MemoLock&) = delete;
  Result result() const { return result_; }

 private:
  uint16_t handle_;
  bool held_;
  Result result_;
};

// An empty value has no blocks: its reference is 10 blanks and nothing is pending. True then.
bool NoValue(PendingValue* v, uint32_t length, uint8_t* reference);

// Blocks appended at the end of the file: n of them from *first on, the next free block after
// them *after. The header's next free block (next) is not trusted below the file's end, nor
// below lowest (where the header ends); ErrWriteFailed past the file offsets' 32 bits.
Result AppendBlocks(uint16_t handle, uint32_t blockSize, uint32_t next, uint32_t lowest, uint64_t n, uint32_t* first,
                    uint32_t* after);

// Begins a pending value at block × blockSize for length data bytes.
void BeginValue(PendingValue* v, uint32_t block, uint32_t blockSize, uint32_t length);

// How a value's last piece ends: terminator bytes, then filler (zero bytes) up to its block's
// end, written in one write with the piece.
struct ValueEnd {
  const uint8_t* terminator;
  uint32_t terminatorSize;
  uint32_t filler;
};

// Writes the next piece of the pending value: on the first piece the headerSize bytes of
// header go into the room in front of the data and are written with it; the last piece carries
// the value's end. Pieces that would bring more or fewer bytes than announced are refused
// (ErrInvalidParameter), as is a piece without a value begun (ErrInvalidState); after any
// failure the value stays unfinished. ErrNoMemory for the staging buffer of a last piece.
Result WritePiece(uint16_t handle, PendingValue* v, uint8_t* buffer, uint32_t count, uint16_t isLast,
                  const uint8_t* header, uint32_t headerSize, ValueEnd end);

// Where the pieces of a value read from a memo file go: each piece begins at the start of the
// buffer (the first after the room for a value header), isLast on the final one.
struct PieceSink {
  void* context;
  Result (*write)(void* context, uint8_t* buffer, uint32_t count, uint16_t isLast);
};

// Reads the length data bytes of source's value at reference in pieces through buffer
// (kMemoCopyBufferSize bytes), leaving room bytes at its start for the first, and hands each to
// sink; a value of length 0 is one empty last piece. A failed or short read is ErrReadFailed.
Result ReadPieces(MemoFile* source, const uint8_t* reference, uint32_t length, uint32_t room, uint8_t* buffer,
                  const PieceSink& sink);

// A new length for a stored value: at most the old one, and the old one what the file holds.
Result CheckTruncation(uint32_t oldLength, uint32_t newLength, uint32_t storedLength);

// The level-4 value header (0xFFFF, 8, the stored length = data + 8) at the reference's block,
// checked against the file; *dataLength is the data's length. An enciphered file's first block
// is read whole and deciphered into cipherBlock.
Result ReadDbt4Header(Dbt4Memo* d, const uint8_t* reference, uint32_t* block, uint32_t* dataLength);

// Enciphered level-4 files: every block of a value (its header included) is enciphered whole
// with the table's key; the header block and the free-list nodes stay plain.
// The staging and reading blocks of an enciphered file of blockSize bytes; ErrNoMemory.
Result AllocateCipherBlocks(Dbt4Memo* d);
// Reads block whole into cipherBlock and deciphers it; ErrReadFailed when the file does not hold
// all of it.
Result ReadDecipheredBlock(Dbt4Memo* d, uint32_t block);
// Enciphers the blockSize bytes at data in place and writes them at block; ErrWriteFailed.
Result WriteEncipheredBlock(Dbt4Memo* d, uint32_t block, uint8_t* data);
// Starts the staging block of a value begun by StartValue.
void BeginStaging(Dbt4Memo* d);
Result Dbt4CipherReadValueData(MemoFile* m, const uint8_t* reference, uint32_t offset, uint16_t count, uint8_t* buffer,
                               uint16_t* bytesRead);
Result Dbt4CipherWriteValueData(MemoFile* m, uint8_t* buffer, uint32_t count, uint16_t isLast);

Result Dbt3ReadValueData(MemoFile* m, const uint8_t* reference, uint32_t offset, uint16_t count, uint8_t* buffer,
                         uint16_t* bytesRead);
Result Dbt3GetValueLength(MemoFile* m, const uint8_t* reference, uint32_t* length);
Result Dbt3StartValue(MemoFile* m, uint32_t length, const uint8_t* oldReference, uint8_t* reference);
Result Dbt3WriteValueData(MemoFile* m, uint8_t* buffer, uint32_t count, uint16_t isLast);
Result Dbt3TruncateValue(MemoFile* m, uint32_t oldLength, uint32_t newLength, const uint8_t* reference,
                         uint8_t* newReference);
Result Dbt3Zap(MemoFile* m);
Result Dbt3CopyFrom(MemoFile* m, MemoFile* source);

Result Dbt4ReadValueData(MemoFile* m, const uint8_t* reference, uint32_t offset, uint16_t count, uint8_t* buffer,
                         uint16_t* bytesRead);
Result Dbt4GetValueLength(MemoFile* m, const uint8_t* reference, uint32_t* length);
Result Dbt4StartValue(MemoFile* m, uint32_t length, const uint8_t* oldReference, uint8_t* reference);
Result Dbt4WriteValueData(MemoFile* m, uint8_t* buffer, uint32_t count, uint16_t isLast);
Result Dbt4FreeValue(MemoFile* m, const uint8_t* reference);
Result Dbt4TruncateValue(MemoFile* m, uint32_t oldLength, uint32_t newLength, const uint8_t* reference,
                         uint8_t* newReference);
Result Dbt4Zap(MemoFile* m);
Result Dbt4CopyFrom(MemoFile* m, MemoFile* source);

// The block size and the length in blocks of an FPT object's file; false for another form.
bool FptGeometry(MemoFile* m, uint16_t* blockSize, uint32_t* blocks);

Result FptStartValue(MemoFile* m, uint32_t length, const uint8_t* oldReference, uint8_t* reference);
Result FptWriteValueData(MemoFile* m, uint8_t* buffer, uint32_t count, uint16_t isLast);
Result FptTruncateValue(MemoFile* m, uint32_t oldLength, uint32_t newLength, const uint8_t* reference,
                        uint8_t* newReference);
Result FptZap(MemoFile* m);
Result FptCopyFrom(MemoFile* m, MemoFile* source);

// The free-list variants of a level-4 object, slots 12 to 17.
void UseDiskFreeList(Dbt4MemoOps* ops);
void UseMemoryFreeList(Dbt4MemoOps* ops);

}  // namespace memo
