// A full scan of a table of 1,000,000 records (next record, then every field in its logical
// form) through the engine's cursor adapter and through the bare cursor, beside the file
// object's own sequential record reads, in one run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "abi/byte_order.h"
#include "abi/cursor_props.h"
#include "abi/engine_database.h"
#include "adapter/adapter_open.h"
#include "cursor/table_cursor.h"
#include "engine/binding.h"
#include "frame/driver_globals.h"
#include "scratch_dir.h"
#include "storage/dbf/dbf_file.h"
#include "storage/dbf/dbf_header_image.h"
#include "storage/lock/lock_manager.h"

namespace {

// Times three ways of walking one generated table. A shared fixture writes the file on first use
// and hands out a freshly opened cursor or adapter to each benchmark, which closes it after its
// timed loop. The two scans convert each field of each record and check the number of records
// delivered, while the third loop asks the file object for record images by number and converts
// nothing. Each reports records as items, so their rates compare directly.
constexpr uint32_t kRecords = 1000000;
constexpr uint16_t kLogical = 2;

// The table, written once per run in a scratch directory, with the driver state an open needs.
class Table {
 public:
  // The file must exist and the driver globals must be set before the first open, so all of it
  // happens here. ExpandName copies the name unchanged because path_ is already complete.
  Table() {
    dir_ = MakeScratchDir("orval-nav-bench");
    path_ = dir_ + "/SCAN.DBF";
    Write();
    ops_.ExpandName = [](EngineDatabase*, const char* name, char* out) -> Result {
      std::strcpy(out, name);
      return 0;
    };
    db_.ops = &ops_;
    EngineLdOpenDefault(&g_driver.langDriver);
    LockManagerCreate(0, 1, 1, &g_driver.lockManager);
  }
  // The table goes first, since rmdir removes only an empty directory.
  ~Table() {
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
  }
  TableCursor* Open() {
    TableCursor* c = nullptr;
    if (OpenTableCursor(&db_, 0, path_.c_str(), "VELLO", 0, 1, kLogical, 0, &c) != 0) return nullptr;
    c->ops->SetProp(c, kPropSoftDelete, 0, 2);
    return c;
  }
  // The null index and tag names leave the adapter in record order, matching the bare cursor. The
  // caller closes what it gets; null means the open failed.
  CursorAdapter* OpenAdapter() {
    CursorAdapter* a = nullptr;
    if (OpenCursorAdapter(&db_, path_.c_str(), "VELLO", nullptr, nullptr, 0, {0, 0, kLogical, 0}, &a) != 0) {
      return nullptr;
    }
    a->ops->SetProp(a, kPropSoftDelete, 0, 2);
    return a;
  }

 private:
  void Write() {
    const dbf::NewField fields[] = {{"NAME", PhysCharacter, 20, 0, 0},
                                    {"AMOUNT", PhysNumeric, 10, 2, 0},
                                    {"FLAG", PhysLogical, 1, 0, 0},
                                    {"DAY", PhysDate, 8, 0, 0}};
    std::vector<uint8_t> header(dbf::NewFileSize(4));
    dbf::BuildNewTable(fields, 4, 3, 0, 0, 2026, 12, 22, header.data(), header.size());
    const uint16_t length = LoadLe16(header.data() + dbf::kRecordLength);
    // The count is patched into the header image before any record is written, so it must equal
    // the number of records the loop below produces.
    StoreLe32(header.data() + dbf::kRecordCount, kRecords);
    // Drops the image's last byte so that records start right after the header; the end byte is
    // written after the last record instead.
    header.pop_back();
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    std::fwrite(header.data(), 1, header.size(), f);
    // One byte more than a record, for the terminator snprintf adds; only length bytes reach the
    // file.
    std::vector<char> record(length + 1);
    for (uint32_t n = 1; n <= kRecords; ++n) {
      // The leading space is the deletion flag of a live record. The widths must add up to the
      // record length: 1 + 20 + 10 + 1 + 8 = 40. Record 1 holds CUSTOMER 1, 0.25, T and 20260202;
      // days stop at 28, so every date is valid.
      std::snprintf(record.data(), record.size(), " CUSTOMER %-11u%10.2f%c2026%02u%02u", n, n * 0.25, n % 2 ? 'T' : 'F',
                    n % 12 + 1, n % 28 + 1);
      std::fwrite(record.data(), 1, length, f);
    }
    std::fputc(dbf::kEofByte, f);
    std::fclose(f);
  }

