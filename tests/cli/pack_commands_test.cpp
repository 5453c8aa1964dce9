// orval pack and orval zap on a table with a production index: the records kept, every tag
// made again (orval index check and the independent checker agree), the peers reading what is
// left; zap's confirmation; and both refusing, with a clear message, a table another program
// holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "held_child.h"
#include "orval/database.h"
#include "orval/engine.h"
#include "run_orval.h"

namespace {

class PackCommands : public ::testing::Test {
 protected:
  // The commands under test rewrite the table and its index in place, so each test works on copies
  // in its own temporary directory and the fixtures stay as they are.
  void SetUp() override {
    for (const char* name : {"STAFF.DBF", "STAFF.MDX"})
      std::filesystem::copy_file(testenv::FixturesDir() + "/index/" + name, File(name));
  }
  std::string File(const std::string& name) const { return home_.File(name); }
  // With --deleted the records marked as deleted are counted too; the option goes in right after
  // the subcommand. Output that is not a number makes std::stoul throw, which ends the test.
  uint32_t Count(bool deleted) {
    std::vector<std::string> args = {"count", File("STAFF.DBF")};
    if (deleted) args.insert(args.begin() + 1, "--deleted");
    OrvalRun r = RunOrval(args, home_);
    EXPECT_EQ(r.status, 0) << r.err;
    return static_cast<uint32_t>(std::stoul(r.out));
  }
  // Two separate judges: orval's own index check, then a Python script that compares the MDX with
  // the DBF. Without python3 RunPythonFile gives -1, so this fails rather than skips.
  void ExpectTagsSound() {
    OrvalRun r = RunOrval({"index", "check", File("STAFF.DBF")}, home_);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string out, err;
    EXPECT_EQ(RunPythonFile(testenv::FixturesDir() + "/index/index_check.py",
                            {File("STAFF.MDX"), "--dbf", File("STAFF.DBF")}, home_, &out, &err),
              0)
        << out << err;
  }
  // The export includes deleted records, so the peer script compares every record in the file with
  // the CSV. A failed ASSERT leaves only this helper, not the test that called it.
  void ExpectPeersRead() {
    const std::string csv = File("STAFF.csv");
    OrvalRun r = RunOrval({"export", File("STAFF.DBF"), "--csv", csv, "--deleted"}, home_);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string out, err;
    EXPECT_EQ(RunPythonFile(ORVAL_WRITE_PEER, {File("STAFF.DBF"), csv}, home_, &out, &err), 0) << out << err;
  }
  testenv::TempDir home_;
};

TEST_F(PackCommands, PackRemovesTheDeletedRecordsAndMakesTheTagsAgain) {
  const uint32_t before = Count(true);
  // Records 2 and 5 must exist, with others left over to be kept.
  ASSERT_GT(before, 5u);
  OrvalRun r = RunOrval({"delete", File("STAFF.DBF"), "2", "5"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  // Taken after the delete, so records the fixture already had marked as deleted are left out of
  // the expected number as well.
  const uint32_t visible = Count(false);
  r = RunOrval({"pack", File("STAFF.DBF")}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.empty()) << "the data stays in the files";
  EXPECT_NE(r.err.find("records kept"), std::string::npos) << r.err;
  // Equal counts with and without --deleted show that no marked record is left and no visible one
  // was lost.
  EXPECT_EQ(Count(true), visible);
  EXPECT_EQ(Count(false), visible);
  ExpectTagsSound();
  ExpectPeersRead();
}

TEST_F(PackCommands, ZapAsksOrWantsYes) {
  // Standard input is no terminal here: without --yes nothing is removed.
  OrvalRun r = RunOrval({"zap", File("STAFF.DBF")}, home_);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--yes"), std::string::npos) << r.err;
  EXPECT_GT(Count(true), 0u);
  r = RunOrval({"zap", "--yes", File("STAFF.DBF")}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Count(true), 0u);
  ExpectTagsSound();
  ExpectPeersRead();
}

TEST_F(PackCommands, BothSayWhenAnotherProgramHasTheTable) {
  const std::string dir = home_.path(), table = "STAFF.DBF";
  testenv::HeldChild holder([dir, table] {
    std::unique_ptr<orval::Engine> engine;
    std::unique_ptr<orval::Database> db;
    std::unique_ptr<orval::Cursor> cursor;
    orval::Status s = orval::Engine::Start({}, &engine);
    if (s.ok()) s = orval::Database::Open(engine.get(), dir, &db);
    if (s.ok()) s = db->OpenTable(table, orval::OpenOptions{true, false}, &cursor);
    if (!s.ok()) return false;
    // Releasing the pointers keeps their destructors from running when the lambda returns, so the
    // table is still open while the child waits.
    engine.release();
    db.release();
    cursor.release();
    return true;
  });
  ASSERT_TRUE(holder.ready());
  // zap gets --yes here, because without it the command would end with status 2 before the table's
  // use by the other program mattered.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"pack", File("STAFF.DBF")},
                                               std::vector<std::string>{"zap", "--yes", File("STAFF.DBF")}}) {
    OrvalRun r = RunOrval(args, home_);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_NE(r.err.find("in use by another program"), std::string::npos) << args[0] << ": " << r.err;
  }
  holder.Stop();
  EXPECT_GT(Count(true), 0u);
}

}  // namespace
