// Compiling key expressions, and building keys from records as an index build does: through
// the expression engine for expression keys, and through the field key builder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "expr/compiler.h"
#include "expr/expr_globals.h"
#include "lgx01.h"
#include "record_field.h"
#include "storage/index/expr_key_builder.h"
#include "storage/index/tag_key.h"

namespace {

// Times compiling an expression and turning records into keys, over one shared set of 1,000
// records held in memory. The constructor opens ld and starts the expression engine, so each
// benchmark fetches the table before it uses either. The key benchmarks differ only in the
// arguments they hand to one common function, which sets the key up before the timed loop, cycles
// through the records and releases the key afterwards.
struct Table {
  uint32_t ld = 0;
  // Offsets count from the flag byte at 0: NAME fills bytes 1 to 30, CITY 31 to 50, AMOUNT 51 to
  // 62 and BORN 63 to 70. The widths in the format string below must change together with these.
  std::vector<FieldDesc> fields = {RecordField("NAME", 0x201, 30, 0, 1), RecordField("CITY", 0x201, 20, 0, 31),
                                   RecordField("AMOUNT", 0x202, 12, 2, 51), RecordField("BORN", 0x205, 8, 0, 63)};
  std::vector<std::string> records;
  Table() {
    Lgx01Open("VL437US0", &ld);
    StartExpressionEngine(nullptr);
    char record[72];
    for (int i = 0; i < 1000; ++i) {
      // 7919 shares no factor with 1000, so the names are a shuffle of Name0 to Name999 without
      // duplicates: i = 1 gives Name919 and i = 2 gives Name838.
      std::snprintf(record, sizeof record, " %-30s%-20s%12.2f%04d%02d%02d",
                    ("Name" + std::to_string(i * 7919 % 1000)).c_str(), "Springfield", i * 3.25, 1950 + i % 50,
                    1 + i % 12, 1 + i % 28);
      records.emplace_back(record, 71);
    }
  }
};

Table& TheTable() {
  static Table table;
  return table;
}

void BM_Compile(benchmark::State& state) {
  Table& t = TheTable();
  std::vector<FieldSlot> slots(t.fields.size());
  FieldNameTable names;
  FieldNameTableInit(&names, slots.data(), static_cast<uint16_t>(slots.size()));
  FieldNameTableFill(&names, t.fields.data(), static_cast<uint16_t>(t.fields.size()), t.ld);
  CompileBuffer buffer;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        CompileExpression("UPPER(SUBSTR(NAME,1,10))+DTOS(BORN)+STR(AMOUNT,12,2)", CompileEnv{t.ld, &names}, &buffer));
  }
}
BENCHMARK(BM_Compile);

void KeyBuild(benchmark::State& state, const char* expression, uint16_t keyLength, bool flag, char letter) {
  Table& t = TheTable();
  TagKey key;
  const TagKeyHeader header{expression, nullptr, flag, letter, keyLength, false};
  if (SetUpTagKey(header, t.fields.data(), static_cast<uint16_t>(t.fields.size()), true, t.ld, BuildExpressionKey,
                  &key) != 0) {
    state.SkipWithError("set-up failed");
    return;
  }
  uint8_t out[100];
  bool inFor;
  size_t i = 0;
  for (auto _ : state) {
    // The data index starts at 0, but the record number passed below is read after the increment
    // and starts at 1. It keeps rising past 1000 while the data wraps to the first record.
    const std::string& record = t.records[i++ % t.records.size()];
    BuildTagKey(key, reinterpret_cast<const uint8_t*>(record.data()), static_cast<uint32_t>(i), out, &inFor);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  ReleaseTagKey(&key);
}

void BM_FieldKey(benchmark::State& state) { KeyBuild(state, "NAME", 30, false, 'C'); }
void BM_NumericFieldKey(benchmark::State& state) { KeyBuild(state, "AMOUNT", 12, false, 'N'); }
// The key length is the 30 bytes of NAME plus the 8 of the date text from DTOS.
void BM_ExpressionKey(benchmark::State& state) { KeyBuild(state, "UPPER(NAME)+DTOS(BORN)", 38, false, 'C'); }
void BM_NumericExpressionKey(benchmark::State& state) { KeyBuild(state, "AMOUNT*2", 12, false, 'N'); }
BENCHMARK(BM_FieldKey);
BENCHMARK(BM_NumericFieldKey);
BENCHMARK(BM_ExpressionKey);
BENCHMARK(BM_NumericExpressionKey);

}  // namespace
