// Appending 100,000 records through a cursor to a table with a production index of three tags
// (character, numeric, date) against appending the same records to the same table without an
// index, in one run: the table held exclusively (records and nodes in the block cache) and
// shared with other programs (every change written through at once, under the locks). Then
// 100,000 changes of random records' indexed fields, against the same changes of the table
// without its index. The counters give records (changes) per second of each and the ratios
// (with index / without).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "abi/engine_database.h"
#include "cursor/table_cursor.h"
#include "engine/binding.h"
#include "expr/expr_globals.h"
#include "frame/driver_globals.h"
#include "scratch_dir.h"
#include "storage/dbf/dbf_header_image.h"
#include "storage/index/index_create.h"
#include "storage/lock/lock_manager.h"

namespace {

constexpr uint32_t kRecords = 100000;
constexpr uint32_t kChanges = 100000;
constexpr uint16_t kExclusive = 1;
constexpr uint16_t kShared = 0;

using Clock = std::chrono::steady_clock;

uint8_t g_workBuffer[2 * kWorkBufferHalf];

// Driver state an open needs, a database over a scratch directory, and tables made afresh.
class Tables {
 public:
  Tables() : dir_(MakeScratchDir("bench_modify")) {
    ops_.ExpandName = [](EngineDatabase*, const char* name, char* out) -> Result {
      std::strcpy(out, name);
      return 0;
    };
    db_.ops = &ops_;
    if (EngineLdOpenDefault(&g_driver.langDriver) != 0 || LockManagerCreate(0, 1, 1, &g_driver.lockManager) != 0 ||
        StartExpressionEngine(nullptr) != ExprOk)
      std::abort();
    g_driver.workBuffer = g_workBuffer;
    g_driver.workBufferHigh = g_workBuffer + kWorkBufferHalf;
  }
  ~Tables() { std::filesystem::remove_all(dir_); }

  // A new empty table NAME C(20), AMOUNT N(10,2), DAY D, with a production index of a tag on
  // each field when indexed. Every table has a name of its own: a closed table's objects stay
  // parked under its name.
  std::string Make(bool indexed) {
    const std::string name = (indexed ? "WITH" : "PLAIN") + std::to_string(++made_);
    const std::string path = dir_ + "/" + name + ".DBF", mdx = dir_ + "/" + name + ".MDX";
    const dbf::NewField fields[] = {
        {"NAME", PhysCharacter, 20, 0, 0}, {"AMOUNT", PhysNumeric, 10, 2, 0}, {"DAY", PhysDate, 8, 0, 0}};
    std::vector<uint8_t> file(dbf::NewFileSize(3));
    if (dbf::BuildNewTable(fields, 3, 4, 0, indexed ? 1 : 0, 2026, 12, 24, file.data(), file.size()) != 0) std::abort();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    if (indexed) {
      NewMdxFile index{mdx.c_str(), name.c_str(), 2, true, 0, 0};
      for (const NewTagDefinition& d : {NewTagDefinition{"NAME", "NAME", nullptr, 'C', 20, false, false, 0},
                                        NewTagDefinition{"AMOUNT", "AMOUNT", nullptr, 'N', 12, false, false, 0},
                                        NewTagDefinition{"DAY", "DAY", nullptr, 'D', 8, false, false, 0}})
        if (AddMdxTag(index, d) != 0) std::abort();
    }
    return path;
  }
  TableCursor* Open(const std::string& path, uint16_t shareMode) {
    TableCursor* c = nullptr;
    if (OpenTableCursor(&db_, 0, path.c_str(), "VELLO", 0, shareMode, 0, 0, &c) != 0) std::abort();
    return c;
  }

 private:
  std::string dir_;
  int made_ = 0;
  EngineDatabaseOps ops_{};
  EngineDatabase db_{};
};

Tables& TheTables() {
  static Tables tables;
  return tables;
}

// Record i: a name, an amount and a day that spread the keys over their tags; a salt gives it
// another name and amount.
std::string Image(uint32_t i, uint32_t salt = 0) {
  char record[64];
  std::snprintf(record, sizeof record, " CUSTOMER %08u%-3u%10.2f2026%02u%02u", (i * 2654435761u + salt) % 100000000u,
                salt % 1000, ((i + salt) % 50000) * 0.5, i % 12 + 1, i % 28 + 1);
  return std::string(record, 1 + 20 + 10 + 8);
}

double AppendSeconds(const std::string& path, uint16_t shareMode) {
  TableCursor* c = TheTables().Open(path, shareMode);
  const Clock::time_point start = Clock::now();
  for (uint32_t i = 0; i < kRecords; ++i) {
    const std::string record = Image(i);
    if (c->ops->InsertRecord(c, 0, reinterpret_cast<const uint8_t*>(record.data()), 0) != 0) std::abort();
  }
  if (c->ops->FlushTable(c, 0) != 0) std::abort();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (CloseCursor(c) != 0) std::abort();
  return seconds;
}

void Append(benchmark::State& state, uint16_t shareMode) {
  double indexed = 0, plain = 0;
  for (auto _ : state) {
    indexed += AppendSeconds(TheTables().Make(true), shareMode);
    plain += AppendSeconds(TheTables().Make(false), shareMode);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["indexed_per_s"] = kRecords * runs / indexed;
  state.counters["plain_per_s"] = kRecords * runs / plain;
  state.counters["ratio"] = indexed / plain;
}

void BM_AppendHeldExclusively(benchmark::State& state) { Append(state, kExclusive); }
BENCHMARK(BM_AppendHeldExclusively)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AppendShared(benchmark::State& state) { Append(state, kShared); }
BENCHMARK(BM_AppendShared)->Unit(benchmark::kMillisecond)->Iterations(1);

// Changes of random records: a new name and amount, so that two of the three tags move keys.
double ChangeSeconds(const std::string& path) {
  TableCursor* c = TheTables().Open(path, kExclusive);
  for (uint32_t i = 0; i < kRecords; ++i) {
    const std::string record = Image(i);
    if (c->ops->InsertRecord(c, 0, reinterpret_cast<const uint8_t*>(record.data()), 0) != 0) std::abort();
  }
  std::mt19937 random(42);
  const Clock::time_point start = Clock::now();
  for (uint32_t i = 0; i < kChanges; ++i) {
    const uint32_t n = 1 + random() % kRecords;
    const std::string record = Image(n, i + 1);
    if (c->ops->ModifyRecord(c, n, reinterpret_cast<const uint8_t*>(record.data()), 0, 0) != 0) std::abort();
  }
  if (c->ops->FlushTable(c, 0) != 0) std::abort();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (CloseCursor(c) != 0) std::abort();
  return seconds;
}

void BM_ChangeIndexedFields(benchmark::State& state) {
  double indexed = 0, plain = 0;
  for (auto _ : state) {
    indexed += ChangeSeconds(TheTables().Make(true));
    plain += ChangeSeconds(TheTables().Make(false));
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["indexed_per_s"] = kChanges * runs / indexed;
  state.counters["plain_per_s"] = kChanges * runs / plain;
  state.counters["ratio"] = indexed / plain;
}
BENCHMARK(BM_ChangeIndexedFields)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
