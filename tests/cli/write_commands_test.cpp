// orval append, update, delete and recall on tables with production indexes and memo files:
// the values land where they were typed, every tag follows (orval index check and the
// independent checker agree), as do the NDX files named with --index, python3-dbf and
// python3-dbfread read what was written, and a value that does not fit writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "dbf_writer.h"
#include "run_orval.h"

namespace write_commands_test {
namespace {

std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class WriteCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"STAFF.DBF", "STAFF.MDX", "ORDERS.DBF", "ORDERS.MDX"})
      std::filesystem::copy_file(testenv::FixturesDir() + "/index/" + name, File(name));
  }
  std::string File(const std::string& name) const { return home_.File(name); }
  OrvalRun Orval(std::vector<std::string> args, const std::string& table) {
    args.insert(args.begin() + 1, File(table));
    return RunOrval(args, home_);
  }
  // The field's value of record n as orval list --json writes it (quotes included for text).
  std::string Value(const std::string& table, uint32_t n, const std::string& field) {
    OrvalRun r = RunOrval({"list", "--deleted", "--json", "--fields", field, File(table)}, home_);
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::string line;
    for (uint32_t i = 0; i < n && std::getline(in, line);) ++i;
    std::smatch m;
    const std::regex value("\"" + field + "\":(\"(?:[^\"\\\\]|\\\\.)*\"|[^,}]*)");
    return std::regex_search(line, m, value) ? std::string(m[1]) : "";
  }
  // orval index check and the independent checker find the production index whole.
  void ExpectIndexSound(const std::string& table, const std::string& index) {
    OrvalRun r = RunOrval({"index", "check", File(table)}, home_);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string out, err;
    EXPECT_EQ(RunPythonFile(testenv::FixturesDir() + "/index/index_check.py", {File(index), "--dbf", File(table)},
                            home_, &out, &err),
              0)
        << out << err;
  }
  // The peers read every record as orval does.
  void ExpectPeersAgree(const std::string& table) {
    const std::string csv = File(table + ".csv");
    OrvalRun r = RunOrval({"export", File(table), "--csv", csv, "--deleted"}, home_);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string out, err;
    EXPECT_EQ(RunPythonFile(ORVAL_WRITE_PEER, {File(table), csv}, home_, &out, &err), 0) << out << err;
  }
  uint32_t Keys(const std::string& table, const std::string& tag) {
    OrvalRun r = RunOrval({"index", "list", "--json", File(table)}, home_);
    EXPECT_EQ(r.status, 0) << r.err;
    std::smatch m;
    const std::regex entry("\"tag\": \"" + tag + "\".*\"keys\": (\\d+)\\}");
    return std::regex_search(r.out, m, entry) ? static_cast<uint32_t>(std::stoul(m[1])) : 0xFFFFFFFF;
  }
  // The first record number of a tag's keys, in key order or from the last.
  uint32_t FirstKeyRecord(const std::string& table, const std::string& tag, bool reverse) {
    std::vector<std::string> args = {"index", "keys", "--json", "--tag", tag, File(table)};
    if (reverse) args.push_back("--reverse");
    OrvalRun r = RunOrval(args, home_);
    EXPECT_EQ(r.status, 0) << r.err;
    std::smatch m;
    return std::regex_search(r.out, m, std::regex("\"recno\": (\\d+)")) ? static_cast<uint32_t>(std::stoul(m[1])) : 0;
  }
  // A table NAME C(10), AMOUNT N(8,2), NOTE M with its empty memo file: level 3 (0x83) or level
  // 4 (0x8B, 512-byte blocks).
  void MakeMemoTable(const std::string& name, int level) {
    DbfSpec spec;
    spec.version = level == 3 ? 0x83 : 0x8B;
    spec.fields = {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}, {"NOTE", 'M', 10}};
    WriteDbf(File(name + ".DBF"), spec);
    std::string dbt(512, '\0');
    dbt[0] = 1;
    if (level == 4) {
      dbt.replace(8, name.size(), name);
      dbt[18] = 0x02;
      dbt[19] = 0x01;
      dbt[21] = 0x02;  // 512
    }
    Write(File(name + ".DBT"), dbt);
  }
  // The records a seek of key in the NDX file finds (--all), deleted ones too.
  std::vector<uint32_t> SeekNdx(const std::string& table, const std::string& ndx, const std::string& key) {
    OrvalRun r =
        RunOrval({"seek", "--all", "--deleted", "--fields", "NAME", File(table), "--index", File(ndx), key}, home_);
    std::vector<uint32_t> found;
    const std::vector<std::string> lines = OutputLines(r.out);
    for (size_t i = 2; r.status == 0 && i < lines.size(); ++i) found.push_back(std::stoul(lines[i]));
    return found;
  }
  // orval index check and the independent checker find the NDX file whole.
  void ExpectNdxSound(const std::string& table, const std::string& ndx) {
    OrvalRun r = RunOrval({"index", "check", File(table), "--index", File(ndx)}, home_);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string out, err;
    EXPECT_EQ(RunPythonFile(testenv::FixturesDir() + "/index/index_check.py", {File(ndx), "--dbf", File(table)}, home_,
                            &out, &err),
              0)
        << out << err;
  }
  // Adds the NDX files NAMES.NDX (NAME) and MARKS.NDX (the deletion mark, then NAME) to STAFF.
  void AddStaffNdxFiles() {
    for (const auto& [file, key] :
         {std::pair<std::string, std::string>{"NAMES.NDX", "NAME"}, {"MARKS.NDX", "IIF(DELETED(), 'D', 'A') + NAME"}}) {
      OrvalRun r = RunOrval({"index", "add", File("STAFF.DBF"), "--ndx", File(file), key}, home_);
      ASSERT_EQ(r.status, 0) << r.err;
    }
  }
  testenv::TempDir home_;
};

