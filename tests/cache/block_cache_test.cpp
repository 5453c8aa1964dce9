// The engine's block cache on its own, with a fake file object whose "disk" is a vector of
// blocks and whose callbacks count what the cache asks of them.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "engine/binding.h"

// The limit is given in kilobytes, and with the 1 KB blocks used here that is also the number of
// blocks that fit.
extern "C" void OrvalSetCacheLimitKb(uint32_t kb);

namespace {

constexpr uint32_t kBlock = 1024;

struct FakeFile {
  // Self casts the address of this member back to the whole object, so nothing may be placed
  // before it.
  CacheClient client{};  // first, as the cache expects
  // Holds only blocks that were written back, so disk.count(b) tells a test whether block b has
  // ever left the cache.
  std::map<uint32_t, std::vector<uint8_t>> disk;
  std::vector<uint32_t> reads;                             // one entry per block read, in order
  std::vector<std::pair<uint32_t, uint32_t>> multiReads;   // (first, count)
  std::vector<uint32_t> writes;                            // one entry per block written
  std::vector<std::pair<uint32_t, uint32_t>> multiWrites;  // (first, count)
  int flushHeaders = 0;
  // Both write callbacks test this before they log anything, so a refused write leaves no trace in
  // writes, multiWrites or disk.
  bool failWrites = false;
  // Filled in by EngineCacheOpenFile. The key exhaustion test uses 0 to mark a file that no longer
  // has a key of its own.
  uint8_t key = 0;
  // Receives blockSize on open and pinnedHandle when a block is taken with a pin. A test that
  // keeps a pin across later pinning calls copies the handle out first.
  CacheFileRecord record{};
  // Called from FlushHeader: dirties block 1 the way an exclusively held table writes its header.
  bool headerIntoBlock1 = false;
};

FakeFile* Self(CacheClient* c) { return reinterpret_cast<FakeFile*>(c); }

// The low byte of the block number fills the whole block, so block 7 reads as 7s and block 300 as
// 44s (300 & 0xFF).
void Fill(uint8_t* buf, uint32_t block) { std::memset(buf, static_cast<int>(block & 0xFF), kBlock); }

Result ReadBlock(CacheClient* c, uint32_t block, uint8_t* buf) {
  FakeFile* f = Self(c);
  f->reads.push_back(block);
  auto it = f->disk.find(block);
  // A block that was never written is answered with its pattern instead of an error, so tests need
  // not prepare the disk.
  if (it == f->disk.end())
    Fill(buf, block);
  else
    std::memcpy(buf, it->second.data(), kBlock);
  return 0;
}

Result ReadBlocks(CacheClient* c, uint32_t first, uint8_t* buf, uint32_t count) {
  Self(c)->multiReads.push_back({first, count});
  // Going through ReadBlock logs each block as well: a run of 11 from block 10 gives one entry in
  // multiReads and eleven in reads.
  for (uint32_t i = 0; i < count; ++i) ReadBlock(c, first + i, buf + i * kBlock);
  return 0;
}

Result WriteBlock(CacheClient* c, uint32_t block, const uint8_t* buf) {
  FakeFile* f = Self(c);
  if (f->failWrites) return ErrWriteFailed;
  f->writes.push_back(block);
  // The bytes are copied, so later changes to the cache's buffer don't show up on the fake disk
  // until the block is written again.
  f->disk[block].assign(buf, buf + kBlock);
  return 0;
}

Result WriteBlocks(CacheClient* c, uint32_t first, const uint8_t* buf, uint32_t count) {
  FakeFile* f = Self(c);
  if (f->failWrites) return ErrWriteFailed;
  f->multiWrites.push_back({first, count});
  // Each block of the run is logged in writes too, which lets tests check the order of all written
  // blocks in one list, however they were grouped.
  for (uint32_t i = 0; i < count; ++i) WriteBlock(c, first + i, buf + i * kBlock);
  return 0;
}

// Can call back into the cache while a close is in progress: with headerIntoBlock1 set it pins
// block 1, changes it and releases it dirty, so the close has one more block to write after this
// returns.
Result FlushHeader(CacheClient* c) {
  FakeFile* f = Self(c);
  ++f->flushHeaders;
  if (f->headerIntoBlock1) {
    uint8_t* data = nullptr;
    if (Result r = EngineCacheGetBlock(f->key, 1, &f->record, &data, 1)) return r;
    data[0] = 'H';
    return EngineCacheReleaseDirty(f->key, f->record.pinnedHandle);
  }
  return 0;
}

const CacheClientOps kOps = {
    .ReadBlock = ReadBlock,
    .WriteBlock = WriteBlock,
    .ReadBlocks = ReadBlocks,
    .WriteBlocks = WriteBlocks,
    .FlushHeader = FlushHeader,
};
// An owner without the optional multi-block write.
const CacheClientOps kSingleOps = {
    .ReadBlock = ReadBlock,
    .WriteBlock = WriteBlock,
    .ReadBlocks = ReadBlocks,
    .WriteBlocks = nullptr,
    .FlushHeader = FlushHeader,
};

// Gives each test a 64 KB limit and flushes the files still listed in open_ afterwards. The cache
// works with pointers into the FakeFile objects, so these must stay at the same address and
// outlive their registration.
class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override { OrvalSetCacheLimitKb(64); }
  void TearDown() override {
    // Runs before files_ is destroyed, because the flush may still call the write callbacks of
    // these objects.
    for (FakeFile* f : open_) EngineCacheFlushFile(f->key);
    OrvalSetCacheLimitKb(0);
  }
  FakeFile& Make() { return files_.emplace_back(); }
  // The ops and knownBlocks are set before the cache sees the client. The 1 passed on open must
  // come back as a block size of 1024.
  FakeFile* Open(FakeFile& f, const CacheClientOps* ops = &kOps, uint32_t knownBlocks = 1000) {
    f.client.ops = ops;
    f.client.knownBlocks = knownBlocks;
    EXPECT_EQ(EngineCacheOpenFile(&f.client, 1, &f.record, &f.key), 0);
    EXPECT_EQ(f.record.blockSize, kBlock);
    open_.push_back(&f);
    return &f;
  }
  void Close(FakeFile& f) {
    EXPECT_EQ(EngineCacheFlushFile(f.key), 0);
    // Taking the file off the list keeps TearDown from flushing a key that has already been given
    // up.
    std::erase(open_, &f);
  }
  // Takes a block for modification, writes `byte` at its start and releases it dirty.
  static void Dirty(FakeFile& f, uint32_t block, uint8_t byte) {
    uint8_t* data = nullptr;
    // The last argument 1 asks for a pin, which is what makes pinnedHandle valid for the release
    // below. A failing ASSERT here leaves only this helper, and the calling test runs on.
    ASSERT_EQ(EngineCacheGetBlock(f.key, block, &f.record, &data, 1), 0);
    data[0] = byte;
    ASSERT_EQ(EngineCacheReleaseDirty(f.key, f.record.pinnedHandle), 0);
  }
  std::vector<FakeFile*> open_;
  // A deque doesn't move its elements when it grows at the end, so references returned by Make
  // stay valid when a test makes another file.
  std::deque<FakeFile> files_;
};

