// The sort's memory budget: its default, the environment variable ORVAL_SORT_KB, "SORT MEMORY"
// of the engine's settings, and that the sort works within the budget these give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "engine/binding.h"
#include "orval/engine.h"
#include "sort.h"
#include "sort_test_support.h"
#include "test_env.h"

namespace {

class SortBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No configuration of the user running the tests may leak in.
    setenv("HOME", dir_.path().c_str(), 1);
    unsetenv("ORVAL_CONFIG");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("ORVAL_SORT_KB");
    OrvalSetSortMemoryKb(0);
  }
  void TearDown() override {
    engine_.reset();
    unsetenv("ORVAL_SORT_KB");
    OrvalSetSortMemoryKb(0);
  }
  orval::Status StartWith(const std::string& configText) {
    engine_.reset();
    orval::EngineOptions options;
    if (!configText.empty()) {
      options.configPath = dir_.File("orval.ini");
      std::ofstream(options.configPath) << configText;
    }
    return orval::Engine::Start(options, &engine_);
  }

  testenv::TempDir dir_;
  std::unique_ptr<orval::Engine> engine_;
};

TEST_F(SortBudgetTest, TheDefaultTheEnvironmentAndAValueSet) {
  EXPECT_EQ(OrvalSortMemoryKb(), 65536u);
  setenv("ORVAL_SORT_KB", "128", 1);
  EXPECT_EQ(OrvalSortMemoryKb(), 128u);
  for (const char* unusable : {"", "0", "12x", "-4", "4194305"}) {
    setenv("ORVAL_SORT_KB", unusable, 1);
    EXPECT_EQ(OrvalSortMemoryKb(), 65536u) << unusable;
  }
  setenv("ORVAL_SORT_KB", "128", 1);
  OrvalSetSortMemoryKb(32);
  EXPECT_EQ(OrvalSortMemoryKb(), 32u);
  OrvalSetSortMemoryKb(0);
  EXPECT_EQ(OrvalSortMemoryKb(), 128u);
}

TEST_F(SortBudgetTest, SortMemoryOfTheEngineSettings) {
  setenv("ORVAL_SORT_KB", "128", 1);
  ASSERT_TRUE(StartWith("[ENGINE]\nSORT MEMORY = 16\n").ok());
  EXPECT_EQ(OrvalSortMemoryKb(), 16u);
  // A start without the setting goes back to the environment's budget.
  ASSERT_TRUE(StartWith("").ok());
  EXPECT_EQ(OrvalSortMemoryKb(), 128u);

  for (const char* text : {"[ENGINE]\nSORT MEMORY = 0\n", "[ENGINE]\nSORT MEMORY = 64M\n", "[ENGINE]\nSORT MEMORY =\n",
                           "[ENGINE]\nSORT MEMORY = 4194305\n"}) {
    orval::Status s = StartWith(text);
    EXPECT_EQ(s.code(), orval::Code::BadConfigValue) << text;
    EXPECT_EQ(s.path(), dir_.File("orval.ini"));
  }
}

TEST_F(SortBudgetTest, TheSortKeepsToTheBudgetTheEnvironmentGives) {
  // With no place for temporary files, a sort succeeds only when its table fits one run.
  testenv::TempDir tmp;
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string saved = oldTmp ? oldTmp : "";
  setenv("TMPDIR", (tmp.path() + "/missing").c_str(), 1);
  const KeyTableDouble::Layout layout{4, 20, 0};
  const std::vector<uint8_t> input = sorttest::MakeEntries({layout, 100}, 5000, 1);
  auto sort = [&] {
    KeyTableDouble table(
        layout, 5000, [&](uint64_t i, uint8_t* e) { std::memcpy(e, input.data() + i * 24, 24); },
        [](const uint8_t*, uint32_t) { return Result{0}; });
    const SortParameters p = table.Parameters();
    return EngineSortTable(&p);
  };
  EXPECT_EQ(sort(), 0);
  setenv("ORVAL_SORT_KB", "16", 1);
  EXPECT_EQ(sort(), ErrCannotOpen);
  setenv("ORVAL_SORT_KB", "1024", 1);
  EXPECT_EQ(sort(), 0);
  if (oldTmp)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

}  // namespace
