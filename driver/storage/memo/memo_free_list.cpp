// The free list of a level-4 DBT file: runs of free blocks in ascending block order, each
// starting with an 8-byte node (next run, run size); the header's first two fields form the
// head node at block 0, of size 0. The chain ends at the first next that reaches the file's
// end.
//
// Both variants follow the same rules: a shared file reads and writes the nodes in the file
// under the memo lock; one that is not shared holds the part of the chain read so far in memory
// (the runs in block order, each a prefix link of the chain: runs[i].next == runs[i+1].block)
// and writes the changed nodes back at SaveFreeList.
//
// Every node is checked before it is used: a run lies inside the file, is not empty, and the
// next run begins after it, so a chain only ever moves forward and ends within the file's
// block count. A damaged chain (a loop, overlapping runs, a next of 0) answers ErrMemoCorrupt
// and changes nothing. The end the chain names may lie past the file's end: a value placed
// there by another program may not be written yet, or the writing of one may have failed.
#include <cstring>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "storage/memo/memo_internal.h"

struct FreeRun {
  uint32_t block;  // 0 for the head node
  uint32_t next;
  uint32_t size;
  uint16_t dirty;  // to be written back
};

struct FreeRunList {
  FreeRun* runs;
  uint32_t count;
  uint32_t capacity;
};

namespace memo {

namespace {

constexpr uint32_t kNodeSize = 8;

struct Node {
  uint32_t next;
  uint32_t size;
};

Result ReadNode(const Dbt4Memo* d, uint32_t block, Node* n) {
  uint8_t bytes[kNodeSize];
  if (Result r = ReadAt(d->fileHandle, block * uint32_t{d->blockSize}, bytes, sizeof bytes)) return r;
  *n = {LoadLe32(bytes), LoadLe32(bytes + 4)};
  return 0;
}

Result WriteNode(const Dbt4Memo* d, uint32_t block, Node n) {
  uint8_t bytes[kNodeSize];
  StoreLe32(bytes, n.next);
  StoreLe32(bytes + 4, block == 0 ? 0 : n.size);
  return WriteAt(d->fileHandle, block * uint32_t{d->blockSize}, bytes, sizeof bytes);
}

// The nodes as the file holds them.
struct DiskNodes {
  const Dbt4Memo* d;
  Result Reserve() { return 0; }
  Result Get(uint32_t block, Node* n) { return ReadNode(d, block, n); }
  Result Put(uint32_t block, Node n) { return WriteNode(d, block, n); }
  void Remove(uint32_t) {}
};

// The nodes as the list in memory holds them, read from the file as the walk reaches them.
struct ListNodes {
  const Dbt4Memo* d;
  FreeRunList* list;

  // The first run at or after block.
  uint32_t Find(uint32_t block) const {
    uint32_t lo = 0, hi = list->count;
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (list->runs[mid].block < block)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }
  // Room for one more run, so that a change never stops half-way for want of memory.
  Result Reserve() {
    if (list->count < list->capacity) return 0;
    const uint32_t capacity = list->capacity * 2;
    auto* runs = static_cast<FreeRun*>(EngineAlloc(capacity * sizeof(FreeRun)));
    if (!runs) return ErrNoMemory;
    std::memcpy(runs, list->runs, list->count * sizeof(FreeRun));
    EngineFree(list->runs);
    list->runs = runs;
    list->capacity = capacity;
    return 0;
  }
  Result Get(uint32_t block, Node* n) {
    const uint32_t i = Find(block);
    if (i < list->count && list->runs[i].block == block) {
      *n = {list->runs[i].next, list->runs[i].size};
      return 0;
    }
    // Only the node after the last one read can be asked for.
    if (list->count == 0 || list->runs[list->count - 1].next != block) return ErrMemoCorrupt;
    if (Result r = Reserve()) return r;
    if (Result r = ReadNode(d, block, n)) return r;
    list->runs[list->count++] = {block, n->next, n->size, 0};
    return 0;
  }
  Result Put(uint32_t block, Node n) {
    const uint32_t i = Find(block);
    if (i < list->count && list->runs[i].block == block) {
      list->runs[i] = {block, n.next, n.size, 1};
      return 0;
    }
    if (Result r = Reserve()) return r;
    std::memmove(list->runs + i + 1, list->runs + i, (list->count - i) * sizeof(FreeRun));
    list->runs[i] = {block, n.next, n.size, 1};
    ++list->count;
    return 0;
  }
  void Remove(uint32_t block) {
    const uint32_t i = Find(block);
    if (i >= list->count || list->runs[i].block != block) return;
    std::memmove(list->runs + i, list->runs + i + 1, (list->count - i - 1) * sizeof(FreeRun));
    --list->count;
  }
};

// Reads nodes for one operation against the file's block count, taken once.
template <class Nodes>
struct Chain {
  Nodes& nodes;
  uint32_t total;

