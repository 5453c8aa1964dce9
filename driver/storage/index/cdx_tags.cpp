// The tag directory of a compound index file: a tree of 512-byte nodes walked depth first, each
// leaf entry naming a tag by its key and pointing at its tag header. Every count, mask-derived
// length and key position is checked against the node before it is used, and the walk is
// bounded in depth and in nodes, each reached at most once.
#include <cstring>

#include "abi/byte_order.h"
#include "abi/index_keys.h"
#include "engine/binding.h"
#include "engine/error_report.h"
#include "storage/index/cdx_format.h"
#include "storage/index/mdx_format.h"
#include "storage/index/tag_definitions.h"
#include "storage/index/tag_definitions_internal.h"

namespace {

using tagdefs::PutDescPath;
using tagdefs::PutDescText;

struct DirectoryWalk {
  const ByteSource& source;
  const char* mdxPath;
  uint16_t capacity;
  uint8_t* descs;  // null: count only
  uint16_t tags = 0;
  uint32_t visited[cdx::kMaxNodes] = {};
  uint32_t nodes = 0;
};

Result ReadFrom(const ByteSource& s, uint64_t position, uint8_t* buffer, uint32_t count) {
  if (position + count > s.size) return ErrReadFailed;
  return s.read(s.context, static_cast<uint32_t>(position), buffer, count);
}

// The expressions of a tag header, key then FOR, each of its length with the NUL the length
// counts, inside the area and within what a description holds.
bool ExpressionsFit(const uint8_t* area, uint16_t keyLength, uint16_t forLength) {
  if (keyLength > kIndexDescExpressionSize || forLength > kIndexDescExpressionSize ||
      keyLength + forLength > cdx::kTagExpressionArea)
    return false;
  return (keyLength == 0 || area[keyLength - 1] == 0) && (forLength == 0 || area[keyLength + forLength - 1] == 0);
}

Result DescribeTag(const ByteSource& s, uint32_t headerAt, const char* name, const char* mdxPath, uint8_t* d) {
  uint8_t h[cdx::kTagHeaderSize];
  if (Result r = ReadFrom(s, headerAt, h, sizeof h)) return r;
  const uint8_t* area = h + cdx::kTagExpressions;
  const uint16_t keyText = LoadLe16(h + cdx::kTagKeyLengthText);
  const uint16_t forText = LoadLe16(h + cdx::kTagForLength);
  if (!ExpressionsFit(area, keyText, forText)) return ErrReadFailed;
  if (!PutDescPath(d, mdxPath)) return ErrInvalidFileName;
  PutDescText(d + kIndexDescTagName, kIndexDescTagNameSize, reinterpret_cast<const uint8_t*>(name), cdx::kKeySize + 1,
              false);
  StoreLe16(d + kIndexDescMaintained, 1);
  StoreLe16(d + kIndexDescUnique, (h[cdx::kTagOptions] & cdx::kOptionUnique) ? 1 : 0);
  StoreLe16(d + kIndexDescDescending, LoadLe16(h + cdx::kTagDescending) ? 1 : 0);
  StoreLe16(d + kIndexDescKeyLength, LoadLe16(h + cdx::kTagKeyLength));
  // An expression of length 1 is its NUL alone: empty, so no expression.
  if (keyText > 1) {
    PutDescText(d + kIndexDescKeyExpression, kIndexDescExpressionSize, area, keyText, false);
    StoreLe16(d + kIndexDescExpressionKey, 1);
  }
  if (forText > 1) {
    PutDescText(d + kIndexDescForExpression, kIndexDescExpressionSize, area + keyText, forText, false);
    StoreLe16(d + kIndexDescSubset, 1);
  }
  return 0;
}

Result AddTag(DirectoryWalk& w, uint32_t headerAt, const char* name) {
  if (w.tags >= mdx::kMaxTags) return ErrTooManyTags;  // the 48th tag
  if (w.descs) {
    if (w.tags >= w.capacity) return ErrTooManyTags;
    if (Result r = DescribeTag(w.source, headerAt, name, w.mdxPath, w.descs + size_t{w.tags} * kIndexDescSize))
      return r;
  }
  ++w.tags;
  return 0;
}

// A leaf: entries of r + 1 bytes (the record field, then the duplicate and trailing counts),
// keys packed from the area's end backwards, each sharing d characters with the key before it
// and leaving out t trailing ones.
Result WalkLeaf(DirectoryWalk& w, const uint8_t* node, uint16_t count) {
  const uint32_t recordMask = LoadLe32(node + cdx::kLeafRecordMask);
  const uint8_t duplicateMask = node[cdx::kLeafDuplicateMask];
  const uint8_t trailingMask = node[cdx::kLeafTrailingMask];
  const uint32_t recordBytes = node[cdx::kLeafRecordBits] / 8u;
  const uint32_t entrySize = recordBytes + 1;
  if (recordBytes < cdx::kMinRecordBytes || uint32_t{count} * entrySize > cdx::kLeafArea) return ErrReadFailed;
  const uint8_t* area = node + cdx::kLeafEntries;
  const int32_t entriesEnd = static_cast<int32_t>(count * entrySize);
  int32_t p = cdx::kLeafArea - 1;
  char key[cdx::kKeySize + 1] = {};
  uint32_t previousLength = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* entry = area + i * entrySize;
    const uint32_t record = LoadLe32(entry) & recordMask;
    const uint32_t duplicates = entry[recordBytes] & duplicateMask;
    const uint32_t trailing = (entry[recordBytes] >> 4) & trailingMask;
    if (duplicates + trailing > cdx::kKeySize || duplicates > previousLength) return ErrReadFailed;
    const int32_t taken = static_cast<int32_t>(cdx::kKeySize - duplicates - trailing);
    if (p - taken + 1 < entriesEnd) return ErrReadFailed;
    std::memcpy(key + duplicates, area + (p - taken + 1), static_cast<size_t>(taken));
    p -= taken;
    previousLength = cdx::kKeySize - trailing;
    key[previousLength] = 0;
    if (Result r = AddTag(w, record, key)) return r;
  }
  return 0;
}

