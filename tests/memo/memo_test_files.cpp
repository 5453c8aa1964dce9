/*
 * Builds memo file images in memory without the library's own writing operations, and moves whole
 * values through an open memo file's operations table. Each builder lays down a header, appends
 * the values padded to whole blocks, and stores the next free block at byte 0 last, once the block
 * count is known. Numbers in the DBT forms are little-endian, those in FPT big-endian. Writing
 * through the table needs StartValue before the pieces, and an empty value has no pieces.
 */
#include "memo_test_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "abi/byte_order.h"

namespace memotest {

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The stream buffer iterator takes the bytes unformatted, so none are skipped as white space. A
// file that can't be opened gives an empty result.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Result OpenMemo(Form form, const std::string& path, uint16_t readOnly, uint16_t shared, MemoFile** m) {
  // The share mode runs opposite to the flag: 0 when shared, 1 when exclusive. Both are passed on.
  const uint16_t shareMode = shared ? 0 : 1;
  switch (form) {
    case Form::Dbt3: return OpenDbt3Memo(path.c_str(), readOnly, shareMode, shared, m);
    case Form::Dbt4: return OpenDbt4Memo(path.c_str(), readOnly, shareMode, shared, nullptr, m);
    case Form::Fpt: return OpenFptMemo(path.c_str(), readOnly, shareMode, shared, m);
  }
  return ErrInvalidParameter;
}

std::string Reference(uint32_t block) {
  char text[11];
  // Right-aligned with blanks: block 7 becomes nine blanks and "7". The largest uint32_t has 10
  // digits, so the text and its NUL always fit in 11 bytes.
  std::snprintf(text, sizeof text, "%10u", block);
  return text;
}

namespace {

// Rounds up to a whole block with zeros: 513 bytes become 1024 for blocks of 512, while 512 stay
// 512.
void PadTo(Bytes* b, size_t blockSize) { b->resize((b->size() + blockSize - 1) / blockSize * blockSize, 0); }

}  // namespace

Bytes Dbt3File(const std::vector<std::string>& values, std::vector<uint32_t>* firstBlocks) {
  Bytes b(512, 0);
  for (const std::string& v : values) {
    // Taken before the value is appended, while b ends on a block boundary. The list is added to,
    // not cleared.
    firstBlocks->push_back(static_cast<uint32_t>(b.size() / 512));
    b.insert(b.end(), v.begin(), v.end());
    b.push_back(0x1A);
    b.push_back(0x1A);
    PadTo(&b, 512);
  }
  StoreLe32(b.data(), static_cast<uint32_t>(b.size() / 512));
  return b;
}

Bytes Dbt4File(uint16_t blockSize, const std::vector<std::string>& values, std::vector<uint32_t>* firstBlocks) {
  Bytes b(blockSize, 0);
  StoreLe16(b.data() + 18, 0x0102);
  StoreLe16(b.data() + 20, blockSize);
  for (const std::string& v : values) {
    firstBlocks->push_back(static_cast<uint32_t>(b.size() / blockSize));
    uint8_t header[8];
    StoreLe16(header, 0xFFFF);
    StoreLe16(header + 2, 8);
    // The stored length counts the 8 header bytes too, so 504 data bytes are stored as 512.
    StoreLe32(header + 4, static_cast<uint32_t>(v.size() + 8));
    b.insert(b.end(), header, header + 8);
    b.insert(b.end(), v.begin(), v.end());
    PadTo(&b, blockSize);
  }
  // The first free block lies just past the end, so the free list has no runs inside the file.
  StoreLe32(b.data(), static_cast<uint32_t>(b.size() / blockSize));
  return b;
}

