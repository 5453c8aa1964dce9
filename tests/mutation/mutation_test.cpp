// Seeded random damage to the fixture tables, their memo and index files, and the read commands
// run on each damaged copy as the program runs them: none may crash or run past a generous
// watchdog, none may change a file, and what they print must be what the files hold.
//
// ORVAL_MUTATIONS sets how many damaged tables are tried (1000 by default, 150 in a
// sanitizer build), ORVAL_MUTATION_SEED the seed, ORVAL_MUTATION_FIRST the first case: a
// failure names its seed and case, so that ORVAL_MUTATION_SEED=S ORVAL_MUTATION_FIRST=C
// ORVAL_MUTATIONS=1 runs it alone. A longer run from the command line:
//   ORVAL_MUTATIONS=100000 ORVAL_MUTATION_SEED=$RANDOM build/release/bin/test_mutation
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "command_child.h"
#include "orval/language_drivers.h"
#include "read_oracle.h"
#include "table_mutations.h"
#include "test_env.h"

namespace mutation {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kDefaultMutations = 150;
#else
constexpr uint64_t kDefaultMutations = 1000;
#endif
constexpr uint64_t kDefaultSeed = 20241224;
constexpr unsigned kWatchdogSeconds = 60;  // far past what any of these small tables takes
constexpr size_t kMaxReported = 25;

uint64_t Setting(const char* name, uint64_t otherwise) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 0) : otherwise;
}

void WriteTable(const fs::path& dir, const Table& t) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const TableFile& f : t.files)
    std::ofstream(dir / f.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
}

// The files are as they were written: a read changes nothing.
std::vector<std::string> Changed(const fs::path& dir, const Table& t) {
  std::vector<std::string> changed;
  for (const TableFile& f : t.files) {
    std::ifstream in(dir / f.name, std::ios::binary);
    const Bytes now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (now != f.bytes) changed.push_back(f.name + " was changed by a read");
  }
  return changed;
}

TEST(MutationTest, DamagedTablesAreReadTruthfully) {
  const uint64_t count = Setting("ORVAL_MUTATIONS", kDefaultMutations);
  const uint64_t seed = Setting("ORVAL_MUTATION_SEED", kDefaultSeed);
  const uint64_t first = Setting("ORVAL_MUTATION_FIRST", 0);
  const std::vector<Table> tables = FixtureTables(testenv::FixturesDir());
  ASSERT_GT(tables.size(), 10u);
  testenv::TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("ORVAL_CONFIG");
  unsetenv("XDG_CONFIG_HOME");
  const fs::path dir = fs::path(home.path()) / "t";
  // The language drivers' tables are built once a process; built here, every command's process
  // starts with them.
  ASSERT_FALSE(orval::LanguageDrivers().empty());

  size_t reported = 0;
  uint64_t listed = 0;  // records the JSON listings checked value by value
  for (uint64_t k = first; k < first + count && reported < kMaxReported; ++k) {
    std::mt19937_64 random(seed * 0x9E3779B97F4A7C15ull + k);
    Table t = tables[random() % tables.size()];
    const std::string what = Mutate(&t, random);
    WriteTable(dir, t);
    const std::string table = (dir / t.files[0].name).string();
    Outputs o;
    o.info = RunCommand({"info", "--json", table}, kWatchdogSeconds);
    o.count = RunCommand({"count", "--deleted", table}, kWatchdogSeconds);
    o.list = RunCommand({"list", "--json", "--deleted", table}, kWatchdogSeconds);
    o.eval = RunCommand({"eval", "--deleted", table, "RECNO()"}, kWatchdogSeconds);
    o.table = RunCommand({"list", "--deleted", table}, kWatchdogSeconds);
    if (o.list.status == 0) listed += std::count(o.list.out.begin(), o.list.out.end(), '\n');
    std::vector<std::string> problems = CheckOutputs(t, o);
    for (const std::string& c : Changed(dir, t)) problems.push_back(c);
    for (const std::string& p : problems) {
      ADD_FAILURE() << "seed " << seed << " case " << k << ", " << t.label << " (" << what << "): " << p;
      ++reported;
    }
  }
  // The outputs were looked at, not only the exit statuses.
  EXPECT_GT(listed, count) << "too few damaged tables were listed whole";
}

}  // namespace
}  // namespace mutation
