// orval index list, keys and check on the index fixtures another implementation wrote: the
// tags as listed, keys in order that are the keys of their records, both directions, and the
// check's verdict on sound files and on a damaged copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "run_orval.h"

namespace {

// Runs the index subcommands on files in home_ and compares their output with fixed text or with
// the table's own values. SetUp fills home_ anew for each test, so the test that damages an index
// file leaves the others unaffected. Keys reads an index through orval index keys and FieldValues
// reads a field through orval list; both keep values as JSON spells them, so a key and its field
// compare directly, joined by record number. Expected rows, counts and page offsets are tied to
// the fixtures and must change with them.
class IndexCommands : public ::testing::Test {
 protected:
  void SetUp() override { testenv::CopyIndexFixtures(home_); }
  std::string File(const char* name) const { return home_.File(name); }
  // The value of a field of each record, as orval list --json writes it (quotes included for
  // text), by record number.
  std::map<uint32_t, std::string> FieldValues(const char* table, const std::string& field) {
    // The listing carries no record number, so it is counted from the lines. That holds only with
    // --deleted, since a hidden record would shift the number of each one after it.
    OrvalRun r = RunOrval({"list", "--deleted", "--json", "--fields", field, File(table)}, home_);
    EXPECT_EQ(r.status, 0) << r.err;
    // The lazy group stops at the first comma or closing brace, so {"QTY":12.5} gives 12.5. Values
    // containing either character would be cut short.
    const std::regex fieldValue("\"" + field + "\":(.*?)[,}]");
    std::map<uint32_t, std::string> values;
    uint32_t record = 0;
    for (const std::string& line : OutputLines(r.out)) {
      std::smatch m;
      if (std::regex_search(line, m, fieldValue)) values[++record] = m[1];
    }
    return values;
  }
  struct Key {
    std::string key;
    uint32_t record;
  };
  std::vector<Key> Keys(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"index", "keys", "--json"};
    all.insert(all.end(), args.begin(), args.end());
    OrvalRun r = RunOrval(all, home_);
    EXPECT_EQ(r.status, 0) << r.err;
    // The key group keeps the quotes of a text key, which is how callers tell text from numbers
    // and null. A line of another shape fails the test instead of being dropped.
    static const std::regex kKeyLine(R"(\{"key": (.*), "recno": (\d+)\})");
    std::vector<Key> keys;
    for (const std::string& line : OutputLines(r.out)) {
      std::smatch m;
      if (std::regex_match(line, m, kKeyLine))
        keys.push_back({m[1], static_cast<uint32_t>(std::stoul(m[2]))});
      else
        ADD_FAILURE() << line;
    }
    return keys;
  }
  testenv::TempDir home_;
};