Bytes FptFile(uint16_t blockSize, const std::vector<std::string>& values, std::vector<uint32_t>* firstBlocks) {
  // The header area is at least 512 bytes, rounded up to whole blocks: the first value is at block
  // 8 for blocks of 64, and at block 1 for 1024.
  Bytes b(std::max<size_t>(blockSize, 512), 0);
  PadTo(&b, blockSize);
  b[6] = static_cast<uint8_t>(blockSize >> 8);
  b[7] = static_cast<uint8_t>(blockSize);
  for (const std::string& v : values) {
    firstBlocks->push_back(static_cast<uint32_t>(b.size() / blockSize));
    uint8_t header[8];
    StoreBe32(header, 1);
    // Unlike level 4, the length here leaves out the 8 header bytes.
    StoreBe32(header + 4, static_cast<uint32_t>(v.size()));
    b.insert(b.end(), header, header + 8);
    b.insert(b.end(), v.begin(), v.end());
    PadTo(&b, blockSize);
  }
  StoreBe32(b.data(), static_cast<uint32_t>(b.size() / blockSize));
  return b;
}

Result ReadValue(MemoFile* m, const std::string& reference, std::string* value, uint16_t piece) {
  const auto* ref = reinterpret_cast<const uint8_t*>(reference.data());
  uint32_t length = 0;
  if (Result r = m->ops->GetValueLength(m, ref, &length)) return r;
  value->assign(length, '\0');
  for (uint32_t at = 0; at < length;) {
    uint16_t got = 0;
    const auto want = static_cast<uint16_t>(std::min<uint32_t>(piece, length - at));
    if (Result r = m->ops->ReadValueData(m, ref, at, want, reinterpret_cast<uint8_t*>(value->data()) + at, &got))
      return r;
    // A read that brings nothing would leave `at` unchanged and the loop would never end. Short
    // reads are fine, as the next one goes on from what arrived.
    if (got == 0) return ErrMemoCorrupt;
    at += got;
  }
  return 0;
}

Result WriteValue(MemoFile* m, const std::string& value, const std::string& oldReference, std::string* reference,
                  uint32_t piece) {
  uint16_t headerSize = 0;
  if (Result r = m->ops->GetMemoInfo(m, nullptr, &headerSize, nullptr)) return r;
  uint8_t ref[kMemoReferenceSize];
  // The filler makes it visible in *reference if StartValue stores nothing; the reference is
  // copied out even when the call fails.
  std::memset(ref, '?', sizeof ref);
  const auto* old = oldReference.empty() ? nullptr : reinterpret_cast<const uint8_t*>(oldReference.data());
  Result r = m->ops->StartValue(m, static_cast<uint32_t>(value.size()), old, ref);
  reference->assign(reinterpret_cast<const char*>(ref), sizeof ref);
  if (r || value.empty()) return r;
  for (size_t at = 0; at < value.size();) {
    const size_t count = std::min<size_t>(piece, value.size() - at);
    // Only the first buffer has header room, and the count leaves it out. With a header of 8, 1500
    // bytes in pieces of 1000 go as a 1008-byte buffer with count 1000, then 500 bytes marked as
    // last.
    const size_t room = at == 0 ? headerSize : 0;
    Bytes buffer(room + count);
    std::memcpy(buffer.data() + room, value.data() + at, count);
    at += count;
    if (Result w = m->ops->WriteValueData(m, buffer.data(), static_cast<uint32_t>(count), at == value.size())) return w;
  }
  return 0;
}

std::vector<std::pair<uint32_t, uint32_t>> FreeRuns(const Bytes& file, uint16_t blockSize) {
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  const uint64_t total = (file.size() + blockSize - 1) / blockSize;
  uint32_t next = LoadLe32(file.data());
  // A chain that loops back on itself would never leave the file, so the number of runs is limited
  // too. In a file of 4 blocks, a header naming 2 and a node there holding next 4 and size 2 give
  // (2, 2), (4, 0).
  while (next < total && runs.size() <= total) {
    const size_t at = size_t{next} * blockSize;
    if (at + 8 > file.size()) break;
    const uint32_t size = LoadLe32(file.data() + at + 4);
    runs.emplace_back(next, size);
    next = LoadLe32(file.data() + at);
  }
  runs.emplace_back(next, 0);
  return runs;
}

std::string AllBytes(size_t length, uint32_t seed) {
  std::string s(length, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < length; ++i) {
    x = x * 1103515245u + 12345u;
    // The first 256 bytes count up from 0 whatever the seed; it changes only the bytes after them.
    // Fewer than 256 bytes don't hold every value.
    s[i] = static_cast<char>(i < 256 ? i : x >> 16);
  }
  return s;
}

}  // namespace memotest
