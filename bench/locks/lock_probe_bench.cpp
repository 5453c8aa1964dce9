// Asking the system which locks others hold on a table of a million records (what orval locks
// does), with k records locked by another open of the file, against the floor of one question
// to the system (F_OFD_GETLK over one byte). The probe asks about 2k + 1 questions whatever the
// table's size; "ratio" is its time over that many floor questions, "per_record_ratio" the
// time of asking record by record over the probe's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "orval/database.h"

namespace {

constexpr uint32_t kRecords = 1000000;
constexpr uint32_t kGuard = 0xEFFFFFFE;

// The table file (its contents do not matter to the system's locks) and the engine.
struct Fixture {
  Fixture() {
    char name[] = "/tmp/bench_locks_XXXXXX";
    if (!mkdtemp(name)) std::abort();
    dir = name;
    path = dir + "/T.DBF";
    int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || write(fd, "\x03", 1) != 1) std::abort();
    close(fd);
    if (!orval::Engine::Start({}, &engine).ok()) std::abort();
    if (!orval::Database::Open(engine.get(), dir, &db).ok()) std::abort();
  }
  ~Fixture() {
    db.reset();
    engine.reset();
    unlink(path.c_str());
    rmdir(dir.c_str());
  }
  std::string dir;
  std::string path;
  std::unique_ptr<orval::Engine> engine;
  std::unique_ptr<orval::Database> db;
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

struct flock RecordByte(short type, uint32_t record) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kGuard - record;
  fl.l_len = 1;
  return fl;
}

void Lock(int fd, uint32_t record) {
  struct flock fl = RecordByte(F_WRLCK, record);
  if (fcntl(fd, F_OFD_SETLK, &fl) != 0) std::abort();
}

bool Held(int fd, uint32_t record) {
  struct flock fl = RecordByte(F_WRLCK, record);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) std::abort();
  return fl.l_type != F_UNLCK;
}

void BM_ProbeMillionRecordTable(benchmark::State& state) {
  Fixture& f = Shared();
  const uint32_t k = static_cast<uint32_t>(state.range(0));
  int other = open(f.path.c_str(), O_RDWR);
  int asker = open(f.path.c_str(), O_RDONLY);
  if (other < 0 || asker < 0) std::abort();
  // Every other record of a spread, so that the system keeps them as k locks.
  for (uint32_t i = 0; i < k; ++i) Lock(other, 1 + 2 * (i * (kRecords / 2 / (k ? k : 1))));
  using Clock = std::chrono::steady_clock;
  double probeSeconds = 0;
  std::vector<orval::LockInfo> locks;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    if (!f.db->ProbeLocks("T.DBF", &locks).ok() || locks.size() != k) std::abort();
    probeSeconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  // The floor: single questions, as many as the probe asks.
  const uint32_t questions = 2 * k + 1;
  Clock::time_point start = Clock::now();
  for (int64_t i = 0; i < state.iterations(); ++i)
    for (uint32_t q = 0; q < questions; ++q) benchmark::DoNotOptimize(Held(asker, kRecords));
  double floorSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Record by record, once.
  start = Clock::now();
  uint32_t found = 0;
  for (uint32_t r = 1; r <= kRecords; ++r) found += Held(asker, r) ? 1 : 0;
  double perRecordSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (found != k) std::abort();
  double probe = probeSeconds / static_cast<double>(state.iterations());
  state.counters["probe_us"] = probe * 1e6;
  state.counters["ratio"] = probeSeconds / floorSeconds;
  state.counters["per_record_ratio"] = perRecordSeconds / probe;
  close(asker);
  close(other);
}
BENCHMARK(BM_ProbeMillionRecordTable)->Arg(0)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
