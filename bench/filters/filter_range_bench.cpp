// A filter over 1,000,000 records whose AMOUNT a tag of the production index keys, walked
// through the cursor adapter: the condition AMOUNT > limit answered by the optimiser's range
// scan of the tag, against the same condition evaluated record by record on a copy of the
// table without the index, in one run (both times and their ratio). The limit selects 0.1%,
// 1% and 10% of the records, so that the counters show the optimised cost growing with the
// matches (ns a match) while the evaluated one grows with the table (ns a record). Both
// tables are opened exclusively with "LOCAL SHARE" FALSE, as a program that keeps them to
// itself does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "abi/byte_order.h"
#include "abi/capability_records.h"
#include "abi/filter_tree.h"
#include "adapter/adapter_open.h"
#include "cursor/index_order.h"
#include "cursor/table_cursor.h"
#include "driver_alone.h"
#include "expr/filter_node.h"
#include "filter_tree_writer.h"
#include "scratch_dir.h"
#include "storage/dbf/dbf_file.h"
#include "storage/dbf/dbf_header_image.h"
#include "storage/index/index_create.h"

namespace {

constexpr uint32_t kRecords = 1000000;
constexpr double kStep = 0.25;  // record n holds AMOUNT n * kStep
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// KEYED.DBF with its AMOUNT tag and PLAIN.DBF, the same records without an index, written once
// per run in a scratch directory.
class Tables {
 public:
  Tables() {
    dir_ = MakeScratchDir("orval-filter-range-bench");
    Write("KEYED.DBF", true);
    Write("PLAIN.DBF", false);
    const std::string mdx = dir_ + "/KEYED.MDX";
    NewMdxFile file{mdx.c_str(), "KEYED", 8, true, 0, 0};
    NewTagDefinition tag{"AMOUNT", "AMOUNT", nullptr, 'N', 12, false, false, 0};
    if (AddMdxTag(file, tag) != 0) std::abort();
    Fill();
  }
  ~Tables() {
    for (const char* name : {"KEYED.DBF", "KEYED.MDX", "PLAIN.DBF"}) std::remove((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }
  CursorAdapter* Open(const char* table) {
    CursorAdapter* a = nullptr;
    const std::string path = dir_ + "/" + table;
    return OpenCursorAdapter(&driver_.db, path.c_str(), "VELLO", nullptr, nullptr, 0, {0, 1, 2, 0}, &a) == 0 ? a
                                                                                                             : nullptr;
  }

 private:
  void Write(const char* name, bool production) {
    const dbf::NewField fields[] = {{"NAME", PhysCharacter, 20, 0, 0}, {"AMOUNT", PhysNumeric, 10, 2, 0}};
    std::vector<uint8_t> header(dbf::NewFileSize(2));
    dbf::BuildNewTable(fields, 2, 4, 0, production ? 1 : 0, 2026, 12, 25, header.data(), header.size());
    const uint16_t length = LoadLe16(header.data() + dbf::kRecordLength);
    StoreLe32(header.data() + dbf::kRecordCount, kRecords);
    header.pop_back();
    std::FILE* f = std::fopen((dir_ + "/" + name).c_str(), "wb");
    std::fwrite(header.data(), 1, header.size(), f);
    std::vector<char> record(length + 1);
    for (uint32_t n = 1; n <= kRecords; ++n) {
      std::snprintf(record.data(), record.size(), " CUSTOMER %-10u%10.2f", n, n * kStep);
      std::fwrite(record.data(), 1, length, f);
    }
    std::fputc(dbf::kEofByte, f);
    std::fclose(f);
  }
  // Every record's key through the order, as appends give them.
  void Fill() {
    CursorAdapter* a = Open("KEYED.DBF");
    if (!a) std::abort();
    FillFirstOrder(a->tableCursor, kRecords);
    if (a->ops->Close(a) != 0) std::abort();
  }

  std::string dir_;
  DriverAlone driver_;
};

Tables& TheTables() {
  static Tables tables;
  return tables;
}

// AMOUNT > limit as the engine's filter tree; the engine compiles it into filter code.
std::vector<uint8_t> AmountAbove(double limit) {
  host::FilterTreeWriter w;
  std::vector<uint8_t> tree;
  if (!w.Finish(w.Binary(TreeGreater, w.Field(2, "AMOUNT"), w.Constant(LogFloat, &limit, sizeof limit)), &tree))
    std::abort();
  return tree;
}

// Sets the filter, walks what it lets through and drops it; the records walked.
uint32_t FilteredWalk(CursorAdapter* a, const std::vector<uint8_t>& tree, uint8_t* record, uint16_t* state) {
  void* handle = nullptr;
  if (a->ops->AddFilter(a, 0, 1, 0, tree.data(), nullptr, &handle) != 0 || a->ops->ActivateFilter(a, handle) != 0)
    std::abort();
  *state = static_cast<FilterNode*>(handle)->hasBitmap;
  a->ops->SetToBegin(a);
  uint32_t n = 0;
  while (a->ops->GetNextRecord(a, 0, record, nullptr) == 0) ++n;
  if (a->ops->DropFilter(a, handle) != 0) std::abort();
  return n;
}

void BM_RangeScanAgainstEvaluation(benchmark::State& state) {
  const auto selected = static_cast<uint32_t>(state.range(0));
  CursorAdapter* keyed = TheTables().Open("KEYED.DBF");
  CursorAdapter* plain = TheTables().Open("PLAIN.DBF");
  if (!keyed || !plain) {
    state.SkipWithError("open failed");
    return;
  }
  const std::vector<uint8_t> tree = AmountAbove((kRecords - selected) * kStep);
  std::vector<uint8_t> record(keyed->tableCursor->layout.recordLength);
  uint16_t keyedState = 0, plainState = 0;
  // Warm: every block of both tables and of the tag in the cache.
  FilteredWalk(keyed, AmountAbove(0), record.data(), &keyedState);
  FilteredWalk(plain, tree, record.data(), &plainState);
  double rangeSeconds = 0, evaluatedSeconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const uint32_t ranged = FilteredWalk(keyed, tree, record.data(), &keyedState);
    const Clock::time_point middle = Clock::now();
    const uint32_t evaluated = FilteredWalk(plain, tree, record.data(), &plainState);
    const Clock::time_point end = Clock::now();
    if (ranged != selected || evaluated != selected) state.SkipWithError("the filters disagree");
    if (keyedState != kSetExact || plainState == kSetExact) state.SkipWithError("the range scan did not answer");
    rangeSeconds += Seconds(start, middle);
    evaluatedSeconds += Seconds(middle, end);
    state.SetIterationTime(Seconds(start, middle));
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["range_ms"] = rangeSeconds * 1e3 / runs;
  state.counters["evaluated_ms"] = evaluatedSeconds * 1e3 / runs;
  state.counters["evaluated/range"] = evaluatedSeconds / rangeSeconds;
  state.counters["range_ns_a_match"] = rangeSeconds * 1e9 / (runs * selected);
  state.counters["evaluated_ns_a_record"] = evaluatedSeconds * 1e9 / (runs * kRecords);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * selected);
  keyed->ops->Close(keyed);
  plain->ops->Close(plain);
}
BENCHMARK(BM_RangeScanAgainstEvaluation)
    ->Arg(kRecords / 1000)
    ->Arg(kRecords / 100)
    ->Arg(kRecords / 10)
    ->Iterations(5)  // each also evaluates every record of the plain table
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
