// Building a C(20) tag over 1,000,000 and 10,000,000 records through the public API (the keys
// scanned from the table, sorted by the engine's sort with a 64 MB budget and loaded into the
// tag), against the floor measured in the same run: the same keys copied out of the table's
// records into memory with their record numbers and sorted with std::sort. The build runs in a
// child process, whose peak resident memory is its own: build_s and floor_s are the two times,
// ratio their quotient, peak_MB the child's peak.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dbf_writer.h"
#include "measured_child.h"
#include "orval/database.h"
#include "orval/index.h"
#include "scratch_dir.h"

extern "C" void OrvalSetSortMemoryKb(uint32_t kb);

namespace {

constexpr uint32_t kBudgetKb = 64 * 1024;
constexpr size_t kKeyLength = 20;
constexpr size_t kRecordLength = 1 + kKeyLength + 10 + 1;  // flag, CODE, AMOUNT, ACTIVE
using Clock = std::chrono::steady_clock;
using Entry = std::array<uint8_t, 4 + kKeyLength>;  // record number big-endian, key

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// T.DBF of n records: CODE C(20) of capital letters, AMOUNT N(10,2), ACTIVE L; written as it is
// made, so that no copy of the table stays in memory.
void WriteTable(const std::string& path, uint32_t n) {
  DbfSpec spec;
  spec.fields = {{"CODE", 'C', kKeyLength}, {"AMOUNT", 'N', 10, 2}, {"ACTIVE", 'L', 1}};
  spec.languageId = 0x1B;
  std::vector<uint8_t> header = DbfBytes(spec);
  header.pop_back();  // the end-of-file byte goes after the records
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<uint8_t>(n >> (8 * i));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  std::vector<char> block;
  block.reserve(kRecordLength * 65536);
  for (uint32_t i = 0; i < n; ++i) {
    char record[kRecordLength + 1];
    record[0] = ' ';
    uint64_t h = Mix(i);
    for (size_t j = 0; j < kKeyLength; ++j) {
      if (j % 12 == 0) h = Mix(h + j);
      record[1 + j] = static_cast<char>('A' + h % 26);
      h /= 26;
    }
    std::snprintf(record + 1 + kKeyLength, 12, "%10.2f", static_cast<double>(i % 100000) / 4);
    record[kRecordLength - 1] = i % 2 ? 'T' : 'F';
    block.insert(block.end(), record, record + kRecordLength);
    if (block.size() >= kRecordLength * 65536) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
  out.put(0x1A);
}

// In the child: the tag CODE built over the table, timed; exits with 0 and the seconds written
// to fd when the tag holds a key for every record, or 1.
[[noreturn]] void BuildInChild(const std::string& dir, uint32_t n, int fd) {
  OrvalSetSortMemoryKb(kBudgetKb);
  std::unique_ptr<orval::Engine> engine;
  std::unique_ptr<orval::Database> db;
  std::unique_ptr<orval::Cursor> cursor;
  if (!orval::Engine::Start({}, &engine).ok() || !orval::Database::Open(engine.get(), dir, &db).ok() ||
      !db->OpenTable("T", {.readOnly = false, .exclusive = true}, &cursor).ok())
    _exit(1);
  const Clock::time_point start = Clock::now();
  const orval::Status built = cursor->AddIndex(orval::TagSpec{"CODE", "CODE", "", false, false, ""});
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::unique_ptr<orval::Index> index;
  uint32_t keys = 0;
  const bool good =
      built.ok() && orval::Index::Open(*cursor, "", &index).ok() && index->CountKeys(0, &keys).ok() && keys == n;
  if (write(fd, &seconds, sizeof seconds) != sizeof seconds) _exit(1);
  _exit(good ? 0 : 1);
}

// The floor: the keys copied out of the table's records with their record numbers, sorted by
// key and record number with std::sort, walked once.
double FloorSeconds(const std::string& path, uint32_t n) {
  const Clock::time_point start = Clock::now();
  std::ifstream in(path, std::ios::binary);
  std::vector<char> header(32 + 32 * 3 + 1);
  in.read(header.data(), static_cast<std::streamsize>(header.size()));
  std::vector<Entry> entries(n);
  std::vector<char> block(kRecordLength * 65536);
  for (uint32_t done = 0; done < n;) {
    const uint32_t count = std::min<uint32_t>(n - done, 65536);
    in.read(block.data(), static_cast<std::streamsize>(size_t{count} * kRecordLength));
    for (uint32_t i = 0; i < count; ++i) {
      Entry& e = entries[done + i];
      const uint32_t recNo = done + i + 1;
      e[0] = static_cast<uint8_t>(recNo >> 24);
      e[1] = static_cast<uint8_t>(recNo >> 16);
      e[2] = static_cast<uint8_t>(recNo >> 8);
      e[3] = static_cast<uint8_t>(recNo);
      std::memcpy(e.data() + 4, block.data() + size_t{i} * kRecordLength + 1, kKeyLength);
    }
    done += count;
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int c = std::memcmp(a.data() + 4, b.data() + 4, kKeyLength);
    return c != 0 ? c < 0 : std::memcmp(a.data(), b.data(), 4) < 0;
  });
  uint64_t sum = 0;
  for (const Entry& e : entries) sum += e[4];
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_BuildTagAgainstStdSort(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const std::string dir = MakeScratchDir("orval-build-bench");
  setenv("HOME", dir.c_str(), 1);
  unsetenv("ORVAL_CONFIG");
  unsetenv("XDG_CONFIG_HOME");
  const std::string table = dir + "/T.DBF", index = dir + "/T.MDX";
  WriteTable(table, n);
  double buildSeconds = 0, floorSeconds = 0;
  long peakKb = 0;
  for (auto _ : state) {
    std::remove(index.c_str());
    const ChildMeasure m = MeasureInChild([&](int fd) { BuildInChild(dir, n, fd); });
    if (!m.ok) {
      state.SkipWithError("the build failed or its tag misses keys");
      break;
    }
    const double seconds = m.seconds;
    const double floor = FloorSeconds(table, n);
    state.SetIterationTime(seconds);
    buildSeconds += seconds;
    floorSeconds += floor;
    peakKb = std::max(peakKb, m.peakKb);
  }
  std::remove(index.c_str());
  std::remove(table.c_str());
  rmdir(dir.c_str());
  if (state.iterations() == 0) return;
  state.counters["build_s"] = buildSeconds / static_cast<double>(state.iterations());
  state.counters["floor_s"] = floorSeconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = floorSeconds > 0 ? buildSeconds / floorSeconds : 0;
  state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_BuildTagAgainstStdSort)
    ->ArgName("records")
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
