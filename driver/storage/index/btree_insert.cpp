// Key insertion with node splits. The blocks a split needs are allocated before any node
// changes, so that a failed allocation leaves the tree as it was (an allocated block then stays
// empty in the tag's chain).
#include <cassert>
#include <cstring>

#include "storage/index/btree_frame.h"
#include "storage/index/mdx_format.h"
#include "storage/index/ndx_format.h"

namespace btree {
namespace {

// A new node for the tag: taken from the free list (whose head moves on to the block's link)
// or from the end of the file, linked into the tag's chain (MDX), counted in the header.
Node NewNode(IndexTag* t) {
  IndexFile* f = t->file;
  uint32_t page = 0;
  uint16_t handle = 0;
  uint8_t* bytes = nullptr;
  bool reused = false;
  if (Result r = AllocateBlock(f, &page, &handle, &bytes, &reused)) Fail(r);
  Node n = Node::Adopt(t, page, handle, bytes);
  if (t->isMdx) {
    if (reused) {
      StoreLe32(f->header + mdx::kFreeListHead, n.ChainLink());
      f->headerDirty = 1;
    }
    std::memset(bytes, 0, t->layout.blockSize);
    n.SetChainLink(LoadLe32(t->header + mdx::kTagLastNode));
    StoreLe32(t->header + mdx::kTagLastNode, page);
    StoreLe32(t->header + mdx::kTagPageCount, LoadLe32(t->header + mdx::kTagPageCount) + t->layout.pagesPerBlock);
  } else {
    std::memset(bytes, 0, t->layout.blockSize);
    StoreLe32(t->header + ndx::kPageCount, LoadLe32(t->header + ndx::kPageCount) + 1);
  }
  n.MarkChanged();
  t->headerDirty = 1;
  return n;
}

// Inserts a leaf entry (key, record) or an interior entry (key, child) at i of a node with room.
// The new entry stands in key order between its neighbours, whatever the rest of the node holds:
// the seek of the insertion position compared it with both.
void PutAt(const IndexTag* t, Node& n, uint16_t i, const uint8_t* key, uint32_t value, bool leaf) {
  const uint16_t count = n.Count();
  n.OpenGap(i);
  if (leaf)
    n.PutLeafEntry(i, key, value);
  else
    n.PutInteriorEntry(i, key, value);
  n.SetCount(static_cast<uint16_t>(count + 1));
  n.ClearTail(static_cast<uint16_t>(count + 1));
  assert(i == 1 || CompareEntryKeys(t, n.Key(static_cast<uint16_t>(i - 1)), key) <= 0);
  assert(i == count + 1 || CompareEntryKeys(t, key, n.Key(static_cast<uint16_t>(i + 1))) <= 0);
  (void)t;
}

// How many of a full node's n entries move to the new node when an entry goes in at h.
uint16_t EntriesMoved(uint16_t n, uint16_t h, uint16_t splitPercent) {
  uint16_t o = static_cast<uint16_t>(static_cast<uint32_t>(n) * (100u - splitPercent) / 100u);
  if (o < 1) o = 1;
  if (h > o && h > n - o) return h == n + 1 ? 0 : o;
  if (o < h && h <= n - o) return static_cast<uint16_t>(n / 2);
  return static_cast<uint16_t>(n - o);
}

// Splits the full node x into x and fresh; the entry for h lands in one of them. sep receives
// the separator for the parent: the highest key left in x.
struct SplitResult {
  bool inFresh;
  uint16_t index;  // where the entry lands
};

SplitResult Split(const IndexTag* t, Node& x, Node& fresh, uint16_t h, uint8_t* sep) {
  const NodeLayout& l = t->layout;
  const bool leaf = x.IsLeaf();
  const uint16_t n = x.Count();
  const uint16_t moved = EntriesMoved(n, h, l.splitPercent);
  const uint16_t kept = static_cast<uint16_t>(n - moved);
  std::memcpy(fresh.Entry(1), x.Entry(static_cast<uint16_t>(kept + 1)), static_cast<size_t>(moved) * l.entrySize + 4);
  fresh.SetCount(moved);
  std::memcpy(sep, x.Key(kept), l.keyLength);
  if (leaf) {
    x.SetCount(kept);
    std::memset(x.Entry(static_cast<uint16_t>(kept + 1)), 0, 4);
    x.ClearTail(kept);
  } else {
    // Entry `kept` becomes the trailing pointer; its key went up.
    x.SetCount(static_cast<uint16_t>(kept - 1));
    x.ClearTail(static_cast<uint16_t>(kept - 1));
  }
  fresh.ClearTail(moved);
  if (h <= kept) return {false, h};
  return {true, static_cast<uint16_t>(h - kept)};
}

}  // namespace

Result InsertCore(IndexTag* t, TagPath* path, const uint8_t* key, uint32_t recordNumber) {
  const NodeLayout& l = t->layout;
  if (path->depth == 0 || path->depth > kMaxTagDepth || recordNumber == 0) Fail(ErrInvalidParameter);
  const int leafLevel = path->depth - 1;
  Node nodes[kMaxTagDepth];
  nodes[leafLevel] = Node::Load(t, path->page[leafLevel]);
  if (!nodes[leafLevel].IsLeaf()) TreeChanged(t);
  const uint16_t leafCount = nodes[leafLevel].Count();
  const uint16_t h =
      path->entry == kEntryAfterLast ? static_cast<uint16_t>(leafCount + 1) : static_cast<uint16_t>(path->entry);
  if (path->entry != kEntryAfterLast && (path->entry < 1 || h > leafCount + 1)) Fail(ErrInvalidParameter);

  // The full nodes from the leaf up take a new node each; a full root also a new root.
  int splits = 0;
  if (leafCount >= l.maxKeys) {
    splits = 1;
    for (int level = leafLevel - 1; level >= 0; --level) {
      nodes[level] = Node::Load(t, path->page[level]);
      Node& p = nodes[level];
      const uint16_t i = path->index[level];
      if (p.IsLeaf() || i < 1 || i > p.Count() + 1 || p.Child(i) != path->page[level + 1]) TreeChanged(t);
      if (p.Count() < l.maxKeys) break;
      ++splits;
    }
  }
  const bool newRoot = splits == path->depth;
  if (newRoot && path->depth >= kMaxTagDepth) Fail(ReportIndexError(t->file, ErrFileCorrupt));
  Node fresh[kMaxTagDepth + 1];
  for (int s = 0; s < splits + (newRoot ? 1 : 0); ++s) fresh[s] = NewNode(t);

  uint8_t payloadKey[kMaxKeyLength], sep[kMaxKeyLength];
  std::memcpy(payloadKey, key, l.keyLength);
  uint32_t payload = recordNumber;
  uint32_t oldChild = 0, newChild = 0;
  bool childInFresh = false;
  int used = 0;
  for (int level = leafLevel;; --level) {
    Node& x = nodes[level];
    const bool leaf = level == leafLevel;
    uint16_t at = h;
    if (!leaf) {
      // The entry that led to the split child now leads to its upper part; the separator with
      // the lower part goes in front of it.
      at = path->index[level];
      x.SetChild(at, newChild);
    }
    if (x.Count() < l.maxKeys) {
      PutAt(t, x, at, payloadKey, payload, leaf);
      AssertNodeInvariants(t, x);
      path->page[level] = x.page();
      path->index[level] = static_cast<uint16_t>(leaf ? at : at + (childInFresh ? 1 : 0));
      break;
    }
    Node& n = fresh[used++];
    const SplitResult s = Split(t, x, n, at, sep);
    Node& target = s.inFresh ? n : x;
    PutAt(t, target, s.index, payloadKey, payload, leaf);
    AssertNodeInvariants(t, x);
    AssertNodeInvariants(t, n);
    path->page[level] = target.page();
    path->index[level] = static_cast<uint16_t>(leaf ? s.index : s.index + (childInFresh ? 1 : 0));
    oldChild = x.page();
    newChild = n.page();
    childInFresh = s.inFresh;
    std::memcpy(payloadKey, sep, l.keyLength);
    payload = oldChild;
    if (level > 0) continue;
    // The root split: a new root over the two halves, and the path one level deeper.
    Node& root = fresh[used++];
    root.PutInteriorEntry(1, payloadKey, oldChild);
    root.SetChild(2, newChild);
    root.SetCount(1);
    root.ClearTail(1);
    StoreLe32(t->header + mdx::kTagRootPage, root.page());
    t->headerDirty = 1;
    std::memmove(path->page + 1, path->page, sizeof path->page[0] * path->depth);
    std::memmove(path->index + 1, path->index, sizeof path->index[0] * path->depth);
    path->page[0] = root.page();
    path->index[0] = childInFresh ? 2 : 1;
    ++path->depth;
    break;
  }
  const int newLeaf = path->depth - 1;
  path->entry = static_cast<int16_t>(path->index[newLeaf]);
  path->recordNumber = recordNumber;
  if (path->key) std::memcpy(path->key, key, l.keyLength);
  for (int i = 0; i < kMaxTagDepth; ++i) path->handle[i] = 0;
  t->modified = 1;
  if (t->isMdx && !t->header[mdx::kTagKeysFlag]) {
    t->header[mdx::kTagKeysFlag] = 1;
    t->headerDirty = 1;
  }
  return ResultOk;
}

}  // namespace btree
