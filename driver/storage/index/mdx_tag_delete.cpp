// Deleting an MDX tag: its entry leaves the tag table and the name tree, and its blocks (the
// tag header, then its chain of nodes from the newest to the oldest) join the free list in
// one splice.
#include <cstring>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "frame/object_registry.h"
#include "storage/index/index_create.h"
#include "storage/index/index_file.h"
#include "storage/index/mdx_format.h"
#include "storage/index/mdx_name_tree.h"

namespace {

struct TagBlocks {
  uint32_t header;
  uint32_t firstNode;
  uint32_t lastNode;
};

Result ReadLink(IndexFile* f, uint32_t page, uint32_t* link) {
  uint8_t bytes[4];
  uint32_t done = 0;
  if (ReadPagesDirect(f, page, mdx::kNodeChainLink, bytes, sizeof bytes, &done) != 0 || done != sizeof bytes)
    return ErrFileCorrupt;
  *link = LoadLe32(bytes);
  return 0;
}

Result WriteLink(IndexFile* f, uint32_t page, uint32_t link) {
  uint8_t bytes[4];
  StoreLe32(bytes, link);
  return WritePagesDirect(f, page, mdx::kNodeChainLink, bytes, sizeof bytes);
}

uint32_t BlocksInFile(IndexFile* f) {
  uint32_t size = 0;
  if (EngineFileGetSize(f->fileHandle, &size) != 0 || size <= f->headerBytes) return 0;
  return (size - f->headerBytes) / f->blockSize;
}

// The chain from the newest node must end at the oldest within as many steps as the file has
// blocks, on pages that are blocks of the file.
Result CheckChain(IndexFile* f, const TagBlocks& b) {
  const uint32_t limit = BlocksInFile(f);
  uint32_t at = b.lastNode;
  for (uint32_t steps = 0;; ++steps) {
    if (steps > limit || at < f->headerPages || !PageInFile(f, at)) return ErrFileCorrupt;
    if (at == b.firstNode) return 0;
    if (Result r = ReadLink(f, at, &at)) return r;
  }
}

Result FindTag(const uint8_t* table, uint8_t tags, const char* name, uint32_t ld, uint8_t* entry) {
  for (uint8_t i = 1; i <= tags; ++i) {
    char stored[mdx::kEntryNameSize + 1] = {};
    std::memcpy(stored, table + mdx::kTagEntrySize * i + mdx::kEntryName, mdx::kEntryNameSize);
    if (EngineLdCompareNames(ld, stored, name) == 0) {
      *entry = i;
      return 0;
    }
  }
  return ErrIndexNotFound;
}

Result Splice(IndexFile* f, uint8_t* table, uint8_t tags, uint8_t entry, const TagBlocks& b) {
  if (Result r = NameTreeRemove(table, tags, entry)) return r;
  if (Result r = WriteBlocksDirect(f, 1, table, mdx::kTagTableSize)) return r;
  const uint32_t head = LoadLe32(f->header + mdx::kFreeListHead);
  if (Result r = WriteLink(f, b.firstNode, head)) return r;
  if (Result r = WriteLink(f, b.header, b.lastNode)) return r;
  StoreLe32(f->header + mdx::kFreeListHead, b.header);
  f->header[mdx::kTagsInUse] = static_cast<uint8_t>(tags - 1);
  f->headerDirty = 1;
  f->freeListState = kFreeListUnchecked;
  f->tagCount = static_cast<uint16_t>(tags - 1);
  DropCachedBlocks(f);
  return WriteIndexHeader(f);
}

}  // namespace

Result DeleteMdxTag(IndexFile* f, const char* name, uint32_t languageDriver, bool* lastTag) {
  *lastTag = false;
  if (!f->header) return ErrIndexNotFound;
  const uint8_t tags = f->header[mdx::kTagsInUse];
  uint8_t table[mdx::kTagTableSize];
  uint32_t done = 0;
  if (ReadPagesDirect(f, 1, 0, table, sizeof table, &done) != 0 || done != sizeof table) return ErrFileCorrupt;
  uint8_t entry = 0;
  if (Result r = FindTag(table, tags, name, languageDriver, &entry)) return r;
  char key[kMaxPath + 2 + mdx::kEntryNameSize];
  char stored[mdx::kEntryNameSize + 1] = {};
  std::memcpy(stored, table + mdx::kTagEntrySize * entry + mdx::kEntryName, mdx::kEntryNameSize);
  std::strcpy(key, f->path);
  std::strcat(key, "!");
  std::strcat(key, stored);
  if (XBFINDOBJ(key, kRegistryIndexTag)) return ErrIndexInUse;
  if (tags == 1) {
    *lastTag = true;
    return 0;
  }
  // The blocks go to the file first, so that the links below are written over what is there.
  if (f->blocksDirty && EngineCacheCloseFile(f->cacheKey) == 0) f->blocksDirty = 0;
  DropCachedBlocks(f);
  TagBlocks b{};
  b.header = LoadLe32(table + mdx::kTagEntrySize * entry + mdx::kEntryHeaderPage);
  // The first node lies in the part of the header an enciphered file enciphers.
  uint8_t start[mdx::kTagLastNode + 4] = {};
  Result r = b.header >= f->headerPages && PageInFile(f, b.header) ? Result{0} : Result{ErrFileCorrupt};
  if (r == 0 && (ReadPagesDirect(f, b.header, 0, start, sizeof start, &done) != 0 || done != sizeof start))
    r = ErrFileCorrupt;
  if (start[mdx::kTagEnciphered]) DecipherTagHeader(f, start);
  b.firstNode = LoadLe32(start + mdx::kTagFirstNode);
  b.lastNode = LoadLe32(start + mdx::kTagLastNode);
  if (r == 0) r = CheckChain(f, b);
  if (r) return ReportIndexError(f, ErrFileCorrupt);
  if ((r = Splice(f, table, tags, entry, b)) != 0) {
    SetIncomplete(f, 1);
    return ReportIndexError(f, ErrFileCorrupt);
  }
  return 0;
}
