// Blocks, registrations, eviction, read-ahead and write-behind of the engine's block cache.
#include "block_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace host::cache {
namespace {

// Sequential access moves this much per callback at most.
constexpr size_t kReadAheadBytes = 128 * 1024;
constexpr size_t kWriteBehindBytes = 128 * 1024;
constexpr uint16_t kMaxBlockKb = 32;

struct Block;
using BlockList = std::list<Block>;
struct Block {
  uint8_t key = 0;
  uint32_t number = 0;
  uint16_t handle = 0;
  uint16_t pins = 0;
  bool dirty = false;
  std::unique_ptr<uint8_t[]> data;
  BlockList::iterator self;  // its place in the LRU list
};

struct FileEntry {
  bool inUse = false;
  CacheClient* client = nullptr;
  uint32_t blockBytes = 0;
  std::unordered_map<uint32_t, BlockList::iterator> blocks;
  Block* last = nullptr;  // the block of the latest lookup, for runs of hits on one block
};

struct Cache {
  bool limitSet = false;
  size_t limit = 0;
  size_t used = 0;
  BlockList lru;  // most recently used first
  FileEntry files[256];
  std::vector<Block*> handles{nullptr};  // handle 0 is never given out
  std::vector<uint16_t> freeHandles;
  const Block* handedOut = nullptr;  // the block last handed out without a pin
};
Cache g;

size_t Limit() {
  if (!g.limitSet) {
    g.limitSet = true;
    size_t kb = kDefaultLimitKb;
    if (const char* v = std::getenv("ORVAL_CACHE_KB"); v && *v) {
      char* end = nullptr;
      unsigned long n = std::strtoul(v, &end, 10);
      if (end && *end == 0 && n > 0) kb = n;
    }
    g.limit = kb * 1024;
  }
  return g.limit;
}

FileEntry* Entry(uint8_t key) {
  if (key == 0 || !g.files[key].inUse) return nullptr;
  return &g.files[key];
}

Block* Lookup(FileEntry& f, uint32_t number) {
  if (f.last && f.last->number == number) return f.last;
  auto it = f.blocks.find(number);
  if (it == f.blocks.end()) return nullptr;
  f.last = &*it->second;
  return f.last;
}

void Touch(Block* b) {
  if (b->self != g.lru.begin()) g.lru.splice(g.lru.begin(), g.lru, b->self);
}

uint16_t NewHandle(Block* b) {
  if (!g.freeHandles.empty()) {
    uint16_t h = g.freeHandles.back();
    g.freeHandles.pop_back();
    g.handles[h] = b;
    return h;
  }
  if (g.handles.size() > 0xFFFF) return 0;
  g.handles.push_back(b);
  return static_cast<uint16_t>(g.handles.size() - 1);
}

void Forget(FileEntry& f, Block* b) {
  auto it = b->self;
  f.blocks.erase(b->number);
  if (f.last == b) f.last = nullptr;
  if (g.handedOut == b) g.handedOut = nullptr;
  g.handles[b->handle] = nullptr;
  g.freeHandles.push_back(b->handle);
  g.used -= f.blockBytes;
  g.lru.erase(it);
}

// Writes the dirty blocks [first, first + count) of one file, which must all be cached, in
// one call when the owner takes multi-block writes. A failed write leaves them dirty; the
// owner has marked itself failed and reported the error.
Result WriteRun(FileEntry& f, uint32_t first, uint32_t count) {
  CacheClient* c = f.client;
  Result r = 0;
  if (count > 1 && c->ops->WriteBlocks) {
    std::vector<uint8_t> run(static_cast<size_t>(count) * f.blockBytes);
    for (uint32_t i = 0; i < count; ++i)
      std::memcpy(run.data() + static_cast<size_t>(i) * f.blockBytes, Lookup(f, first + i)->data.get(), f.blockBytes);
    r = c->ops->WriteBlocks(c, first, run.data(), count);
  } else {
    for (uint32_t i = 0; i < count && r == 0; ++i)
      r = c->ops->WriteBlock(c, first + i, Lookup(f, first + i)->data.get());
  }
  if (r == 0)
    for (uint32_t i = 0; i < count; ++i)
      if (Block* b = Lookup(f, first + i)) b->dirty = false;
  return r;
}

// The run of dirty blocks that starts at `number`, at most `maxCount` long.
uint32_t DirtyRunFrom(FileEntry& f, uint32_t number, uint32_t maxCount) {
  uint32_t n = 0;
  while (n < maxCount) {
    Block* b = Lookup(f, number + n);
    if (!b || !b->dirty) break;
    ++n;
  }
  return n;
}

uint32_t BlocksPer(size_t bytes, const FileEntry& f) {
  return static_cast<uint32_t>(std::max<size_t>(1, bytes / f.blockBytes));
}

// Writes every dirty block of the file in ascending order; returns the first failure.
Result WriteDirty(uint8_t key) {
  Result first = 0;
  std::vector<uint32_t> dirty;
  if (FileEntry* f = Entry(key)) {
    for (auto& [number, it] : f->blocks)
      if (it->dirty) dirty.push_back(number);
  }
  std::sort(dirty.begin(), dirty.end());
  for (size_t i = 0; i < dirty.size();) {
    FileEntry* f = Entry(key);
    if (!f) break;
    uint32_t maxRun = f->client->ops->WriteBlocks ? BlocksPer(kWriteBehindBytes, *f) : 1;
    uint32_t n = DirtyRunFrom(*f, dirty[i], maxRun);
    if (n == 0) {
      ++i;
      continue;
    }
    Result r = WriteRun(*f, dirty[i], n);
    if (r && !first) first = r;
    uint32_t end = dirty[i] + n;
    while (i < dirty.size() && dirty[i] < end) ++i;
  }
  return first;
}

// Evicts least recently used blocks until `need` more bytes fit. Pinned blocks and the block
// last handed out stay; a dirty victim is written back first (with its dirty neighbours when
// its owner writes sequentially), and dropped even when that write fails.
void MakeRoom(size_t need) {
  size_t limit = Limit();
  auto it = g.lru.end();
  while (g.used + need > limit && it != g.lru.begin()) {
    --it;
    Block& b = *it;
    if (b.pins > 0 || &b == g.handedOut) continue;
    uint8_t key = b.key;
    uint32_t number = b.number;
    FileEntry& f = g.files[key];
    if (b.dirty) {
      uint32_t n = 1;
      if (f.client->writeBehindHint && f.client->ops->WriteBlocks)
        n = DirtyRunFrom(f, number, BlocksPer(kWriteBehindBytes, f));
      WriteRun(f, number, n);
      // The owner's callback may have re-entered the cache; start again from the cold end.
      it = g.lru.end();
      FileEntry* again = Entry(key);
      Block* victim = again ? Lookup(*again, number) : nullptr;
      if (victim && victim->pins == 0 && victim != g.handedOut) Forget(*again, victim);
      continue;
    }
    ++it;
    Forget(f, &b);
  }
}

Block* Insert(FileEntry& f, uint8_t key, uint32_t number) {
  Block b;
  b.key = key;
  b.number = number;
  b.data = std::make_unique<uint8_t[]>(f.blockBytes);
  g.lru.push_front(std::move(b));
  Block* p = &g.lru.front();
  p->self = g.lru.begin();
  p->handle = NewHandle(p);
  if (p->handle == 0) {
    g.lru.pop_front();
    return nullptr;
  }
  f.blocks[number] = g.lru.begin();
  g.used += f.blockBytes;
  f.last = p;
  return p;
}

// Reads `number` and, when the owner reads sequentially and takes multi-block transfers, the
// uncached blocks after it up to the owner's known end.
Result ReadIn(uint8_t key, uint32_t number, Block** out) {
  FileEntry* f = Entry(key);
  CacheClient* c = f->client;
  uint32_t count = 1;
  if (c->readAheadHint && c->ops->ReadBlocks && c->ops->WriteBlocks && number < c->knownBlocks) {
    uint32_t maxCount = std::min(BlocksPer(kReadAheadBytes, *f), c->knownBlocks - number + 1);
    while (count < maxCount && !Lookup(*f, number + count)) ++count;
  }
  MakeRoom(static_cast<size_t>(count) * f->blockBytes);
  f = Entry(key);
  if (!f) return ErrInvalidParameter;
  if (count == 1) {
    Block* b = Insert(*f, key, number);
    if (!b) return ErrNoMemory;
    if (Result r = c->ops->ReadBlock(c, number, b->data.get())) {
      if (FileEntry* again = Entry(key); again && Lookup(*again, number) == b) Forget(*again, b);
      return r;
    }
    *out = b;
    return 0;
  }
  std::vector<uint8_t> run(static_cast<size_t>(count) * f->blockBytes);
  if (Result r = c->ops->ReadBlocks(c, number, run.data(), count)) return r;
  f = Entry(key);
  if (!f) return ErrInvalidParameter;
  // Inserted last to first, so that the block asked for is the most recently used.
  for (uint32_t i = count; i-- > 0;) {
    if (Lookup(*f, number + i)) continue;
    Block* b = Insert(*f, key, number + i);
    if (!b) return ErrNoMemory;
    std::memcpy(b->data.get(), run.data() + static_cast<size_t>(i) * f->blockBytes, f->blockBytes);
  }
  *out = Lookup(*f, number);
  return 0;
}

// Write-behind: while the owner writes sequentially, the full run of dirty blocks just behind
// the block released goes back in one transfer.
void WriteBehind(FileEntry& f, uint8_t key, uint32_t number) {
  CacheClient* c = f.client;
  if (!c->writeBehindHint || !c->ops->WriteBlocks) return;
  uint32_t run = BlocksPer(kWriteBehindBytes, f);
  if (number <= run) return;
  uint32_t first = number - run;
  for (uint32_t i = 0; i < run; ++i) {
    Block* b = Lookup(f, first + i);
    if (!b || !b->dirty || b->pins) return;
  }
  if (Block* before = Lookup(f, first - 1); before && before->dirty) return;  // not the start of a run
  WriteRun(f, first, run);
  (void)key;
}

}  // namespace

