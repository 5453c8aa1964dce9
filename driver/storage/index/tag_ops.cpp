// The tag operation table: the B-tree operations at their entries (btree_frame.h) and the upkeep
// of the tag header and the file.
#include <cstring>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "frame/not_offered.h"
#include "frame/object_registry.h"
#include "storage/index/btree_frame.h"
#include "storage/index/index_tag_internal.h"

namespace {

using namespace btree;

Result BuildKey(IndexTag* t, const uint8_t* record, uint32_t recordNumber, uint8_t* key, uint16_t* inFor) {
  bool in = true;
  const Result r = BuildTagKey(t->key, record, recordNumber, key, &in);
  if (inFor) *inFor = in ? 1 : 0;
  return r;
}

Result GetKeyObjects(IndexTag* t, KeyBuilder** key, KeyBuilder** forCondition) {
  if (key) *key = t->key.key;
  if (forCondition) *forCondition = t->key.forCondition;
  return 0;
}

Result FillLow(IndexTag* t, uint8_t* key, uint16_t length) {
  FillLowKey(t->order, key, length);
  return 0;
}

Result FillHigh(IndexTag* t, uint8_t* key, uint16_t length) {
  FillHighKey(t->order, key, length);
  return 0;
}

// Changed blocks go to the file; the header follows when it changed, else the counter byte
// alone tells other readers that the tag changed. A tag whose nodes another tag's flush wrote
// (the file's dirty blocks go together) changed all the same.
Result FlushTag(IndexTag* t) {
  IndexFile* f = t->file;
  if (f->unlocked) return 0;
  const bool changed = t->modified != 0;
  if (changed) {
    bool wrote = false;
    if (Result r = FlushIndexFile(f, &wrote)) return r;
    t->modified = 0;
  }
  if (t->headerDirty) return WriteTagHeader(t);
  if (changed) return WriteUpdateCounter(t);
  return 0;
}

Result NoOperation(IndexTag*) { return 0; }

Result SetRebuildFlag(IndexTag* t, uint16_t value, uint16_t fileFlag) {
  StoreLe16(t->desc + kIndexDescOutOfDate, value);
  t->header[mdx::kTagRebuild] = value ? 1 : 0;
  // Headers that cannot be written now stay dirty, so that the flags reach the file when it is
  // written back: a tag marked out of date must not lose the mark to a failed write.
  t->headerDirty = 1;
  const Result r = WriteTagHeader(t);
  const Result file = SetIncomplete(t->file, static_cast<uint8_t>(fileFlag));
  return r ? r : file;
}

Result KeepIndexFile(IndexTag* t) {
  IndexFile* f = t->file;
  f->temporary = 0;
  if (!f->unlocked) return 0;
  Result r = 0;
  if (f->blocksDirty && (r = EngineCacheCloseFile(f->cacheKey)) == 0) f->blocksDirty = 0;
  if (f->headerDirty) {
    if (Result h = WriteIndexHeader(f); h && !r) r = h;
  }
  if (t->headerDirty) {
    if (Result h = WriteTagHeader(t); h && !r) r = h;
  }
  return r;
}

Result SetHints(IndexTag* t, uint16_t readAhead, uint16_t writeBehind) {
  t->file->readAheadHint = readAhead;
  t->file->writeBehindHint = writeBehind;
  return 0;
}

Result SetSplitPercent(IndexTag* t, uint16_t percent) {
  if (percent < 1 || percent > 100) return ErrInvalidParameter;
  t->layout.splitPercent = percent;
  return 0;
}

// Once the lock is held no other program changes the file: what this object keeps of it (the
// file's header page, the tag's header and the cached nodes) is read afresh then. The tag's
// one-byte update counter cannot prove them current: others' changes bring it round to the
// value last seen after 256 of them.
Result BeginUpdate(IndexTag* t) {
  IndexFile* f = t->file;
  if (f->unlocked) return 0;
  const bool taken = f->lockDepth == 0;
  if (Result r = LockIndexFile(f)) return r;
  if (f->temporary) return 0;
  Result r = taken ? RereadIndexHeader(f) : Result{0};
  if (r == 0) r = RereadTagHeader(t);
  if (r) UnlockIndexFile(f);
  return r;
}

Result EndUpdate(IndexTag* t) {
  if (!t->file->unlocked) UnlockIndexFile(t->file);
  return 0;
}

Result GetUseCount(IndexTag* t, uint16_t* count) {
  *count = t->useCount;
  return 0;
}

Result GoFirst(IndexTag* t, TagPath* path) {
  return Positioning(t, path, [&] { return GoFirstCore(t, path); });
}

Result GoLast(IndexTag* t, TagPath* path) {
  return Positioning(t, path, [&] { return GoLastCore(t, path); });
}

Result Seek(IndexTag* t, TagPath* path, const SearchRequest* request, uint16_t* exact) {
  if (!request || !request->key || request->length == 0 || request->length > t->layout.keyLength)
    return ErrInvalidParameter;
  uint16_t found = 0;
  const Result r = Positioning(t, path, [&] { return SeekCore(t, path, *request, &found); });
  if (exact) *exact = found;
  return r;
}

// The current key and record number sought again after the tag changed. When that pair is
// gone the entry found in its place becomes current: a forward move has then made its first
// step onto it.
Result ResynchronisedSkip(IndexTag* t, TagPath* path, int32_t count, int32_t* moved) {
  *moved = 0;
  if (path->entry < 1 || !path->key) return SkipCore(t, path, count, moved);
  uint8_t key[kMaxKeyLength];
  std::memcpy(key, path->key, t->layout.keyLength);
  const SearchRequest s{key, t->layout.keyLength, 0, path->recordNumber, kSeekExact, 0};
  uint16_t exact = 0;
  const Result r = SeekCore(t, path, s, &exact);
  if (r != 0 && r != ErrRecordFiltered) return r;
  if (r == 0 || count <= 0) {
    if (path->entry == kEntryAfterLast && count == 0) return ErrEndOfTable;
    return SkipCore(t, path, count, moved);
  }
  if (path->entry == kEntryAfterLast) return ErrEndOfTable;
  *moved = 1;
  if (count == 1) return 0;
  int32_t more = 0;
  const Result m = SkipCore(t, path, count - 1, &more);
  *moved += more;
  return m;
}

Result Skip(IndexTag* t, TagPath* path, int32_t count, int32_t* moved) {
  int32_t passed = 0;
  IndexFile* f = t->file;
  bool changed = false;
  if (ReadsOptimistically(f) && !t->noCounterCheck) {
    uint8_t counter = 0;
    if (Result r = ReadUpdateCounterByte(t, &counter)) return r;
    changed = counter != t->header[mdx::kTagUpdateCounter];
  }
  auto resynchronised = [&] { return ResynchronisedSkip(t, path, count, &passed); };
  Result r = 0;
  if (changed) {
    r = RunLocked(t, resynchronised);
  } else {
    const SavedPath saved(t, path);
    try {
      r = SkipCore(t, path, count, &passed);
    } catch (const TreeFailure& e) {
      r = e.code;
    } catch (const TreeRestart&) {
      saved.Restore(path);
      passed = 0;
      r = RunLocked(t, resynchronised);
    }
  }
  if (moved) *moved = passed;
  return r;
}

Result InsertKey(IndexTag* t, TagPath* path, const uint8_t* key, uint32_t recordNumber) {
  if (!key) return ErrInvalidParameter;
  return Modifying(t, [&] { return InsertCore(t, path, key, recordNumber); });
}

Result DeleteKey(IndexTag* t, TagPath* path) {
  return Modifying(t, [&] { return DeleteCore(t, path); });
}

// Sorted entries after the last key; *count becomes the number appended, also on failure.
Result AppendSorted(IndexTag* t, TagPath* path, const uint8_t* entries, uint32_t* count,
                    const uint8_t* const* pointers) {
  if (!path || !count) return ErrInvalidParameter;
  const uint32_t wanted = *count;
  uint32_t appended = 0;
  const Result r = Modifying(t, [&] { return AppendCore(t, path, entries, wanted, pointers, &appended); });
  *count = appended;
  return r;
}

// Loading the root gives up after three restarts.
Result LoadRoot(IndexTag* t, TagPath* path) {
  for (int attempt = 0; attempt <= 3; ++attempt) {
    try {
      return LoadRootCore(t, path);
    } catch (const TreeFailure& e) {
      return e.code;
    } catch (const TreeRestart&) {
      if (Result r = RereadTagHeader(t)) return r;
    }
  }
  return ErrInconsistent;
}

Result GetKeyLayout(IndexTag* t, uint16_t* keyLength, uint16_t* entrySize, uint16_t* keyOffset,
                    uint16_t* recordOffset) {
  if (keyLength) *keyLength = t->layout.keyLength;
  if (entrySize) *entrySize = t->layout.entrySize;
  if (keyOffset) *keyOffset = t->layout.keyOffset;
  if (recordOffset) *recordOffset = t->layout.recordOffset;
  return 0;
}

Result ReadUpdateCounter(IndexTag* t, uint8_t* counter) {
  if (t->file->unlocked) return ErrInvalidState;
  return ReadUpdateCounterByte(t, counter);
}

Result RenameTag(IndexTag* t, const char* newPath, uint16_t deleteTarget) {
  XBUNREGISTEROBJ(t->registryKey, kRegistryIndexTag);
  Result r = RenameIndexFile(t->file, newPath, deleteTarget);
  SetRegistryKey(t, t->file->path);
  if (Result g = XBREGISTEROBJ(t->registryKey, reinterpret_cast<uintptr_t>(t), kRegistryIndexTag); g && !r) r = g;
  return r;
}

}  // namespace

const TagOps kTagOps = {
    .BuildKey = BuildKey,
    .GetKeyObjects = GetKeyObjects,
    .FillLowKey = FillLow,
    .FillHighKey = FillHigh,
    .FlushTag = FlushTag,
    .NoOperation = NoOperation,
    .SetRebuildFlag = SetRebuildFlag,
    .KeepIndexFile = KeepIndexFile,
    .SetHints = SetHints,
    .SetSplitPercent = SetSplitPercent,
    .NotSupported = NotOffered<ErrNotSupportedHere>,
    .BeginUpdate = BeginUpdate,
    .EndUpdate = EndUpdate,
    .CloseTag = CloseTag,
    .GetUseCount = GetUseCount,
    .GoFirst = GoFirst,
    .GoLast = GoLast,
    .Skip = Skip,
    .Seek = Seek,
    .Empty19 = nullptr,
    .InsertKey = InsertKey,
    .DeleteKey = DeleteKey,
    .LoadRoot = LoadRoot,
    .AppendSorted = AppendSorted,
    .GetKeyLayout = GetKeyLayout,
    .ReadUpdateCounter = ReadUpdateCounter,
    .RenameTag = RenameTag,
};
