#include "storage/index/index_recipher.h"

#include <cstring>
#include <vector>

#include "abi/byte_order.h"
#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "storage/index/index_header_check.h"
#include "storage/index/mdx_format.h"
#include "storage/index/ndx_format.h"

namespace {

constexpr uint16_t kModeShared = 64;

struct Source {
  uint16_t handle = 0;
  uint32_t size = 0;
  ~Source() {
    if (handle) EngineFileClose(handle);
  }
};

Result ReadAt(uint16_t handle, uint32_t position, void* buffer, uint32_t count, uint32_t* done) {
  uint32_t at = 0;
  *done = 0;
  if (EngineFileSeek(handle, position, 0, &at) != 0 || EngineFileReadCount(handle, buffer, count, done) != 0)
    return ErrReadFailed;
  return 0;
}

Result WriteAt(uint16_t handle, uint32_t position, const void* buffer, uint32_t count) {
  uint32_t at = 0, done = 0;
  if (EngineFileSeek(handle, position, 0, &at) != 0 || EngineFileWriteCount(handle, buffer, count, &done) != 0 ||
      done != count)
    return ErrWriteFailed;
  return 0;
}

// The file's layout as the transform needs it.
struct Layout {
  bool isMdx = false;
  uint32_t headerBytes = 0;  // copied as they are, but for an NDX header's tag part
  uint32_t blockSize = 0;
  std::vector<uint32_t> tagHeaders;  // MDX: the pages of the tags' headers
  bool enciphered = false;
};

// Both keys of a transform and what each block kind takes.
struct Transform {
  const uint8_t* oldKey;  // null: the source is plain
  const uint8_t* newKey;  // null: the copy is plain

  void Apply(uint8_t* bytes, uint32_t length) const {
    if (oldKey) cipher::Decipher(bytes, length, oldKey);
    if (newKey) cipher::Encipher(bytes, length, newKey);
  }
  void TagHeader(uint8_t* header) const {
    Apply(header + mdx::kTagKeyExpression, mdx::kTagCipheredSize);
    header[mdx::kTagEnciphered] = newKey ? 1 : 0;
  }
};

// Every tag says the same of the cipher, or the file cannot be trusted to any key.
Result CipherState(std::vector<uint8_t> flags, bool* enciphered) {
  *enciphered = !flags.empty() && flags[0];
  for (uint8_t f : flags)
    if ((f != 0) != *enciphered) return ErrIndexDamaged;
  return 0;
}

Result MdxLayout(const Source& s, const uint8_t* first, Layout* l) {
  MdxGeometry g{};
  if (Result r = CheckMdxHeader(first, s.size, false, 0, nullptr, &g)) return r;
  uint8_t table[mdx::kTagTableSize];
  uint32_t done = 0;
  if (ReadAt(s.handle, mdx::kTagTableOffset, table, sizeof table, &done) != 0 || done != sizeof table)
    return ErrFileCorrupt;
  l->isMdx = true;
  l->headerBytes = mdx::kHeaderBytes;
  l->blockSize = g.blockSize;
  std::vector<uint8_t> flags;
  for (uint8_t i = 1; i <= g.tagsInUse; ++i) {
    const uint32_t page = LoadLe32(table + i * mdx::kTagEntrySize + mdx::kEntryHeaderPage);
    if (page < mdx::kHeaderPages || (page - mdx::kHeaderPages) % g.pagesPerBlock != 0 ||
        uint64_t{page} * mdx::kPageSize + g.blockSize > s.size)
      return ErrHeaderCorrupt;
    uint8_t flag = 0;
    if (ReadAt(s.handle, page * mdx::kPageSize + mdx::kTagEnciphered, &flag, 1, &done) != 0 || done != 1)
      return ErrReadFailed;
    l->tagHeaders.push_back(page);
    flags.push_back(flag);
  }
  return CipherState(std::move(flags), &l->enciphered);
}

bool IsTagHeader(const Layout& l, uint32_t offset) {
  for (uint32_t page : l.tagHeaders)
    if (uint64_t{page} * mdx::kPageSize == offset) return true;
  return false;
}

}  // namespace

Result RecipherIndexFile(const char* path, uint16_t out, const uint8_t* oldKey, const uint8_t* newKey) {
  Source s;
  Result r = EngineFileOpenReadOnly(path, kModeShared, &s.handle, 0);
  if (r == ErrCannotOpen) return ErrIndexNotFound;
  if (r || EngineFileGetSize(s.handle, &s.size) != 0) return r ? r : Result{ErrReadFailed};
  uint8_t first[mdx::kPageSize];
  uint32_t done = 0;
  if (ReadAt(s.handle, 0, first, sizeof first, &done) != 0 || done != sizeof first) return ErrFileCorrupt;
  IndexFormat format = IndexFormat::Mdx;
  if ((r = DetectIndexFormat(first, s.size, &format)) != 0) return r;
  Layout l;
  if (format == IndexFormat::Mdx) {
    if ((r = MdxLayout(s, first, &l)) != 0) return r;
  } else {
    l.headerBytes = ndx::kHeaderBytes;
    l.blockSize = ndx::kPageSize;
    if ((r = CipherState({first[ndx::kEnciphered]}, &l.enciphered)) != 0) return r;
  }
  if (l.enciphered && !oldKey) return ErrIndexDamaged;
  const Transform t{l.enciphered ? oldKey : nullptr, newKey};

  std::vector<uint8_t> block(l.headerBytes > l.blockSize ? l.headerBytes : l.blockSize);
  if (ReadAt(s.handle, 0, block.data(), l.headerBytes, &done) != 0 || done != l.headerBytes) return ErrFileCorrupt;
  if (!l.isMdx) t.TagHeader(block.data());
  r = WriteAt(out, 0, block.data(), l.headerBytes);
  const uint32_t nodeStart = l.isMdx ? mdx::kNodeCipherStart : 0;
  for (uint32_t at = l.headerBytes; r == 0 && at < s.size; at += l.blockSize) {
    if ((r = ReadAt(s.handle, at, block.data(), l.blockSize, &done)) != 0) break;
    // A part block at the end of the file holds no node: it is copied as it is.
    if (done == l.blockSize) {
      if (IsTagHeader(l, at))
        t.TagHeader(block.data());
      else
        t.Apply(block.data() + nodeStart, l.blockSize - nodeStart);
    }
    r = WriteAt(out, at, block.data(), done);
  }
  cipher::Wipe(block.data(), block.size());
  return r;
}
