/*
 * Pins index blocks as nodes and edits their bytes in place. A node comes from loading a page or
 * adopting a block already pinned; edits set its changed flag, which is handed over when the
 * destructor or a move assignment releases the block. Signs of a changed tree and failed reads
 * leave as exceptions, so the pins held are dropped during unwinding.
 */
#include "storage/index/btree_node.h"

#include <cassert>
#include <cstring>

#include "engine/binding.h"
#include "keys/key_description.h"
#include "storage/index/index_file.h"

namespace btree {

void Fail(Result code) { throw TreeFailure{code}; }

void TreeChanged(const IndexTag* t) {
  if (ReadsOptimistically(t->file)) throw TreeRestart{};
  Fail(ReportIndexError(t->file, ErrFileCorrupt));
}

Node& Node::operator=(Node&& o) noexcept {
  if (this != &o) {
    // The block held so far goes back first; the source is then emptied so that its destructor
    // cannot release the same pin again.
    Release();
    tag_ = o.tag_;
    bytes_ = o.bytes_;
    page_ = o.page_;
    handle_ = o.handle_;
    changed_ = o.changed_;
    o.bytes_ = nullptr;
    o.handle_ = 0;
    o.changed_ = false;
  }
  return *this;
}

Node Node::Load(IndexTag* t, uint32_t page) {
  IndexFile* f = t->file;
  if (page == 0 || !PageInFile(f, page)) TreeChanged(t);
  uint16_t handle = 0;
  uint8_t* bytes = nullptr;
  if (Result r = GetBlock(f, page, &handle, &bytes, true)) {
    if (f->restartRequested) {
      // The request is cleared before either exit, so the next read does not see a stale one.
      f->restartRequested = 0;
      if (ReadsOptimistically(f)) throw TreeRestart{};
      Fail(ReportIndexError(f, ErrReadFailed));
    }
    Fail(r);
  }
  // Adopted before the count is checked, so that the throw below releases the pin.
  Node n = Adopt(t, page, handle, bytes);
  if (n.Count() > t->layout.maxKeys) TreeChanged(t);
  return n;
}

Node Node::Adopt(IndexTag* t, uint32_t page, uint16_t handle, uint8_t* bytes) {
  Node n;
  n.tag_ = t;
  n.page_ = page;
  n.handle_ = handle;
  n.bytes_ = bytes;
  return n;
}

void Node::Release() {
  if (!bytes_) return;
  ReleaseBlock(tag_->file, handle_, changed_);
  bytes_ = nullptr;
  handle_ = 0;
  changed_ = false;
}

bool Node::IsLeaf() const {
  // MDX: the trailing pointer; NDX: the first entry's child (the trailing pointer of an empty node).
  return tag_->isMdx ? Child(static_cast<uint16_t>(Count() + 1)) == 0 : Child(1) == 0;
}

void Node::SetCount(uint16_t n) {
  // Writes four bytes although Count() reads two, so the upper two become 0.
  StoreLe32(bytes_ + mdx::kNodeCount, n);
  changed_ = true;
}

void Node::SetChild(uint16_t i, uint32_t page) {
  StoreLe32(Entry(i) + layout().childOffset, page);
  changed_ = true;
}

void Node::PutEntry(uint16_t i, const uint8_t* key, uint16_t numberOffset, uint32_t number) {
  uint8_t* e = Entry(i);
  // Clears the padding too; key must therefore not point into entry i.
  std::memset(e, 0, layout().entrySize);
  StoreLe32(e + numberOffset, number);
  std::memcpy(e + layout().keyOffset, key, layout().keyLength);
  changed_ = true;
}

void Node::SetKey(uint16_t i, const uint8_t* key) {
  std::memcpy(Entry(i) + layout().keyOffset, key, layout().keyLength);
  changed_ = true;
}

void Node::OpenGap(uint16_t i) {
  const uint16_t n = Count();
  uint8_t* from = Entry(i);
  // With n = 3 and i = 2 this is two entries plus the 4-byte trailing pointer; with i = n + 1 only
  // the pointer moves. The count stays the caller's to raise afterwards.
  const size_t bytes = static_cast<size_t>(Entry(static_cast<uint16_t>(n + 1)) - from) + 4;
  std::memmove(from + layout().entrySize, from, bytes);
  changed_ = true;
}

void Node::CloseGap(uint16_t i) {
  const uint16_t n = Count();
  uint8_t* to = Entry(i);
  uint8_t* from = Entry(static_cast<uint16_t>(i + 1));
  // i must be within 1..n; at i = n only the trailing pointer moves.
  const size_t bytes = static_cast<size_t>(Entry(static_cast<uint16_t>(n + 1)) - from) + 4;
  std::memmove(to, from, bytes);
  changed_ = true;
}

void Node::ClearTail(uint16_t n) {
  uint8_t* tail = Entry(static_cast<uint16_t>(n + 1)) + 4;
  uint8_t* end = bytes_ + layout().blockSize;
  // Without the test, a tail past the block's end would wrap to a huge length.
  if (tail < end) std::memset(tail, 0, static_cast<size_t>(end - tail));
  changed_ = true;
}

void Node::SetChainLink(uint32_t page) {
  StoreLe32(bytes_ + mdx::kNodeChainLink, page);
  changed_ = true;
}

int CompareSearch(const IndexTag* t, const SearchRequest& s, const uint8_t* entryKey) {
  if (s.collate && t->order.keyType == kKeyCharacter) {
    const int c = EngineLdCollate(entryKey, t->layout.keyLength, s.key, s.length);
    // The collation gets the entry first, so its sign is turned round for ascending order;
    // descending order turns it back.
    return t->order.descending ? c : -c;
  }
  return ::CompareKeys(t->order, s.key, entryKey, s.length);
}

int CompareEntryKeys(const IndexTag* t, const uint8_t* a, const uint8_t* b) {
  return ::CompareKeys(t->order, a, b, t->layout.keyLength);
}

void AssertNodeInvariants([[maybe_unused]] const IndexTag* t, [[maybe_unused]] const Node& n) {
#ifndef NDEBUG
  const uint16_t count = n.Count();
  assert(count <= t->layout.maxKeys);
  const uint8_t* tail = n.Entry(static_cast<uint16_t>(count + 1)) + 4;
  for (const uint8_t* p = tail; p < n.bytes() + t->layout.blockSize; ++p) assert(*p == 0);
#endif
}

}  // namespace btree