TEST_F(CacheTest, ReadsOnceAndHitsAfterwards) {
  FakeFile& f = Make();
  Open(f);
  uint8_t* a = nullptr;
  ASSERT_EQ(EngineCacheGetBlock(f.key, 7, &f.record, &a, 0), 0);
  EXPECT_EQ(a[0], 7);
  uint8_t* b = nullptr;
  ASSERT_EQ(EngineCacheGetBlock(f.key, 7, &f.record, &b, 0), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(f.reads, std::vector<uint32_t>{7});
  // FindBlock only looks at what is already cached: block 8 gives null and, as the count below
  // shows, causes no read.
  EXPECT_EQ(EngineCacheFindBlock(f.key, 7), a);
  EXPECT_EQ(EngineCacheFindBlock(f.key, 8), nullptr);
  EXPECT_EQ(f.reads.size(), 1u);
}

TEST_F(CacheTest, NewBlockReadsNothingAndIsZeroed) {
  FakeFile& f = Make();
  Open(f);
  uint8_t* data = nullptr;
  ASSERT_EQ(EngineCacheNewBlock(f.key, 3, &f.record, &data, 1), 0);
  EXPECT_TRUE(f.reads.empty());
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[kBlock - 1], 0);
  data[0] = 'n';
  ASSERT_EQ(EngineCacheReleaseDirty(f.key, f.record.pinnedHandle), 0);
  uint8_t* again = nullptr;
  // A second request for the same block as new finds it in the cache and must return the existing
  // bytes, not clear them again.
  ASSERT_EQ(EngineCacheNewBlock(f.key, 3, &f.record, &again, 1), 0);
  EXPECT_EQ(again[0], 'n');
  ASSERT_EQ(EngineCacheUnpin(f.key, f.record.pinnedHandle), 0);
}

