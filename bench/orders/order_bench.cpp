// A table of 1,000,000 records keyed by a random CODE C(20) in its production index: a full walk
// in key order against the scan in record order, both through the cursor adapter and delivering
// every record, in one run (the ratio of their times); and random exact seeks through the
// adapter (the key's first visible record found, and then delivered) against the bare tag seek
// of the same keys (microseconds a seek and the ratio). The table is opened exclusively with
// "LOCAL SHARE" FALSE, as a program that keeps it to itself does, so that neither side reads
// the index's update counter from the file before each step (bench_index measures that cost);
// the walk runs once more with "LOCAL SHARE" TRUE, where the exclusive open alone keeps the
// steps from reading the counter.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "abi/byte_order.h"
#include "abi/cursor_props.h"
#include "adapter/adapter_open.h"
#include "cursor/index_order.h"
#include "cursor/table_cursor.h"
#include "driver_alone.h"
#include "scratch_dir.h"
#include "storage/dbf/dbf_file.h"
#include "storage/dbf/dbf_header_image.h"
#include "storage/index/index_create.h"

namespace {

constexpr uint32_t kRecords = 1000000;
constexpr uint16_t kKeyLength = 20;
using Key = std::array<char, kKeyLength>;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The table and its index, written and filled once per run in a scratch directory.
class Table {
 public:
  Table() {
    dir_ = MakeScratchDir("orval-order-bench");
    path_ = dir_ + "/CODES.DBF";
    Write();
    Fill();
  }
  ~Table() {
    std::remove(path_.c_str());
    std::remove((dir_ + "/CODES.MDX").c_str());
    rmdir(dir_.c_str());
  }
  // Exclusive, as a program that holds the table for itself reads it.
  CursorAdapter* Open(bool keyOrder) {
    CursorAdapter* a = nullptr;
    const std::string mdx = dir_ + "/CODES.MDX";
    if (OpenCursorAdapter(&driver_.db, path_.c_str(), "VELLO", keyOrder ? mdx.c_str() : nullptr,
                          keyOrder ? "CODE" : nullptr, 0, {0, 1, 0, 0}, &a) != 0)
      return nullptr;
    return a;
  }
  const std::vector<Key>& keys() const { return keys_; }

 private:
  void Write() {
    const dbf::NewField fields[] = {{"CODE", PhysCharacter, kKeyLength, 0, 0}, {"AMOUNT", PhysNumeric, 10, 2, 0}};
    std::vector<uint8_t> header(dbf::NewFileSize(2));
    dbf::BuildNewTable(fields, 2, 4, 0, 1, 2026, 12, 22, header.data(), header.size());
    const uint16_t length = LoadLe16(header.data() + dbf::kRecordLength);
    StoreLe32(header.data() + dbf::kRecordCount, kRecords);
    header.pop_back();
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    std::fwrite(header.data(), 1, header.size(), f);
    std::mt19937_64 random(20260101);
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<char> record(length + 1);
    for (uint32_t n = 1; n <= kRecords; ++n) {
      Key k;
      for (char& c : k) c = kLetters[random() % (sizeof kLetters - 1)];
      keys_.push_back(k);
      record[0] = ' ';
      std::memcpy(record.data() + 1, k.data(), kKeyLength);
      std::snprintf(record.data() + 1 + kKeyLength, 11, "%10.2f", n * 0.25);
      std::fwrite(record.data(), 1, length, f);
    }
    std::fputc(dbf::kEofByte, f);
    std::fclose(f);
    const std::string mdx = dir_ + "/CODES.MDX";
    NewMdxFile file{mdx.c_str(), "CODES", 8, true, 0, 0};
    NewTagDefinition tag{"CODE", "CODE", nullptr, 'C', kKeyLength, false, false, 0};
    if (AddMdxTag(file, tag) != 0) std::abort();
  }
  // Every record's key through the order, as appends give them.
  void Fill() {
    CursorAdapter* a = Open(false);
    if (!a) std::abort();
    FillFirstOrder(a->tableCursor, kRecords);
    if (a->ops->Close(a) != 0) std::abort();
  }