void SetLimitBytes(size_t bytes) {
  g.limitSet = bytes != 0;
  g.limit = bytes;
  g.handedOut = nullptr;
  MakeRoom(0);
}

size_t LimitBytes() { return Limit(); }
size_t BytesInUse() { return g.used; }

Result OpenFile(CacheClient* client, uint16_t blockKb, CacheFileRecord* record, uint8_t* key) {
  if (!client || !client->ops || !key || blockKb == 0 || blockKb > kMaxBlockKb) return ErrInvalidParameter;
  for (;;) {
    for (unsigned k = 1; k < 256; ++k) {
      FileEntry& f = g.files[k];
      if (f.inUse) continue;
      f.inUse = true;
      f.client = client;
      f.blockBytes = static_cast<uint32_t>(blockKb) * 1024;
      f.last = nullptr;
      if (record) record->blockSize = static_cast<uint16_t>(f.blockBytes);
      *key = static_cast<uint8_t>(k);
      return 0;
    }
    // Every key is taken: parked objects give theirs back, oldest first.
    if (!DestroyOldestParked()) return ErrNoMemory;
  }
}

Result GetBlock(uint8_t key, uint32_t number, CacheFileRecord* record, uint8_t** data, bool modify, bool fresh) {
  g.handedOut = nullptr;
  FileEntry* f = Entry(key);
  if (!f || !data || number == 0) return ErrInvalidParameter;
  Block* b = Lookup(*f, number);
  if (!b) {
    if (fresh) {
      MakeRoom(f->blockBytes);
      f = Entry(key);
      if (!f) return ErrInvalidParameter;
      b = Insert(*f, key, number);
      if (!b) return ErrNoMemory;
      std::memset(b->data.get(), 0, f->blockBytes);
    } else if (Result r = ReadIn(key, number, &b)) {
      return r;
    }
    f = Entry(key);
  } else {
    Touch(b);
  }
  if (modify) {
    ++b->pins;
    if (record) record->pinnedHandle = b->handle;
  } else {
    g.handedOut = b;
  }
  *data = b->data.get();
  return 0;
}

