// A filtered count over a table of 1,000,000 records through the public API: the condition
// answered by the engine's filter code, the same condition answered record by record by the
// expression evaluator, and an unfiltered walk over the same records as the floor, in one run.
// The counters give each per record and the ratios (evaluator / code, code / walk).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "dbf_writer.h"
#include "orval/database.h"
#include "scratch_dir.h"

namespace {

constexpr uint32_t kRecords = 1000000;
// AMOUNT runs from 0.25 to 250,000.00: this selects 1% of the records.
constexpr char kByCode[] = "AMOUNT > 247500";
constexpr char kByEvaluator[] = "AMOUNT + 0 > 247500";
constexpr uint32_t kSelected = 10000;

class Table {
 public:
  Table() {
    dir_ = MakeScratchDir("orval-filter-bench");
    setenv("HOME", dir_.c_str(), 1);
    unsetenv("ORVAL_CONFIG");
    unsetenv("XDG_CONFIG_HOME");
    DbfSpec spec;
    spec.fields = {{"NAME", 'C', 20}, {"AMOUNT", 'N', 10, 2}, {"FLAG", 'L', 1}};
    spec.records.reserve(kRecords);
    char record[64];
    for (uint32_t n = 1; n <= kRecords; ++n) {
      std::snprintf(record, sizeof record, " CUSTOMER %-11u%10.2f%c", n, n * 0.25, n % 2 ? 'T' : 'F');
      spec.records.push_back(record);
    }
    WriteDbf(dir_ + "/SCAN.DBF", spec);
    if (!orval::Engine::Start({}, &engine_).ok() || !orval::Database::Open(engine_.get(), dir_, &db_).ok() ||
        !db_->OpenTable("SCAN", {.readOnly = true}, &cursor_).ok())
      std::abort();
  }
  ~Table() {
    cursor_.reset();
    db_.reset();
    engine_.reset();
    std::remove((dir_ + "/SCAN.DBF").c_str());
    rmdir(dir_.c_str());
  }
  orval::Cursor& cursor() { return *cursor_; }

 private:
  std::string dir_;
  std::unique_ptr<orval::Engine> engine_;
  std::unique_ptr<orval::Database> db_;
  std::unique_ptr<orval::Cursor> cursor_;
};

// The records the cursor delivers, walked.
uint32_t Walk(orval::Cursor& c) {
  uint32_t n = 0;
  for (orval::Status s = c.First(); s.ok(); s = c.Next()) ++n;
  return n;
}

double Seconds(orval::Cursor& c, const char* condition, uint32_t expected) {
  using Clock = std::chrono::steady_clock;
  if (condition ? !c.SetFilter(condition).ok() : !c.ClearFilter().ok()) std::abort();
  const Clock::time_point start = Clock::now();
  uint32_t count = 0;
  if (!c.VisibleCount(&count).ok()) std::abort();
  if (!condition) count = Walk(c);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (count != expected) std::abort();
  return seconds;
}

void BM_FilterCodeAgainstEvaluator(benchmark::State& state) {
  static Table table;
  orval::Cursor& c = table.cursor();
  double code = 0, evaluator = 0, walk = 0;
  for (auto _ : state) {
    const double once = Seconds(c, kByCode, kSelected);
    code += once;
    evaluator += Seconds(c, kByEvaluator, kSelected);
    walk += Seconds(c, nullptr, kRecords);
    state.SetIterationTime(once);
  }
  const double records = static_cast<double>(state.iterations()) * kRecords;
  state.counters["code_ns"] = code * 1e9 / records;
  state.counters["evaluator_ns"] = evaluator * 1e9 / records;
  state.counters["walk_ns"] = walk * 1e9 / records;
  state.counters["evaluator/code"] = evaluator / code;
  state.counters["code/walk"] = code / walk;
  state.SetItemsProcessed(static_cast<int64_t>(records));
}
BENCHMARK(BM_FilterCodeAgainstEvaluator)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