Result WalkNode(DirectoryWalk& w, uint32_t offset, uint32_t depth);

Result WalkInterior(DirectoryWalk& w, const uint8_t* node, uint16_t count, uint32_t depth) {
  if (uint32_t{count} * cdx::kInteriorEntrySize > cdx::kInteriorArea) return ErrReadFailed;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* entry = node + cdx::kInteriorEntries + i * cdx::kInteriorEntrySize;
    if (Result r = WalkNode(w, LoadBe32(entry + cdx::kInteriorChild), depth + 1)) return r;
  }
  return 0;
}

Result WalkNode(DirectoryWalk& w, uint32_t offset, uint32_t depth) {
  if (depth > cdx::kMaxDepth || w.nodes >= cdx::kMaxNodes) return ErrReadFailed;
  for (uint32_t i = 0; i < w.nodes; ++i)
    if (w.visited[i] == offset) return ErrReadFailed;
  w.visited[w.nodes++] = offset;
  uint8_t node[cdx::kNodeSize];
  if (Result r = ReadFrom(w.source, offset, node, sizeof node)) return r;
  const uint16_t count = LoadLe16(node + cdx::kNodeCount);
  if (LoadLe16(node + cdx::kNodeAttribute) >= cdx::kLeafAttribute) return WalkLeaf(w, node, count);
  return WalkInterior(w, node, count, depth);
}

}  // namespace

Result ReadCompoundTagsFrom(const ByteSource& s, const char* mdxPath, uint16_t capacity, uint8_t* descs,
                            uint16_t* count) {
  *count = 0;
  uint8_t header[cdx::kHeaderSize];
  if (Result r = ReadFrom(s, 0, header, sizeof header)) return r;
  DirectoryWalk w{s, mdxPath, capacity, descs};
  if (Result r = WalkNode(w, LoadLe32(header + cdx::kRootNode), 0)) return r;
  *count = w.tags;
  return 0;
}

Result CountCompoundTags(const char* path, uint16_t* count) { return ReadCompoundTags(path, 0, nullptr, count); }

Result ReadCompoundTags(const char* path, uint16_t capacity, uint8_t* descs, uint16_t* count) {
  *count = 0;
  char mdxPath[kMaxPath + 1];
  tagdefs::SourceFile file;
  Result r = EngineSetExtension(mdxPath, path, "MDX");
  if (r == 0) r = file.Open(path);
  if (r == 0) r = ReadCompoundTagsFrom(file.source(), mdxPath, capacity, descs, count);
  return r ? ReportFailure(r, kContextFilePath, path) : Result{0};
}
