// orval import as a user runs it: CSV with quotes, embedded line breaks, empty values, dates and
// numbers of mixed decimals; JSON lines; field names made valid and unique; fields given;
// input it refuses; and the round trip export, import, export over the fixture tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_orval.h"

namespace {

// All inputs and tables live in a data directory below home_, made by SetUp before each test. The
// helpers take bare names and resolve them there through File, so a test can name a file the same
// way for Write, Run and Read.
class ImportCommand : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(home_.File("data")); }
  std::string File(const std::string& name) const { return home_.File("data/" + name); }
  // Binary mode keeps \r\n and lone \n exactly as the test wrote them. The stream is a temporary,
  // so the file is closed before the next command reads it.
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(File(name), std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  OrvalRun Run(const std::vector<std::string>& args) { return RunOrval(args, home_); }
  // The fields as orval info lists them: "NAME C 20 0" a line.
  std::string Fields(const std::string& table) {
    OrvalRun r = Run({"info", File(table)});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string fields;
    // Skips everything up to the end of the heading line, whose last word is tag; 4 is the length
    // of "tag\n".
    std::istringstream in(r.out.substr(r.out.find("tag\n") + 4));
    // Reads six words a row and stops at the first read that fails. Since >> splits on blanks, the
    // tag column must hold a word in every row for the rows to stay in step; number and tag are
    // read only for that.
    for (std::string number, name, type, width, decimals, tag;
         in >> number >> name >> type >> width >> decimals >> tag;)
      fields += name + " " + type + " " + width + " " + decimals + "\n";
    return fields;
  }
  bool TableExists(const std::string& name) const { return std::filesystem::exists(File(name)); }
  testenv::TempDir home_;
};

