/*
 * Checks an open index file against its own rules and, when a record source is given, against the
 * table's records. CheckIndex locks the file, marks the tag headers, runs a TagChecker per tag
 * and, for an MDX, ends with the tag table and the free list. All of these share one FileMap that
 * notes what each block was found to be, so a block claimed twice shows up whichever structures
 * claim it. Faults go through Findings to the caller's sink and do not stop the check as a whole.
 */
#include "storage/index/index_check.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "keys/key_description.h"
#include "storage/index/btree_node.h"
#include "storage/index/index_file.h"
#include "storage/index/index_tag.h"
#include "storage/index/mdx_name_tree.h"
#include "storage/index/tag_header.h"

namespace {

constexpr uint32_t kFindingsReported = 50;  // per tag, and for the file; all are counted

// What a block of the file was found to be.
enum : uint8_t { kUnseen, kTagHeader, kTreeNode, kChainNode, kFreeBlock };

// One mark per block. chained is kept apart from kind because a tree node normally lies on its
// tag's chain as well.
struct BlockMark {
  uint8_t kind = kUnseen;
  uint8_t tag = 0;  // 1-based tag number
  bool chained = false;
};

const char* KindName(uint8_t kind) {
  switch (kind) {
    case kTagHeader: return "the tag header";
    case kTreeNode: return "a node";
    case kChainNode: return "a chained node";
    case kFreeBlock: return "a free block";
    default: return "unused";
  }
}

struct Findings {
  const CheckSink& sink;
  const char* label;
  uint32_t* faults;

  // The count goes up before the limit is tested, so it stays exact after the reports stop at 50.
  // The format attribute says 2 and 3 because the hidden this pointer is argument 1. Text beyond
  // the buffer is cut off; the label must leave room in it, since n is subtracted from its size.
  void operator()(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (++*faults > kFindingsReported) return;
    char text[400];
    int n = std::snprintf(text, sizeof text, "%s: ", label);
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + n, sizeof text - static_cast<size_t>(n), format, args);
    va_end(args);
    sink.finding(sink.context, text);
  }
};

class FileMap {
 public:
  explicit FileMap(IndexFile* f) : f_(f) {
    uint32_t size = 0;
    EngineFileGetSize(f->fileHandle, &size);
    // Only whole blocks count: a file of 5000 bytes with a 2048-byte header and 1024-byte blocks
    // has 2, and the rest is ignored. A file no longer than its header has none.
    blocks_ = size > f->headerBytes ? (size - f->headerBytes) / f->blockSize : 0;
    // Blocks allocated since open may still be only in the cache.
    if (f->lastAllocatedPage >= f->headerPages && IsBlockPage(f, f->lastAllocatedPage) &&
        BlockOfPage(f, f->lastAllocatedPage) > blocks_)
      blocks_ = BlockOfPage(f, f->lastAllocatedPage);
    // Blocks are numbered from 1, hence the extra element.
    marks_.resize(blocks_ + 1);
  }
  // A page that is a whole block inside the file.
  bool Holds(uint32_t page) const { return IsBlockPage(f_, page) && BlockOfPage(f_, page) <= blocks_; }
  // Makes no range check of its own, so Holds must have accepted the page first.
  BlockMark& Mark(uint32_t page) { return marks_[BlockOfPage(f_, page)]; }
  uint32_t blocks() const { return blocks_; }

 private:
  IndexFile* f_;
  uint32_t blocks_ = 0;
  std::vector<BlockMark> marks_;
};

// A node's bytes, copied out of the cache.
bool ReadNode(IndexFile* f, uint32_t page, std::vector<uint8_t>* out) {
  uint16_t handle = 0;
  uint8_t* block = nullptr;
  // A failed read clears the file's restart request, so that it ends as a finding and the check
  // can go on with other blocks.
  if (GetBlock(f, page, &handle, &block, false) != 0) {
    f->restartRequested = 0;
    return false;
  }
  out->assign(block, block + f->blockSize);
  return true;
}

class TagChecker {
 public:
  TagChecker(IndexTag* t, uint8_t number, FileMap& map, const RecordSource* records, Findings& report,
             TagCheckSummary& summary)
      : t_(t), l_(t->layout), number_(number), map_(map), records_(records), report_(report), summary_(summary) {
    // Record numbers start at 1 and index this directly, so element 0 stays unused.
    if (records_) counts_.assign(static_cast<size_t>(records_->count) + 1, 0);
  }

  // The order matters: Walk sets the tree marks that CheckChain compares with the chain, and fills
  // the key counts that CheckRecords reads.
  void Run() {
    const uint32_t root = LoadLe32(t_->header + mdx::kTagRootPage);
    Walk(root, 0);
    if (t_->isMdx) CheckChain();
    if (records_) CheckRecords();
  }

