// Key deletion. Nodes are never merged or freed: an emptied leaf leaves its parent (and stays
// in the tag's chain), an interior node without children leaves its own parent, and a root
// left without children becomes the empty leaf of an empty tag.
#include <cstring>

#include "storage/index/btree_frame.h"

namespace btree {
namespace {

// The entry (1..n + 1) of node p that leads to child c.
uint16_t EntryOfChild(const IndexTag* t, const Node& p, uint32_t c) {
  if (p.IsLeaf()) TreeChanged(t);
  const uint16_t n = p.Count();
  for (uint16_t i = 1; i <= n + 1; ++i)
    if (p.Child(i) == c) return i;
  TreeChanged(t);
}

// The subtree of child c at `level` now has key as its highest key: the entry leading to it
// takes it; a trailing child has no key here, so the separator goes on up for this node. The
// node may come from another program that left old entries past its trailing pointer: a node
// we write has a clean tail.
void WriteSeparator(IndexTag* t, const TagPath* path, int level, uint32_t c, const uint8_t* key) {
  for (; level >= 0; --level) {
    Node p = Node::Load(t, path->page[level]);
    const uint16_t i = EntryOfChild(t, p, c);
    if (i <= p.Count()) {
      p.SetKey(i, key);
      p.ClearTail(p.Count());
      AssertNodeInvariants(t, p);
      return;
    }
    c = p.page();
  }
}

// Child c of the node at `level` has no keys left.
void RemoveChild(IndexTag* t, const TagPath* path, int level, uint32_t c) {
  const NodeLayout& l = t->layout;
  for (; level >= 0; --level) {
    Node p = Node::Load(t, path->page[level]);
    const uint16_t n = p.Count();
    const uint16_t i = EntryOfChild(t, p, c);
    if (n == 0) {
      if (level == 0) {
        // The root had only this child: it becomes the empty leaf of an empty tag.
        p.SetChild(1, 0);
        p.ClearTail(0);
        AssertNodeInvariants(t, p);
        return;
      }
      c = p.page();
      continue;
    }
    if (i == n + 1) {
      // Entry n becomes the trailing pointer, and its key the node's highest.
      uint8_t key[kMaxKeyLength];
      std::memcpy(key, p.Key(n), l.keyLength);
      p.SetCount(static_cast<uint16_t>(n - 1));
      p.ClearTail(static_cast<uint16_t>(n - 1));
      AssertNodeInvariants(t, p);
      const uint32_t self = p.page();
      p.Release();
      WriteSeparator(t, path, level - 1, self, key);
      return;
    }
    p.CloseGap(i);
    p.SetCount(static_cast<uint16_t>(n - 1));
    p.ClearTail(static_cast<uint16_t>(n - 1));
    AssertNodeInvariants(t, p);
    return;
  }
}

}  // namespace

Result DeleteCore(IndexTag* t, TagPath* path) {
  const NodeLayout& l = t->layout;
  if (path->depth == 0 || path->depth > kMaxTagDepth) Fail(ErrInvalidParameter);
  const int leafLevel = path->depth - 1;
  Node leaf = Node::Load(t, path->page[leafLevel]);
  const uint16_t n = leaf.Count();
  if (!leaf.IsLeaf() || path->entry < 1 || path->entry > n) TreeChanged(t);
  const uint16_t h = static_cast<uint16_t>(path->entry);
  path->recordNumber = leaf.Record(h);
  if (path->key) std::memcpy(path->key, leaf.Key(h), l.keyLength);
  const uint32_t page = leaf.page();

  if (n == 1) {
    std::memset(leaf.Entry(1), 0, 4);
    leaf.SetCount(0);
    leaf.ClearTail(0);
    AssertNodeInvariants(t, leaf);
    leaf.Release();
    if (leafLevel > 0) RemoveChild(t, path, leafLevel - 1, page);
  } else if (h == n) {
    uint8_t key[kMaxKeyLength];
    std::memcpy(key, leaf.Key(static_cast<uint16_t>(n - 1)), l.keyLength);
    std::memset(leaf.Entry(n), 0, 4);
    leaf.SetCount(static_cast<uint16_t>(n - 1));
    leaf.ClearTail(static_cast<uint16_t>(n - 1));
    AssertNodeInvariants(t, leaf);
    leaf.Release();
    if (leafLevel > 0) WriteSeparator(t, path, leafLevel - 1, page, key);
  } else {
    leaf.CloseGap(h);
    leaf.SetCount(static_cast<uint16_t>(n - 1));
    leaf.ClearTail(static_cast<uint16_t>(n - 1));
    AssertNodeInvariants(t, leaf);
  }
  t->modified = 1;
  return ResultOk;
}

}  // namespace btree
