// The table commands on damaged tables: a header that counts records the file does not hold,
// memo values that cannot be read, refused permissions. What the file holds is printed, what it
// lacks is reported with its code, the exit status is 1, and nothing of the table is changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbf_writer.h"
#include "run_orval.h"

namespace {

// NAME C(6), QTY N(4); four records, the second deleted.
DbfSpec Small() {
  DbfSpec s;
  s.fields = {{"NAME", 'C', 6}, {"QTY", 'N', 4}};
  s.records = {" apple   12", "*pear     3", " plum    -7", " fig     99"};
  return s;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Bytes(const DbfSpec& spec) {
  std::vector<uint8_t> b = DbfBytes(spec);
  return std::string(b.begin(), b.end());
}

class DamagedTables : public ::testing::Test {
 protected:
  // Small() cut after its third record and half of the fourth, its header counting 80 million.
  std::string ShortTable() {
    std::string b = Bytes(Small());
    const size_t headerLength = 32 + 2 * 32 + 1, recordLength = 11;
    b.resize(headerLength + 3 * recordLength + 5);
    b[4] = '\x00';
    b[5] = '\xB4';
    b[6] = '\xC4';
    b[7] = '\x04';
    std::string path = home_.File("short.dbf");
    Write(path, b);
    return path;
  }
  // The peers' level-3 memo table with the references of records 1 and 3 replaced.
  std::string MemoTable(const std::string& first, const std::string& third) {
    for (const char* name : {"MEMO3.DBF", "MEMO3.DBT"})
      std::filesystem::copy_file(testenv::FixturesDir() + "/peer/" + name, home_.File(name),
                                 std::filesystem::copy_options::overwrite_existing);
    std::string b = Read(home_.File("MEMO3.DBF"));
    const size_t headerLength = static_cast<uint8_t>(b[8]) | static_cast<uint8_t>(b[9]) << 8;
    const size_t recordLength = static_cast<uint8_t>(b[10]) | static_cast<uint8_t>(b[11]) << 8;
    const size_t note = recordLength - 10;  // the last field
    b.replace(headerLength + note, 10, first);
    b.replace(headerLength + 2 * recordLength + note, 10, third);
    Write(home_.File("MEMO3.DBF"), b);
    return home_.File("MEMO3.DBF");
  }
  testenv::TempDir home_;
};

// The header counts 80,000,000 records over a file that holds three: every command shows those
// three and no blank record, the ones that read records end with exit 1 naming the shortfall,
// and the file is left as it was.
TEST_F(DamagedTables, RecordsTheFileDoesNotHoldAreReportedNotShown) {
  const std::string t = ShortTable();
  const std::string before = Read(t);
  const std::string shortfall = t + ": the header counts 80000000 records, the file holds 3 (ErrFileCorrupt 0x2302)\n";

  OrvalRun r = RunOrval({"info", t}, home_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("records           80000000\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("records in file   3\n"), std::string::npos) << r.out;
  r = RunOrval({"info", "--json", t}, home_);
  EXPECT_NE(r.out.find("\"recordCount\": 80000000,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"recordsInFile\": 3,"), std::string::npos) << r.out;

  r = RunOrval({"list", "--csv", "--deleted", t}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "_deleted,NAME,QTY\r\nF,apple,12\r\nT,pear,3\r\nF,plum,-7\r\n");
  EXPECT_EQ(r.err, "orval list: " + shortfall);

  r = RunOrval({"count", t}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "2\n");
  EXPECT_EQ(r.err, "orval count: " + shortfall);

  r = RunOrval({"eval", t, "QTY * 2"}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "1\t24\n3\t-14\n");
  EXPECT_EQ(r.err, "orval eval: " + shortfall);
  r = RunOrval({"eval", t, "QTY", "--record", "4"}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "orval eval: " + shortfall);

  // The export keeps every record the file holds; its exit status says what it lacks.
  const std::string csv = home_.File("out.csv");
  r = RunOrval({"export", t, "--csv", csv}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "orval export: " + shortfall);
  EXPECT_EQ(Read(csv), "NAME,QTY\r\napple,12\r\nplum,-7\r\n");

  // A walk that asks for no record past the ones the file holds did what it was asked; one
  // that starts from the last record did not.
  r = RunOrval({"list", "--csv", "--limit", "1", t}, home_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "NAME,QTY\r\napple,12\r\n");
  r = RunOrval({"list", "--csv", "--reverse", "--limit", "1", t}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "NAME,QTY\r\nplum,-7\r\n");
  EXPECT_EQ(r.err, "orval list: " + shortfall);

  EXPECT_EQ(Read(t), before) << "a read changes nothing";
}

// An index build keys only records the file holds: over a table that counts records it lacks
// it fails at once with the shortfall, and leaves no index behind and the records as they were.
TEST_F(DamagedTables, AnIndexBuildRefusesRecordsTheFileDoesNotHold) {
  // Small() cut in its fourth record, which its header still counts.
  std::string bytes = Bytes(Small());
  bytes.resize(32 + 2 * 32 + 1 + 3 * 11 + 5);
  const std::string t = home_.File("short.dbf");
  Write(t, bytes);
  const std::string before = Read(t);
  const std::string shortfall = t + ": the header counts 4 records, the file holds 3 (ErrFileCorrupt 0x2302)\n";
  const std::string ndx = home_.File("short.ndx");
  const std::vector<std::vector<std::string>> builds = {
      {"index", "add", t, "--ndx", ndx, "NAME"},
      {"index", "add", t, "--tag", "NAME", "NAME"},
  };
  for (const std::vector<std::string>& args : builds) {
    OrvalRun r = RunOrval(args, home_);
    EXPECT_EQ(r.status, 1) << args[3];
    EXPECT_EQ(r.err, "orval index add: " + shortfall) << args[3];
    EXPECT_FALSE(std::filesystem::exists(ndx)) << args[3];
    EXPECT_FALSE(std::filesystem::exists(home_.File("short.mdx"))) << args[3];
    const std::string after = Read(t);
    EXPECT_EQ(after.substr(32), before.substr(32)) << args[3];
    EXPECT_EQ(after[28], before[28]) << args[3] << ": no production index is named";
  }
}

// A damaged memo value does not hide the others: it prints as null, a line names its record,
// field and code, and the command ends with exit 1.
TEST_F(DamagedTables, ADamagedMemoValueIsNullAndReported) {
  const std::string t = MemoTable("        -1", "      9999");
  const std::string memo = home_.File("MEMO3.DBT");
  const std::string lines = "orval list: record 1, field NOTE: " + memo +
                            ": the memo file is damaged (ErrMemoCorrupt 0x2303)\n"
                            "orval list: record 3, field NOTE: " +
                            memo + ": the memo file is damaged (ErrMemoCorrupt 0x2303)\n";
  OrvalRun r = RunOrval({"list", "--json", "--fields", "NAME,NOTE", t}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, lines);
  std::istringstream out(r.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(out, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 3u) << r.out;  // record 2 is deleted
  EXPECT_NE(rows[0].find("\"NOTE\":null"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find("\"NOTE\":null"), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find("\"NOTE\":\"betabeta"), std::string::npos) << rows[2];

  r = RunOrval({"list", t}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, lines);
  EXPECT_NE(r.out.find("betabetabetabetabetabet\xE2\x80\xA6"), std::string::npos) << "the long value, cut:\n" << r.out;

  const std::string csv = home_.File("out.csv");
  r = RunOrval({"export", t, "--csv", csv, "--fields", "NOTE"}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("orval export: record 3, field NOTE: "), std::string::npos) << r.err;
  EXPECT_EQ(Read(csv).substr(0, 10), "NOTE\r\n\r\n\r\n") << "the file stays, the damaged values empty";

  // Binary bytes in a reference are no block number: damaged too, never an empty value.
  r = RunOrval({"list", "--json", "--fields", "NOTE", MemoTable(std::string("\x01\x02\xFF      ", 10), "         3")},
               home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("orval list: record 1, field NOTE: ", 0), 0u) << r.err;
}

// A table, its memo file or its index file that the user may not read is refused access, not
// missing.
TEST_F(DamagedTables, RefusedPermissionIsNoMissingFile) {
  const std::string t = MemoTable("         1", "         3");
  OrvalSetup other;
  other.unprivileged = true;
  ASSERT_EQ(chmod(home_.File("MEMO3.DBT").c_str(), 0), 0);
  OrvalRun r = RunOrvalWith({"count", t}, home_, other);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "orval count: " + home_.File("MEMO3.DBT") + ": access to the file is refused (ErrFileAccess 0x2405)\n");
  ASSERT_EQ(chmod(t.c_str(), 0), 0);
  r = RunOrvalWith({"list", t}, home_, other);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "orval list: " + t + ": access to the file is refused (ErrFileAccess 0x2405)\n");
  for (const char* name : {"ORDERS.DBF", "ORDERS.MDX"})
    std::filesystem::copy_file(testenv::FixturesDir() + "/index/" + name, home_.File(name));
  ASSERT_EQ(chmod(home_.File("ORDERS.MDX").c_str(), 0), 0);
  r = RunOrvalWith({"count", home_.File("ORDERS.DBF")}, home_, other);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "orval count: " + home_.File("ORDERS.MDX") + ": access to the file is refused (ErrFileAccess 0x2405)\n");
  r = RunOrvalWith({"list", home_.File("none.dbf")}, home_, other);
  EXPECT_EQ(r.err, "orval list: " + home_.File("none.dbf") + ": the table cannot be found (ErrTableNotFound 0x2728)\n");
}

}  // namespace