 private:
  uint16_t Count(const std::vector<uint8_t>& n) const { return LoadLe16(n.data()); }
  // Entries are numbered from 1, so entry 3 starts two entry sizes after the first.
  const uint8_t* Entry(const std::vector<uint8_t>& n, uint32_t i) const {
    return n.data() + l_.firstEntry + (i - 1) * l_.entrySize;
  }
  uint32_t Child(const std::vector<uint8_t>& n, uint32_t i) const { return LoadLe32(Entry(n, i) + l_.childOffset); }
  // An MDX node is judged by the child of the entry after its last key, an NDX node by that of its
  // first entry. The count must already be known to be within maxKeys, or the entry could lie
  // outside the node.
  bool IsLeaf(const std::vector<uint8_t>& n) const {
    return t_->isMdx ? Child(n, Count(n) + 1u) == 0 : Child(n, 1) == 0;
  }

  // Goes depth first and in key order, so last_ carries the latest leaf key from one subtree to
  // the next. A bad node is reported and its subtree skipped, while its siblings are still
  // visited.
  void Walk(uint32_t page, uint16_t level) {
    if (level >= kMaxTagDepth) {
      report_("page %u: the tree is deeper than %u levels", page, kMaxTagDepth);
      return;
    }
    if (!map_.Holds(page)) {
      report_("page %u: a node outside the file or off a block boundary", page);
      return;
    }
    BlockMark& mark = map_.Mark(page);
    // Marking each node before going down also ends a cycle: a child that points back to an
    // ancestor is found already marked.
    if (mark.kind != kUnseen) {
      report_("page %u: reached again (it is already %s of tag %u)", page, KindName(mark.kind), mark.tag);
      return;
    }
    mark.kind = kTreeNode;
    mark.tag = number_;
    std::vector<uint8_t> n;
    if (!ReadNode(t_->file, page, &n)) {
      report_("page %u: cannot be read", page);
      return;
    }
    ++summary_.nodes;
    const uint16_t count = Count(n);
    if (count > l_.maxKeys) {
      report_("page %u: %u keys, more than the %u a node holds", page, count, l_.maxKeys);
      return;
    }
    if (IsLeaf(n)) {
      CheckLeaf(n, page, level, count);
      return;
    }
    // A node with 3 keys has 4 children; the last child has no key of its own, so the loop leaves
    // before comparing one.
    for (uint32_t i = 1; i <= count + 1u; ++i) {
      const uint32_t child = Child(n, i);
      if (child == 0) {
        report_("page %u entry %u: an interior entry without a child", page, i);
        continue;
      }
      Walk(child, static_cast<uint16_t>(level + 1));
      if (i > count) break;
      const uint8_t* key = Entry(n, i) + l_.keyOffset;
      if (!haveLast_) {
        report_("page %u entry %u: the child's subtree holds no keys", page, i);
      } else if (std::memcmp(last_, key, l_.keyLength) != 0 && btree::CompareEntryKeys(t_, last_, key) != 0) {
        report_("page %u entry %u: the key is not the highest key of the child's subtree", page, i);
      }
    }
  }

  void CheckLeaf(const std::vector<uint8_t>& n, uint32_t page, uint16_t level, uint16_t count) {
    // The first leaf reached sets the depth the others must share. Levels count from 0 but are
    // reported from 1, so a root that is itself a leaf has depth 1.
    if (leafDepth_ < 0) leafDepth_ = level;
    if (leafDepth_ != level) report_("page %u: a leaf at depth %u, others at %d", page, level + 1, leafDepth_ + 1);
    if (level + 1 > summary_.depth) summary_.depth = static_cast<uint16_t>(level + 1);
    // An empty root is accepted, since an index without keys looks like that.
    if (count == 0 && level > 0) report_("page %u: an empty leaf below the root", page);
    for (uint32_t i = 1; i <= count; ++i) {
      const uint8_t* e = Entry(n, i);
      const uint8_t* key = e + l_.keyOffset;
      const uint32_t record = LoadLe32(e + l_.recordOffset);
      ++summary_.keys;
      if (record == 0) report_("page %u entry %u: record number 0", page, i);
      // The previous key may come from the leaf before this one, so order is checked across node
      // boundaries too. Among equal keys the record numbers must rise: record 7 after 9 is a
      // fault, and so is 9 after 9.
      if (haveLast_) {
        const int c = btree::CompareEntryKeys(t_, last_, key);
        if (c > 0) {
          report_("page %u entry %u: the key sorts before the one before it", page, i);
        } else if (c == 0 && LoadLe16(t_->desc + kIndexDescUnique)) {
          report_("page %u entry %u: a second key equal to the one before it in a unique tag", page, i);
        } else if (c == 0 && record <= lastRecord_) {
          report_("page %u entry %u: equal keys out of record number order (%u after %u)", page, i, record,
                  lastRecord_);
        }
      }
      std::memcpy(last_, key, l_.keyLength);
      lastRecord_ = record;
      haveLast_ = true;
      if (records_) CheckEntryRecord(page, i, key, record);
    }
  }