// Under pressure dirty blocks leave through their owner's write-back with their bytes, while
// a pinned block stays in place however much else passes through.
TEST_F(CacheTest, PressureEvictsDirtyThroughWriteBackAndNeverAPinnedBlock) {
  OrvalSetCacheLimitKb(4);
  FakeFile& f = Make();
  // These ops have no WriteBlocks, so every write-back goes through WriteBlock one block at a
  // time.
  Open(f, &kSingleOps);
  uint8_t* pinned = nullptr;
  ASSERT_EQ(EngineCacheGetBlock(f.key, 1, &f.record, &pinned, 1), 0);
  // Dirty overwrites pinnedHandle in the record on each call, so the handle needed for the release
  // at the end is saved here.
  uint16_t pinHandle = f.record.pinnedHandle;
  pinned[0] = 'P';
  // The pinned block holds one of the four places, which leaves three for these 39 blocks. The
  // last three, 38 to 40, are still cached when the loop ends.
  for (uint32_t b = 2; b <= 40; ++b) Dirty(f, b, static_cast<uint8_t>(100 + b));
  EXPECT_EQ(pinned[0], 'P');
  EXPECT_EQ(EngineCacheFindBlock(f.key, 1), pinned);
  // At most four blocks fit: everything but the last three dirty ones went to disk.
  for (uint32_t b = 2; b <= 37; ++b) {
    ASSERT_TRUE(f.disk.count(b)) << b;
    EXPECT_EQ(f.disk[b][0], 100 + b);
  }
  EXPECT_FALSE(f.disk.count(1));
  // The evicted blocks come back from disk with their written bytes.
  uint8_t* data = nullptr;
  ASSERT_EQ(EngineCacheGetBlock(f.key, 2, &f.record, &data, 0), 0);
  EXPECT_EQ(data[0], 102);
  // Only this release marks block 1 dirty. The change to 'P' was made under the pin, and Close can
  // now write it.
  ASSERT_EQ(EngineCacheReleaseDirty(f.key, pinHandle), 0);
  Close(f);
  EXPECT_EQ(f.disk[1][0], 'P');
  for (uint32_t b = 38; b <= 40; ++b) EXPECT_EQ(f.disk[b][0], 100 + b);
}

TEST_F(CacheTest, AllBlocksPinnedOvercommitsInsteadOfFailing) {
  OrvalSetCacheLimitKb(2);
  FakeFile& f = Make();
  Open(f);
  std::vector<uint16_t> handles;
  for (uint32_t b = 1; b <= 64; ++b) {
    uint8_t* data = nullptr;
    // From the third block on there is nothing to evict, since all earlier ones are pinned, yet
    // the call has to succeed and go beyond the limit of two.
    ASSERT_EQ(EngineCacheGetBlock(f.key, b, &f.record, &data, 1), 0);
    data[1] = static_cast<uint8_t>(b);
    handles.push_back(f.record.pinnedHandle);
  }
  for (uint32_t b = 1; b <= 64; ++b) EXPECT_EQ(EngineCacheFindBlock(f.key, b)[1], b);
  for (uint16_t h : handles) ASSERT_EQ(EngineCacheUnpin(f.key, h), 0);
  // Unpin sets no dirty mark, so giving these blocks back causes no write.
  EXPECT_TRUE(f.writes.empty());
}

TEST_F(CacheTest, FailedWriteBackDropsTheBlock) {
  OrvalSetCacheLimitKb(2);
  FakeFile& f = Make();
  Open(f, &kSingleOps);
  Dirty(f, 1, 'a');
  // Set only after block 1 is dirty in the cache, so the failure strikes at its eviction and not
  // at its release.
  f.failWrites = true;
  Dirty(f, 2, 'b');
  // The asserts inside Dirty also show that the failed write of block 1 is not reported to the
  // caller asking for block 3.
  Dirty(f, 3, 'c');  // evicts block 1; its write fails and it is dropped
  // Writes work again before TearDown, which still has the dirty blocks 2 and 3 to flush.
  f.failWrites = false;
  EXPECT_EQ(EngineCacheFindBlock(f.key, 1), nullptr);
  EXPECT_FALSE(f.disk.count(1));
}