  std::string dir_, path_;
  DriverAlone driver_;
  std::vector<Key> keys_;
};

Table& TheTable() {
  static Table table;
  return table;
}

uint32_t Walk(CursorAdapter* a, uint8_t* record) {
  a->ops->SetToBegin(a);
  uint32_t n = 0;
  while (a->ops->GetNextRecord(a, 0, record, nullptr) == 0) ++n;
  return n;
}

// The argument is the "LOCAL SHARE" setting of the opens.
void BM_KeyOrderWalkAgainstRecordOrderScan(benchmark::State& state) {
  Table& table = TheTable();
  const auto localShare = static_cast<int16_t>(state.range(0));
  host::SetLocalShare(localShare);
  // Parked files keep the setting they were opened under.
  EngineCacheReleaseClass(kCacheClassIndex);
  EngineCacheReleaseClass(kCacheClassDbf);
  CursorAdapter* keyed = table.Open(true);
  CursorAdapter* plain = table.Open(false);
  host::SetLocalShare(0);
  if (!keyed || !plain) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<uint8_t> record(keyed->tableCursor->layout.recordLength);
  Walk(keyed, record.data());  // warm: every block of the table and the tag in the cache
  double walkSeconds = 0, scanSeconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const uint32_t walked = Walk(keyed, record.data());
    const Clock::time_point middle = Clock::now();
    const uint32_t scanned = Walk(plain, record.data());
    const Clock::time_point end = Clock::now();
    if (walked != kRecords || scanned != kRecords) state.SkipWithError("short walk");
    walkSeconds += Seconds(start, middle);
    scanSeconds += Seconds(middle, end);
    state.SetIterationTime(Seconds(start, middle));
  }
  const double walks = static_cast<double>(state.iterations());
  state.counters["key_order_ms"] = walkSeconds * 1e3 / walks;
  state.counters["record_order_ms"] = scanSeconds * 1e3 / walks;
  state.counters["ratio"] = walkSeconds / scanSeconds;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
  keyed->ops->Close(keyed);
  plain->ops->Close(plain);
}
BENCHMARK(BM_KeyOrderWalkAgainstRecordOrderScan)
    ->ArgName("local_share")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_CursorSeekAgainstTagSeek(benchmark::State& state) {
  CursorAdapter* a = TheTable().Open(true);
  if (!a) {
    state.SkipWithError("open failed");
    return;
  }
  IndexTag* t = a->activeOrder->tag;
  std::mt19937_64 random(42);
  std::vector<const Key*> probes(1 << 16);
  for (const Key*& k : probes) k = &TheTable().keys()[random() % kRecords];
  std::vector<uint8_t> record(a->tableCursor->layout.recordLength);
  uint8_t current[kKeyLength];
  TagPath path{};
  path.key = current;
  auto tagSeeks = [&] {
    for (const Key* k : probes) {
      const SearchRequest s{reinterpret_cast<const uint8_t*>(k->data()), kKeyLength, 0, 0, kSeekFirstEqual, 0};
      uint16_t exact = 0;
      if (t->ops->Seek(t, &path, &s, &exact) != 0 || !exact) std::abort();
    }
  };
  auto cursorSeeks = [&](bool read) {
    for (const Key* k : probes) {
      if (a->ops->Seek(a, kOrderSeekEqual, 1, 0, k->data()) != 0) std::abort();
      if (read && a->ops->GetNextRecord(a, 0, record.data(), nullptr) != 0) std::abort();
    }
  };
  tagSeeks();  // warm
  cursorSeeks(true);
  double tagSeconds = 0, seekSeconds = 0, readSeconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    cursorSeeks(false);
    const Clock::time_point seeked = Clock::now();
    cursorSeeks(true);
    const Clock::time_point read = Clock::now();
    tagSeeks();
    const Clock::time_point end = Clock::now();
    seekSeconds += Seconds(start, seeked);
    readSeconds += Seconds(seeked, read);
    tagSeconds += Seconds(read, end);
    state.SetIterationTime(Seconds(start, seeked));
  }
  const double seeks = static_cast<double>(state.iterations()) * static_cast<double>(probes.size());
  state.counters["cursor_seek_us"] = seekSeconds * 1e6 / seeks;
  state.counters["seek_and_read_us"] = readSeconds * 1e6 / seeks;
  state.counters["tag_seek_us"] = tagSeconds * 1e6 / seeks;
  state.counters["ratio"] = seekSeconds / tagSeconds;
  state.SetItemsProcessed(static_cast<int64_t>(seeks));
  a->ops->Close(a);
}
BENCHMARK(BM_CursorSeekAgainstTagSeek)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
