// Exact seeks of random keys in a tag of 1,000,000 C(20) keys built by inserting them one by one,
// with every node in the block cache, against std::lower_bound over the same keys held sorted in
// memory, in the same run. The counters give the time of a seek, of a lower_bound, their ratio,
// the blocks a seek asks of the cache and the depth of the tree. The file is opened shared. The
// tag variant skips the update-counter check (as a holder of the file opened exclusively, or
// read alone, does); the checked variant reads the counter byte from the file before every
// seek, as a reader beside other programs does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "frame/driver_globals.h"
#include "scratch_dir.h"
#include "storage/index/index_create.h"
#include "storage/index/index_file.h"
#include "storage/index/index_tag.h"

extern "C" void OrvalSetCacheLimitKb(uint32_t kb);

namespace {

constexpr uint32_t kKeys = 1000000;
constexpr uint16_t kKeyLength = 20;
using Key = std::array<uint8_t, kKeyLength>;

struct Fixture {
  std::string dir;
  IndexTag* tag = nullptr;
  std::vector<Key> keys;    // in insertion order
  std::vector<Key> sorted;  // the same, sorted
};

Key RandomKey(std::mt19937_64& random) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  Key k;
  for (uint8_t& c : k) c = static_cast<uint8_t>(kLetters[random() % (sizeof kLetters - 1)]);
  return k;
}

Fixture& Get() {
  static Fixture f;
  if (f.tag) return f;
  if (EngineLdOpenDefault(&g_driver.langDriver) != 0) std::abort();
  f.dir = MakeScratchDir("bench_index");
  const std::string path = f.dir + "/BENCH.MDX";
  OrvalSetCacheLimitKb(256 * 1024);
  NewMdxFile file{path.c_str(), "BENCH", 8, false, 0, 0};
  NewTagDefinition d{"CODE", "CODE", nullptr, 'C', kKeyLength, false, false, 0};
  if (AddMdxTag(file, d) != 0) std::abort();
  FieldDesc field{};
  field.number = 1;
  std::strcpy(field.name, "CODE");
  field.type = 0x201;
  field.units1 = field.length = kKeyLength;
  field.offset = 1;
  TagOpenRequest request{};
  request.indexPath = path.c_str();
  request.shareMode = 0;
  request.fields = &field;
  request.fieldCount = 1;
  IndexTag* tags[1] = {};
  uint16_t count = 0;
  if (OpenTags(request, tags, 1, &count) != 0) std::abort();
  f.tag = tags[0];
  std::mt19937_64 random(1234567);
  uint8_t current[kKeyLength];
  TagPath p{};
  p.key = current;
  f.tag->noCounterCheck = 1;
  for (uint32_t r = 1; r <= kKeys; ++r) {
    const Key k = RandomKey(random);
    f.keys.push_back(k);
    const SearchRequest s{k.data(), kKeyLength, 0, r, kSeekInsertion, 0};
    uint16_t exact = 0;
    const Result found = f.tag->ops->Seek(f.tag, &p, &s, &exact);
    if (found != 0 && found != ErrRecordFiltered) std::abort();
    if (f.tag->ops->InsertKey(f.tag, &p, k.data(), r) != 0) std::abort();
  }
  f.sorted = f.keys;
  std::sort(f.sorted.begin(), f.sorted.end());
  return f;
}

void SeekAgainstLowerBound(benchmark::State& state, bool counterCheck) {
  Fixture& f = Get();
  IndexTag* t = f.tag;
  t->noCounterCheck = counterCheck ? 0 : 1;
  std::mt19937_64 random(42);
  std::vector<const Key*> probes(1 << 16);
  for (const Key*& k : probes) k = &f.keys[random() % f.keys.size()];
  uint8_t current[kKeyLength];
  TagPath p{};
  p.key = current;
  auto seekAll = [&] {
    for (const Key* k : probes) {
      const SearchRequest s{k->data(), kKeyLength, 0, 0, kSeekFirstEqual, 0};
      uint16_t exact = 0;
      if (t->ops->Seek(t, &p, &s, &exact) != 0 || !exact) std::abort();
    }
  };
  seekAll();  // warm: every node on these paths is in the cache
  using Clock = std::chrono::steady_clock;
  double seekSeconds = 0, boundSeconds = 0;
  uint64_t requests = 0;
  for (auto _ : state) {
    const uint32_t before = t->file->blockRequests;
    const Clock::time_point start = Clock::now();
    seekAll();
    const Clock::time_point middle = Clock::now();
    for (const Key* k : probes) {
      auto it = std::lower_bound(f.sorted.begin(), f.sorted.end(), *k);
      benchmark::DoNotOptimize(it);
    }
    const Clock::time_point end = Clock::now();
    requests += t->file->blockRequests - before;
    const double seek = std::chrono::duration<double>(middle - start).count();
    seekSeconds += seek;
    boundSeconds += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(seek);
  }
  const double seeks = static_cast<double>(state.iterations()) * static_cast<double>(probes.size());
  state.counters["seek_us"] = seekSeconds * 1e6 / seeks;
  state.counters["lower_bound_us"] = boundSeconds * 1e6 / seeks;
  state.counters["ratio"] = seekSeconds / boundSeconds;
  state.counters["blocks_per_seek"] = static_cast<double>(requests) / seeks;
  state.counters["depth"] = p.depth;
  state.SetItemsProcessed(static_cast<int64_t>(seeks));
}

void BM_TagSeekAgainstLowerBound(benchmark::State& state) { SeekAgainstLowerBound(state, false); }
void BM_CheckedTagSeekAgainstLowerBound(benchmark::State& state) { SeekAgainstLowerBound(state, true); }
BENCHMARK(BM_TagSeekAgainstLowerBound)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckedTagSeekAgainstLowerBound)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