TEST_F(CacheTest, UnpinKeepsChangedBytesAndAnEarlierDirtyMark) {
  FakeFile& f = Make();
  Open(f);
  Dirty(f, 5, 'd');
  uint8_t* data = nullptr;
  ASSERT_EQ(EngineCacheGetBlock(f.key, 5, &f.record, &data, 1), 0);
  data[1] = 'e';
  // Unpin adds no dirty mark but doesn't clear the one left by Dirty either, so the 'e' written
  // under this pin reaches the disk together with the 'd' on close.
  ASSERT_EQ(EngineCacheUnpin(f.key, f.record.pinnedHandle), 0);
  EXPECT_EQ(EngineCacheDropFile(f.key), 0);  // a dirty block survives a drop
  ASSERT_NE(EngineCacheFindBlock(f.key, 5), nullptr);
  EXPECT_EQ(EngineCacheCloseFile(f.key), 0);
  EXPECT_EQ(f.disk[5][0], 'd');
  EXPECT_EQ(f.disk[5][1], 'e');
}

TEST_F(CacheTest, ReleaseNeedsAPinnedHandleOfThatFile) {
  FakeFile& f = Make();
  FakeFile& g = Make();
  Open(f);
  Open(g);
  uint8_t* data = nullptr;
  ASSERT_EQ(EngineCacheGetBlock(f.key, 1, &f.record, &data, 1), 0);
  // The refused call must leave the pin alone, or the correct release on the next line would fail.
  EXPECT_NE(EngineCacheUnpin(g.key, f.record.pinnedHandle), 0);
  EXPECT_EQ(EngineCacheUnpin(f.key, f.record.pinnedHandle), 0);
  // The one pin is already gone, so a second release of the same handle is an error.
  EXPECT_NE(EngineCacheUnpin(f.key, f.record.pinnedHandle), 0);
}

TEST_F(CacheTest, DropForgetsOnlyCleanUnpinnedBlocks) {
  FakeFile& f = Make();
  Open(f);
  uint8_t* data = nullptr;
  // The last argument 0 takes the block without a pin, so there is nothing to release and the
  // block can be dropped straight away.
  ASSERT_EQ(EngineCacheGetBlock(f.key, 1, &f.record, &data, 0), 0);  // clean
  Dirty(f, 2, 'x');
  ASSERT_EQ(EngineCacheGetBlock(f.key, 3, &f.record, &data, 1), 0);  // pinned
  // The handle is kept because the pin has to survive the drop and be released at the end.
  uint16_t h = f.record.pinnedHandle;
  ASSERT_EQ(EngineCacheDropFile(f.key), 0);
  EXPECT_EQ(EngineCacheFindBlock(f.key, 1), nullptr);
  EXPECT_NE(EngineCacheFindBlock(f.key, 2), nullptr);
  EXPECT_NE(EngineCacheFindBlock(f.key, 3), nullptr);
  ASSERT_EQ(EngineCacheUnpin(f.key, h), 0);
}

TEST_F(CacheTest, DiscardForgetsADirtyBlockWithoutWritingIt) {
  FakeFile& f = Make();
  Open(f);
  Dirty(f, 4, 'z');
  ASSERT_EQ(EngineCacheDiscardBlock(f.key, 4, &f.record), 0);
  EXPECT_EQ(EngineCacheFindBlock(f.key, 4), nullptr);
  ASSERT_EQ(EngineCacheCloseFile(f.key), 0);
  EXPECT_TRUE(f.writes.empty());
}

