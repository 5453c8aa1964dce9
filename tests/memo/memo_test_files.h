// Memo files built byte by byte for the memo tests, and reading a whole value back through a
// memo file's operations.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "storage/memo/memo_file.h"

namespace memotest {

using Bytes = std::vector<uint8_t>;

enum class Form { Dbt3, Dbt4, Fpt };

// Opens a memo file of the form; shared 1 opens it shared, as the memo file of a table other
// programs may use, else exclusively.
Result OpenMemo(Form form, const std::string& path, uint16_t readOnly, uint16_t shared, MemoFile** m);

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

// Writes value as the engine's BLOB service does: StartValue with the old reference, then pieces
// of at most `piece` data bytes, the first with the memo file's header room in front. *reference
// receives the new reference; the first failure is returned.
Result WriteValue(MemoFile* m, const std::string& value, const std::string& oldReference, std::string* reference,
                  uint32_t piece = 32768);

// The free runs of a level-4 file as (first block, blocks), read from its bytes by following
// the chain from the header; the last entry is (block where the chain ends, 0). Stops at the
// first node that is not inside the file.
std::vector<std::pair<uint32_t, uint32_t>> FreeRuns(const Bytes& file, uint16_t blockSize);

// Bytes with every value 0..255, so that NUL and 0x1A are among them.
std::string AllBytes(size_t length, uint32_t seed = 1);

}  // namespace memotest
