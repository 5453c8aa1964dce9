// What the B-tree files share: the non-local exits of a tree operation and a node held pinned
// in the block cache while an operation works on it.
//
// A tree operation leaves by exception only inside this code: TreeRestart when the tree
// changed underneath a reader without the file lock (the operation's entry runs it again under
// the lock), TreeFailure with a result code otherwise. Nodes are released by their destructors,
// so an abandoned operation holds no block.
//
// Node invariants the tree keeps (checked in debug builds after every change):
// - keys within a node are in tag order; equal keys of a non-unique tag follow each other in
//   ascending record number;
// - the key of interior entry i is the highest key in child i's subtree, and the trailing
//   child holds keys above entry n's (up to this node's own separator in its parent);
// - a node holds at most maxKeys entries; a leaf's trailing pointer is 0, an interior node's is
//   a child, and every byte after the trailing pointer is 0 in a node the driver wrote;
// - every leaf below the root holds at least one key.
#pragma once
#include <cstdint>
#include <utility>

#include "abi/byte_order.h"
#include "abi/result_codes.h"
#include "storage/index/index_tag.h"

namespace btree {

struct TreeRestart {};
struct TreeFailure {
  Result code;
};

[[noreturn]] void Fail(Result code);
// A sign that the tree changed underneath: a restart while the file is read without its lock,
// else the tree is damaged (ErrFileCorrupt).
[[noreturn]] void TreeChanged(const IndexTag* t);

class Node {
 public:
  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  Node(Node&& o) noexcept { *this = std::move(o); }
  Node& operator=(Node&& o) noexcept;
  ~Node() { Release(); }

  // The node at page, pinned; a page off the file's blocks or a count above the tag's maximum
  // is a sign of change.
  static Node Load(IndexTag* t, uint32_t page);
  // A node newly allocated (zero-filled or taken from the free list), pinned.
  static Node Adopt(IndexTag* t, uint32_t page, uint16_t handle, uint8_t* bytes);

  explicit operator bool() const { return bytes_ != nullptr; }
  uint32_t page() const { return page_; }
  uint8_t* bytes() const { return bytes_; }

  uint16_t Count() const { return LoadLe16(bytes_); }
  void SetCount(uint16_t n);
  // Entry i (1-based); i = Count() + 1 is the trailing slot.
  uint8_t* Entry(uint16_t i) const { return bytes_ + layout().firstEntry + (i - 1u) * layout().entrySize; }
  const uint8_t* Key(uint16_t i) const { return Entry(i) + layout().keyOffset; }
  uint32_t Record(uint16_t i) const { return LoadLe32(Entry(i) + layout().recordOffset); }
  // Child i: entry i's for i <= n, the trailing pointer for i = n + 1.
  uint32_t Child(uint16_t i) const { return LoadLe32(Entry(i) + layout().childOffset); }
  bool IsLeaf() const;

  // Writers: each marks the node changed.
  void SetChild(uint16_t i, uint32_t page);
  // A whole entry: the key, the record number (leaf) or child page (interior), zero padding.
  void PutLeafEntry(uint16_t i, const uint8_t* key, uint32_t record) {
    PutEntry(i, key, layout().recordOffset, record);
  }
  void PutInteriorEntry(uint16_t i, const uint8_t* key, uint32_t child) {
    PutEntry(i, key, layout().childOffset, child);
  }
  void SetKey(uint16_t i, const uint8_t* key);
  // Opens a gap at entry i: entries i..n and the trailing pointer move up one entry.
  void OpenGap(uint16_t i);
  // Closes entry i: entries i + 1..n and the trailing pointer move down one entry.
  void CloseGap(uint16_t i);
  // Zeroes every byte after the trailing pointer of a node of n entries.
  void ClearTail(uint16_t n);
  void MarkChanged() { changed_ = true; }
  // Sets the chain link (MDX bytes 4..7).
  void SetChainLink(uint32_t page);
  uint32_t ChainLink() const { return LoadLe32(bytes_ + mdx::kNodeChainLink); }

  void Release();

 private:
  const NodeLayout& layout() const { return tag_->layout; }
  void PutEntry(uint16_t i, const uint8_t* key, uint16_t numberOffset, uint32_t number);
  IndexTag* tag_ = nullptr;
  uint8_t* bytes_ = nullptr;
  uint32_t page_ = 0;
  uint16_t handle_ = 0;
  bool changed_ = false;
};

// The order of a search key against an entry's key: < 0 when the search key sorts first.
int CompareSearch(const IndexTag* t, const SearchRequest& s, const uint8_t* entryKey);
// The order of two whole keys of the tag.
int CompareEntryKeys(const IndexTag* t, const uint8_t* a, const uint8_t* b);

// Checks what every node the tree changed keeps, whatever the file held before (debug builds):
// the count within the maximum and a clean tail.
void AssertNodeInvariants(const IndexTag* t, const Node& n);

}  // namespace btree
