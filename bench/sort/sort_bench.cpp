// The engine's sort service on 1,000,000 and 10,000,000 entries of a C(20) tag's key table (a
// 4-byte record number, a 20-byte key) with a 64 MB budget, against the floor measured in the
// same run: the same entries made in memory, sorted with std::sort and walked once. Both sides
// make the entries from the same generator and look at every sorted entry, so the difference
// is the sort. The sort runs in a child process, whose peak resident memory is its own:
// sort_s and std_sort_s are the two times, ratio their quotient, peak_MB the child's peak.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <vector>

#include "engine/binding.h"
#include "key_table_double.h"
#include "measured_child.h"

extern "C" void OrvalSetSortMemoryKb(uint32_t kb);

namespace {

constexpr uint32_t kBudgetKb = 64 * 1024;
constexpr size_t kEntrySize = 24;
using Entry = std::array<uint8_t, kEntrySize>;
using Clock = std::chrono::steady_clock;

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Entry i: record number i + 1, big-endian, then 20 capital letters.
void MakeEntry(uint64_t i, uint8_t* e) {
  const uint32_t recNo = static_cast<uint32_t>(i + 1);
  e[0] = static_cast<uint8_t>(recNo >> 24);
  e[1] = static_cast<uint8_t>(recNo >> 16);
  e[2] = static_cast<uint8_t>(recNo >> 8);
  e[3] = static_cast<uint8_t>(recNo);
  uint64_t h = Mix(i);
  for (size_t j = 0; j < 20; ++j) {
    if (j % 12 == 0) h = Mix(h + j);
    e[4 + j] = static_cast<uint8_t>('A' + h % 26);
    h /= 26;
  }
}

bool Before(const uint8_t* a, const uint8_t* b) {
  const int c = std::memcmp(a + 4, b + 4, 20);
  return c != 0 ? c < 0 : std::memcmp(a, b, 4) < 0;
}

// In the child: sorts n entries through the service and checks the order it writes. Exits
// with 0 and the seconds taken written to fd, or 1.
[[noreturn]] void SortInChild(uint64_t n, int fd) {
  OrvalSetSortMemoryKb(kBudgetKb);
  Entry last{};
  uint64_t seen = 0;
  bool ordered = true;
  KeyTableDouble table({4, 20, 0}, n, MakeEntry, [&](const uint8_t* entries, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, ++seen) {
      const uint8_t* e = entries + size_t{i} * kEntrySize;
      if (seen > 0 && !Before(last.data(), e)) ordered = false;
      std::memcpy(last.data(), e, kEntrySize);
    }
    return Result{0};
  });
  const SortParameters p = table.Parameters();
  const Clock::time_point start = Clock::now();
  const Result r = EngineSortTable(&p);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const bool good = r == 0 && ordered && seen == n;
  if (write(fd, &seconds, sizeof seconds) != sizeof seconds) _exit(1);
  _exit(good ? 0 : 1);
}

// The floor: the same entries made in memory, std::sort, one pass over the result.
double StdSortSeconds(uint64_t n) {
  const Clock::time_point start = Clock::now();
  std::vector<Entry> entries(n);
  for (uint64_t i = 0; i < n; ++i) MakeEntry(i, entries[i].data());
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return Before(a.data(), b.data()); });
  uint64_t sum = 0;
  for (const Entry& e : entries) sum += e[4];
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SortTableAgainstStdSort(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0));
  double sortSeconds = 0, floorSeconds = 0;
  long peakKb = 0;
  for (auto _ : state) {
    const ChildMeasure m = MeasureInChild([n](int fd) { SortInChild(n, fd); });
    if (!m.ok) {
      state.SkipWithError("the sort failed or wrote entries out of order");
      return;
    }
    const double seconds = m.seconds;
    const double floor = StdSortSeconds(n);
    state.SetIterationTime(seconds);
    sortSeconds += seconds;
    floorSeconds += floor;
    peakKb = std::max(peakKb, m.peakKb);
  }
  state.counters["sort_s"] = sortSeconds / static_cast<double>(state.iterations());
  state.counters["std_sort_s"] = floorSeconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = sortSeconds / floorSeconds;
  state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_SortTableAgainstStdSort)
    ->ArgName("entries")
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
