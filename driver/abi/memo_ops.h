// The memo file object a table owns, as the engine's BLOB service reaches it: its first member
// points at its operation table, and every operation takes the object first. A record's memo
// field refers to a value by the reference below.
//
// Writing a value: StartValue, then WriteValueData for consecutive pieces that bring exactly
// the announced length, the last with isLast 1; no other operation on the same object may run
// in between. The buffer of the first piece begins with headerSize bytes of room (GetMemoInfo)
// into which the memo file writes its value header. Every failure of an operation is pushed to
// the engine's error stack with the memo file's path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "abi/result_codes.h"

struct MemoFile;

struct MemoFileOps {
  // Reserves room for a value of length bytes and writes its reference into out; length 0
  // writes 10 blanks and reserves nothing. Only the FPT form reads the old reference: it keeps
  // the old blocks when the new value fits in them.
  Result (*StartValue)(MemoFile*, uint32_t length, const uint8_t* oldReference, uint8_t* reference);  // 0
  Result (*WriteValueData)(MemoFile*, uint8_t* buffer, uint32_t count, uint16_t isLast);              // 1
  // Reads up to count bytes from offset within the value; none at all is ErrMemoCorrupt.
  Result (*ReadValueData)(MemoFile*, const uint8_t* reference, uint32_t offset, uint16_t count, uint8_t* buffer,
                          uint16_t* bytesRead);                                     // 2
  Result (*GetValueLength)(MemoFile*, const uint8_t* reference, uint32_t* length);  // 3
  // Gives the value's blocks back (level 4 only; the others keep them until a pack).
  Result (*FreeValue)(MemoFile*, const uint8_t* reference);  // 4
  // Writes back cached state, closes the file and frees the object.
  Result (*CloseMemo)(MemoFile*);  // 5
  Result (*ZapMemo)(MemoFile*);    // 6
  // Shortens a stored value in place (newLength at most oldLength); level 4 and FPT write the
  // reference the record keeps into newReference (10 blanks when nothing is left).
  Result (*TruncateValue)(MemoFile*, uint32_t oldLength, uint32_t newLength, const uint8_t* reference,
                          uint8_t* newReference);  // 7
  Result (*FlushMemo)(MemoFile*);                  // 8
  // Null pointers skip an output.
  Result (*GetMemoInfo)(MemoFile*, uint16_t* kind, uint16_t* headerSize, uint16_t* blockSize);  // 9
  // Replaces this file's content with a copy of the source's file (same form and kind).
  Result (*CopyMemoFrom)(MemoFile*, MemoFile* source);                          // 10
  Result (*RenameMemo)(MemoFile*, const char* newPath, uint16_t deleteTarget);  // 11
};
static_assert(sizeof(MemoFileOps) == 12 * sizeof(void*));

struct MemoFile {
  const MemoFileOps* ops;
};

// Memo kinds as GetMemoInfo reports them.
constexpr uint16_t kMemoKindLevel3 = 3;
constexpr uint16_t kMemoKindLevel4 = 4;
constexpr uint16_t kMemoKindFpt = 205;

// A record's memo field: the value's first block as decimal digits, right-aligned after blanks,
// or 10 blanks for none.
constexpr size_t kMemoReferenceSize = 10;

// Reads the block number of a reference (null, blank or zero bytes: 0): digits with blanks or
// zero bytes before and after them. False for anything else (a sign, a letter, binary bytes,
// two numbers) and for a number past 32 bits, which no file can hold: such a reference names a
// value the memo file cannot have, not an empty one.
inline bool ParseMemoReference(const uint8_t* reference, uint32_t* block) {
  *block = 0;
  if (!reference) return true;
  // Programs pad a reference with blanks, and some fill an empty one with zero bytes.
  auto padding = [](uint8_t c) { return c == ' ' || c == 0; };
  size_t i = 0;
  while (i < kMemoReferenceSize && padding(reference[i])) ++i;
  uint64_t n = 0;
  for (; i < kMemoReferenceSize && reference[i] >= '0' && reference[i] <= '9'; ++i) {
    n = n * 10 + (reference[i] - '0');
    if (n > UINT32_MAX) return false;
  }
  while (i < kMemoReferenceSize && padding(reference[i])) ++i;
  if (i < kMemoReferenceSize) return false;
  *block = static_cast<uint32_t>(n);
  return true;
}

// Writes block as a reference: right-aligned digits after blanks, 10 blanks for block 0.
inline void StoreMemoReference(uint8_t* reference, uint32_t block) {
  std::memset(reference, ' ', kMemoReferenceSize);
  for (size_t i = kMemoReferenceSize; block != 0; block /= 10) reference[--i] = static_cast<uint8_t>('0' + block % 10);
}