  std::string dir_, path_;
  EngineDatabaseOps ops_{};
  EngineDatabase db_{};
};

// Built on the first call, which each benchmark makes before its timed loop, and destroyed at
// program exit.
Table& TheTable() {
  static Table table;
  return table;
}

void CursorScan(benchmark::State& state) {
  TableCursor* c = TheTable().Open();
  if (!c) {
    state.SkipWithError("open failed");
    return;
  }
  const uint16_t fields = c->layout.fieldCount;
  std::vector<uint8_t> record(c->layout.recordLength);
  uint8_t value[256];
  for (auto _ : state) {
    c->ops->SetToBegin(c);
    uint32_t n = 0;
    while (c->ops->GetNextRecord(c, 0, record.data(), nullptr) == 0) {
      // Field numbers start at 1.
      for (int16_t f = 1; f <= fields; ++f) {
        uint16_t blank = 0;
        c->ops->GetField(c, f, record.data(), value, &blank);
        benchmark::DoNotOptimize(value);
      }
      ++n;
    }
    // Any nonzero result ends the loop above, an error as well as the end of the table; the count
    // tells a full scan from one cut short.
    if (n != kRecords) state.SkipWithError("short scan");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
  CloseCursor(c);
}
BENCHMARK(CursorScan)->Unit(benchmark::kMillisecond);

void AdapterScan(benchmark::State& state) {
  CursorAdapter* a = TheTable().OpenAdapter();
  if (!a) {
    state.SkipWithError("open failed");
    return;
  }
  // The layout is read from the table cursor beneath, but every scan step goes through the
  // adapter's own ops.
  const uint16_t fields = a->tableCursor->layout.fieldCount;
  std::vector<uint8_t> record(a->tableCursor->layout.recordLength);
  uint8_t value[256];
  for (auto _ : state) {
    a->ops->SetToBegin(a);
    uint32_t n = 0;
    while (a->ops->GetNextRecord(a, 0, record.data(), nullptr) == 0) {
      for (int16_t f = 1; f <= fields; ++f) {
        uint16_t blank = 0;
        a->ops->GetField(a, f, record.data(), value, &blank);
        benchmark::DoNotOptimize(value);
      }
      ++n;
    }
    if (n != kRecords) state.SkipWithError("short scan");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
  a->ops->Close(a);
}
BENCHMARK(AdapterScan)->Unit(benchmark::kMillisecond);

void FileReadLoop(benchmark::State& state) {
  TableCursor* c = TheTable().Open();
  if (!c) {
    state.SkipWithError("open failed");
    return;
  }
  // The file object is borrowed from the cursor, which therefore stays open until the loop is
  // done.
  DbfFile* file = c->file;
  for (auto _ : state) {
    uint32_t sum = 0;
    for (uint32_t n = 1; n <= kRecords; ++n) {
      uint8_t* image = nullptr;
      if (file->ops->ReadRecord(file, n, &image) != 0) {
        state.SkipWithError("read failed");
        break;
      }
      // Byte 1 is the first of NAME, after the flag byte. It is always C, 67, so the sum reaches
      // 67,000,000 and fits 32 bits.
      sum += image[1];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
  CloseCursor(c);
}
BENCHMARK(FileReadLoop)->Unit(benchmark::kMillisecond);

}  // namespace
