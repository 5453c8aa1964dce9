// orval list in key order and orval seek on the index fixtures: the records in the order of the
// keys orval index keys reads (deleted ones shown and hidden, both ways, limited, in the three
// forms), ranges of text prefixes, numbers and dates, seeks exact, of every record of a key and
// soft, and the failures that say what is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "run_orval.h"

namespace {

// Checks orval list and orval seek against orders worked out from other commands or known from the
// fixtures. For the walks, KeyRecords takes the record numbers from orval index keys and Deleted
// takes the deleted ones from a plain listing; together they give the sequence that Listed must
// find in the output. The remaining tests check bounds, seeks and refusals by fixed values. Each
// test works on its own files in home_.
class KeyOrderCommands : public ::testing::Test {
 protected:
  void SetUp() override { testenv::CopyIndexFixtures(home_); }
  std::string File(const char* name) const { return home_.File(name); }
  // The record numbers of orval list's table form, in the order listed.
  static std::vector<uint32_t> Listed(const std::string& out) {
    // The number must open the line and be followed by a space or the line's end, so a heading is
    // passed over. A line such as "  12  Nguyen" gives 12.
    static const std::regex kRecordColumn(R"(^\s*(\d+)(\s|$))");
    std::vector<uint32_t> records;
    for (const std::string& line : OutputLines(out)) {
      std::smatch m;
      if (std::regex_search(line, m, kRecordColumn)) records.push_back(std::stoul(m[1]));
    }
    return records;
  }
  // The record numbers of a tag's keys in key order, as orval index keys reads them.
  std::vector<uint32_t> KeyRecords(const std::vector<std::string>& order, const char* table) {
    // Callers pass a --tag or --index pair in order; the table has to follow it as the last
    // argument.
    std::vector<std::string> args = {"index", "keys", "--json"};
    args.insert(args.end(), order.begin(), order.end());
    args.push_back(File(table));
    OrvalRun r = RunOrval(args, home_);
    EXPECT_EQ(r.status, 0) << r.err;
    static const std::regex kRecno(R"("recno": (\d+))");
    std::vector<uint32_t> records;
    for (const std::string& line : OutputLines(r.out)) {
      std::smatch m;
      if (std::regex_search(line, m, kRecno)) records.push_back(std::stoul(m[1]));
    }
    return records;
  }
  // Names one field to list, which keeps the rows short. A table not named here is taken to have a
  // NAME field, so a new table without one needs its own case.
  static std::string FirstField(const std::string& table) {
    return table == "ITEMS.DBF" ? "CODE" : table == "ORDERS.DBF" ? "ORDNO" : "NAME";
  }
  std::set<uint32_t> Deleted(const char* table) {
    OrvalRun r = RunOrval({"list", "--deleted", "--fields", FirstField(table), File(table)}, home_);
    // With --deleted, an asterisk after the record number marks a deleted record: "  7  *" gives
    // 7.
    static const std::regex kDeletedRecord(R"(^\s*(\d+)\s+\*)");
    std::set<uint32_t> deleted;
    for (const std::string& line : OutputLines(r.out)) {
      std::smatch m;
      if (std::regex_search(line, m, kDeletedRecord)) deleted.insert(std::stoul(m[1]));
    }
    return deleted;
  }
  testenv::TempDir home_;
};

TEST_F(KeyOrderCommands, ListWalksTheRecordsInTheOrderOfTheKeys) {
  struct Case {
    const char* table;
    std::vector<std::string> order;
  } cases[] = {
      {"STAFF.DBF", {"--tag", "NAME"}},          {"STAFF.DBF", {"--tag", "cityname"}},
      {"ORDERS.DBF", {"--tag", "AMOUNT"}},       {"ORDERS.DBF", {"--tag", "OPENORD"}},
      {"ITEMS.DBF", {"--index", "ITEMQTY.NDX"}}, {"ITEMS.DBF", {"--index", "ITEMSOLD.NDX"}},
  };
  // Not const, because the loop replaces an NDX name with its path in home_.
  for (Case& k : cases) {
    if (k.order[0] == "--index") k.order[1] = File(k.order[1].c_str());
    const std::vector<uint32_t> all = KeyRecords(k.order, k.table);
    ASSERT_FALSE(all.empty());
    const std::set<uint32_t> deleted = Deleted(k.table);
    // Without a deleted record the listings with and without --deleted would agree, and hiding
    // would go untested.
    ASSERT_FALSE(deleted.empty());
    std::vector<uint32_t> visible;
    // Filtering the key sequence keeps its order, including that of records with equal keys.
    for (uint32_t n : all)
      if (!deleted.count(n)) visible.push_back(n);
    std::vector<std::string> args = {"list", "--fields", FirstField(k.table)};
    args.insert(args.end(), k.order.begin(), k.order.end());
    args.push_back(File(k.table));
    OrvalRun r = RunOrval(args, home_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Listed(r.out), visible) << k.table << " " << k.order[1];
    // Options go in just after the word list, so the same arguments serve all three runs, each
    // adding to the one before.
    args.insert(args.begin() + 1, "--deleted");
    r = RunOrval(args, home_);
    EXPECT_EQ(Listed(r.out), all) << k.table << " " << k.order[1];
    // The limit counts from the end where the walk starts, so the five records of the highest keys
    // are expected, last first. The index must hold at least five keys.
    args.insert(args.begin() + 1, {"--reverse", "--limit", "5"});
    r = RunOrval(args, home_);
    EXPECT_EQ(Listed(r.out), std::vector<uint32_t>(all.rbegin(), all.rbegin() + 5)) << k.table << " " << k.order[1];
  }
}

TEST_F(KeyOrderCommands, FromAndToBoundTheKeysBothIncluded) {
  // A text bound covers the keys that begin with it: a name starting with O' lies inside although
  // it sorts after O' itself. The fixture may have no name between the two prefixes, or the check
  // below would fail.
  OrvalRun r = RunOrval(
      {"list", "--tag", "NAME", "--from", "Ng", "--to", "O'", "--csv", "--fields", "NAME", File("STAFF.DBF")}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names = OutputLines(r.out);
  ASSERT_GT(names.size(), 2u);
  EXPECT_EQ(names[0], "NAME");
  // Row 0 is the CSV heading, so values start at 1 and the comparison with the previous name at 2.
  for (size_t i = 1; i < names.size(); ++i) {
    EXPECT_TRUE(names[i].rfind("Ng", 0) == 0 || names[i].rfind("O'", 0) == 0) << names[i];
    if (i > 1) {
      EXPECT_LE(names[i - 1], names[i]);
    }
  }
  r = RunOrval({"list", "--tag", "SALARY", "--from", "30000", "--to", "30308.18", "--json", "--fields", "SALARY",
                File("STAFF.DBF")},
               home_);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(OutputLines(r.out).empty());
  for (const std::string& line : OutputLines(r.out)) {
    // The number starts after the colon, and std::stod stops at the closing brace:
    // {"SALARY":30308.18} gives 30308.18.
    const double v = std::stod(line.substr(line.find(':') + 1));
    EXPECT_TRUE(v >= 30000 && v <= 30308.18) << line;
  }
  EXPECT_NE(r.out.find("30308.18"), std::string::npos) << "the upper bound is included";
  r = RunOrval({"list", "--tag", "HIRED", "--from", "1990-01-01", "--to", "1990-12-31", "--json", "--fields", "HIRED",
                File("STAFF.DBF")},
               home_);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(OutputLines(r.out).empty());
  for (const std::string& line : OutputLines(r.out)) EXPECT_NE(line.find("\"1990-"), std::string::npos) << line;
  // A range that holds no key is an empty listing with status 0, whereas a seek that finds nothing
  // ends with status 1.
  r = RunOrval({"list", "--index", File("ITEMCODE.NDX"), "--from", "zz", File("ITEMS.DBF")}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Listed(r.out).empty()) << "no key inside";
}

TEST_F(KeyOrderCommands, SeekPrintsTheRecordsOfAKeyOrFailsSayingSo) {
  OrvalRun r = RunOrval({"seek", File("STAFF.DBF"), "--tag", "SALARY", "73079.21", "--fields", "NAME,SALARY"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Listed(r.out), std::vector<uint32_t>{1});
  r = RunOrval({"seek", File("STAFF.DBF"), "--tag", "NAME", "Nguyen Femi", "--all", "--fields", "NAME"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  // The parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(Listed(r.out), (std::vector<uint32_t>{2, 55, 162}));
  r = RunOrval({"seek", File("STAFF.DBF"), "--tag", "NAME", "Nguyen Femi", "--fields", "NAME"}, home_);
  EXPECT_EQ(Listed(r.out), std::vector<uint32_t>{2}) << "the first of them";
  // A number has to match in full: 73079.2 does not find 73079.21. With --soft, the same value
  // lands on that next higher key.
  r = RunOrval({"seek", File("STAFF.DBF"), "--tag", "SALARY", "73079.2"}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("no record has the key '73079.2'"), std::string::npos) << r.err;
  r = RunOrval({"seek", File("STAFF.DBF"), "--tag", "SALARY", "73079.2", "--soft", "--json", "--fields", "SALARY"},
               home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\"SALARY\":73079.21}\n");
  // Even --soft fails when no key follows the one sought, and the message then says so.
  r = RunOrval({"seek", File("STAFF.DBF"), "--tag", "NAME", "zzz", "--soft"}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("or a key after it"), std::string::npos) << r.err;
  r = RunOrval({"seek", File("ITEMS.DBF"), "--index", File("ITEMSOLD.NDX"), "2004-03-11", "--csv"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(OutputLines(r.out).at(1), "dd-121,900.1,2004-03-11");
}

TEST_F(KeyOrderCommands, WrongOrdersAndKeysAreRefused) {
  // Status 2 marks arguments that are wrong in themselves or do not suit the key's type, and
  // status 1 those that fail against the files. The long key has 15 characters because the NAME
  // key holds 14, so it is one too many.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"list", "--from", "A", File("STAFF.DBF")}, 2, "--from and --to need --tag or --index"},
      {{"seek", File("STAFF.DBF"), "Quist"}, 2, "give --tag or --index"},
      {{"seek", File("STAFF.DBF"), "--tag", "NAME"}, 2, "give one TABLE and one KEY"},
      {{"seek", File("STAFF.DBF"), "--tag", "SALARY", "lots"}, 2, "is not a number"},
      {{"seek", File("STAFF.DBF"), "--tag", "HIRED", "1990-13-01"}, 2, "is not a date"},
      // Days past their month's end, which would be read as days of the next month.
      {{"seek", File("STAFF.DBF"), "--tag", "HIRED", "1990-02-30"}, 2, "is not a date"},
      {{"list", "--tag", "HIRED", "--from", "1991-02-29", File("STAFF.DBF")}, 2, "is not a date"},
      {{"list", "--tag", "HIRED", "--to", "1990-04-31", File("STAFF.DBF")}, 2, "is not a date"},
      {{"list", "--tag", "NONE", File("STAFF.DBF")}, 1, "the table has no tag 'NONE'"},
      {{"list", "--index", File("STAFF.MDX"), File("STAFF.DBF")}, 1, "IndexNotFound"},
      {{"seek", File("STAFF.DBF"), "--tag", "NAME", std::string(15, 'x')}, 1, "longer than the key"},
  };
  for (const Case& k : cases) {
    OrvalRun r = RunOrval(k.args, home_);
    EXPECT_EQ(r.status, k.status) << k.message << "\n" << r.err;
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
  }
}

}  // namespace
