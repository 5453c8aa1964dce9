// Writing beside other programs: the commands that change a table are refused a record or an
// append that another program holds, once their wait is over, and write nothing; and eight
// processes appending and changing records of one table with a three-tag index at the same
// time leave every record and every key where it belongs.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>

#include "child_program.h"
#include "orval/database.h"
#include "run_orval.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kGuard = 0xEFFFFFFE;
constexpr uint32_t kMark = 0xEFFFFFFF;

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class PlainLocker : public testenv::ChildProgram {
 public:
  PlainLocker(const std::string& file, const std::string& range)
      : ChildProgram({testenv::BuildDir() + "/bin/plain_locker", file, range}) {
    EXPECT_EQ(ReadLine(), "ready");
  }
};

class WriteSharing : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string out, err;
    ASSERT_EQ(RunPythonFile(ORVAL_STRESS_TABLE, {testenv::FixturesDir() + "/index", dir_.path()}, dir_, &out, &err), 0)
        << err;
    table_ = dir_.File("STRESS.DBF");
  }
  OrvalRun Orval(std::vector<std::string> args) {
    args.insert(args.begin() + 1, table_);
    return RunOrval(args, dir_);
  }
  void ExpectIndexSound() {
    OrvalRun r = RunOrval({"index", "check", table_}, dir_);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string out, err;
    EXPECT_EQ(RunPythonFile(testenv::FixturesDir() + "/index/index_check.py",
                            {dir_.File("STRESS.MDX"), "--dbf", table_}, dir_, &out, &err),
              0)
        << out << err;
  }
  testenv::TempDir dir_;
  std::string table_;
};

TEST_F(WriteSharing, ARecordOrAnAppendAnotherProgramHoldsIsRefusedAfterTheWait) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Orval({"append", "NAME=row" + std::to_string(i)}).status, 0);
  const std::vector<uint8_t> table = FileBytes(table_), index = FileBytes(dir_.File("STRESS.MDX"));
  {
    PlainLocker other(table_, std::to_string(kGuard - 2) + ":1");
    for (std::vector<std::string> args :
         {std::vector<std::string>{"update", "2", "NAME=mine"}, {"delete", "2"}, {"delete", "1", "2"}}) {
      args.insert(args.end(), {"--wait", "150"});
      const Clock::time_point begun = Clock::now();
      OrvalRun r = Orval(args);
      EXPECT_GE(Clock::now() - begun, std::chrono::milliseconds(150)) << "the wait was taken";
      EXPECT_EQ(r.status, 1) << args[0];
      EXPECT_NE(r.err.find("ErrLockedByOther"), std::string::npos) << r.err;
    }
    EXPECT_EQ(FileBytes(table_), table) << "nothing was written";
    EXPECT_EQ(Orval({"update", "3", "NAME=free", "--wait", "0"}).status, 0) << "another record is free";
  }
  EXPECT_EQ(FileBytes(dir_.File("STRESS.MDX")).size(), index.size());
  {
    // An append in progress elsewhere (the mark byte held) keeps ours out.
    PlainLocker other(table_, std::to_string(kMark) + ":1");
    OrvalRun r = Orval({"append", "NAME=late", "--wait", "100"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ErrTableWriteLocked"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  OrvalRun r = RunOrval({"list", "--json", "--fields", "NAME", table_}, dir_);
  EXPECT_EQ(r.out, "{\"NAME\":\"row0\"}\n{\"NAME\":\"row1\"}\n{\"NAME\":\"free\"}\n");
  ASSERT_EQ(Orval({"append", "NAME=late"}).out, "4\n") << "once the other program is done";
  ExpectIndexSound();
}

// Eight processes each append 500 records and change 500 of their records chosen at random,
// all at once: the count is exact, each finds what it wrote last, and the index is whole.
TEST_F(WriteSharing, EightProcessesAppendAndChangeAtOnce) {
  constexpr int kProcesses = 8;
  constexpr int kEach = 500;
  std::vector<std::unique_ptr<testenv::ChildProgram>> writers;
  for (int id = 0; id < kProcesses; ++id) {
    writers.push_back(std::make_unique<testenv::ChildProgram>(
        std::vector<std::string>{testenv::BuildDir() + "/bin/stress_writer", dir_.path(), "STRESS.DBF",
                                 std::to_string(id), std::to_string(kEach)}));
    ASSERT_EQ(writers.back()->ReadLine(), "ready");
  }
  for (auto& w : writers) w->WriteLine("go");
  for (int id = 0; id < kProcesses; ++id) EXPECT_EQ(writers[id]->ReadLine(), "done 0") << "writer " << id;
  for (auto& w : writers) EXPECT_EQ(w->Finish(), 0);
  OrvalRun r = RunOrval({"count", table_}, dir_);
  EXPECT_EQ(r.out, std::to_string(kProcesses * kEach) + "\n") << r.err;
  ExpectIndexSound();
}

}  // namespace
