// Small DBF tables for the cursor tests, written byte by byte: fields, records (a leading '*'
// marks a deleted one), the language byte and the tag flags, so that each test states the
// bytes it reads.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct DbfFieldSpec {
  std::string name;
  char letter;
  uint8_t width;
  uint8_t decimals = 0;
  bool tagged = false;
};

struct DbfSpec {
  std::vector<DbfFieldSpec> fields;
  std::vector<std::string> records;  // the record images: flag byte, then the fields
  uint8_t version = 0x03;
  uint8_t languageId = 0;
  uint8_t productionFlag = 0;
};

inline std::vector<uint8_t> DbfBytes(const DbfSpec& s) {
  uint16_t recordLength = 1;
  for (const DbfFieldSpec& f : s.fields) recordLength += f.width;
  const uint16_t headerLength = static_cast<uint16_t>(32 + 32 * s.fields.size() + 1);
  std::vector<uint8_t> b(32, 0);
  b[0] = s.version;
  b[1] = 126;  // 2026
  b[2] = 12;
  b[3] = 22;
  const uint32_t count = static_cast<uint32_t>(s.records.size());
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(count >> (8 * i));
  b[8] = static_cast<uint8_t>(headerLength);
  b[9] = static_cast<uint8_t>(headerLength >> 8);
  b[10] = static_cast<uint8_t>(recordLength);
  b[11] = static_cast<uint8_t>(recordLength >> 8);
  b[28] = s.productionFlag;
  b[29] = s.languageId;
  for (const DbfFieldSpec& f : s.fields) {
    std::vector<uint8_t> d(32, 0);
    for (size_t i = 0; i < f.name.size() && i < 10; ++i) d[i] = static_cast<uint8_t>(f.name[i]);
    d[11] = static_cast<uint8_t>(f.letter);
    d[16] = f.width;
    d[17] = f.decimals;
    d[31] = f.tagged ? 1 : 0;
    b.insert(b.end(), d.begin(), d.end());
  }
  b.push_back(0x0D);
  for (const std::string& r : s.records) {
    std::string image = r;
    image.resize(recordLength, ' ');
    b.insert(b.end(), image.begin(), image.end());
  }
  b.push_back(0x1A);
  return b;
}

inline void WriteDbf(const std::string& path, const DbfSpec& s) {
  std::vector<uint8_t> b = DbfBytes(s);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