  // The entry's key against the key its record makes.
  void CheckEntryRecord(uint32_t page, uint32_t i, const uint8_t* key, uint32_t record) {
    // Record 0 has already been reported by CheckLeaf and has no image to build a key from.
    if (record == 0) return;
    if (record > records_->count) {
      report_("page %u entry %u: record %u is beyond the table's %u records", page, i, record, records_->count);
      return;
    }
    // The count stops at 255 instead of wrapping to 0, which CheckRecords would take for a record
    // without a key.
    if (counts_[record] < 255) ++counts_[record];
    uint8_t computed[kMaxKeyLength];
    uint16_t inFor = 0;
    if (!KeyOf(record, computed, &inFor)) return;
    // Character keys have to match byte for byte; keys of other types need only compare equal in
    // the tag's ordering.
    const bool same = t_->key.keyType == kKeyCharacter ? std::memcmp(computed, key, l_.keyLength) == 0
                                                       : btree::CompareEntryKeys(t_, computed, key) == 0;
    if (!same) report_("page %u entry %u: the key is not the key of record %u", page, i, record);
  }

  // Called for each leaf entry and again for each record, so a record that cannot be read or keyed
  // may be reported by both passes.
  bool KeyOf(uint32_t record, uint8_t* key, uint16_t* inFor) {
    const uint8_t* image = nullptr;
    if (records_->read(records_->context, record, &image) != 0 || !image) {
      report_("record %u cannot be read", record);
      return false;
    }
    if (t_->ops->BuildKey(t_, image, record, key, inFor) != 0) {
      report_("record %u: its key cannot be built", record);
      return false;
    }
    return true;
  }

  // Works in the opposite direction to the leaf check: it starts from the records and finds those
  // whose key is missing, repeated, or present although the FOR condition excludes them.
  void CheckRecords() {
    const bool unique = LoadLe16(t_->desc + kIndexDescUnique) != 0;
    for (uint32_t r = 1; r <= records_->count; ++r) {
      uint8_t key[kMaxKeyLength];
      uint16_t inFor = 0;
      if (!KeyOf(r, key, &inFor)) continue;
      const uint8_t keys = counts_[r];
      if (!inFor) {
        if (keys) report_("record %u: outside the FOR condition, yet it has a key", r);
        continue;
      }
      // A unique tag keys one record of each key value only, not always the first that has it.
      if (keys > 1) {
        report_("record %u: %u keys", r, keys);
      } else if (keys == 0 && !unique) {
        report_("record %u: no key", r);
      }
    }
  }

  // The chain from the newest node to the oldest holds every node of the tree.
  void CheckChain() {
    const uint32_t first = LoadLe32(t_->header + mdx::kTagFirstNode);
    uint32_t page = LoadLe32(t_->header + mdx::kTagLastNode);
    for (uint32_t steps = 0;; ++steps) {
      // A chain cannot have more nodes than the file has blocks, which bounds the loop whatever
      // the links say.
      if (steps > map_.blocks()) {
        report_("the chain of nodes loops");
        return;
      }
      if (!map_.Holds(page)) {
        report_("the chain of nodes reaches page %u, outside the file or off a block boundary", page);
        return;
      }
      BlockMark& mark = map_.Mark(page);
      // A block on the chain that the tree did not reach is claimed for this tag without a
      // finding. A block of another tag, a tag header or one already on this chain ends the walk.
      if (mark.kind == kUnseen) {
        mark.kind = kChainNode;
        mark.tag = number_;
      } else if (mark.tag != number_ || (mark.kind != kTreeNode && mark.kind != kChainNode) || mark.chained) {
        report_("the chain of nodes reaches page %u, already %s of tag %u", page, KindName(mark.kind), mark.tag);
        return;
      }
      mark.chained = true;
      // The oldest node ends the chain, so its own link is not followed.
      if (page == first) break;
      std::vector<uint8_t> n;
      if (!ReadNode(t_->file, page, &n)) {
        report_("page %u of the chain cannot be read", page);
        return;
      }
      page = LoadLe32(n.data() + mdx::kNodeChainLink);
    }
    // Reached only when the chain ran through to its first node; after a broken chain, nodes
    // beyond the break would be reported merely as a consequence.
    for (uint32_t b = 1; b <= map_.blocks(); ++b) {
      // Turns a block number back into its page: with 4 header pages and 2 pages per block, block
      // 3 starts at page 8.
      const uint32_t p = t_->file->headerPages + (b - 1) * t_->file->pagesPerBlock;
      const BlockMark& mark = map_.Mark(p);
      if (mark.tag == number_ && mark.kind == kTreeNode && !mark.chained)
        report_("page %u: a node of the tree outside the tag's chain", p);
    }
  }

