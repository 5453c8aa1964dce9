/*
 * Rebuilds the table and its memo file in memory, then writes both. The old header is copied with
 * one more descriptor in front of its terminator, and each record gets a ten-character block
 * number at its end. Memo blocks are appended as the records are walked, so a record's reference
 * is the memo's length in blocks just before its value goes in.
 */
#include "memo_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testenv {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kBlock = 512;

uint32_t Le(const Bytes& b, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

void PutLe(Bytes& b, size_t at, uint32_t v, int width) {
  for (int i = 0; i < width; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void AddMemoField(const std::string& dbfPath, const std::string& dbtPath, const std::vector<std::string>& values) {
  std::ifstream in(dbfPath, std::ios::binary);
  const Bytes old(std::istreambuf_iterator<char>(in), {});
  // A failed ASSERT returns from this function, so a table that doesn't fit is left as it was.
  ASSERT_GE(old.size(), 33u);
  const uint32_t count = Le(old, 4, 4), headerLength = Le(old, 8, 2), recordLength = Le(old, 10, 2);
  ASSERT_EQ(count, values.size());
  ASSERT_GE(old.size(), headerLength + size_t{count} * recordLength);
  // 32 bytes of header and one terminator byte surround the 32-byte descriptors: a header length
  // of 97 gives 2.
  const size_t descriptors = (headerLength - 33) / 32;

  Bytes memo(kBlock, 0);
  PutLe(memo, 18, 0x0102, 2);
  PutLe(memo, 20, kBlock, 2);
  Bytes table(old.begin(), old.begin() + 32 + 32 * descriptors);
  table[0] = 0x8B;
  PutLe(table, 8, headerLength + 32, 2);
  PutLe(table, 10, recordLength + 10, 2);
  Bytes field(32, 0);
  std::memcpy(field.data(), "NOTE", 4);
  field[11] = 'M';
  field[16] = 10;
  table.insert(table.end(), field.begin(), field.end());
  table.insert(table.end(), old.begin() + 32 + 32 * descriptors, old.begin() + headerLength);
  for (uint32_t i = 0; i < count; ++i) {
    const auto* record = old.data() + headerLength + size_t{i} * recordLength;
    table.insert(table.end(), record, record + recordLength);
    char reference[11];
    std::snprintf(reference, sizeof reference, "%10s", "");
    if (!values[i].empty()) {
      // Block 0 is the memo's header, so the first value gets "         1".
      std::snprintf(reference, sizeof reference, "%10u", static_cast<unsigned>(memo.size() / kBlock));
      Bytes header(8, 0);
      PutLe(header, 0, 0xFFFF, 2);
      PutLe(header, 2, 8, 2);
      // The stored length counts these 8 header bytes too: a 5-byte value stores 13.
      PutLe(header, 4, static_cast<uint32_t>(values[i].size() + 8), 4);
      memo.insert(memo.end(), header.begin(), header.end());
      memo.insert(memo.end(), values[i].begin(), values[i].end());
      // Pads to a whole block: 600 bytes of text after block 0 end at 1120, padded to 1536, so the
      // next reference is 3.
      memo.resize((memo.size() + kBlock - 1) / kBlock * kBlock, 0);
    }
    table.insert(table.end(), reference, reference + 10);
  }
  table.push_back(0x1A);
  // Filled in last, when the final number of blocks is known.
  PutLe(memo, 0, static_cast<uint32_t>(memo.size() / kBlock), 4);
  std::ofstream(dbfPath, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
  std::ofstream(dbtPath, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(memo.data()), static_cast<std::streamsize>(memo.size()));
}

}  // namespace testenv