  Result Head(Node* n) {
    if (Result r = nodes.Get(0, n)) return r;
    n->size = 0;
    return n->next >= 1 ? Result{0} : Result{ErrMemoCorrupt};
  }
  // A run that starts inside the file.
  Result Run(uint32_t block, Node* n) {
    if (Result r = nodes.Get(block, n)) return r;
    const bool inside = n->size >= 1 && n->size <= total - block;
    return inside && n->next >= block + n->size ? Result{0} : Result{ErrMemoCorrupt};
  }
};

template <class Nodes>
Result Allocate(Dbt4Memo* d, Nodes& nodes, uint32_t n, uint32_t* first, uint16_t* reused) {
  uint32_t total = 0;
  if (Result r = FileBlocks(d->fileHandle, d->blockSize, &total)) return r;
  Chain<Nodes> chain{nodes, total};
  uint32_t prev = 0;
  Node pn{};
  if (Result r = chain.Head(&pn)) return r;
  for (;;) {
    const uint32_t c = pn.next;
    if (c >= total) {
      const uint64_t end = uint64_t{c} + n;
      if (end * d->blockSize > kMaxFileLength) return ErrWriteFailed;
      pn.next = static_cast<uint32_t>(end);
      if (Result r = nodes.Put(prev, pn)) return r;
      *first = c;
      *reused = 0;
      return 0;
    }
    Node cn{};
    if (Result r = chain.Run(c, &cn)) return r;
    if (cn.size > n) {
      // The run's last blocks: its node stays where it is.
      *first = c + cn.size - n;
      cn.size -= n;
      if (Result r = nodes.Put(c, cn)) return r;
      *reused = 1;
      return 0;
    }
    if (cn.size == n) {
      pn.next = cn.next;
      if (Result r = nodes.Put(prev, pn)) return r;
      nodes.Remove(c);
      *first = c;
      *reused = 1;
      return 0;
    }
    prev = c;
    pn = cn;
  }
}

template <class Nodes>
Result Free(Dbt4Memo* d, Nodes& nodes, uint32_t n, uint32_t b) {
  uint32_t total = 0;
  if (Result r = FileBlocks(d->fileHandle, d->blockSize, &total)) return r;
  if (b == 0 || n == 0 || n > total || b > total - n) return ErrMemoCorrupt;
  Chain<Nodes> chain{nodes, total};
  uint32_t prev = 0;
  Node pn{};
  if (Result r = chain.Head(&pn)) return r;
  uint32_t c = pn.next;
  while (c < total && c < b) {
    Node cn{};
    if (Result r = chain.Run(c, &cn)) return r;
    prev = c;
    pn = cn;
    c = pn.next;
  }
  // Blocks that are free already, wholly or in part.
  if (c == b || (prev != 0 && prev + pn.size > b) || (c < total && b + n > c)) return ErrMemoCorrupt;
  Node following{c, 0};
  const bool mergeNext = b + n == c && c < total;
  if (mergeNext)
    if (Result r = chain.Run(c, &following)) return r;
  // Everything is read: from here on nothing may stop half-way.
  if (Result r = nodes.Reserve()) return r;
  uint32_t next = c;
  if (mergeNext) {
    n += following.size;
    next = following.next;
    nodes.Remove(c);
  }
  if (prev != 0 && prev + pn.size == b) {
    pn.size += n;
    pn.next = next;
    return nodes.Put(prev, pn);
  }
  // The new node first: until the previous node links it, the chain stays as it was.
  if (Result r = nodes.Put(b, Node{next, n})) return r;
  pn.next = b;
  return nodes.Put(prev, pn);
}

// On disk, under the memo lock.

Result DiskNothing(Dbt4Memo*) { return 0; }

Result DiskReset(Dbt4Memo* d) { return WriteNode(d, 0, Node{1, 0}); }

Result DiskAllocate(Dbt4Memo* d, uint32_t n, uint32_t* first, uint16_t* reused) {
  MemoLock lock(d->fileHandle, true);
  if (Result r = lock.result()) return r;
  DiskNodes nodes{d};
  return Allocate(d, nodes, n, first, reused);
}

Result DiskFree(Dbt4Memo* d, uint32_t n, uint32_t b) {
  MemoLock lock(d->fileHandle, true);
  if (Result r = lock.result()) return r;
  DiskNodes nodes{d};
  return Free(d, nodes, n, b);
}

// In memory.

constexpr uint32_t kFirstCapacity = 16;

Result ListDrop(Dbt4Memo* d) {
  if (d->freeList) {
    EngineFree(d->freeList->runs);
    EngineFree(d->freeList);
    d->freeList = nullptr;
  }
  return 0;
}

// A list holding only the head node.
Result ListStart(Dbt4Memo* d, Node head, uint16_t dirty) {
  ListDrop(d);
  auto* list = static_cast<FreeRunList*>(EngineAllocZeroed(1, sizeof(FreeRunList)));
  auto* runs = static_cast<FreeRun*>(EngineAlloc(kFirstCapacity * sizeof(FreeRun)));
  if (!list || !runs) {
    EngineFree(list);
    EngineFree(runs);
    return ErrNoMemory;
  }
  runs[0] = {0, head.next, 0, dirty};
  *list = {runs, 1, kFirstCapacity};
  d->freeList = list;
  return 0;
}

Result ListLoad(Dbt4Memo* d) {
  Node head{};
  if (Result r = ReadNode(d, 0, &head)) return r;
  return ListStart(d, head, 0);
}

Result ListReset(Dbt4Memo* d) { return ListStart(d, Node{1, 0}, 1); }

Result ListSave(Dbt4Memo* d) {
  if (!d->freeList) return 0;
  for (uint32_t i = 0; i < d->freeList->count; ++i) {
    FreeRun& run = d->freeList->runs[i];
    if (!run.dirty) continue;
    if (Result r = WriteNode(d, run.block, Node{run.next, run.size})) return r;
    run.dirty = 0;
  }
  return 0;
}

Result ListAllocate(Dbt4Memo* d, uint32_t n, uint32_t* first, uint16_t* reused) {
  if (!d->freeList) return ErrInvalidState;
  ListNodes nodes{d, d->freeList};
  return Allocate(d, nodes, n, first, reused);
}

Result ListFree(Dbt4Memo* d, uint32_t n, uint32_t b) {
  if (!d->freeList) return ErrInvalidState;
  ListNodes nodes{d, d->freeList};
  return Free(d, nodes, n, b);
}

}  // namespace

void UseDiskFreeList(Dbt4MemoOps* ops) {
  ops->LoadFreeList = DiskNothing;
  ops->DropFreeList = DiskNothing;
  ops->ResetFreeList = DiskReset;
  ops->SaveFreeList = DiskNothing;
  ops->AllocateMemoBlocks = DiskAllocate;
  ops->FreeMemoBlocks = DiskFree;
}

void UseMemoryFreeList(Dbt4MemoOps* ops) {
  ops->LoadFreeList = ListLoad;
  ops->DropFreeList = ListDrop;
  ops->ResetFreeList = ListReset;
  ops->SaveFreeList = ListSave;
  ops->AllocateMemoBlocks = ListAllocate;
  ops->FreeMemoBlocks = ListFree;
}

}  // namespace memo
