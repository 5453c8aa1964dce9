// Record reads (in order and at random) and appends of a DBF file object, exclusive (through
// the block cache) and shared (written straight to the file), a sequential read of a large
// table held in the block cache against plain pread calls on the same file, and the reopen of
// an untouched table whose parked object comes back with its blocks against a fresh open.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/binding.h"
#include "file_times.h"
#include "frame/driver_globals.h"
#include "scratch_dir.h"
#include "storage/dbf/dbf_file.h"
#include "storage/dbf/dbf_header_image.h"
#include "storage/lock/lock_manager.h"

extern "C" void OrvalSetCacheLimitKb(uint32_t kb);

namespace {

constexpr uint32_t kRecords = 100000;

struct Table {
  std::string dir;
  std::string path;
  DbfFile* file = nullptr;
  TableLock* lock = nullptr;
};

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  if (EngineLdOpenDefault(&g_driver.langDriver) != 0) std::abort();
  if (LockManagerCreate(0, 1, 1, &g_driver.lockManager) != 0) std::abort();
}

// A table of records of recordWidth bytes (one C field per 254 bytes) with `records` records.
Table Make(uint32_t records, uint32_t recordWidth, uint16_t shareMode) {
  Setup();
  Table t;
  t.dir = MakeScratchDir("bench_dbf");
  t.path = t.dir + "/B.DBF";
  std::vector<std::string> names;
  std::vector<dbf::NewField> fields;
  for (uint32_t left = recordWidth - 1; left > 0;) {
    uint32_t w = left > 254 ? 254 : left;
    char name[12];
    std::snprintf(name, sizeof name, "F%zu", names.size() + 1);
    names.emplace_back(name);
    left -= w;
    fields.push_back({nullptr, PhysCharacter, static_cast<uint8_t>(w), 0, 0});
  }
  for (size_t i = 0; i < fields.size(); ++i) fields[i].name = names[i].c_str();
  std::vector<uint8_t> image(dbf::NewFileSize(static_cast<uint16_t>(fields.size())));
  dbf::BuildNewTable(fields.data(), static_cast<uint16_t>(fields.size()), 4, 0, 0, 2026, 12, 22, image.data(),
                     image.size());
  StoreLe32(image.data() + dbf::kRecordCount, records);
  image.pop_back();
  FILE* out = std::fopen(t.path.c_str(), "wb");
  std::fwrite(image.data(), 1, image.size(), out);
  std::vector<uint8_t> record(recordWidth, 'x');
  record[0] = ' ';
  for (uint32_t i = 0; i < records; ++i) std::fwrite(record.data(), 1, record.size(), out);
  std::fputc(dbf::kEofByte, out);
  std::fclose(out);
  uint16_t hasProductionIndex = 0;
  if (OpenDbfFile(t.path.c_str(), 0, shareMode, &t.file, &hasProductionIndex, &t.lock, 0, nullptr) != 0) std::abort();
  return t;
}

void Drop(Table& t) {
  t.lock->ops->Release(t.lock);
  t.file->ops->Close(t.file);
  EngineCacheReleaseClass(kCacheClassDbf);
  std::remove(t.path.c_str());
  rmdir(t.dir.c_str());
}

void BM_ReadInOrder(benchmark::State& state) {
  Table t = Make(kRecords, static_cast<uint32_t>(state.range(0)), static_cast<uint16_t>(state.range(1)));
  uint32_t n = 0;
  for (auto _ : state) {
    n = n % kRecords + 1;
    uint8_t* record = nullptr;
    if (t.file->ops->ReadRecord(t.file, n, &record) != 0) std::abort();
    benchmark::DoNotOptimize(record[0]);
  }
  state.SetItemsProcessed(state.iterations());
  Drop(t);
}
BENCHMARK(BM_ReadInOrder)->ArgNames({"recordLength", "exclusive"})->Args({100, 1})->Args({100, 0})->Args({1000, 1});

void BM_ReadAtRandom(benchmark::State& state) {
  Table t = Make(kRecords, 100, static_cast<uint16_t>(state.range(0)));
  uint32_t seed = 12345;
  for (auto _ : state) {
    seed = seed * 1103515245u + 12345u;
    uint8_t* record = nullptr;
    if (t.file->ops->ReadRecord(t.file, seed % kRecords + 1, &record) != 0) std::abort();
    benchmark::DoNotOptimize(record[0]);
  }
  state.SetItemsProcessed(state.iterations());
  Drop(t);
}
BENCHMARK(BM_ReadAtRandom)->ArgNames({"exclusive"})->Arg(1)->Arg(0);

void BM_Append(benchmark::State& state) {
  Table t = Make(0, 100, static_cast<uint16_t>(state.range(0)));
  for (auto _ : state) {
    uint32_t first = 0;
    uint8_t* record = nullptr;
    if (t.file->ops->AppendRecords(t.file, 1, &first) != 0) std::abort();
    if (t.file->ops->GetRecordForUpdate(t.file, first, &record, 0) != 0) std::abort();
    std::memset(record, 'y', t.file->recordLength);
    record[0] = ' ';
    if (t.file->ops->ReleaseRecord(t.file, 1) != 0) std::abort();
  }
  if (t.file->ops->Flush(t.file) != 0) std::abort();
  state.SetItemsProcessed(state.iterations());
  Drop(t);
}
BENCHMARK(BM_Append)->ArgNames({"exclusive"})->Arg(1)->Arg(0);

