// The bulk paths over a table of 1,000,000 records of C(20), N(10,2), D and L, each against a
// floor measured in the same run, with the ratio printed:
//   scan    the adapter's block reads with every field in its logical form, against a bare
//           loop of 64 KB pread calls over the file;
//   export  `orval export --csv` of the table to /dev/null as a whole process, against the
//           same pread loop;
//   append  WriteRecordBlock of 1,000,000 new records, against pwrite of the same bytes;
//   pack    `orval pack` of the table with 10 % of its records deleted and a three-tag MDX,
//           against copying the table file with cp.
// The file is read once before the timings, so that every reader finds it in the page cache.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
#include "storage/dbf/dbf_header_image.h"
#include "storage/lock/lock_manager.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kRecords = 1000000;
constexpr uint16_t kLogical = 2;
constexpr size_t kChunk = 65536;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Runs a program to its end with standard output (and error) sent to /dev/null; its seconds,
// or a negative number when it failed.
double RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Since(start);
}

class Bench {
 public:
  Bench() {
    dir_ = MakeScratchDir("orval-bulk-bench");
    ops_.ExpandName = [](EngineDatabase*, const char* name, char* out) -> Result {
      std::strcpy(out, name);
      return 0;
    };
    db_.ops = &ops_;
    EngineLdOpenDefault(&g_driver.langDriver);
    LockManagerCreate(0, 1, 1, &g_driver.lockManager);
  }
  ~Bench() {
    for (const char* name : {"SCAN.DBF", "SCAN.MDX", "NEW.DBF", "RAW.DBF", "COPY.DBF"}) std::remove(File(name).c_str());
    rmdir(dir_.c_str());
  }
  std::string File(const char* name) const { return dir_ + "/" + name; }

  // SCAN.DBF with kRecords records; a record whose number is divisible by deletedEvery is
  // marked deleted (0: none). Returns the header bytes through header.
  void WriteTable(const char* name, uint32_t records, uint32_t deletedEvery, std::vector<uint8_t>* header) {
    const dbf::NewField fields[] = {{"NAME", PhysCharacter, 20, 0, 0},
                                    {"AMOUNT", PhysNumeric, 10, 2, 0},
                                    {"DAY", PhysDate, 8, 0, 0},
                                    {"FLAG", PhysLogical, 1, 0, 0}};
    header->assign(dbf::NewFileSize(4), 0);
    dbf::BuildNewTable(fields, 4, 4, 0, 0, 2026, 12, 25, header->data(), header->size());
    StoreLe32(header->data() + dbf::kRecordCount, records);
    header->pop_back();
    length_ = LoadLe16(header->data() + dbf::kRecordLength);
    std::FILE* f = std::fopen(File(name).c_str(), "wb");
    std::fwrite(header->data(), 1, header->size(), f);
    std::vector<uint8_t> all = Records(records, deletedEvery);
    std::fwrite(all.data(), 1, all.size(), f);
    std::fputc(dbf::kEofByte, f);
    std::fclose(f);
  }

  std::vector<uint8_t> Records(uint32_t records, uint32_t deletedEvery) const {
    std::vector<uint8_t> all(static_cast<size_t>(records) * length_);
    std::vector<char> record(length_ + 1);
    for (uint32_t n = 1; n <= records; ++n) {
      std::snprintf(record.data(), record.size(), "%cCUSTOMER %-11u%10.2f2026%02u%02u%c",
                    deletedEvery && n % deletedEvery == 0 ? '*' : ' ', (n * 7919u) % 1000003u, n * 0.25, n % 12 + 1,
                    n % 28 + 1, n % 2 ? 'T' : 'F');
      std::memcpy(all.data() + static_cast<size_t>(n - 1) * length_, record.data(), length_);
    }
    return all;
  }

  // The floor of the reads: the file in 64 KB pread calls.
  double PreadLoop(const char* name) const {
    const Clock::time_point start = Clock::now();
    const int fd = open(File(name).c_str(), O_RDONLY);
    std::vector<uint8_t> buffer(kChunk);
    uint64_t sum = 0;
    for (off_t at = 0;; at += kChunk) {
      const ssize_t n = pread(fd, buffer.data(), kChunk, at);
      if (n <= 0) break;
      sum += buffer[0];
    }
    close(fd);
    benchmark::DoNotOptimize(sum);
    return Since(start);
  }

  CursorAdapter* Open(const char* name) {
    CursorAdapter* a = nullptr;
    if (OpenCursorAdapter(&db_, File(name).c_str(), "VELLO", nullptr, nullptr, 0, {0, 1, kLogical, 0}, &a) != 0)
      return nullptr;
    return a;
  }

