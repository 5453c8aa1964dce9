// Writing 100,000 values of 1 KB into a level-4 DBT file and reading them back through the memo
// file's operations, against writing the same bytes (value header, data, filler) with one
// pwrite per value and reading the data back with one pread per value, in the same run. The
// counters give the time per value of each and the ratios (memo file / plain calls). Argument 1
// makes the memo file that of a protected table, every block passing the cipher; the floor
// stays the plain calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "abi/byte_order.h"
#include "scratch_dir.h"
#include "storage/memo/memo_file.h"
#include "table_key.h"

namespace {

constexpr uint32_t kValues = 100000;
constexpr uint32_t kValueLength = 1000;  // with its 8-byte header, one 1 KB block
constexpr uint16_t kBlockSize = 1024;
constexpr uint16_t kHeaderRoom = 8;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void BM_Level4WriteAndReadAgainstPlainCalls(benchmark::State& state) {
  const std::string dir = MakeScratchDir("bench_memo");
  const std::string memoPath = dir + "/B.DBT", plainPath = dir + "/PLAIN";
  std::vector<uint8_t> piece(kHeaderRoom + kValueLength, 'v');
  std::vector<uint8_t> block(kBlockSize, 0), back(kValueLength);
  std::vector<std::string> refs(kValues, std::string(kMemoReferenceSize, ' '));
  double memoWrite = 0, memoRead = 0, plainWrite = 0, plainRead = 0;
  const bool enciphered = state.range(0) != 0;
  const GroupTableKey key("BENCH");
  for (auto _ : state) {
    std::filesystem::remove(memoPath);
    if (CreateDbt4File(memoPath.c_str(), "B", kBlockSize, enciphered ? 1 : 0) != 0) std::abort();
    MemoFile* m = nullptr;
    if (OpenDbt4Memo(memoPath.c_str(), 0, 1, 0, enciphered ? key.words : nullptr, &m) != 0) std::abort();
    Clock::time_point t0 = Clock::now();
    for (uint32_t i = 0; i < kValues; ++i) {
      auto* ref = reinterpret_cast<uint8_t*>(refs[i].data());
      piece[kHeaderRoom] = static_cast<uint8_t>(i);
      if (m->ops->StartValue(m, kValueLength, nullptr, ref) != 0 ||
          m->ops->WriteValueData(m, piece.data(), kValueLength, 1) != 0)
        std::abort();
    }
    if (m->ops->FlushMemo(m) != 0) std::abort();
    Clock::time_point t1 = Clock::now();
    for (uint32_t i = 0; i < kValues; ++i) {
      const auto* ref = reinterpret_cast<const uint8_t*>(refs[i].data());
      uint32_t length = 0;
      uint16_t got = 0;
      if (m->ops->GetValueLength(m, ref, &length) != 0 ||
          m->ops->ReadValueData(m, ref, 0, static_cast<uint16_t>(length), back.data(), &got) != 0 ||
          got != kValueLength || back[0] != static_cast<uint8_t>(i))
        std::abort();
    }
    Clock::time_point t2 = Clock::now();
    if (m->ops->CloseMemo(m) != 0) std::abort();

    int fd = open(plainPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    Clock::time_point t3 = Clock::now();
    for (uint32_t i = 0; i < kValues; ++i) {
      StoreLe16(block.data(), 0xFFFF);
      StoreLe16(block.data() + 2, kHeaderRoom);
      StoreLe32(block.data() + 4, kValueLength + kHeaderRoom);
      std::memcpy(block.data() + kHeaderRoom, piece.data() + kHeaderRoom, kValueLength);
      block[kHeaderRoom] = static_cast<uint8_t>(i);
      if (pwrite(fd, block.data(), kBlockSize, off_t{i + 1} * kBlockSize) != kBlockSize) std::abort();
    }
    Clock::time_point t4 = Clock::now();
    for (uint32_t i = 0; i < kValues; ++i) {
      if (pread(fd, back.data(), kValueLength, off_t{i + 1} * kBlockSize + kHeaderRoom) != kValueLength ||
          back[0] != static_cast<uint8_t>(i))
        std::abort();
    }
    Clock::time_point t5 = Clock::now();
    close(fd);
    memoWrite += Seconds(t0, t1);
    memoRead += Seconds(t1, t2);
    plainWrite += Seconds(t3, t4);
    plainRead += Seconds(t4, t5);
    state.SetIterationTime(Seconds(t0, t2));
  }
  const double values = static_cast<double>(state.iterations()) * kValues;
  state.counters["write_ns"] = memoWrite * 1e9 / values;
  state.counters["pwrite_ns"] = plainWrite * 1e9 / values;
  state.counters["write_ratio"] = memoWrite / plainWrite;
  state.counters["read_ns"] = memoRead * 1e9 / values;
  state.counters["pread_ns"] = plainRead * 1e9 / values;
  state.counters["read_ratio"] = memoRead / plainRead;
  state.SetItemsProcessed(static_cast<int64_t>(values));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Level4WriteAndReadAgainstPlainCalls)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