TEST_F(IndexCommands, ListShowsEveryTagOfTheProductionIndexAndTheFilesGiven) {
  OrvalRun r = RunOrval({"index", "list", File("STAFF.DBF")}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  // Rows are matched with their padding, which follows the widest cell of a column: NAME is padded
  // to the 8 characters of CITYNAME plus two spaces.
  for (const char* row : {"NAME      NAME              C     14      no      ascending   200",
                          "DEPT      DEPT              C     4       yes     ascending   6",
                          "CITYNAME  CITY+NAME         C     26      no      descending  200"})
    EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
  r = RunOrval({"index", "list", "--json", File("ORDERS.DBF")}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(OutputLines(r.out).size(), 7u) << r.out;
  // OPENORD has a FOR condition, and its 32 keys are counted again by the check test below.
  EXPECT_NE(r.out.find(R"("tag": "OPENORD", "key": "ORDNO", "for": "STATUS = \"O\"", "type": "N", "length": 12, )"
                       R"("unique": false, "descending": false, "keys": 32})"),
            std::string::npos)
      << r.out;
  r = RunOrval({"index", "list", "--index", File("ITEMQTY.NDX"), "--index", File("ITEMSOLD.NDX"), File("ITEMS.DBF")},
               home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("ITEMQTY.NDX   QTY        F     8       no      ascending  160"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ITEMSOLD.NDX  SOLD       D     8       no      ascending  160"), std::string::npos) << r.out;
}

TEST_F(IndexCommands, KeysAreInOrderAndAreTheKeysOfTheirRecords) {
  struct Case {
    const char* table;
    std::vector<std::string> select;
    const char* field;
  };
  // The lower-case name must find the tag NAME, so tag names are matched without regard to case.
  const Case cases[] = {{"STAFF.DBF", {"--tag", "name"}, "NAME"},
                        {"STAFF.DBF", {"--tag", "SALARY"}, "SALARY"},
                        {"STAFF.DBF", {"--tag", "HIRED"}, "HIRED"},
                        {"ITEMS.DBF", {"--index", "ITEMQTY.NDX"}, "QTY"},
                        {"ITEMS.DBF", {"--index", "ITEMSOLD.NDX"}, "SOLD"}};
  for (const Case& c : cases) {
    std::vector<std::string> args = c.select;
    if (args[0] == "--index") args[1] = File(args[1].c_str());
    args.push_back(File(c.table));
    const std::vector<Key> keys = Keys(args);
    const std::map<uint32_t, std::string> values = FieldValues(c.table, c.field);
    // Equal counts mean that no record lacks a key. An index with a FOR condition, such as
    // OPENORD, would not fit this loop.
    ASSERT_EQ(keys.size(), values.size()) << c.field;
    for (size_t i = 0; i < keys.size(); ++i) {
      // A record number that the listing did not give makes at() throw, which fails the test.
      const std::string& value = values.at(keys[i].record);
      const std::string& key = keys[i].key;
      if (key == "null") {
        EXPECT_TRUE(value == "null" || value == "\"\"") << c.field << " record " << keys[i].record;
      } else if (key[0] == '"') {
        EXPECT_EQ(key, value) << c.field << " record " << keys[i].record;
      } else {
        // A blank number keys as zero; other numbers by value.
        EXPECT_DOUBLE_EQ(std::stod(key), value == "null" ? 0.0 : std::stod(value)) << c.field;
      }
      // Numbers are compared by value, because as text 9 would sort after 10. Null on either side
      // is left out, since std::stod throws on it.
      if (i > 0 && key[0] != '"' && key != "null" && keys[i - 1].key != "null") {
        EXPECT_LE(std::stod(keys[i - 1].key), std::stod(key)) << c.field << " at " << i;
      }
      // Dates can be compared as text because they are written year first. A null key just before
      // a quoted one fails here, as 'n' sorts after the quote character, so blank dates have to
      // come last.
      if (i > 0 && key[0] == '"') {
        EXPECT_LE(keys[i - 1].key, key) << c.field << " at " << i;
      }
    }
    // The backward walk must be the exact mirror of the forward one, record by record, so records
    // with equal keys change their order too.
    args.insert(args.begin(), "--reverse");
    std::vector<Key> reversed = Keys(args);
    std::reverse(reversed.begin(), reversed.end());
    ASSERT_EQ(reversed.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(reversed[i].record, keys[i].record) << c.field;
  }
}

TEST_F(IndexCommands, KeysInTextAndTheirFailures) {
  OrvalRun r = RunOrval({"index", "keys", "--tag", "HIRED", File("STAFF.DBF")}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(^ +\d+  \d{4}-\d\d-\d\d\n)"))) << r.out.substr(0, 200);
  // Status 1 stands for a request that failed on the files, such as an absent tag or index file.
  // Status 2 stands for a wrong command line, here one with neither --tag nor --index.
  r = RunOrval({"index", "keys", "--tag", "NOPE", File("STAFF.DBF")}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("orval index keys: no tag NOPE (ErrIndexNotFound 0x270D)"), std::string::npos) << r.err;
  r = RunOrval({"index", "keys", File("STAFF.DBF")}, home_);
  EXPECT_EQ(r.status, 2) << r.err;
  r = RunOrval({"index", "keys", "--index", File("NONE.NDX"), File("ITEMS.DBF")}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("NONE.NDX"), std::string::npos) << r.err;
}

TEST_F(IndexCommands, CheckFindsTheFixturesSoundAndADamagedCopyFaulty) {
  // The first element spells out its type so that the braced range has one to deduce. The table
  // comes last in each list, which is why args.back() names it in the failure message.
  for (const std::vector<std::string>& args : {std::vector<std::string>{File("STAFF.DBF")},
                                               {File("ORDERS.DBF")},
                                               {File("PARTS.DBF")},
                                               {"--index", File("ITEMCODE.NDX"), "--index", File("ITEMQTY.NDX"),
                                                "--index", File("ITEMSOLD.NDX"), File("ITEMS.DBF")}}) {
    std::vector<std::string> all = {"index", "check"};
    all.insert(all.end(), args.begin(), args.end());
    OrvalRun r = RunOrval(all, home_);
    EXPECT_EQ(r.status, 0) << args.back() << "\n" << r.out << r.err;
    EXPECT_EQ(r.out.find("fault"), std::string::npos) << r.out;
  }
  OrvalRun sound = RunOrval({"index", "check", File("ORDERS.DBF")}, home_);
  EXPECT_NE(sound.out.find("OPENORD: 32 keys, 2 levels"), std::string::npos) << sound.out;

  // Swap two keys of the first leaf of ITEMCODE.NDX, found down the first children from the root.
  std::fstream f(File("ITEMCODE.NDX"), std::ios::in | std::ios::out | std::ios::binary);
  std::vector<char> page(512);
  f.read(page.data(), 512);
  // Page 0 starts with the root's page number, low byte first: bytes 2C 01 give 300. The casts
  // keep a byte above 0x7F from being sign-extended. Two bytes are read, so page numbers must stay
  // below 65536.
  uint32_t at = static_cast<uint8_t>(page[0]) | static_cast<uint8_t>(page[1]) << 8;
  for (;;) {
    f.seekg(at * 512);
    f.read(page.data(), 512);
    // Bytes 4 and 5 hold the child page of the page's first entry. Zero there marks a leaf and
    // ends the descent, with at left on that leaf.
    const uint32_t child = static_cast<uint8_t>(page[4]) | static_cast<uint8_t>(page[5]) << 8;
    if (child == 0) break;
    at = child;
  }
  // Two neighbouring keys that differ change places (blank codes come first and are equal).
  auto key = [&](int i) { return page.begin() + 4 + (i - 1) * 28 + 8; };
  // The leaf must hold two different neighbouring keys, since nothing else ends the search.
  int swapped = 1;
  while (std::equal(key(swapped), key(swapped) + 20, key(swapped + 1))) ++swapped;
  // Only the keys move; the 8 bytes before each stay. The smaller key now stands second, so the
  // fault is reported at entry swapped + 1: entry 2 if the first pair differed.
  std::swap_ranges(key(swapped), key(swapped) + 20, key(swapped + 1));
  // A file stream needs a seek between reading and writing, and the last read left the position
  // after this page.
  f.seekp(at * 512);
  f.write(page.data(), 512);
  // Closing writes out the buffered page before orval opens the file.
  f.close();
  OrvalRun r = RunOrval({"index", "check", "--index", File("ITEMCODE.NDX"), File("ITEMS.DBF")}, home_);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("fault: index: page " + std::to_string(at) + " entry " + std::to_string(swapped + 1) +
                       ": the key sorts before"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("orval index check:"), std::string::npos) << r.err;
}

TEST_F(IndexCommands, TheHelpNamesTheSubcommands) {
  OrvalRun r = RunOrval({"help", "index"}, home_);
  ASSERT_EQ(r.status, 0);
  for (const char* s : {"list", "keys", "check"}) EXPECT_NE(r.out.find(std::string("  ") + s), std::string::npos) << s;
  r = RunOrval({"index", "keys", "-h"}, home_);
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: orval index keys [OPTIONS] (--tag NAME | --index FILE) TABLE"), std::string::npos)
      << r.out;
  r = RunOrval({"index", "lst", File("STAFF.DBF")}, home_);
  EXPECT_EQ(r.status, 2);
}

}  // namespace
