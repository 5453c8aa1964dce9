#include "memo_test_files.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "abi/byte_order.h"

namespace memotest {

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string Reference(uint32_t block) {
  char text[11];
  std::snprintf(text, sizeof text, "%10u", block);
  return text;
}

namespace {

void PadTo(Bytes* b, size_t blockSize) { b->resize((b->size() + blockSize - 1) / blockSize * blockSize, 0); }

}  // namespace

Bytes Dbt3File(const std::vector<std::string>& values, std::vector<uint32_t>* firstBlocks) {
  Bytes b(512, 0);
  for (const std::string& v : values) {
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
    StoreLe32(header + 4, static_cast<uint32_t>(v.size() + 8));
    b.insert(b.end(), header, header + 8);
    b.insert(b.end(), v.begin(), v.end());
    PadTo(&b, blockSize);
  }
  StoreLe32(b.data(), static_cast<uint32_t>(b.size() / blockSize));
  return b;
}

Bytes FptFile(uint16_t blockSize, const std::vector<std::string>& values, std::vector<uint32_t>* firstBlocks) {
  Bytes b(std::max<size_t>(blockSize, 512), 0);
  PadTo(&b, blockSize);
  b[6] = static_cast<uint8_t>(blockSize >> 8);
  b[7] = static_cast<uint8_t>(blockSize);
  for (const std::string& v : values) {
    firstBlocks->push_back(static_cast<uint32_t>(b.size() / blockSize));
    uint8_t header[8];
    StoreBe32(header, 1);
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
    if (got == 0) return ErrMemoCorrupt;
    at += got;
  }
  return 0;
}

}  // namespace memotest