TEST_F(CacheTest, CloseWritesAscendingThenHeaderThenWhatTheHeaderDirtied) {
  FakeFile& f = Make();
  f.headerIntoBlock1 = true;
  Open(f, &kSingleOps);
  // Dirtied out of order on purpose, so that the ascending order of the writes can't come from the
  // order of use.
  Dirty(f, 9, 'i');
  Dirty(f, 3, 'c');
  Dirty(f, 6, 'f');
  ASSERT_EQ(EngineCacheCloseFile(f.key), 0);
  // Block 1 comes last although it has the lowest number: it becomes dirty only in FlushHeader,
  // after 3, 6 and 9 have been written, and needs a second pass.
  EXPECT_EQ(f.writes, (std::vector<uint32_t>{3, 6, 9, 1}));
  EXPECT_EQ(f.flushHeaders, 1);
  EXPECT_EQ(f.disk[1][0], 'H');
  // Still registered, and clean now.
  ASSERT_NE(EngineCacheFindBlock(f.key, 9), nullptr);
  // With the flag still set, the second close would dirty block 1 again through FlushHeader and
  // add a fifth write.
  f.headerIntoBlock1 = false;
  ASSERT_EQ(EngineCacheCloseFile(f.key), 0);
  EXPECT_EQ(f.writes.size(), 4u);
}

TEST_F(CacheTest, CloseRunsThroughMultiBlockWrites) {
  FakeFile& f = Make();
  Open(f);
  for (uint32_t b : {2u, 3u, 4u, 7u}) Dirty(f, b, 'r');
  ASSERT_EQ(EngineCacheCloseFile(f.key), 0);
  // Blocks 2 to 4 are adjacent and go out as one run of three. Block 7 stands alone and goes
  // through WriteBlock, so it is missing here but present in writes.
  EXPECT_EQ(f.multiWrites, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 3}}));
  EXPECT_EQ(f.writes, (std::vector<uint32_t>{2, 3, 4, 7}));
}

TEST_F(CacheTest, ReadAheadFollowsTheHintAndStopsAtKnownBlocks) {
  FakeFile& f = Make();
  Open(f, &kOps, 20);
  f.client.readAheadHint = 1;
  uint8_t* data = nullptr;
  ASSERT_EQ(EngineCacheGetBlock(f.key, 10, &f.record, &data, 0), 0);
  EXPECT_EQ(data[0], 10);
  // The run starts at the missed block and ends at block 20, the knownBlocks value: 20 - 10 + 1 =
  // 11 blocks.
  EXPECT_EQ(f.multiReads, (std::vector<std::pair<uint32_t, uint32_t>>{{10, 11}}));
  for (uint32_t b = 10; b <= 20; ++b) EXPECT_NE(EngineCacheFindBlock(f.key, b), nullptr);
  EXPECT_EQ(EngineCacheFindBlock(f.key, 21), nullptr);
  // Without the hint a miss reads one block.
  f.client.readAheadHint = 0;
  ASSERT_EQ(EngineCacheGetBlock(f.key, 1, &f.record, &data, 0), 0);
  EXPECT_EQ(f.reads.back(), 1u);
  EXPECT_EQ(EngineCacheFindBlock(f.key, 2), nullptr);
}

TEST_F(CacheTest, NoMultiBlockReadsWithoutMultiBlockWrites) {
  FakeFile& f = Make();
  Open(f, &kSingleOps, 20);
  f.client.readAheadHint = 1;
  uint8_t* data = nullptr;
  ASSERT_EQ(EngineCacheGetBlock(f.key, 10, &f.record, &data, 0), 0);
  // kSingleOps does have ReadBlocks and the hint is set. The missing WriteBlocks alone makes the
  // cache fall back to single reads.
  EXPECT_TRUE(f.multiReads.empty());
  EXPECT_EQ(f.reads, std::vector<uint32_t>{10});
}

TEST_F(CacheTest, WriteBehindSendsFullRunsWhileTheHintIsSet) {
  // Large enough for all 300 blocks, so no eviction write mixes with the write-behind runs.
  OrvalSetCacheLimitKb(1024);
  FakeFile& f = Make();
  Open(f);
  f.client.writeBehindHint = 1;
  for (uint32_t b = 1; b <= 300; ++b) Dirty(f, b, 'w');
  // 128 KB runs of 1 KB blocks, each written once the block after it was released.
  EXPECT_EQ(f.multiWrites, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 128}, {129, 128}}));
  f.client.writeBehindHint = 0;
  ASSERT_EQ(EngineCacheCloseFile(f.key), 0);
  // The two runs cover 256 blocks and the close writes the remaining 44, so each block is written
  // once.
  EXPECT_EQ(f.writes.size(), 300u);
}