TEST_F(WriteCommands, ChangesKeepEveryTagWhole) {
  OrvalRun r =
      Orval({"append", "NAME=Zed", "CITY=Graz", "DEPT=ADM", "SALARY=12345.67", "HIRED=2025-01-02"}, "STAFF.DBF");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "201\n");
  EXPECT_EQ(Value("STAFF.DBF", 201, "NAME"), "\"Zed\"");
  EXPECT_EQ(Value("STAFF.DBF", 201, "SALARY"), "12345.67");
  EXPECT_EQ(Value("STAFF.DBF", 201, "HIRED"), "\"2025-01-02\"");
  // The highest salary moves record 5's keys to the other end of the tag.
  r = Orval({"update", "5", "SALARY=999999.99", "NAME=Aaron"}, "STAFF.DBF");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FirstKeyRecord("STAFF.DBF", "SALARY", true), 5u);
  EXPECT_EQ(Value("STAFF.DBF", 5, "NAME"), "\"Aaron\"");
  ASSERT_EQ(Orval({"update", "100", "HIRED="}, "STAFF.DBF").status, 0);
  EXPECT_EQ(Value("STAFF.DBF", 100, "HIRED"), "null");
  ASSERT_EQ(Orval({"delete", "7", "8"}, "STAFF.DBF").status, 0);
  ASSERT_EQ(Orval({"recall", "8"}, "STAFF.DBF").status, 0);
  r = RunOrval({"list", "--deleted", "--json", "--fields", "NAME", File("STAFF.DBF")}, home_);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 201);
  ExpectIndexSound("STAFF.DBF", "STAFF.MDX");
  ExpectPeersAgree("STAFF.DBF");
}

TEST_F(WriteCommands, RecordsEnterAndLeaveTheForConditions) {
  const uint32_t open = Keys("ORDERS.DBF", "OPENORD");
  const uint32_t big = Keys("ORDERS.DBF", "BIGCUST");
  // The first open order is closed, and a record that is no big customer's becomes one.
  const uint32_t first = FirstKeyRecord("ORDERS.DBF", "OPENORD", false);
  ASSERT_EQ(Orval({"update", std::to_string(first), "STATUS=C"}, "ORDERS.DBF").status, 0);
  EXPECT_EQ(Keys("ORDERS.DBF", "OPENORD"), open - 1);
  uint32_t small = 0;
  for (uint32_t n = 1; n <= 170 && !small; ++n) {
    const std::string amount = Value("ORDERS.DBF", n, "AMOUNT");
    if (amount != "null" && std::stod(amount) < 1000) small = n;
  }
  ASSERT_NE(small, 0u);
  ASSERT_EQ(Orval({"update", std::to_string(small), "AMOUNT=5000"}, "ORDERS.DBF").status, 0);
  EXPECT_EQ(Keys("ORDERS.DBF", "BIGCUST"), big + 1);
  ASSERT_EQ(Orval({"append", "ORDNO=999", "CUSTOMER=Newcomer", "AMOUNT=1000.01", "STATUS=O"}, "ORDERS.DBF").status, 0);
  EXPECT_EQ(Keys("ORDERS.DBF", "OPENORD"), open);
  EXPECT_EQ(Keys("ORDERS.DBF", "BIGCUST"), big + 2);
  ExpectIndexSound("ORDERS.DBF", "ORDERS.MDX");
  ExpectPeersAgree("ORDERS.DBF");
}