TEST_F(ImportCommand, CsvWithQuotesLineBreaksEmptyValuesDatesAndNumbers) {
  Write("in.csv",
        "name,amount,born,active,notes,zip,empty\r\n"
        "\"Smith, John\",12.5,1990-01-31,T,\"line one\nline two\",00123,\r\n"
        "Müller,3,2001-12-01,F,,04567,\r\n"
        "\"Say \"\"hi\"\"\",-0.125,,t,x,99999,\r\n");
  OrvalRun r = Run({"import", File("people"), "--csv", File("in.csv")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("3 records"), std::string::npos) << r.err;
  // Types and widths come from the values. AMOUNT takes the most decimals seen, 3, and room for a
  // sign, two digits and the point: 1 + 2 + 1 + 3 = 7. NOTES counts the line break as a character:
  // 8 + 1 + 8 = 17. ZIP stays text because of its leading zeros, though 99999 alone would pass as
  // a number, and a column with no values becomes C 1.
  EXPECT_EQ(Fields("people.DBF"),
            "NAME C 11 0\nAMOUNT N 7 3\nBORN D 8 0\nACTIVE L 1 0\nNOTES C 17 0\nZIP C 5 0\nEMPTY C 1 0\n");
  r = Run({"list", "--json", File("people.DBF")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"NAME\":\"Smith, John\",\"AMOUNT\":12.500,\"BORN\":\"1990-01-31\",\"ACTIVE\":true,\"NOTES\":\"line "
            "one\\nline two\",\"ZIP\":\"00123\",\"EMPTY\":\"\"}\n"
            "{\"NAME\":\"Müller\",\"AMOUNT\":3.000,\"BORN\":\"2001-12-01\",\"ACTIVE\":false,\"NOTES\":\"\",\"ZIP\":"
            "\"04567\",\"EMPTY\":\"\"}\n"
            "{\"NAME\":\"Say \\\"hi\\\"\",\"AMOUNT\":-0.125,\"BORN\":null,\"ACTIVE\":true,\"NOTES\":\"x\",\"ZIP\":"
            "\"99999\",\"EMPTY\":\"\"}\n");
}

TEST_F(ImportCommand, JsonLinesWithEscapesNullsAndMissingNames) {
  Write("in.jsonl",
        "{\"code\": \"A\\u00e9\\\"\", \"n\": 1.5, \"ok\": true, \"when\": \"2020-02-29\"}\n"
        "\n"
        "{\"code\": null, \"n\": -20, \"ok\": false, \"extra\": \"late\"}\n"
        "{\"n\": 7}\n");
  OrvalRun r = Run({"import", File("j"), "--json", File("in.jsonl")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The blank line makes no record. EXTRA is found only in the second object and still becomes a
  // field, so the fields are gathered from the whole input before the table is made. CODE is 3
  // wide because the é counts as one character. N needs 5 for -20.0.
  EXPECT_EQ(Fields("j.DBF"), "CODE C 3 0\nN N 5 1\nOK L 1 0\nWHEN D 8 0\nEXTRA C 4 0\n");
  r = Run({"list", "--csv", File("j.DBF")});
  // A null, a missing name and an empty value all come out as nothing between the commas, for
  // text, numbers, logicals and dates alike.
  EXPECT_EQ(r.out, "CODE,N,OK,WHEN,EXTRA\r\n\"Aé\"\"\",1.5,T,2020-02-29,\r\n,-20.0,F,,late\r\n,7.0,,,\r\n") << r.out;
  // A string that looks like a number stays text in JSON.
  Write("s.jsonl", "{\"id\": \"10\"}\n{\"id\": \"11\"}\n");
  // In CSV, where values carry no type, a column of such digits becomes N, as the next test shows.
  ASSERT_EQ(Run({"import", File("s"), "--json", File("s.jsonl")}).status, 0);
  EXPECT_EQ(Fields("s.DBF"), "ID C 2 0\n");
}

TEST_F(ImportCommand, FieldNamesAreMadeValidAndUnique) {
  Write("in.csv",
        "first name,First Name,1st,ümlaut,a very long column name,a very long column again,\n1,2,3,4,5,6,7\n");
  ASSERT_EQ(Run({"import", File("n"), "--csv", File("in.csv")}).status, 0);
  // Names are put in capitals, other characters become _, and 10 characters are kept. A repeated
  // name is cut further to make room for its number: A_VERY_LON is taken, so the next is
  // A_VERY_L_2, again 10 long. A name that does not start with a letter gets an F in front (1st
  // gives F1ST), and an empty one becomes F.
  EXPECT_EQ(Fields("n.DBF"),
            "FIRST_NAME N 1 0\nFIRST_NA_2 N 1 0\nF1ST N 1 0\nF_MLAUT N 1 0\nA_VERY_LON N 1 0\nA_VERY_L_2 N 1 0\nF N 1 "
            "0\n");
}

TEST_F(ImportCommand, GivenFieldsTakeTheirColumns) {
  Write("in.csv", "zip,amount,notes\n01234,5,hello\n99999,6,world\n");
  // A given field is matched to its column without regard to case and replaces only that column's
  // derived type: zip becomes C 10 instead of its natural 5, while AMOUNT is still derived. The
  // order of the columns is kept.
  OrvalRun r = Run({"import", File("g"), "--csv", File("in.csv"), "zip:C:10", "NOTES:M", "--tag", "ZIP=ZIP"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Fields("g.DBF"), "ZIP C 10 0\nAMOUNT N 1 0\nNOTES M 10 0\n");
  r = Run({"index", "keys", File("g.DBF"), "--tag", "ZIP"});
  EXPECT_NE(r.out.find("01234"), std::string::npos) << r.out;
  EXPECT_EQ(Run({"index", "check", File("g.DBF")}).status, 0);
  r = Run({"import", File("h"), "--csv", File("in.csv"), "CITY:C:10"});
  // A given field without a column is a usage error, status 2, unlike the refused data in the next
  // test, which gives 1.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no column holds the field CITY"), std::string::npos) << r.err;
}

TEST_F(ImportCommand, InputItRefusesLeavesNoTable) {
  struct Case {
    const char* text;
    std::vector<std::string> fields;
    int status;
    const char* said;
  } cases[] = {
      {"a,b\n1,\"open\n", {}, 1, "a quote opened on line 2 is never closed"},
      {"a,b\n1,2\n3\n", {}, 1, "line 3: 1 fields, the header has 2"},
      {"a,b\n1,\"x\"y\n", {}, 1, "line 2: text after a closing quote"},
      {"a\n12345\n", {"A:N:3"}, 1, "ErrValueDoesNotFit"},
      {"a\nnotanumber\n", {"A:N:3"}, 1, "row 1, field A: \"notanumber\" for A: not a number"},
      {"a\n2021-02-30\n", {"A:D"}, 1, "is no day of the calendar"},
      {"a\nÄ\n", {}, 1, "ErrValueDoesNotFit"},  // not in code page 866
  };
  for (const Case& c : cases) {
    Write("in.csv", c.text);
    std::vector<std::string> args = {"import", File("t"), "--csv", File("in.csv"), "--langdriver", "VL866RU0"};
    args.insert(args.end(), c.fields.begin(), c.fields.end());
    OrvalRun r = Run(args);
    EXPECT_EQ(r.status, c.status) << c.text << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    // Checked in every round, because all of them import to the same t: a table left by one would
    // make the next fail for another reason.
    EXPECT_FALSE(TableExists("t.DBF")) << c.text;
  }
  Write("bad.jsonl", "{\"a\": [1, 2]}\n");
  OrvalRun r = Run({"import", File("t"), "--json", File("bad.jsonl")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("line 1"), std::string::npos) << r.err;
  // A refused value is quoted whole on the failure's one line: a zero byte does not cut the
  // message short, a line break does not split it.
  const struct {
    const char* name;
    const char* text;
    std::vector<std::string> fields;
    std::string line;
  } quoted[] = {
      {"nul.jsonl", "{\"a\": \"x\\u0000y\"}\n", {}, "\"x\\x00y\" for A C(3): a text cannot hold NUL"},
      {"break.csv", "a\n\"x\ny\"\n", {"A:C:2"}, "\"x\\ny\" for A C(2): 3 characters, more than the field holds"},
  };
  for (const auto& q : quoted) {
    Write(q.name, q.text);
    std::vector<std::string> args = {"import", File("t"), std::string(q.name).ends_with(".csv") ? "--csv" : "--json",
                                     File(q.name)};
    args.insert(args.end(), q.fields.begin(), q.fields.end());
    r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("row 1, field A: " + q.line + " (ErrValueDoesNotFit 0x2723)\n"), std::string::npos) << r.err;
    // Together with the search above, whose text ends in a line break, this shows that the message
    // is complete and stands on one line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(TableExists("t.DBF")) << q.name;
  }
  // An existing table stays as it is without --replace.
  Write("in.csv", "a\n1\n");
  // Succeeds without --replace only because every refused import above left no t.DBF behind.
  ASSERT_EQ(Run({"import", File("t"), "--csv", File("in.csv")}).status, 0);
  const std::string before = Read("t.DBF");
  Write("in.csv", "b\n2\n");
  EXPECT_EQ(Run({"import", File("t"), "--csv", File("in.csv")}).status, 1);
  EXPECT_EQ(Read("t.DBF"), before);
  EXPECT_EQ(Run({"import", File("t"), "--csv", File("in.csv"), "--replace"}).status, 0);
  // The field is now B, so the new input took the old table's place and was not added to it.
  EXPECT_EQ(Fields("t.DBF"), "B N 1 0\n");
}

// langDriver is handed to import as --langdriver, so it has to suit the table's own code page;
// otherwise its text could be refused or changed on the way.
struct Fixture {
  const char* table;  // under tests/fixtures
  const char* langDriver;
};

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.table; }

class ImportRoundTrip : public ::testing::TestWithParam<Fixture> {};

// Export, import, export: the same file, deleted records, memo values and text of the table's
// code page included.
TEST_P(ImportRoundTrip, ExportImportExportGivesTheSameFile) {
  testenv::TempDir home;
  const std::string table = testenv::FixturesDir() + "/" + GetParam().table;
  // The form is part of every file name, so the csv and json rounds share no file in home.
  for (const char* form : {"csv", "json"}) {
    const std::string first = home.File(std::string("first.") + form),
                      second = home.File(std::string("second.") + form);
    const std::string copy = home.File(std::string("copy_") + form);
    // Both exports need --deleted: import must see the deleted records for the copy to have them,
    // and the second export must show them again.
    OrvalRun r = RunOrval({"export", "--deleted", std::string("--") + form, first, table}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunOrval({"import", copy, std::string("--") + form, first, "--langdriver", GetParam().langDriver}, home);
    ASSERT_EQ(r.status, 0) << form << ": " << r.err;
    // import was given the copy's name without an extension and added .DBF itself, so the
    // extension is written out here.
    r = RunOrval({"export", "--deleted", std::string("--") + form, second, copy + ".DBF"}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream a(first, std::ios::binary), b(second, std::ios::binary);
    std::stringstream sa, sb;
    sa << a.rdbuf();
    sb << b.rdbuf();
    // The two exports are compared, not the two tables, so only differences that show in an export
    // are caught.
    EXPECT_EQ(sa.str(), sb.str()) << form;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ImportRoundTrip,
    ::testing::Values(Fixture{"peer/P3_437.DBF", "VL437US0"}, Fixture{"peer/P3_850.DBF", "VL850ML0"},
                      Fixture{"peer/P3_1252.DBF", "VL1252WE"}, Fixture{"peer/MEMO3.DBF", "VL437US0"},
                      Fixture{"peer/CLIP.DBF", "VL437US0"}, Fixture{"peer/FOXP.DBF", "VL1252WE"},
                      Fixture{"peer/LEVEL4.DBF", "VL850ML0"}, Fixture{"peer/LEVEL5.DBF", "VL437US0"},
                      Fixture{"langdrivers/RU866.DBF", "VL866RU0"}, Fixture{"langdrivers/CZ852.DBF", "VL852CZ0"},
                      Fixture{"../../samples/PLANETS.DBF", "VL1252WE"}),
    [](const ::testing::TestParamInfo<Fixture>& info) {
      std::string name;
      // gtest allows no slashes or dots in a test name, so only letters and digits are kept:
      // peer/P3_437.DBF becomes peerP3437DBF. Two paths that differ in punctuation alone would
      // clash. The cast is needed because isalnum is undefined for negative values of char.
      for (const char* p = info.param.table; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

}  // namespace
