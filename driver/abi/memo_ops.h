// The memo file object a table owns, as the engine's BLOB service reaches it: its first member
// points at its operation table, and every operation takes the object first. A record's memo
// field refers to a value by the reference below.
#pragma once
#include <cstddef>
#include <cstdint>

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