// The parked objects in these tests are plain ints that count how often they were destroyed.
void DestroyCounter(void* object) { ++*static_cast<int*>(object); }

TEST_F(CacheTest, ParkFindUnparkAndReleaseClass) {
  int a = 0, b = 0;
  ASSERT_EQ(EngineCachePark("/T/A.DBF", kCacheClassDbf, &a, DestroyCounter), 0);
  ASSERT_EQ(EngineCachePark("/T/B.MDX", kCacheClassIndex, &b, DestroyCounter), 0);
  EXPECT_EQ(EngineCacheFindParked("/T/A.DBF", kCacheClassDbf), &a);
  EXPECT_EQ(EngineCacheFindParked("/T/A.DBF", kCacheClassIndex), nullptr);
  EXPECT_EQ(EngineCacheFindParked("/t/a.dbf", kCacheClassDbf), nullptr);  // keys compare exactly
  // Unparking hands the object back to the caller without destroying it, so a is still 0 after its
  // class is released below.
  EXPECT_EQ(EngineCacheUnparkFile("/T/A.DBF", kCacheClassDbf), &a);
  EXPECT_EQ(EngineCacheFindParked("/T/A.DBF", kCacheClassDbf), nullptr);
  EXPECT_EQ(EngineCacheReleaseClass(kCacheClassDbf), 0);
  EXPECT_EQ(EngineCacheReleaseClass(kCacheClassUnused), 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(EngineCacheReleaseClass(kCacheClassIndex), 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(EngineCacheFindParked("/T/B.MDX", kCacheClassIndex), nullptr);
}

TEST_F(CacheTest, ParkWithoutProcedureUsesTheClassWriteBack) {
  int a = 0;
  // Without a procedure of its own the object depends on the one registered for its class, and
  // class 0x1234 has none yet.
  EXPECT_NE(EngineCachePark("/T/C.DBF", 0x1234, &a, nullptr), 0);
  ASSERT_EQ(EngineCacheRegisterClass(0, nullptr, 0x1234, DestroyCounter), 0);
  ASSERT_EQ(EngineCachePark("/T/C.DBF", 0x1234, &a, nullptr), 0);
  EXPECT_EQ(EngineCacheReleaseClass(0x1234), 0);
  EXPECT_EQ(a, 1);
}

// A parked object keeps its registration; when every key is taken the oldest parked object is
// destroyed to free one.
struct ParkedFile {
  FakeFile file;
  bool destroyed = false;
};

// The flush gives the key back to the cache. Without it, destroying the object would free nothing
// for the file that is waiting to open.
void DestroyParkedFile(void* object) {
  auto* p = static_cast<ParkedFile*>(object);
  EngineCacheFlushFile(p->file.key);
  p->destroyed = true;
}

TEST_F(CacheTest, KeysRunOutOnlyWhenNothingIsParked) {
  // Keys are one byte and 0 stands for no key, which leaves 255. The vector gets its full size at
  // once, so the clients don't move after they are registered.
  std::vector<FakeFile> files(255);
  for (FakeFile& f : files) {
    f.client.ops = &kOps;
    ASSERT_EQ(EngineCacheOpenFile(&f.client, 1, &f.record, &f.key), 0);
  }
  FakeFile extra;
  extra.client.ops = &kOps;
  // Nothing is parked yet, so there is no object to destroy and the 256th open fails.
  EXPECT_EQ(EngineCacheOpenFile(&extra.client, 1, &extra.record, &extra.key), ErrNoMemory);
  ParkedFile parked;
  parked.file = files[0];
  // The parked copy now holds this key. Clearing it here keeps the final loop from flushing a key
  // that may belong to extra by then.
  files[0].key = 0;
  ASSERT_EQ(EngineCachePark("/T/P.DBF", kCacheClassDbf, &parked, DestroyParkedFile), 0);
  EXPECT_EQ(EngineCacheOpenFile(&extra.client, 1, &extra.record, &extra.key), 0);
  EXPECT_TRUE(parked.destroyed);
  EXPECT_EQ(EngineCacheFindParked("/T/P.DBF", kCacheClassDbf), nullptr);
  for (FakeFile& f : files)
    if (f.key) EngineCacheFlushFile(f.key);
  EngineCacheFlushFile(extra.key);
}

}  // namespace
