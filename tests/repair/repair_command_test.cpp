// orval repair as a user runs it: a sound table left as it is, the questions about a missing
// memo file, an FPT file and a production index answered by option, an unanswered one changing
// nothing, FPT tables of python3-dbf converted and then read by the peers with the values they
// read before, and production indexes rebuilt from a CDX file's tags or their own, passing both
// index checkers.
#include <gtest/gtest.h>

#include <filesystem>

#include "abi/byte_order.h"
#include "file_bytes.h"
#include "memo_tables.h"
#include "run_orval.h"
#include "storage/dbf/dbf_format.h"
#include "storage/index/mdx_format.h"

namespace repairtest {
namespace {

using memotest::Form;

class RepairCommand : public ::testing::Test {
 protected:
  OrvalRun Repair(std::vector<std::string> args) {
    args.insert(args.begin(), "repair");
    return RunOrval(args, home_);
  }
  std::string File(const std::string& name) const { return home_.File(name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }
  void Copy(const std::string& fixture, const std::string& as) {
    std::filesystem::copy_file(testenv::FixturesDir() + "/" + fixture, File(as));
  }
  std::string MissingDbt(uint8_t version) {
    const std::string path = WriteMemoTable(
        home_, "T",
        {version, version == 0x83 ? Form::Dbt3 : Form::Dbt4, 1024, 0, {std::string("a value"), std::nullopt}});
    std::filesystem::remove(File("T.DBT"));
    return path;
  }
  testenv::TempDir home_;
};

TEST_F(RepairCommand, ASoundTableIsLeftAsItIs) {
  Copy("index/ORDERS.DBF", "ORDERS.DBF");
  Copy("index/ORDERS.MDX", "ORDERS.MDX");
  const Bytes table = testenv::ReadFileBytes(File("ORDERS.DBF"));
  const Bytes index = testenv::ReadFileBytes(File("ORDERS.MDX"));
  OrvalRun r = Repair({File("ORDERS.DBF")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("nothing to repair"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("production index tag OPENORD: 32 keys: sound"), std::string::npos) << r.err;
  EXPECT_EQ(testenv::ReadFileBytes(File("ORDERS.DBF")), table);
  EXPECT_EQ(testenv::ReadFileBytes(File("ORDERS.MDX")), index);
}

// Standard input is no terminal here: a question without its option is shown, with the option
// that answers it, and the table stays as it is.
TEST_F(RepairCommand, AQuestionWithoutItsOptionChangesNothing) {
  const std::string path = MissingDbt(0x83);
  const Bytes before = testenv::ReadFileBytes(path);
  OrvalRun r = Repair({path});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("answer with --memo open|convert|empty|none"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("found: the memo file is missing"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the table was not repaired"), std::string::npos) << r.err;
  EXPECT_EQ(testenv::ReadFileBytes(path), before);
  EXPECT_FALSE(Exists("T.DBT"));
  r = Repair({path, "--memo", "convert"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--memo convert is none of these choices"), std::string::npos) << r.err;
  EXPECT_EQ(testenv::ReadFileBytes(path), before);
}

class MissingDbtCommand : public RepairCommand, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(MissingDbtCommand, AnEmptyMemoFileOrNone) {
  const std::string path = MissingDbt(GetParam());
  const Bytes before = testenv::ReadFileBytes(path);
  OrvalRun r = Repair({path, "--memo", "none"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
  EXPECT_EQ(testenv::ReadFileBytes(path), before);
  r = Repair({path, "--memo", "empty"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("a new, empty memo file was made"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("opens again without a question"), std::string::npos) << r.err;
  EXPECT_TRUE(Exists("T.DBT"));
  const Bytes after = testenv::ReadFileBytes(path);
  EXPECT_EQ(after[dbf::kVersion], GetParam());
  r = Repair({path, "--memo", "empty"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("nothing to repair"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--memo empty was not needed"), std::string::npos) << r.err;
  EXPECT_EQ(testenv::ReadFileBytes(path), after);
}

INSTANTIATE_TEST_SUITE_P(Levels, MissingDbtCommand, ::testing::Values(0x83, 0x8B),
                         [](const auto& info) { return info.param == 0x83 ? "Level3" : "Level4"; });

// A python3-dbf FoxPro table converted, then read by the peers: python3-dbf and python3-dbfread
// read a level-3 result, python3-dbfread a level-4 one (it reads level-4 files of 512-byte
// blocks only, and python3-dbf none). Each reads the values python3-dbf read from the FPT file.
struct Conversion {
  const char* name;
  int level;  // configured; 0 for none
  int blockSize;
  const char* form;
  uint8_t version;
};

class PeerConversions : public RepairCommand, public ::testing::WithParamInterface<Conversion> {};

TEST_P(PeerConversions, ReadTheValuesTheyReadBefore) {
  const Conversion& c = GetParam();
  const std::string table = File("T.DBF"), expected = File("expected.txt");
  std::string out, err;
  int status = RunPythonFile(ORVAL_REPAIR_PEER, {"make-fpt", table, std::to_string(c.blockSize)}, home_, &out, &err);
  ASSERT_NE(status, -1) << "no /usr/bin/python3";
  ASSERT_EQ(status, 0) << err;
  ASSERT_EQ(RunPythonFile(ORVAL_REPAIR_PEER, {"values", table, expected}, home_, &out, &err), 0) << err;
  std::vector<std::string> args = {table, "--memo", "convert"};
  if (c.level) {
    const std::string ini = "[DRIVERS/VELLO/TABLE CREATE]\nLEVEL = " + std::to_string(c.level) + "\n";
    testenv::WriteFileBytes(File("orval.ini"), Bytes(ini.begin(), ini.end()));
    args.insert(args.end(), {"--config", File("orval.ini")});
  }
  OrvalRun r = Repair(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("found: the memo file is another program's FPT file"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists("T.FPT"));
  EXPECT_EQ(testenv::ReadFileBytes(table)[dbf::kVersion], c.version);
  status = RunPythonFile(ORVAL_MEMO_PEER, {"check", table, expected, c.form}, home_, &out, &err);
  EXPECT_EQ(status, 0) << err;
}

INSTANTIATE_TEST_SUITE_P(Forms, PeerConversions,
                         ::testing::Values(Conversion{"Level3InPlace", 3, 512, "dbt3", 0x83},
                                           Conversion{"Level3Compact", 3, 128, "dbt3", 0x83},
                                           Conversion{"Level4InPlace", 0, 512, "dbt4", 0x8B}),
                         [](const auto& info) { return std::string(info.param.name); });

// The production index and the independent checker's view of it.
class IndexRepairCommand : public RepairCommand {
 protected:
  void ExpectCheckerPasses(const std::string& table, const std::string& index) {
    std::string out, err;
    EXPECT_EQ(RunPythonFile(ORVAL_INDEX_CHECKER, {File(index), "--dbf", File(table)}, home_, &out, &err), 0)
        << out << err;
  }
};

// A production index missing beside a CDX file: dropping it is not offered, and the rebuild
// makes it from the CDX file's tags. Without the CDX file, dropping clears the table's mark for
// good.
TEST_F(IndexRepairCommand, TheProductionIndexQuestion) {
  Copy("repair/CUSTOMER.DBF", "CUSTOMER.DBF");
  Copy("repair/CUSTOMER.CDX", "CUSTOMER.CDX");
  const std::string path = File("CUSTOMER.DBF");
  const Bytes before = testenv::ReadFileBytes(path);
  OrvalRun r = Repair({path, "--index", "drop"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--index drop is none of these choices"), std::string::npos) << r.err;
  EXPECT_EQ(testenv::ReadFileBytes(path), before);
  r = Repair({path, "--index", "rebuild"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("rebuilt from the tag definitions of the CDX file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("opens again without a question"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("production index tag DEBTORS: 2 keys: sound"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("nothing to repair"), std::string::npos) << r.err;
  ExpectCheckerPasses("CUSTOMER.DBF", "CUSTOMER.MDX");
  EXPECT_EQ(RunOrval({"index", "check", path}, home_).status, 0);
  // The tags keep their definitions: the FOR condition selects the debtors.
  r = RunOrval({"index", "keys", path, "--tag", "DEBTORS"}, home_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("van Dijk"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Zeller"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Okafor"), std::string::npos) << r.out;

  std::filesystem::remove(File("CUSTOMER.MDX"));
  std::filesystem::remove(File("CUSTOMER.CDX"));
  r = Repair({path, "--index", "drop"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("production-index mark was cleared"), std::string::npos) << r.err;
  EXPECT_EQ(testenv::ReadFileBytes(path)[dbf::kProductionFlag], 0);
  r = Repair({path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("nothing to repair"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no production index"), std::string::npos) << r.err;
}

// An MDX file that opens but whose check finds a damaged node: without --index rebuild nothing
// changes; with it every tag is built again from its own definition, and the check passes.
TEST_F(IndexRepairCommand, ADamagedNodeIsRebuiltFromTheTagsOwnDefinitions) {
  Copy("index/ORDERS.DBF", "ORDERS.DBF");
  Copy("index/ORDERS.MDX", "ORDERS.MDX");
  Bytes damaged = testenv::ReadFileBytes(File("ORDERS.MDX"));
  // The first leaf of tag ORDNO: the root's first child; its sixth key made the highest.
  // Node entries from byte 8: a 4-byte record or child number, then the 12-byte key.
  const uint32_t header = LoadLe32(damaged.data() + mdx::kTagTableOffset + mdx::kTagEntrySize) * mdx::kPageSize;
  const uint32_t root = LoadLe32(damaged.data() + header + mdx::kTagRootPage) * mdx::kPageSize;
  const uint32_t leaf = LoadLe32(damaged.data() + root + 8) * mdx::kPageSize;
  std::fill_n(damaged.begin() + leaf + 8 + 5 * 16 + 4, 12, 0xFF);
  testenv::WriteFileBytes(File("ORDERS.MDX"), damaged);
  const Bytes table = testenv::ReadFileBytes(File("ORDERS.DBF"));

  OrvalRun r = Repair({File("ORDERS.DBF")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("found: the production index has 2 faults"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("answer with --index rebuild"), std::string::npos) << r.err;
  EXPECT_EQ(testenv::ReadFileBytes(File("ORDERS.MDX")), damaged);
  r = Repair({File("ORDERS.DBF"), "--index", "drop"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("give --index rebuild"), std::string::npos) << r.err;
  EXPECT_EQ(testenv::ReadFileBytes(File("ORDERS.MDX")), damaged);

  r = Repair({File("ORDERS.DBF"), "--index", "rebuild"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("rebuilt from its own tag definitions"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("production index tag ORDNO: 170 keys: sound"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("was not needed"), std::string::npos) << r.err;
  EXPECT_EQ(testenv::ReadFileBytes(File("ORDERS.DBF")), table);
  ExpectCheckerPasses("ORDERS.DBF", "ORDERS.MDX");
  r = RunOrval({"index", "list", File("ORDERS.DBF")}, home_);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* tag : {"ORDNO", "CUSTUP", "OPENORD", "AMOUNT", "BIGCUST", "SHIPPED", "STATUS"})
    EXPECT_NE(r.out.find(tag), std::string::npos) << tag << "\n" << r.out;
  r = Repair({File("ORDERS.DBF")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("nothing to repair"), std::string::npos) << r.err;
}

// Damaged MDX files that the open refuses, rebuilt from their own tag definitions through the
// open's question: one of another language driver, and one whose tag ORDNO has a root node that
// counts more keys than a node holds (without the question the table would not open at all).
TEST_F(IndexRepairCommand, AnIndexTheOpenRefusesIsRebuiltThroughTheQuestion) {
  for (const bool root : {false, true}) {
    Copy("index/ORDERS.DBF", "ORDERS.DBF");
    Copy("index/ORDERS.MDX", "ORDERS.MDX");
    Bytes damaged = testenv::ReadFileBytes(File("ORDERS.MDX"));
    if (root) {
      const uint32_t header = LoadLe32(damaged.data() + mdx::kTagTableOffset + mdx::kTagEntrySize) * mdx::kPageSize;
      StoreLe32(damaged.data() + LoadLe32(damaged.data() + header + mdx::kTagRootPage) * mdx::kPageSize, 200);
    } else {
      damaged[mdx::kLanguageId] = 0x37;
    }
    testenv::WriteFileBytes(File("ORDERS.MDX"), damaged);
    OrvalRun r = RunOrval({"list", File("ORDERS.DBF"), "--answer", "Open read-only"}, home_);
    EXPECT_EQ(r.status, 0) << r.err;
    r = Repair({File("ORDERS.DBF"), "--index", "rebuild"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("found: The production index of this table is damaged"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("rebuilt from its own tag definitions"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("opens again without a question"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("production index tag ORDNO: 170 keys: sound"), std::string::npos) << r.err;
    EXPECT_EQ(testenv::ReadFileBytes(File("ORDERS.MDX"))[mdx::kLanguageId], 0x1B);
    ExpectCheckerPasses("ORDERS.DBF", "ORDERS.MDX");
    std::filesystem::remove(File("ORDERS.DBF"));
    std::filesystem::remove(File("ORDERS.MDX"));
  }
}

TEST_F(RepairCommand, UnknownAnswersAreUsageErrors) {
  EXPECT_EQ(Repair({File("T.DBF"), "--memo", "keep"}).status, 2);
  EXPECT_EQ(Repair({File("T.DBF"), "--index", "fix"}).status, 2);
  EXPECT_EQ(Repair({}).status, 2);
}

}  // namespace
}  // namespace repairtest
