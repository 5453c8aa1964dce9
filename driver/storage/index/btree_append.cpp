// Bulk loading of sorted entries at the end of a tag, for index builds. Entries come in the
// layout of the tag's leaf entries with the record number big-endian, as the sort of the key
// table leaves them. Each goes into the last leaf while it has room; the entry that finds it
// full goes in through the insertion, whose split at the end of a node moves nothing (the full
// leaf stays full, the new leaf starts with the entry and its separator goes up), so every leaf
// but the last is filled completely.
#include <cassert>
#include <cstring>

#include "storage/index/btree_frame.h"

namespace btree {
namespace {

// The last leaf of the path, its tail cleared once so that entries can be added without it.
Node LastLeaf(IndexTag* t, TagPath* path) {
  Node leaf = Node::Load(t, path->page[path->depth - 1]);
  if (!leaf.IsLeaf()) TreeChanged(t);
  leaf.ClearTail(leaf.Count());
  return leaf;
}

void MarkKeysPresent(IndexTag* t) {
  t->modified = 1;
  if (t->isMdx && !t->header[mdx::kTagKeysFlag]) {
    t->header[mdx::kTagKeysFlag] = 1;
    t->headerDirty = 1;
  }
}

}  // namespace

Result AppendCore(IndexTag* t, TagPath* path, const uint8_t* entries, uint32_t count, const uint8_t* const* pointers,
                  uint32_t* appended) {
  const NodeLayout& l = t->layout;
  if (count == 0) return ResultOk;
  if (!entries && !pointers) Fail(ErrInvalidParameter);
  const Result last = GoLastCore(t, path);
  if (last != ResultOk && last != ErrBeginOfTable) return last;
  [[maybe_unused]] const uint8_t* before = last == ResultOk ? path->key : nullptr;
  MarkKeysPresent(t);

  Node leaf = LastLeaf(t, path);
  uint32_t recordNumber = 0;
  const uint8_t* key = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = pointers ? pointers[i] : entries + static_cast<size_t>(i) * l.entrySize;
    recordNumber = LoadBe32(e + l.recordOffset);
    key = e + l.keyOffset;
    if (recordNumber == 0) Fail(ErrInvalidParameter);
    assert(!before || CompareEntryKeys(t, before, key) <= 0);
    const uint16_t n = leaf.Count();
    if (n < l.maxKeys) {
      leaf.PutLeafEntry(static_cast<uint16_t>(n + 1), key, recordNumber);
      leaf.SetCount(static_cast<uint16_t>(n + 1));
    } else {
      AssertNodeInvariants(t, leaf);
      leaf.Release();
      path->entry = kEntryAfterLast;
      InsertCore(t, path, key, recordNumber);
      leaf = LastLeaf(t, path);
    }
    *appended = i + 1;
    before = key;
  }
  AssertNodeInvariants(t, leaf);
  path->entry = static_cast<int16_t>(leaf.Count());
  path->index[path->depth - 1] = leaf.Count();
  path->recordNumber = recordNumber;
  if (path->key) std::memcpy(path->key, key, l.keyLength);
  for (int i = 0; i < kMaxTagDepth; ++i) path->handle[i] = 0;
  return ResultOk;
}

}  // namespace btree