  IndexTag* t_;
  const NodeLayout& l_;
  uint8_t number_;
  FileMap& map_;
  const RecordSource* records_;
  Findings& report_;
  TagCheckSummary& summary_;
  std::vector<uint8_t> counts_;
  uint8_t last_[kMaxKeyLength] = {};
  uint32_t lastRecord_ = 0;
  bool haveLast_ = false;
  int leafDepth_ = -1;
};

int CompareNames(const char* a, const char* b, void*) { return EngineLdCompareNames(0, a, b); }

// The file's own structures: the tag table and its name tree, and the free list.
void CheckMdxFile(IndexFile* f, FileMap& map, Findings& report) {
  uint8_t table[mdx::kTagTableSize];
  uint32_t done = 0;
  const uint8_t tags = f->header[mdx::kTagsInUse];
  // A short read counts as a failure too, because the name tree is checked over the whole table.
  // Either way the free list is still examined.
  if (ReadPagesDirect(f, 1, 0, table, sizeof table, &done) != 0 || done != sizeof table) {
    report("the tag table cannot be read");
  } else if (!NameTreeHolds(table, tags, CompareNames, nullptr)) {
    report("the tag table's name tree does not hold its %u tags", tags);
  }
  // Free blocks are linked through the same field as a tag's chain, and a link of 0 ends the list.
  uint32_t page = LoadLe32(f->header + mdx::kFreeListHead);
  for (uint32_t steps = 0; page != 0; ++steps) {
    if (steps > map.blocks()) {
      report("the free list loops");
      return;
    }
    if (!map.Holds(page)) {
      report("the free list reaches page %u, outside the file or off a block boundary", page);
      return;
    }
    BlockMark& mark = map.Mark(page);
    // The tags have been walked by now, so a mark here means the block is both free and in use, or
    // that the list has come back to itself.
    if (mark.kind != kUnseen) {
      report("free page %u is also %s of tag %u", page, KindName(mark.kind), mark.tag);
      return;
    }
    mark.kind = kFreeBlock;
    std::vector<uint8_t> n;
    if (!ReadNode(f, page, &n)) {
      report("free page %u cannot be read", page);
      return;
    }
    page = LoadLe32(n.data() + mdx::kNodeChainLink);
  }
}

}  // namespace

// Returns 0 even when faults were found; those are in the summaries and in fileFaults. An error
// means that the lock or a tag header could not be had, and the summaries are then not to be
// relied on.
Result CheckIndex(IndexFile* f, IndexTag* const* tags, uint16_t tagCount, const RecordSource* records,
                  const CheckSink& sink, TagCheckSummary* summaries, uint32_t* fileFaults) {
  *fileFaults = 0;
  if (Result r = LockIndexFile(f)) return r;
  for (uint16_t i = 0; i < tagCount; ++i) {
    summaries[i] = TagCheckSummary{};
    // Headers are read again under the lock, so that the walks start from the current root and
    // chain pages; each way out from here on has to unlock.
    if (Result r = RereadTagHeader(tags[i])) {
      UnlockIndexFile(f);
      return r;
    }
  }
  FileMap map(f);
  // All tag headers are marked before the first walk, so a tree that runs into the header of a
  // later tag is caught as well.
  for (uint16_t i = 0; i < tagCount; ++i) {
    if (!f->isMdx) continue;
    const uint32_t header = tags[i]->headerPage;
    if (map.Holds(header)) {
      BlockMark& mark = map.Mark(header);
      mark.kind = kTagHeader;
      mark.tag = static_cast<uint8_t>(i + 1);
    }
  }
  for (uint16_t i = 0; i < tagCount; ++i) {
    IndexTag* t = tags[i];
    const char* label = t->isMdx ? t->tagName : "index";
    Findings report{sink, label, &summaries[i].faults};
    TagChecker(t, static_cast<uint8_t>(i + 1), map, records, report, summaries[i]).Run();
  }
  // This comes last because the free list can only be compared with blocks the tags have already
  // claimed.
  if (f->isMdx) {
    Findings report{sink, "file", fileFaults};
    CheckMdxFile(f, map, report);
  }
  UnlockIndexFile(f);
  return 0;
}
