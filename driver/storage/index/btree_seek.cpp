// Positioning in a tag: descents to the first and last keys, seeks in the four modes, moves
// along the leaves and the root load. Each keeps one node pinned at a time and leaves the path
// naming pages and entries only.
#include <cstring>

#include "storage/index/btree_frame.h"
#include "storage/index/tag_header.h"

namespace btree {
namespace {

constexpr uint16_t kLinearScanMax = 16;

uint16_t LeafLevel(const TagPath* path) { return static_cast<uint16_t>(path->depth - 1); }

// Makes entry i of the leaf current. A record number 0 in a leaf is a sign of change.
void SetCurrent(const IndexTag* t, TagPath* path, const Node& leaf, uint16_t i) {
  const uint32_t record = leaf.Record(i);
  if (record == 0) TreeChanged(t);
  path->entry = static_cast<int16_t>(i);
  path->index[LeafLevel(path)] = i;
  path->recordNumber = record;
  if (path->key) std::memcpy(path->key, leaf.Key(i), t->layout.keyLength);
}

void SetAfterLast(TagPath* path, uint16_t count) {
  path->entry = kEntryAfterLast;
  path->index[LeafLevel(path)] = static_cast<uint16_t>(count + 1);
}

void SetBeforeFirst(TagPath* path) {
  path->entry = kEntryBeforeFirst;
  path->index[LeafLevel(path)] = 0;
}

// Descends from the node at `page` (at level `level`) to a leaf, taking at each interior node
// the child that choose(node) names (1..n + 1). Below the root a leaf must hold keys.
template <class Choose>
Node DescendFrom(IndexTag* t, TagPath* path, uint16_t level, uint32_t page, Choose&& choose) {
  for (;;) {
    if (level >= kMaxTagDepth) TreeChanged(t);
    Node n = Node::Load(t, page);
    path->page[level] = page;
    path->handle[level] = 0;
    path->depth = static_cast<uint16_t>(level + 1);
    if (n.IsLeaf()) {
      if (n.Count() == 0 && level > 0) TreeChanged(t);
      return n;
    }
    const uint16_t i = choose(n);
    path->index[level] = i;
    page = n.Child(i);
    ++level;
  }
}

// The first entry whose key is not below the search key (strict: above it), or n + 1.
uint16_t LowerBound(const IndexTag* t, const Node& n, const SearchRequest& s, bool strict) {
  const uint16_t count = n.Count();
  auto goesRight = [&](uint16_t i) {
    const int c = CompareSearch(t, s, n.Key(i));
    return strict ? c >= 0 : c > 0;
  };
  if (count <= kLinearScanMax) {
    uint16_t i = 1;
    while (i <= count && goesRight(i)) ++i;
    return i;
  }
  uint16_t lo = 1, hi = static_cast<uint16_t>(count + 1);
  while (lo < hi) {
    const uint16_t mid = static_cast<uint16_t>((lo + hi) / 2);
    if (goesRight(mid))
      lo = static_cast<uint16_t>(mid + 1);
    else
      hi = mid;
  }
  return lo;
}

// Moves the path to the first entry of the next leaf (forward) or the last of the previous one:
// up to the first level whose index can move, one step there, and down to the end of that
// subtree. Every parent passed must still point to the child just left. An empty node at the
// end of the walk means the path stood in the last (first) leaf.
Node NeighbourLeaf(IndexTag* t, TagPath* path, bool forward) {
  for (int level = LeafLevel(path) - 1; level >= 0; --level) {
    Node parent = Node::Load(t, path->page[level]);
    const uint16_t count = parent.Count();
    const uint16_t i = path->index[level];
    if (parent.IsLeaf() || i < 1 || i > count + 1 || parent.Child(i) != path->page[level + 1]) TreeChanged(t);
    const bool canMove = forward ? i <= count : i > 1;
    if (!canMove) continue;
    const uint16_t next = static_cast<uint16_t>(forward ? i + 1 : i - 1);
    path->index[level] = next;
    const uint32_t child = parent.Child(next);
    parent.Release();
    const uint16_t depth = path->depth;
    Node leaf = DescendFrom(t, path, static_cast<uint16_t>(level + 1), child, [forward](const Node& n) {
      return forward ? uint16_t{1} : static_cast<uint16_t>(n.Count() + 1);
    });
    if (path->depth != depth || leaf.Count() == 0) TreeChanged(t);
    return leaf;
  }
  return Node{};
}

// The leaf the path names, checked against it.
Node CurrentLeaf(IndexTag* t, TagPath* path) {
  if (path->depth == 0 || path->depth > kMaxTagDepth) Fail(ErrInvalidParameter);
  Node leaf = Node::Load(t, path->page[LeafLevel(path)]);
  if (!leaf.IsLeaf() || path->entry < 1 || path->entry > leaf.Count()) TreeChanged(t);
  return leaf;
}

bool SameKey(const IndexTag* t, const SearchRequest& s, const uint8_t* key) { return CompareSearch(t, s, key) == 0; }

// Whether the entry before the path's position (entry i of the leaf) has the search key: in the
// leaf, or the separator of the nearest ancestor whose index can step back (the highest key
// of the subtree before).
bool KeyBeforeIs(IndexTag* t, const TagPath* path, const Node& leaf, uint16_t i, const SearchRequest& s) {
  if (i > 1) return SameKey(t, s, leaf.Key(static_cast<uint16_t>(i - 1)));
  for (int level = LeafLevel(path) - 1; level >= 0; --level) {
    if (path->index[level] > 1) {
      Node parent = Node::Load(t, path->page[level]);
      const uint16_t before = static_cast<uint16_t>(path->index[level] - 1);
      if (before > parent.Count()) TreeChanged(t);
      return SameKey(t, s, parent.Key(before));
    }
  }
  return false;
}

Result SeekBound(IndexTag* t, TagPath* path, const SearchRequest& s, uint16_t* exact, bool after) {
  Node leaf = DescendFrom(t, path, 0, RootPage(t), [&](const Node& n) { return LowerBound(t, n, s, after); });
  const uint16_t i = LowerBound(t, leaf, s, after);
  *exact = after ? KeyBeforeIs(t, path, leaf, i, s) : (i <= leaf.Count() && SameKey(t, s, leaf.Key(i)));
  if (i > leaf.Count()) {
    SetAfterLast(path, leaf.Count());
    return ErrEndOfTable;
  }
  SetCurrent(t, path, leaf, i);
  return ResultOk;
}

// Whether entry i of the leaf has the search key and a lower record number: an entry an
// insertion passes.
bool Earlier(const IndexTag* t, const SearchRequest& s, const Node& leaf, uint16_t i) {
  return leaf.Record(i) < s.recordNumber && SameKey(t, s, leaf.Key(i));
}

// Mode 3 over a run of equal keys, which follow in ascending record number: a leaf whose last
// entry the insertion passes is passed whole (count + 1), else the place in it is found by
// halving, from entry i on.
uint16_t PassEarlier(const IndexTag* t, const SearchRequest& s, const Node& leaf, uint16_t i) {
  const uint16_t n = leaf.Count();
  if (i > n || Earlier(t, s, leaf, n)) return static_cast<uint16_t>(n + 1);
  uint16_t low = i, high = n;
  while (low < high) {
    const uint16_t middle = static_cast<uint16_t>(low + (high - low) / 2);
    if (Earlier(t, s, leaf, middle))
      low = static_cast<uint16_t>(middle + 1);
    else
      high = middle;
  }
  return low;
}

// Modes 1 and 3: from the first entry of the key, forward over the equal keys (into following
// leaves) to the entry of the record number, or to where it belongs (mode 3: equal keys follow
// in ascending record number). Mode 1 looks at every equal key, so that it finds the record
// also among duplicates out of order, and otherwise stops where mode 3 would.
Result SeekRecord(IndexTag* t, TagPath* path, const SearchRequest& s, uint16_t* exact) {
  Node leaf = DescendFrom(t, path, 0, RootPage(t), [&](const Node& n) { return LowerBound(t, n, s, false); });
  uint16_t i = LowerBound(t, leaf, s, false);
  *exact = i <= leaf.Count() && SameKey(t, s, leaf.Key(i));
  const bool insertion = s.mode == kSeekInsertion;
  bool haveCandidate = false;
  TagPath candidate{};
  for (;;) {
    if (insertion) i = PassEarlier(t, s, leaf, i);
    if (i > leaf.Count()) {
      Node next = NeighbourLeaf(t, path, true);
      if (!next) {
        SetAfterLast(path, leaf.Count());
        break;
      }
      leaf = std::move(next);
      i = 1;
      continue;
    }
    if (!SameKey(t, s, leaf.Key(i))) {
      SetCurrent(t, path, leaf, i);
      break;
    }
    const uint32_t record = leaf.Record(i);
    if (record == s.recordNumber) {
      SetCurrent(t, path, leaf, i);
      return ResultOk;
    }
    if (record > s.recordNumber) {
      if (insertion) {
        SetCurrent(t, path, leaf, i);
        break;
      }
      if (!haveCandidate) {
        SetCurrent(t, path, leaf, i);
        candidate = *path;
        haveCandidate = true;
      }
    }
    ++i;
  }
  if (haveCandidate) {
    uint8_t* key = path->key;
    *path = candidate;
    path->key = key;
    Node at = Node::Load(t, path->page[LeafLevel(path)]);
    SetCurrent(t, path, at, static_cast<uint16_t>(path->entry));
  }
  return ErrRecordFiltered;
}

}  // namespace

uint32_t RootPage(const IndexTag* t) { return LoadLe32(t->header + mdx::kTagRootPage); }

Result GoFirstCore(IndexTag* t, TagPath* path) {
  Node leaf = DescendFrom(t, path, 0, RootPage(t), [](const Node&) { return uint16_t{1}; });
  if (leaf.Count() == 0) {
    SetAfterLast(path, 0);
    return ErrEndOfTable;
  }
  SetCurrent(t, path, leaf, 1);
  return ResultOk;
}

Result GoLastCore(IndexTag* t, TagPath* path) {
  Node leaf = DescendFrom(t, path, 0, RootPage(t), [](const Node& n) { return static_cast<uint16_t>(n.Count() + 1); });
  if (leaf.Count() == 0) {
    SetBeforeFirst(path);
    return ErrBeginOfTable;
  }
  SetCurrent(t, path, leaf, leaf.Count());
  return ResultOk;
}

Result SeekCore(IndexTag* t, TagPath* path, const SearchRequest& s, uint16_t* exact) {
  *exact = 0;
  switch (s.mode) {
    case kSeekFirstEqual: return SeekBound(t, path, s, exact, false);
    case kSeekAfterEqual: return SeekBound(t, path, s, exact, true);
    case kSeekExact:
    case kSeekInsertion: return SeekRecord(t, path, s, exact);
    default: return ErrInvalidParameter;
  }
}

Result SkipCore(IndexTag* t, TagPath* path, int32_t count, int32_t* moved) {
  *moved = 0;
  const bool forward = count > 0;
  if (count == 0) {
    if (path->entry == kEntryBeforeFirst) return ErrBeginOfTable;
    if (path->entry == kEntryAfterLast) return ErrEndOfTable;
    Node leaf = CurrentLeaf(t, path);
    SetCurrent(t, path, leaf, static_cast<uint16_t>(path->entry));
    return ResultOk;
  }
  uint32_t remaining = forward ? static_cast<uint32_t>(count) : 0u - static_cast<uint32_t>(count);
  Node leaf;
  uint16_t i = 0;
  if (path->entry == kEntryAfterLast || path->entry == kEntryBeforeFirst) {
    const bool atFarEnd = forward ? path->entry == kEntryAfterLast : path->entry == kEntryBeforeFirst;
    if (atFarEnd) return forward ? ErrEndOfTable : ErrBeginOfTable;
    // From before the first key forward (after the last backward) the first step lands on the end.
    const Result r = forward ? GoFirstCore(t, path) : GoLastCore(t, path);
    if (r) return r;
    *moved = forward ? 1 : -1;
    --remaining;
    leaf = CurrentLeaf(t, path);
  } else {
    leaf = CurrentLeaf(t, path);
  }
  i = static_cast<uint16_t>(path->entry);
  uint32_t passed = forward ? (*moved) : static_cast<uint32_t>(-*moved);
  while (remaining > 0) {
    const uint16_t n = leaf.Count();
    const uint32_t room = forward ? n - i : i - 1u;
    if (remaining <= room) {
      i = static_cast<uint16_t>(forward ? i + remaining : i - remaining);
      passed += remaining;
      remaining = 0;
      break;
    }
    passed += room;
    remaining -= room;
    Node next = NeighbourLeaf(t, path, forward);
    if (!next) {
      *moved = forward ? static_cast<int32_t>(passed) : -static_cast<int32_t>(passed);
      if (forward) {
        SetAfterLast(path, n);
        return ErrEndOfTable;
      }
      SetBeforeFirst(path);
      return ErrBeginOfTable;
    }
    leaf = std::move(next);
    i = forward ? uint16_t{1} : leaf.Count();
    ++passed;
    --remaining;
  }
  SetCurrent(t, path, leaf, i);
  *moved = forward ? static_cast<int32_t>(passed) : -static_cast<int32_t>(passed);
  return ResultOk;
}

Result LoadRootCore(IndexTag* t, TagPath* path) {
  const uint32_t root = RootPage(t);
  Node n = Node::Load(t, root);
  path->depth = 1;
  path->page[0] = root;
  path->handle[0] = 0;
  path->index[0] = 0;
  path->entry = kEntryBeforeFirst;
  path->recordNumber = 0;
  return ResultOk;
}

}  // namespace btree
