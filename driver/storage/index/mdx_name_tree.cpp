/*
 * Links, unlinks and checks the entries of a tag table as a binary search tree. Changes are made
 * in the caller's memory only; writing the table back is the caller's part. Insertion and removal
 * check the range of the links before following them and bound their descents by the tag count, so
 * looped links cannot hold them forever. NameTreeHolds makes the stricter check of parents, order
 * and reach.
 */
#include "storage/index/mdx_name_tree.h"

#include <cstring>

#include "storage/index/mdx_format.h"

namespace {

uint8_t* At(uint8_t* table, uint8_t entry) { return table + mdx::kTagEntrySize * entry; }
const uint8_t* At(const uint8_t* table, uint8_t entry) { return table + mdx::kTagEntrySize * entry; }

uint8_t& Left(uint8_t* t, uint8_t e) { return At(t, e)[mdx::kEntryLeft]; }
uint8_t& Right(uint8_t* t, uint8_t e) { return At(t, e)[mdx::kEntryRight]; }
uint8_t& Parent(uint8_t* t, uint8_t e) { return At(t, e)[mdx::kEntryParent]; }
uint8_t& Root(uint8_t* t) { return At(t, 0)[mdx::kEntryRight]; }

void NameOf(const uint8_t* table, uint8_t e, char* out) {
  std::memcpy(out, At(table, e) + mdx::kEntryName, mdx::kEntryNameSize);
  out[mdx::kEntryNameSize] = '\0';
}

// 0 passes because it means no entry.
bool Valid(uint8_t number, uint8_t tags) { return number <= tags; }

// Puts v where u stood under u's parent (or as the root).
void Transplant(uint8_t* t, uint8_t u, uint8_t v) {
  // The children of u are not moved; NameTreeRemove relinks them itself.
  const uint8_t p = Parent(t, u);
  if (p == 0)
    Root(t) = v;
  else if (Left(t, p) == u)
    Left(t, p) = v;
  else
    Right(t, p) = v;
  // Without the test, v = 0 would overwrite the parent byte of entry 0.
  if (v) Parent(t, v) = p;
}

// Every link that names `from` names `to` instead.
void Renumber(uint8_t* t, uint8_t from, uint8_t to) {
  // The entry's bytes must already be copied to `to`, since its neighbours are found through the
  // links there.
  const uint8_t p = Parent(t, to);
  if (p == 0) {
    if (Root(t) == from) Root(t) = to;
  } else if (Left(t, p) == from) {
    Left(t, p) = to;
  } else if (Right(t, p) == from) {
    Right(t, p) = to;
  }
  if (uint8_t l = Left(t, to)) Parent(t, l) = to;
  if (uint8_t r = Right(t, to)) Parent(t, r) = to;
}

bool LinksValid(uint8_t* t, uint8_t tags) {
  if (!Valid(Root(t), tags)) return false;
  for (uint8_t e = 1; e <= tags; ++e)
    if (!Valid(Left(t, e), tags) || !Valid(Right(t, e), tags) || !Valid(Parent(t, e), tags)) return false;
  return true;
}

}  // namespace

Result NameTreeInsert(uint8_t* table, uint8_t entry, TagNameCompare compare, void* context) {
  const uint8_t tags = static_cast<uint8_t>(entry - 1);
  uint8_t* e = At(table, entry);
  e[mdx::kEntryLeft] = e[mdx::kEntryRight] = e[mdx::kEntryParent] = 0;
  if (tags == 0) {
    Root(table) = entry;
    return ResultOk;
  }
  if (!LinksValid(table, tags) || Root(table) == 0) return ErrFileCorrupt;
  char name[mdx::kEntryNameSize + 1], other[mdx::kEntryNameSize + 1];
  NameOf(table, entry, name);
  uint8_t node = Root(table);
  // A sound tree of n entries is at most n deep, so running out of steps means the links form a
  // loop.
  for (uint8_t steps = 0; steps <= tags; ++steps) {
    NameOf(table, node, other);
    const int c = compare(name, other, context);
    if (c == 0) return ErrTagExists;
    // A reference, so that the assignment below lands in the parent's link byte.
    uint8_t& next = c < 0 ? Left(table, node) : Right(table, node);
    if (next == 0) {
      next = entry;
      e[mdx::kEntryParent] = node;
      return ResultOk;
    }
    node = next;
  }
  return ErrFileCorrupt;
}