  // Block reads of the whole table with every field decoded; the records read.
  uint32_t Scan(CursorAdapter* a) const {
    const uint16_t fields = a->tableCursor->layout.fieldCount;
    const uint16_t size = a->tableCursor->layout.recordLength;
    const uint32_t perBlock = static_cast<uint32_t>(kChunk / size);
    std::vector<uint8_t> block(static_cast<size_t>(perBlock) * size);
    uint8_t value[256];
    uint32_t total = 0;
    a->ops->SetToBegin(a);
    for (;;) {
      uint32_t count = perBlock;
      const Result r = a->ops->ReadRecordBlock(a, &count, block.data(), 0, nullptr);
      for (uint32_t i = 0; i < count; ++i)
        for (int16_t f = 1; f <= fields; ++f) {
          uint16_t blank = 0;
          a->ops->GetField(a, f, block.data() + static_cast<size_t>(i) * size, value, &blank);
          benchmark::DoNotOptimize(value);
        }
      total += count;
      if (r != 0) break;
    }
    return total;
  }

  uint16_t length() const { return length_; }

 private:
  std::string dir_;
  uint16_t length_ = 0;
  EngineDatabaseOps ops_{};
  EngineDatabase db_{};
};

void Report(benchmark::State& state, const char* name, double seconds, double floor) {
  state.counters[std::string(name) + "_s"] = seconds;
  state.counters[std::string(name) + "_floor_s"] = floor;
  state.counters[std::string(name) + "_ratio"] = seconds / floor;
  std::printf("%-7s %8.3f s   floor %8.3f s   ratio %6.2f\n", name, seconds, floor, seconds / floor);
}

void BulkPaths(benchmark::State& state) {
  Bench b;
  std::vector<uint8_t> header;
  b.WriteTable("SCAN.DBF", kRecords, 0, &header);
  const std::string orval = std::string(ORVAL_BIN_DIR) + "/orval";
  for (auto _ : state) {
    b.PreadLoop("SCAN.DBF");  // into the page cache
    CursorAdapter* a = b.Open("SCAN.DBF");
    if (!a) {
      state.SkipWithError("open failed");
      return;
    }
    double floor = b.PreadLoop("SCAN.DBF");
    Clock::time_point start = Clock::now();
    const uint32_t scanned = b.Scan(a);
    const double scan = Since(start);
    a->ops->Close(a);
    if (scanned != kRecords) state.SkipWithError("short scan");
    Report(state, "scan", scan, floor);

    floor = b.PreadLoop("SCAN.DBF");
    const double exported = RunProgram({orval, "export", "--csv", "-", b.File("SCAN.DBF")});
    if (exported < 0) state.SkipWithError("orval export failed");
    Report(state, "export", exported, floor);

    // The append: an empty table of the same fields, then one block of every record.
    std::vector<uint8_t> unused;
    b.WriteTable("NEW.DBF", 0, 0, &unused);
    const std::vector<uint8_t> records = b.Records(kRecords, 0);
    a = b.Open("NEW.DBF");
    start = Clock::now();
    const uint32_t perBlock = 65535u / b.length();
    for (uint32_t done = 0; done < kRecords;) {
      uint32_t count = std::min(perBlock, kRecords - done);
      if (a->ops->WriteRecordBlock(a, &count, records.data() + static_cast<size_t>(done) * b.length(), nullptr) != 0) {
        state.SkipWithError("block write failed");
        break;
      }
      done += count;
    }
    a->ops->Close(a);
    const double append = Since(start);
    start = Clock::now();
    const int fd = open(b.File("RAW.DBF").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (size_t at = 0; at < records.size(); at += static_cast<size_t>(perBlock) * b.length()) {
      const size_t n = std::min(records.size() - at, static_cast<size_t>(perBlock) * b.length());
      if (pwrite(fd, records.data() + at, n, static_cast<off_t>(at)) != static_cast<ssize_t>(n)) break;
    }
    close(fd);
    Report(state, "append", append, Since(start));

    // The pack: 10 % deleted, three tags.
    b.WriteTable("SCAN.DBF", kRecords, 10, &header);
    std::remove(b.File("SCAN.MDX").c_str());
    for (const char* tag : {"NAME", "AMOUNT", "DAY"})
      if (RunProgram({orval, "index", "add", "--tag", tag, b.File("SCAN.DBF"), tag}) < 0)
        state.SkipWithError("index add failed");
    const double copy = RunProgram({"/bin/cp", b.File("SCAN.DBF"), b.File("COPY.DBF")});
    const double pack = RunProgram({orval, "pack", b.File("SCAN.DBF")});
    if (pack < 0 || copy < 0) state.SkipWithError("pack or cp failed");
    Report(state, "pack", pack, copy);
    b.WriteTable("SCAN.DBF", kRecords, 0, &header);
    std::remove(b.File("SCAN.MDX").c_str());
  }
}
BENCHMARK(BulkPaths)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