// One pass of ReadRecord over a 1,000,000-record table whose blocks all sit in the block cache
// (a pass before timing fills it), then one pass of pread calls reading the same records from
// the same file. The benchmark's time is the ReadRecord pass; the counters give both per record
// and their ratio (ReadRecord / pread).
void BM_SequentialReadAgainstPread(benchmark::State& state) {
  constexpr uint32_t kLargeTable = 1000000;
  constexpr uint32_t kRecordLength = 100;
  Table t = Make(kLargeTable, kRecordLength, 1);
  OrvalSetCacheLimitKb(static_cast<uint32_t>((uint64_t{kLargeTable} * kRecordLength) / 1024 + 16 * 1024));
  auto readAll = [&t] {
    for (uint32_t n = 1; n <= kLargeTable; ++n) {
      uint8_t* record = nullptr;
      if (t.file->ops->ReadRecord(t.file, n, &record) != 0) std::abort();
      benchmark::DoNotOptimize(record[0]);
    }
  };
  readAll();
  int fd = open(t.path.c_str(), O_RDONLY);
  if (fd < 0) std::abort();
  const off_t first = t.file->headerLength;
  std::vector<uint8_t> buffer(kRecordLength);
  using Clock = std::chrono::steady_clock;
  double cacheSeconds = 0, preadSeconds = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    readAll();
    Clock::time_point middle = Clock::now();
    for (uint32_t n = 0; n < kLargeTable; ++n) {
      if (pread(fd, buffer.data(), kRecordLength, first + off_t{n} * kRecordLength) != kRecordLength) std::abort();
      benchmark::DoNotOptimize(buffer[0]);
    }
    Clock::time_point end = Clock::now();
    double cache = std::chrono::duration<double>(middle - start).count();
    cacheSeconds += cache;
    preadSeconds += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(cache);
  }
  close(fd);
  double records = static_cast<double>(state.iterations()) * kLargeTable;
  state.counters["ReadRecord_ns"] = cacheSeconds * 1e9 / records;
  state.counters["pread_ns"] = preadSeconds * 1e9 / records;
  state.counters["ratio"] = cacheSeconds / preadSeconds;
  state.SetItemsProcessed(static_cast<int64_t>(records));
  Drop(t);
  OrvalSetCacheLimitKb(0);
}
BENCHMARK(BM_SequentialReadAgainstPread)->UseManualTime()->Unit(benchmark::kMillisecond);

// Open, a read of every record and the close of a 20,000-record table last written long ago,
// exclusively: once taking back the parked object, which finds the table's blocks in the cache
// (after a check of the file), once opening it afresh (the parked object destroyed first), which
// reads the header, builds the object and reads every block again. The benchmark's time is the
// reopen; the counters give both per round and their ratio (reopen / fresh open).
void BM_ReopenUntouchedAgainstFresh(benchmark::State& state) {
  constexpr uint32_t kTable = 20000;
  Table t = Make(kTable, 100, 1);
  if (!testenv::SetFileTimes(t.path)) std::abort();
  auto round = [&t](bool fresh) {
    t.lock->ops->Release(t.lock);
    t.file->ops->Close(t.file);
    if (fresh) EngineCacheReleaseClass(kCacheClassDbf);
    uint16_t hasProductionIndex = 0;
    if (OpenDbfFile(t.path.c_str(), 0, 1, &t.file, &hasProductionIndex, &t.lock, 0, nullptr) != 0) std::abort();
    for (uint32_t n = 1; n <= kTable; ++n) {
      uint8_t* record = nullptr;
      if (t.file->ops->ReadRecord(t.file, n, &record) != 0) std::abort();
      benchmark::DoNotOptimize(record[0]);
    }
  };
  round(true);
  using Clock = std::chrono::steady_clock;
  double reopenSeconds = 0, freshSeconds = 0;
  for (auto _ : state) {
    // Each round parks the object of the round before: the fresh one left its blocks cached.
    Clock::time_point start = Clock::now();
    round(false);
    Clock::time_point middle = Clock::now();
    round(true);
    Clock::time_point end = Clock::now();
    double reopen = std::chrono::duration<double>(middle - start).count();
    reopenSeconds += reopen;
    freshSeconds += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(reopen);
  }
  double rounds = static_cast<double>(state.iterations());
  state.counters["reopen_us"] = reopenSeconds * 1e6 / rounds;
  state.counters["fresh_us"] = freshSeconds * 1e6 / rounds;
  state.counters["ratio"] = reopenSeconds / freshSeconds;
  Drop(t);
}
BENCHMARK(BM_ReopenUntouchedAgainstFresh)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