Result Release(uint8_t key, uint16_t handle, bool dirty) {
  g.handedOut = nullptr;
  FileEntry* f = Entry(key);
  if (!f || handle == 0 || handle >= g.handles.size()) return ErrInvalidParameter;
  Block* b = g.handles[handle];
  if (!b || b->key != key || b->pins == 0) return ErrInvalidParameter;
  --b->pins;
  if (dirty) {
    b->dirty = true;
    WriteBehind(*f, key, b->number);
  }
  return 0;
}

uint8_t* FindBlock(uint8_t key, uint32_t number) {
  g.handedOut = nullptr;
  FileEntry* f = Entry(key);
  if (!f) return nullptr;
  Block* b = Lookup(*f, number);
  if (!b) return nullptr;
  g.handedOut = b;
  return b->data.get();
}

Result DiscardBlock(uint8_t key, uint32_t number) {
  g.handedOut = nullptr;
  FileEntry* f = Entry(key);
  if (!f) return ErrInvalidParameter;
  Block* b = Lookup(*f, number);
  if (!b) return 0;
  if (b->pins) return ErrInvalidState;
  Forget(*f, b);
  return 0;
}

Result CloseFile(uint8_t key) {
  g.handedOut = nullptr;
  FileEntry* f = Entry(key);
  if (!f) return ErrInvalidParameter;
  Result first = WriteDirty(key);
  f = Entry(key);
  if (!f) return first;
  Result r = f->client->ops->FlushHeader(f->client);
  if (r && !first) first = r;
  // The header flush of an exclusively held file writes into a cached block.
  r = WriteDirty(key);
  return first ? first : r;
}

Result FlushFile(uint8_t key) {
  if (!Entry(key)) return ErrInvalidParameter;
  Result r = CloseFile(key);
  FileEntry* f = Entry(key);
  if (!f) return r;
  while (!f->blocks.empty()) Forget(*f, &*f->blocks.begin()->second);
  f->inUse = false;
  f->client = nullptr;
  return r;
}

Result DropFile(uint8_t key) {
  g.handedOut = nullptr;
  FileEntry* f = Entry(key);
  if (!f) return ErrInvalidParameter;
  for (auto it = f->blocks.begin(); it != f->blocks.end();) {
    Block* b = &*it->second;
    ++it;
    if (!b->dirty && b->pins == 0) Forget(*f, b);
  }
  return 0;
}

}  // namespace host::cache
