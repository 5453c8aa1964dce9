// The entries of the tree operations: where the non-local exits of btree_node.h end and become
// result codes. Positioning reads without the file lock and starts again under it when the tag
// changed underneath; changes run under the lock (nested inside the caller's update bracket).
#pragma once
#include <cstring>

#include "storage/index/btree_node.h"
#include "storage/index/index_file.h"
#include "storage/index/tag_header.h"

namespace btree {

// A copy of a path with its key, to run an operation again from where it started.
class SavedPath {
 public:
  SavedPath(const IndexTag* t, const TagPath* path) : path_(*path), keyLength_(t->layout.keyLength) {
    if (path->key) std::memcpy(key_, path->key, keyLength_);
  }
  void Restore(TagPath* path) const {
    uint8_t* key = path->key;
    *path = path_;
    path->key = key;
    if (key) std::memcpy(key, key_, keyLength_);
  }

 private:
  TagPath path_;
  uint16_t keyLength_;
  uint8_t key_[kMaxKeyLength] = {};
};

// Runs op() while the file is locked: a sign of change is a damaged tree there.
template <class Op>
Result RunUnderLock(IndexFile* f, Op&& op) {
  try {
    return op();
  } catch (const TreeFailure& e) {
    return e.code;
  } catch (const TreeRestart&) {
    return ReportIndexError(f, ErrFileCorrupt);
  }
}

// Runs op() under the file lock with a fresh tag header.
template <class Op>
Result RunLocked(IndexTag* t, Op&& op) {
  IndexFile* f = t->file;
  if (Result r = LockIndexFile(f)) return r;
  Result r = RereadTagHeader(t);
  if (r == 0) r = RunUnderLock(f, op);
  UnlockIndexFile(f);
  return r;
}

// Runs a positioning operation: after the update-counter check, without the lock; a restart
// puts the path back as it was and runs it once more under the lock.
template <class Op>
Result Positioning(IndexTag* t, TagPath* path, Op&& op) {
  if (ReadsOptimistically(t->file) && !t->noCounterCheck) {
    if (Result r = RefreshIfChanged(t)) return r;
  }
  const SavedPath saved(t, path);
  try {
    return op();
  } catch (const TreeFailure& e) {
    return e.code;
  } catch (const TreeRestart&) {
  }
  saved.Restore(path);
  return RunLocked(t, op);
}

// Runs a change under the file lock (the caller's update bracket holds it already on a file
// others share; taking it again only nests).
template <class Op>
Result Modifying(IndexTag* t, Op&& op) {
  IndexFile* f = t->file;
  if (f->readOnly) return ErrReadOnlyTable;
  if (f->failed) return ErrFileUnusable;
  if (Result r = LockIndexFile(f)) return r;
  const Result r = RunUnderLock(f, op);
  UnlockIndexFile(f);
  return r;
}

// The positioning and change operations themselves; they throw.
Result GoFirstCore(IndexTag* t, TagPath* path);
Result GoLastCore(IndexTag* t, TagPath* path);
Result SeekCore(IndexTag* t, TagPath* path, const SearchRequest& s, uint16_t* exact);
Result SkipCore(IndexTag* t, TagPath* path, int32_t count, int32_t* moved);
Result LoadRootCore(IndexTag* t, TagPath* path);
Result InsertCore(IndexTag* t, TagPath* path, const uint8_t* key, uint32_t recordNumber);
Result DeleteCore(IndexTag* t, TagPath* path);
// Appends count sorted entries (the leaf entry layout, record numbers big-endian) after the
// tag's last key; *appended counts those in the tree, also when it throws.
Result AppendCore(IndexTag* t, TagPath* path, const uint8_t* entries, uint32_t count, const uint8_t* const* pointers,
                  uint32_t* appended);

// The first and next leaves of a walk along the path, for the tree's own walks.
uint32_t RootPage(const IndexTag* t);

}  // namespace btree
