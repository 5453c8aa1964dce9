// Memo files built byte by byte for the memo tests, and reading a whole value back through a
// memo file's operations.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "storage/memo/memo_file.h"

namespace memotest {

using Bytes = std::vector<uint8_t>;

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

// The 10-byte reference of a block number.
std::string Reference(uint32_t block);

// A level-3 file: the header, then each value from block `at` on, ended by 0x1A 0x1A and filled
// to its block's end. firstBlocks receives each value's first block.
Bytes Dbt3File(const std::vector<std::string>& values, std::vector<uint32_t>* firstBlocks);
// A level-4 file with blocks of blockSize bytes, each value with its 8-byte header.
Bytes Dbt4File(uint16_t blockSize, const std::vector<std::string>& values, std::vector<uint32_t>* firstBlocks);
// An FPT file with blocks of blockSize bytes, each value of type 1.
Bytes FptFile(uint16_t blockSize, const std::vector<std::string>& values, std::vector<uint32_t>* firstBlocks);

// The value the reference names, read whole: its length, then pieces of at most `piece` bytes.
// The first failure is returned.
Result ReadValue(MemoFile* m, const std::string& reference, std::string* value, uint16_t piece = 1000);

}  // namespace memotest
