// The SQL module over tables of 1,000,000 records, each against its floor in the same run:
// SELECT count(*) through the module against the count orval count takes (the cursor's
// visible-record count); SELECT * WHERE NAME = ? through the module, which seeks in a NAME tag
// that orval index add builds on a copy, against the cursor's seek of the same keys that orval
// seek makes, each reading every field of the record found; and the copy orval sql --to FILE.sqlite against SQLite's
// own CSV import (the sqlite3 program's .import) of the same table exported beforehand by orval export --csv. Each
// benchmark's time is the module's; its counters give both and their ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "orval/database.h"
#include "orval_sql.h"
#include "scratch_dir.h"

namespace {

constexpr uint32_t kRecords = 1000000;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Runs a program with its output thrown away; its exit status.
int Run(const std::vector<std::string>& argv) {
  std::vector<char*> a;
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(a[0], a.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The programs beside this one in the build tree.
std::string BuiltProgram(const char* name) {
  return (std::filesystem::canonical("/proc/self/exe").parent_path() / name).string();
}

// NAME C(20), QTY N(6), PRICE N(10,2), OK L, DAY D; every tenth record deleted. Written once
// per run in a scratch directory.
class Table {
 public:
  Table() : dir_(MakeScratchDir("orval-sql-bench")) {
    std::FILE* f = std::fopen(Path().c_str(), "wb");
    const uint16_t headerLength = 32 + 32 * 5 + 1, recordLength = 1 + 20 + 6 + 10 + 1 + 8;
    uint8_t header[32] = {0x03, 126, 12, 22};
    for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<uint8_t>(kRecords >> (8 * i));
    header[8] = headerLength & 0xFF;
    header[9] = headerLength >> 8;
    header[10] = recordLength & 0xFF;
    header[11] = recordLength >> 8;
    std::fwrite(header, 1, sizeof header, f);
    const struct {
      const char* name;
      char letter;
      uint8_t width, decimals;
    } fields[] = {
        {"NAME", 'C', 20, 0}, {"QTY", 'N', 6, 0}, {"PRICE", 'N', 10, 2}, {"OK", 'L', 1, 0}, {"DAY", 'D', 8, 0}};
    for (const auto& d : fields) {
      uint8_t desc[32] = {};
      std::snprintf(reinterpret_cast<char*>(desc), 11, "%s", d.name);
      desc[11] = static_cast<uint8_t>(d.letter);
      desc[16] = d.width;
      desc[17] = d.decimals;
      std::fwrite(desc, 1, sizeof desc, f);
    }
    std::fputc(0x0D, f);
    char record[64];
    for (uint32_t n = 1; n <= kRecords; ++n) {
      std::snprintf(record, sizeof record, "%cCUSTOMER %-11u%6u%10.2f%c2026%02u%02u", n % 10 == 0 ? '*' : ' ', n,
                    n % 100000, n * 0.25, n % 2 ? 'T' : 'F', n % 12 + 1, n % 28 + 1);
      std::fwrite(record, 1, recordLength, f);
    }
    std::fputc(0x1A, f);
    std::fclose(f);
  }
  ~Table() { std::filesystem::remove_all(dir_); }
  const std::string& dir() const { return dir_; }
  std::string Path() const { return dir_ + "/SALES.DBF"; }
  std::string File(const char* name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

Table& TheTable() {
  static Table table;
  return table;
}

// A cursor on a table and an SQLite connection with the module on the same Engine, the table
// attached as t and a statement prepared; the connection goes before the Engine.
struct Session {
  std::unique_ptr<orval::Engine> engine;
  std::unique_ptr<orval::Database> db;
  std::unique_ptr<orval::Cursor> cursor;
  sqlite3* sql = nullptr;
  sqlite3_stmt* statement = nullptr;
  ~Session() {
    sqlite3_finalize(statement);
    sqlite3_close(sql);
  }
  // Empty, or what failed.
  std::string Open(const std::string& dir, const std::string& file, const char* query) {
    if (!orval::Engine::Start({}, &engine).ok() || !orval::Database::Open(engine.get(), dir, &db).ok() ||
        !db->OpenTable(file, orval::OpenOptions{true, false}, &cursor).ok())
      return "the table does not open";
    sqlite3_open(":memory:", &sql);
    orvalsql::RegisterOrvalModule(sql, engine.get());
    const std::string create = "CREATE VIRTUAL TABLE t USING orval('" + dir + "/" + file + "')";
    if (sqlite3_exec(sql, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(sql, query, -1, &statement, nullptr) != SQLITE_OK)
      return sqlite3_errmsg(sql);
    return {};
  }
};

// A copy of the table with a production index of one tag, NAME, that orval index add builds,
// once per run.
class KeyedTable {
 public:
  KeyedTable() : dir_(MakeScratchDir("orval-sql-seek-bench")) {
    std::filesystem::copy_file(TheTable().Path(), dir_ + "/SALES.DBF");
    made_ = Run({BuiltProgram("orval"), "index", "add", "--tag", "NAME", dir_ + "/SALES.DBF", "NAME"}) == 0;
  }
  ~KeyedTable() { std::filesystem::remove_all(dir_); }
  bool made() const { return made_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  bool made_ = false;
};

void BM_SeekThroughModuleAgainstCursorSeek(benchmark::State& state) {
  static KeyedTable table;
  Session session;
  const std::string failure =
      table.made() ? session.Open(table.dir(), "SALES.DBF", "SELECT * FROM t WHERE NAME = ?") : "no keyed table";
  if (!failure.empty() || !session.cursor->SetOrder("NAME").ok()) {
    state.SkipWithError(failure.empty() ? "no NAME order" : failure.c_str());
    return;
  }
  orval::Cursor* cursor = session.cursor.get();
  sqlite3_stmt* select = session.statement;
  std::mt19937 random(26);
  std::vector<std::string> keys(1000);
  // Records whose number is a multiple of 10 are deleted.
  for (std::string& k : keys) k = "CUSTOMER " + std::to_string((random() % (kRecords / 10)) * 10 + 1 + random() % 9);
  const size_t fields = cursor->fields().size();
  double moduleSeconds = 0, cursorSeconds = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    for (const std::string& k : keys) {
      sqlite3_bind_text(select, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
      int rows = 0;
      while (sqlite3_step(select) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(select); ++i) benchmark::DoNotOptimize(sqlite3_column_text(select, i));
        ++rows;
      }
      sqlite3_reset(select);
      if (rows != 1) state.SkipWithError("the module finds no single record");
    }
    const double module = Since(start);
    start = Clock::now();
    orval::Value value;
    for (const std::string& k : keys) {
      if (!cursor->Seek(orval::KeyValue::OfText(k)).ok()) state.SkipWithError("the cursor finds no record");
      for (size_t i = 1; i <= fields; ++i) benchmark::DoNotOptimize(cursor->GetValue(static_cast<uint16_t>(i), &value));
    }
    cursorSeconds += Since(start);
    moduleSeconds += module;
    state.SetIterationTime(module);
  }
  const double seeks = static_cast<double>(state.iterations()) * static_cast<double>(keys.size());
  state.counters["module_us"] = moduleSeconds * 1e6 / seeks;
  state.counters["orval_seek_us"] = cursorSeconds * 1e6 / seeks;
  state.counters["ratio"] = moduleSeconds / cursorSeconds;
}
BENCHMARK(BM_SeekThroughModuleAgainstCursorSeek)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CountThroughModuleAgainstCursorCount(benchmark::State& state) {
  Session session;
  if (const std::string failure = session.Open(TheTable().dir(), "SALES.DBF", "SELECT count(*) FROM t");
      !failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  orval::Cursor* cursor = session.cursor.get();
  sqlite3_stmt* count = session.statement;
  const int64_t expected = kRecords - kRecords / 10;
  double moduleSeconds = 0, cursorSeconds = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    if (sqlite3_step(count) != SQLITE_ROW || sqlite3_column_int64(count, 0) != expected) {
      state.SkipWithError("the module counts wrongly");
      break;
    }
    sqlite3_reset(count);
    const double module = Since(start);
    start = Clock::now();
    uint32_t visible = 0;
    if (!cursor->VisibleCount(&visible).ok() || visible != expected) {
      state.SkipWithError("the cursor counts wrongly");
      break;
    }
    cursorSeconds += Since(start);
    moduleSeconds += module;
    state.SetIterationTime(module);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["module_ms"] = moduleSeconds * 1e3 / n;
  state.counters["orval_count_ms"] = cursorSeconds * 1e3 / n;
  state.counters["ratio"] = moduleSeconds / cursorSeconds;
}
BENCHMARK(BM_CountThroughModuleAgainstCursorCount)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both sides are the programs a user runs, timed from start to exit.
void BM_CopyAgainstCsvImport(benchmark::State& state) {
  const std::string orval = BuiltProgram("orval"), csv = TheTable().File("SALES.csv");
  const std::string copy = TheTable().File("copy.sqlite"), imported = TheTable().File("import.sqlite");
  if (Run({orval, "export", TheTable().Path(), "--csv", csv}) != 0) {
    state.SkipWithError("orval export failed");
    return;
  }
  double copySeconds = 0, importSeconds = 0;
  for (auto _ : state) {
    std::filesystem::remove(copy);
    std::filesystem::remove(imported);
    Clock::time_point start = Clock::now();
    if (Run({orval, "sql", TheTable().dir(), "--to", copy}) != 0) {
      state.SkipWithError("orval sql --to failed");
      break;
    }
    const double module = Since(start);
    start = Clock::now();
    if (Run({ORVAL_SQLITE3_PROGRAM, imported, ".import --csv " + csv + " SALES"}) != 0) {
      state.SkipWithError("sqlite3 .import failed");
      break;
    }
    importSeconds += Since(start);
    copySeconds += module;
    state.SetIterationTime(module);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["copy_s"] = copySeconds / n;
  state.counters["csv_import_s"] = importSeconds / n;
  state.counters["ratio"] = copySeconds / importSeconds;
  std::filesystem::remove(copy);
  std::filesystem::remove(imported);
  std::filesystem::remove(csv);
}
BENCHMARK(BM_CopyAgainstCsvImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