TEST_F(WriteCommands, AValueThatDoesNotFitNamesFieldAndValueAndWritesNothing) {
  const std::vector<uint8_t> table = Bytes(File("STAFF.DBF")), index = Bytes(File("STAFF.MDX"));
  struct Case {
    std::vector<std::string> args;
    const char* named;
  };
  const Case cases[] = {
      {{"append", "NAME=Fits", "CITY=A city far too long"}, "\"A city far too long\" for CITY"},
      {{"append", "SALARY=1234567.891"}, "\"1234567.891\" for SALARY"},
      {{"append", "SALARY=12345678.5"}, "\"12345678.5\" for SALARY"},
      {{"append", "SALARY=1e5"}, "\"1e5\" for SALARY"},
      {{"append", "HIRED=2024-13-01"}, "\"2024-13-01\" for HIRED"},
      {{"append", "HIRED=15.3.2024"}, "\"15.3.2024\" for HIRED"},
      {{"append", "NAME=x", "BOSS=y"}, "no field BOSS"},
      {{"update", "3", "DEPT=TOOLONG"}, "\"TOOLONG\" for DEPT"},
      {{"update", "3", "NAME=Ok", "SALARY=-"}, "\"-\" for SALARY"},
  };
  for (const Case& k : cases) {
    OrvalRun r = Orval(k.args, "STAFF.DBF");
    EXPECT_EQ(r.status, 1) << k.named;
    EXPECT_NE(r.err.find(k.named), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Bytes(File("STAFF.DBF")), table);
  EXPECT_EQ(Bytes(File("STAFF.MDX")), index);
  // Zeros past the field's decimals are no digits lost.
  ASSERT_EQ(Orval({"update", "3", "SALARY=100.2500"}, "STAFF.DBF").status, 0);
  EXPECT_EQ(Value("STAFF.DBF", 3, "SALARY"), "100.25");
  // The command line is wrong (exit 2), or it names what is not there (exit 1).
  const struct {
    std::vector<std::string> args;
    int status;
  } usage[] = {
      {{"update", "3"}, 2},
      {{"update", "zero", "NAME=x"}, 2},
      {{"delete", "0"}, 2},
      {{"append"}, 2},
      {{"append", "NAME=x", "--wait", "soon"}, 2},
      {{"append", "NAME"}, 1},
      {{"update", "999", "NAME=x"}, 1},
      {{"delete", "3", "999"}, 1},
  };
  for (const auto& k : usage) EXPECT_EQ(Orval(k.args, "STAFF.DBF").status, k.status) << k.args.back();
  EXPECT_EQ(RunOrval({"count", File("STAFF.DBF")}, home_).out, "178\n") << "a failed delete of several deletes none";
}

TEST_F(WriteCommands, ACsvFileIsCheckedWholeBeforeTheFirstRowIsWritten) {
  Write(File("good.csv"),
        "\xEF\xBB\xBFNAME,SALARY,HIRED,CITY\r\n"
        "\"Quote \"\"Q\"\"\",1.5,2024-02-29,\"Lagos, NG\"\r\n"
        "Plain,,,\r\n"
        "\r\n"
        "Last,2,2024-03-01,Leeds\r\n");
  OrvalRun r = Orval({"append", "--csv", File("good.csv")}, "STAFF.DBF");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("3 records appended"), std::string::npos) << r.err;
  EXPECT_EQ(Value("STAFF.DBF", 201, "NAME"), "\"Quote \\\"Q\\\"\"");
  EXPECT_EQ(Value("STAFF.DBF", 201, "CITY"), "\"Lagos, NG\"");
  EXPECT_EQ(Value("STAFF.DBF", 203, "HIRED"), "\"2024-03-01\"");

  const std::vector<uint8_t> table = Bytes(File("STAFF.DBF"));
  const struct {
    const char* csv;
    const char* says;
  } bad[] = {
      {"NAME,SALARY\nA,1\nB,2\nC,lots\n", "row 3 (line 4): \"lots\" for SALARY"},
      {"NAME,SALARY\nA,1\nB\n", "row 2 (line 3): 1 values for 2 columns"},
      {"NAME,WAGE\nA,1\n", "names WAGE, no field"},
      {"NAME,NAME\nA,B\n", "names NAME twice"},
      {"NAME\n\"open\n", "never closed"},
  };
  for (const auto& k : bad) {
    Write(File("bad.csv"), k.csv);
    r = Orval({"append", "--csv", File("bad.csv")}, "STAFF.DBF");
    EXPECT_EQ(r.status, 1) << k.csv;
    EXPECT_NE(r.err.find(k.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Bytes(File("STAFF.DBF")), table);
  ExpectIndexSound("STAFF.DBF", "STAFF.MDX");
}

// A row whose value is refused only when it is written (a level-3 memo file cannot keep the
// byte 0x1A) stops the append there, and the rows before it stay written.
TEST_F(WriteCommands, ACsvAppendThatStopsSaysWhereAndWhatWasWritten) {
  MakeMemoTable("NOTES", 3);
  Write(File("cut.txt"), "a value\x1A with an end mark");
  Write(File("rows.csv"), "NAME,NOTE\nfirst,one\nsecond,@" + File("cut.txt") + "\nthird,three\n");
  OrvalRun r = RunProgram({"/bin/sh", "-c",
                           "'" + testenv::BuildDir() + "/bin/orval' append '" + File("NOTES.DBF") + "' --csv - < '" +
                               File("rows.csv") + "'"},
                          home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("stopped at row 2 (line 3)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("NOTE"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the row before it was written"), std::string::npos) << r.err;
  r = RunOrval({"count", File("NOTES.DBF")}, home_);
  EXPECT_EQ(r.out, "1\n");
  EXPECT_EQ(Value("NOTES.DBF", 1, "NOTE"), "\"one\"");
  ExpectPeersAgree("NOTES.DBF");
}

// Memo values at levels 3 and 4: appended from the command line and from a file, grown past
// their block and shrunk, blanked and deleted with their records; the peers read them.
TEST_F(WriteCommands, MemoTablesAtLevelsThreeAndFourReadByThePeers) {
  for (int level : {3, 4}) {
    SCOPED_TRACE(level);
    const std::string name = "MEMO" + std::to_string(level);
    const std::string table = name + ".DBF";
    MakeMemoTable(name, level);
    const std::string big(1500, 'b');
    Write(File("big.txt"), big);
    ASSERT_EQ(Orval({"append", "NAME=One", "AMOUNT=1.25", "NOTE=a short note"}, table).status, 0);
    ASSERT_EQ(Orval({"append", "NAME=Two", "NOTE=@" + File("big.txt")}, table).status, 0);
    ASSERT_EQ(Orval({"append", "NAME=Three", "NOTE=third"}, table).status, 0);
    EXPECT_EQ(Value(table, 2, "NOTE"), "\"" + big + "\"");
    ASSERT_EQ(Orval({"update", "1", "NOTE=@" + File("big.txt")}, table).status, 0);
    ASSERT_EQ(Orval({"update", "2", "NOTE=small again", "AMOUNT=-3.5"}, table).status, 0);
    ASSERT_EQ(Orval({"update", "3", "NOTE="}, table).status, 0);
    ASSERT_EQ(Orval({"delete", "3"}, table).status, 0);
    EXPECT_EQ(Value(table, 1, "NOTE"), "\"" + big + "\"");
    EXPECT_EQ(Value(table, 2, "NOTE"), "\"small again\"");
    EXPECT_EQ(Value(table, 2, "AMOUNT"), "-3.50");
    EXPECT_EQ(Value(table, 3, "NOTE"), "\"\"");
    ExpectPeersAgree(table);
  }
}

// NDX files named with --index take every change: a new record's key, a changed key moved, and
// a deletion or recall moving a key that asks for the mark; a relative FILE is taken from the
// current directory, as list and seek take it.
TEST_F(WriteCommands, NdxFilesNamedWithIndexFollowEveryWrite) {
  AddStaffNdxFiles();
  const std::string both[] = {"--index", File("NAMES.NDX"), "--index", File("MARKS.NDX")};
  auto write = [&](std::vector<std::string> args) {
    args.insert(args.end(), std::begin(both), std::end(both));
    OrvalRun r = Orval(args, "STAFF.DBF");
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  };
  EXPECT_EQ(write({"append", "NAME=Zed"}).out, "201\n");
  EXPECT_EQ(SeekNdx("STAFF.DBF", "NAMES.NDX", "Zed"), std::vector<uint32_t>{201});
  EXPECT_EQ(SeekNdx("STAFF.DBF", "MARKS.NDX", "AZed"), std::vector<uint32_t>{201});
  write({"update", "4", "NAME=Bbbron"});
  EXPECT_EQ(SeekNdx("STAFF.DBF", "NAMES.NDX", "Bbbron"), std::vector<uint32_t>{4});
  EXPECT_EQ(SeekNdx("STAFF.DBF", "NAMES.NDX", "Ek carla"), std::vector<uint32_t>{54}) << "record 4 keeps its old key";
  write({"delete", "4", "201"});
  EXPECT_EQ(SeekNdx("STAFF.DBF", "MARKS.NDX", "DBbbron"), std::vector<uint32_t>{4});
  EXPECT_EQ(SeekNdx("STAFF.DBF", "MARKS.NDX", "ABbbron"), std::vector<uint32_t>{});
  write({"recall", "4"});
  EXPECT_EQ(SeekNdx("STAFF.DBF", "MARKS.NDX", "ABbbron"), std::vector<uint32_t>{4});
  EXPECT_EQ(SeekNdx("STAFF.DBF", "MARKS.NDX", "DZed"), std::vector<uint32_t>{201});
  OrvalRun r = RunProgram({"/bin/sh", "-c",
                           "cd '" + home_.path() + "' && '" + testenv::BuildDir() +
                               "/bin/orval' append STAFF.DBF NAME=Relative --index NAMES.NDX --index MARKS.NDX"},
                          home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(SeekNdx("STAFF.DBF", "NAMES.NDX", "Relative"), std::vector<uint32_t>{202});
  ExpectNdxSound("STAFF.DBF", "NAMES.NDX");
  ExpectNdxSound("STAFF.DBF", "MARKS.NDX");
  ExpectIndexSound("STAFF.DBF", "STAFF.MDX");
}

// An index file that cannot be opened for writing stops the command before it writes the table,
// its production index or the files named before it.
TEST_F(WriteCommands, AnIndexFileThatCannotBeOpenedWritesNothing) {
  AddStaffNdxFiles();
  std::filesystem::copy_file(testenv::FixturesDir() + "/index/ITEMCODE.NDX", File("ITEMCODE.NDX"));
  std::filesystem::copy_file(File("NAMES.NDX"), File("LOCKED.NDX"));
  ASSERT_EQ(chmod(File("LOCKED.NDX").c_str(), 0444), 0);
  Write(File("EMPTY.NDX"), "");
  Write(File("TEXT.NDX"), std::string(1024, 'x'));
  const struct {
    std::vector<std::string> args;
    const char* index;
  } cases[] = {
      {{"append", "NAME=Zed"}, "MISSING.NDX"}, {{"update", "4", "NAME=Bbbron"}, "MISSING.NDX"},
      {{"delete", "4"}, "MISSING.NDX"},        {{"recall", "5"}, "MISSING.NDX"},
      {{"append", "NAME=Zed"}, "EMPTY.NDX"},   {{"update", "4", "NAME=Bbbron"}, "TEXT.NDX"},
      {{"delete", "4"}, "LOCKED.NDX"},         {{"append", "NAME=Zed"}, "ITEMCODE.NDX"},
  };
  const std::vector<uint8_t> table = Bytes(File("STAFF.DBF")), mdx = Bytes(File("STAFF.MDX")),
                             names = Bytes(File("NAMES.NDX"));
  for (const auto& k : cases) {
    std::vector<std::string> args = k.args;
    args.insert(args.end(), {"--index", File("NAMES.NDX"), "--index", File(k.index)});
    OrvalRun r = Orval(args, "STAFF.DBF");
    EXPECT_EQ(r.status, 1) << k.args[0] << " " << k.index;
    EXPECT_NE(r.err.find(File(k.index) + ": "), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Bytes(File("STAFF.DBF")), table);
  EXPECT_EQ(Bytes(File("STAFF.MDX")), mdx);
  EXPECT_EQ(Bytes(File("NAMES.NDX")), names);
}

}  // namespace
}  // namespace write_commands_test
