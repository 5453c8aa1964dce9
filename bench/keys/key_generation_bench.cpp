// Key generation through the expression objects the engine builds: one million records of a
// C(20)+D+N(10,2) table, keyed by a string function, a concatenation and a numeric field.
// items_per_second is keys per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "abi/driver_object.h"
#include "abi/expression_object.h"
#include "module/startup.h"
#include "record_field.h"

namespace {

constexpr size_t kRecords = 1000000;
// 39 bytes: a leading byte, then NAME at offset 1, BORN at 21 and SALARY at 29. kFields repeats
// these offsets, so a changed width must be carried into both and into the format string that
// fills the records.
constexpr size_t kRecordLength = 1 + 20 + 8 + 10;

const FieldDesc kFields[] = {RecordField("NAME", 0x201, 20, 0, 1, 1), RecordField("BORN", 0x205, 8, 0, 21, 2),
                             RecordField("SALARY", 0x202, 10, 2, 29, 3)};

struct Table {
  DriverObject* driver = nullptr;
  std::vector<char> records;
  Table() : records(kRecords * kRecordLength) {
    XDRVINIT(0, nullptr, nullptr, nullptr, &driver);
    // One byte more than a record, for the terminator snprintf adds; the copy into records leaves
    // it out.
    char record[kRecordLength + 1];
    for (size_t i = 0; i < kRecords; ++i) {
      // 7919 shares no factor with 1,000,000, so every record gets a different name, in scattered
      // order: record 1 is name7919, record 127 wraps round to name5713.
      const std::string name = "name" + std::to_string(i * 7919 % kRecords);
      // Each value fits its column, which keeps the offsets fixed: the longest name has 10
      // characters, days stop at 28 so that they exist in every month, and the largest amount is
      // 99999 * 1.25 = 124998.75, 9 characters of 10.
      std::snprintf(record, sizeof record, " %-20s%04zu%02zu%02zu%10.2f", name.c_str(), 1940 + i % 60, 1 + i % 12,
                    1 + i % 28, static_cast<double>(i % 100000) * 1.25);
      std::memcpy(records.data() + i * kRecordLength, record, kRecordLength);
    }
  }
};

Table& TheTable() {
  // Built on the first call and shared by the later benchmarks, outside their timed loops.
  static Table table;
  return table;
}

ExpressionObject* Build(const char* text, bool numbersAsBcd) {
  ExpressionRequest request{};
  request.fieldCount = 3;
  // Comes after fieldCount is set and before the text and fields are filled in; a failure here or
  // in the build gives null.
  if (ENX_CALLBACK(kExprRequestBuffers, 0, &request) != 0) return nullptr;
  std::strcpy(request.text, text);
  std::memcpy(request.fields, kFields, sizeof kFields);
  std::strcpy(request.langDriverName, "VL437US0");
  request.numbersAsBcd = numbersAsBcd ? 1 : 0;
  return ENX_CALLBACK(kExprBuildObject, 0, &request) == 0 ? request.object : nullptr;
}

void BM_KeyGeneration(benchmark::State& state, const char* text, bool numbersAsBcd) {
  Table& table = TheTable();
  ExpressionObject* object = Build(text, numbersAsBcd);
  if (!object) {
    state.SkipWithError("the expression object was not built");
    return;
  }
  uint16_t type = 0, length = 0;
  object->keyInfo(object, &type, &length, nullptr, nullptr);
  // keyInfo has to run first: its length sizes the one buffer that every key is written into.
  std::vector<uint8_t> key(length);
  for (auto _ : state) {
    const auto* record = reinterpret_cast<const uint8_t*>(table.records.data());
    for (uint32_t n = 1; n <= kRecords; ++n, record += kRecordLength) {
      if (object->keyGen(object, record, n, key.data()) != 0) {
        state.SkipWithError("a key failed");
        break;
      }
      benchmark::DoNotOptimize(key.data());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRecords));
  object->release(object);
}

BENCHMARK_CAPTURE(BM_KeyGeneration, upper_name, "UPPER(NAME)", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyGeneration, dtos_born_plus_name, "DTOS(BORN)+NAME", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyGeneration, salary_double, "SALARY", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyGeneration, salary_bcd, "SALARY", true)->Unit(benchmark::kMillisecond);

}  // namespace
