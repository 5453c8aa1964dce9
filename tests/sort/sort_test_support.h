// What the sort tests share: entries made from a seed, the order the sort must produce
// (std::stable_sort with the same comparison), the case-folding collation a key table of a
// non-default language driver could hand out, and a look at the temporary directory.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "key_table_double.h"

namespace sorttest {

// Letters compare without regard to case; other bytes by value.
inline int16_t FoldedCompare(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length) {
  for (uint16_t i = 0; i < length; ++i) {
    auto fold = [](uint8_t c) { return static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c); };
    const uint8_t x = fold(a[i]);
    const uint8_t y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

struct EntrySpec {
  KeyTableDouble::Layout layout;
  uint32_t keySpace = 1000;  // distinct keys drawn from
  bool letters = false;      // keys of mixed-case letters, else any byte value
};

inline uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// n entries in input order: record numbers 1..n shuffled, keys drawn from keySpace with
// groups of 16 keys sharing their first 8 bytes, fillers of arbitrary bytes (the sort must
// move each entry whole).
inline std::vector<uint8_t> MakeEntries(const EntrySpec& spec, size_t n, uint64_t seed) {
  const KeyTableDouble::Layout& l = spec.layout;
  const size_t size = l.EntrySize();
  std::vector<uint32_t> recNos(n);
  for (size_t i = 0; i < n; ++i) recNos[i] = static_cast<uint32_t>(i + 1);
  for (size_t i = n; i > 1; --i) std::swap(recNos[i - 1], recNos[Mix(seed + i) % i]);
  std::vector<uint8_t> out(n * size);
  for (size_t i = 0; i < n; ++i) {
    uint8_t* e = out.data() + i * size;
    const uint32_t r = recNos[i];
    const size_t at = l.recNoWidth - 4;  // the 8-byte form: four zero bytes first
    std::memset(e, 0, l.recNoWidth);
    e[at] = static_cast<uint8_t>(r >> 24);
    e[at + 1] = static_cast<uint8_t>(r >> 16);
    e[at + 2] = static_cast<uint8_t>(r >> 8);
    e[at + 3] = static_cast<uint8_t>(r);
    const uint64_t key = Mix(seed * 7 + i) % spec.keySpace;
    for (size_t j = 0; j < l.keyLength; ++j) {
      const uint64_t h = Mix((j < 8 ? key / 16 : key) * 131 + j);
      // Letter keys take their case from the entry, so that equal keys differ in their bytes.
      const bool small = Mix(seed + i * 31 + j) % 2;
      e[l.recNoWidth + j] =
          spec.letters ? static_cast<uint8_t>((h % 26) + (small ? 'a' : 'A')) : static_cast<uint8_t>(h);
    }
    for (size_t j = 0; j < l.fillerWidth; ++j) e[l.recNoWidth + l.keyLength + j] = static_cast<uint8_t>(Mix(i + j));
  }
  return out;
}

// The entries sorted as the parameters ask, by std::stable_sort.
inline std::vector<uint8_t> Expected(const std::vector<uint8_t>& input, const KeyTableDouble::Layout& l,
                                     const SortParameters& p, FieldCompareProc keyCompare) {
  const size_t size = l.EntrySize();
  std::vector<std::vector<uint8_t>> entries;
  for (size_t at = 0; at < input.size(); at += size)
    entries.emplace_back(input.begin() + at, input.begin() + at + size);
  auto compareField = [&](uint16_t field, const uint8_t* a, const uint8_t* b) {
    if (field == KeyTableDouble::kRecNoField) return std::memcmp(a, b, l.recNoWidth);
    const uint8_t* x = a + l.recNoWidth;
    const uint8_t* y = b + l.recNoWidth;
    return keyCompare ? static_cast<int>(keyCompare(0, 0, x, y, l.keyLength)) : std::memcmp(x, y, l.keyLength);
  };
  std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
    for (size_t i = 0; i < kSortMaxFields && p.fields[i]; ++i) {
      int c = compareField(p.fields[i], a.data(), b.data());
      if (p.descending[i]) c = -c;
      if (c != 0) return c < 0;
    }
    return false;
  });
  std::vector<uint8_t> out;
  for (const auto& e : entries) out.insert(out.end(), e.begin(), e.end());
  return out;
}

// The descriptors of this process that are open on files under dir, unlinked ones included.
inline size_t OpenFilesUnder(const std::string& dir) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    if (!ec && target.rfind(dir + "/", 0) == 0) ++n;
  }
  return n;
}

inline bool IsEmptyDirectory(const std::string& dir) { return std::filesystem::is_empty(dir); }

}  // namespace sorttest
