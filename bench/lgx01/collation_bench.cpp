// The comparisons that index searches and key sorts run for every key.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "lgx01.h"

namespace {

const char* const kDrivers[] = {"VL437US0", "VL850ML0"};

// Pairs of keys that share a prefix of half their length, as neighbouring keys of a tag do.
std::vector<std::pair<std::string, std::string>> KeyPairs(size_t length) {
  // The fixed seed gives every run of a given length the same pairs, so drivers and comparisons
  // can be set against each other.
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::vector<std::pair<std::string, std::string>> pairs(1024);
  for (auto& [a, b] : pairs) {
    a.resize(length);
    for (char& c : a) c = static_cast<char>(letter(rng));
    b = a;
    // For length 10, bytes 0 to 4 stay equal and bytes 5 to 9 are drawn again.
    for (size_t i = length / 2; i < length; ++i) b[i] = static_cast<char>(letter(rng));
  }
  return pairs;
}

// Argument 0 is an index into kDrivers, argument 1 the key length; the pairs are made before the
// timed loop.
template <typename Compare>
void RunPairs(benchmark::State& state, Compare compare) {
  uint32_t ld = 0;
  if (Lgx01Open(kDrivers[state.range(0)], &ld) != 0) {
    state.SkipWithError("cannot open the driver");
    return;
  }
  const auto pairs = KeyPairs(static_cast<size_t>(state.range(1)));
  size_t i = 0;
  for (auto _ : state) {
    // The mask works because there are 1024 pairs, a power of two: after pair 1023 comes pair 0
    // again.
    const auto& [a, b] = pairs[i++ & 1023];
    benchmark::DoNotOptimize(compare(ld, reinterpret_cast<const uint8_t*>(a.data()),
                                     reinterpret_cast<const uint8_t*>(b.data()), static_cast<uint16_t>(a.size())));
  }
  // Counts one key length per comparison, not the bytes of both keys.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(1));
  Lgx01Close(ld);
}

void BM_KeyCollation(benchmark::State& state) { RunPairs(state, lgx01::CompareKeys); }

void BM_TextComparison(benchmark::State& state) {
  RunPairs(state, [](uint32_t ld, const uint8_t* a, const uint8_t* b, uint16_t n) {
    // Both keys of a pair have the same length, so n serves for each text.
    return lgx01::CompareTexts(ld, a, n, b, n, true);
  });
}

BENCHMARK(BM_KeyCollation)->ArgsProduct({{0, 1}, {10, 100}});
BENCHMARK(BM_TextComparison)->ArgsProduct({{0, 1}, {10, 100}});

}  // namespace