Result NameTreeRemove(uint8_t* table, uint8_t tagsInUse, uint8_t z) {
  if (z < 1 || z > tagsInUse || !LinksValid(table, tagsInUse)) return ErrFileCorrupt;
  if (Left(table, z) == 0) {
    Transplant(table, z, Right(table, z));
  } else if (Right(table, z) == 0) {
    Transplant(table, z, Left(table, z));
  } else {
    // The successor is the leftmost entry of the right subtree. Example: root 2 has children 1 and
    // 3. Removing 2 makes 3 the root with left child 1; then entry 3 moves into slot 2, and the
    // root and the parent of 1 become 2.
    uint8_t y = Right(table, z);
    for (uint8_t steps = 0; Left(table, y) != 0; ++steps) {
      if (steps > tagsInUse) return ErrFileCorrupt;
      y = Left(table, y);
    }
    // A successor directly under z keeps its own right subtree; a deeper one must first leave its
    // place and take over z's.
    if (Parent(table, y) != z) {
      Transplant(table, y, Right(table, y));
      Right(table, y) = Right(table, z);
      Parent(table, Right(table, y)) = y;
    }
    Transplant(table, z, y);
    Left(table, y) = Left(table, z);
    Parent(table, Left(table, y)) = y;
  }
  const uint8_t last = tagsInUse;
  // Entries must stay dense from 1, because lookups scan up to the tag count.
  if (z != last) {
    std::memcpy(At(table, z), At(table, last), mdx::kTagEntrySize);
    Renumber(table, last, z);
  }
  std::memset(At(table, last), 0, mdx::kTagEntrySize);
  if (tagsInUse == 1) Root(table) = 1;
  return ResultOk;
}

bool NameTreeHolds(const uint8_t* table, uint8_t tagsInUse, TagNameCompare compare, void* context) {
  // The link accessors need a mutable table, so the walk uses a copy.
  uint8_t copy[mdx::kTagTableSize];
  std::memcpy(copy, table, sizeof copy);
  if (tagsInUse == 0) return true;
  if (!LinksValid(copy, tagsInUse) || Root(copy) == 0 || Parent(copy, Root(copy)) != 0) return false;
  // An in-order walk without recursion: every entry once, names ascending.
  bool seen[mdx::kTagCapacityValue] = {};
  uint8_t stack[mdx::kTagCapacityValue];
  int depth = 0;
  uint8_t node = Root(copy), previous = 0, visited = 0;
  char a[mdx::kEntryNameSize + 1], b[mdx::kEntryNameSize + 1];
  while (node || depth > 0) {
    while (node) {
      // Meeting an entry twice means a loop or a shared child.
      if (seen[node] || depth >= static_cast<int>(sizeof stack)) return false;
      seen[node] = true;
      const uint8_t left = Left(copy, node);
      if (left && Parent(copy, left) != node) return false;
      stack[depth++] = node;
      node = left;
    }
    node = stack[--depth];
    ++visited;
    if (previous) {
      NameOf(copy, previous, a);
      NameOf(copy, node, b);
      // Equal names fail too.
      if (compare(a, b, context) >= 0) return false;
    }
    previous = node;
    const uint8_t right = Right(copy, node);
    if (right && Parent(copy, right) != node) return false;
    node = right;
  }
  // A lower count means that some entry cannot be reached from the root.
  return visited == tagsInUse;
}
