// orval info, list, count and export on small tables written for each test: the forms of
// their output, the record selection, the conversion of text to UTF-8, and failures.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dbf_writer.h"
#include "run_orval.h"

namespace {

// NAME C(6), QTY N(4), PRICE N(7,2), OK L, DAY D; the second record is deleted. Names are
// in code page 1250 ("Łódź" and "żółw").
DbfSpec Table1250() {
  DbfSpec s;
  s.languageId = 0xC8;
  s.fields = {{"NAME", 'C', 6}, {"QTY", 'N', 4}, {"PRICE", 'N', 7, 2}, {"OK", 'L', 1}, {"DAY", 'D', 8}};
  s.records = {
      std::string(" \xA3\xF3"
                  "d\x9F  ") +
          "  12  10.50T20240229",
      std::string("*\xBF\xF3\xB3w  ") + "   3   0.99F19991231",
      " a,\"b\"   -7 -12.25?20000101",
      "                          ",
  };
  return s;
}

class TableCommands : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const DbfSpec& spec) {
    std::string path = home_.File(name);
    WriteDbf(path, spec);
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  testenv::TempDir home_;
};

TEST_F(TableCommands, InfoShowsTheHeaderAndFields) {
  std::string t = Write("t.dbf", Table1250());
  OrvalRun r = RunOrval({"info", t}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"version           0x03", "level             25", "last update       2026-12-22", "records           4",
        "header length     193", "record length     27", "production index  no",
        "language driver   VL437US0, header byte 0xC8, code page 1250", "3  PRICE  N     7      2         no"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

  r = RunOrval({"info", "--json", t}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* member : {"\"recordCount\": 4", "\"codePage\": 1250", "\"languageId\": 200", "\"name\": \"DAY\"",
                             "\"type\": \"D\"", "\"tagged\": false"})
    EXPECT_NE(r.out.find(member), std::string::npos) << member << "\n" << r.out;
}

// Damaged tables: every command fails with one line that names itself, the file, what went
// wrong and the result code, writes nothing to standard output and leaves no export file behind.
TEST_F(TableCommands, DamagedTablesFailWithTheCodeAndPath) {
  const std::string readFailed = "a read failed (ErrReadFailed 0x2401)";
  const std::string headerCorrupt = "the file header is damaged (ErrHeaderCorrupt 0x2301)";
  struct Damage {
    const char* what;
    size_t offset;  // bytes written over the table's at offset; keep 0 bytes: cut the file there
    std::string bytes;
    const std::string& failure;
  } damages[] = {
      {"cut inside the header", 10, "", readFailed},
      {"empty file", 0, "", readFailed},
      {"unknown version", 0, "\x05", headerCorrupt},
      {"header length 16", 8, std::string("\x10\x00", 2), headerCorrupt},
      {"unknown type letter", 32 + 11, "Q", headerCorrupt},
      {"record shorter than its fields", 10, std::string("\x05\x00", 2), headerCorrupt},
      {"record count past 32-bit offsets", 4, "\xff\xff\xff\x7f", headerCorrupt},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> b = DbfBytes(Table1250());
    if (d.bytes.empty())
      b.resize(d.offset);
    else
      std::copy(d.bytes.begin(), d.bytes.end(), b.begin() + static_cast<long>(d.offset));
    std::string t = home_.File("bad.dbf");
    std::ofstream(t, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    std::string csv = home_.File("bad.csv");
    for (std::vector<std::string> args :
         {std::vector<std::string>{"info", t}, {"list", t}, {"count", t}, {"export", t, "--csv", csv}}) {
      OrvalRun r = RunOrval(args, home_);
      EXPECT_EQ(r.status, 1) << d.what << " " << args[0];
      EXPECT_EQ(r.out, "") << d.what << " " << args[0];
      EXPECT_EQ(r.err, "orval " + args[0] + ": " + t + ": " + d.failure + "\n") << d.what;
    }
    EXPECT_FALSE(std::ifstream(csv).good()) << d.what;
  }
  OrvalRun r = RunOrval({"list", home_.File("none.dbf")}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "orval list: " + home_.File("none.dbf") + ": the table cannot be found (ErrTableNotFound 0x2728)\n");
}

TEST_F(TableCommands, ListAsTableCsvAndJson) {
  std::string t = Write("t.dbf", Table1250());
  OrvalRun r = RunOrval({"list", t}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "      #  NAME     QTY    PRICE  OK  DAY\n"
            "-------  ------  ----  -------  --  ----------\n"
            "      1  \xC5\x81\xC3\xB3"
            "d\xC5\xBA      12    10.50  T   2024-02-29\n"
            "      3  a,\"b\"     -7   -12.25      2000-01-01\n"
            "      4\n");

  r = RunOrval({"list", "--csv", t}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "NAME,QTY,PRICE,OK,DAY\r\n"
            "\xC5\x81\xC3\xB3"
            "d\xC5\xBA,12,10.50,T,2024-02-29\r\n"
            "\"a,\"\"b\"\"\",-7,-12.25,,2000-01-01\r\n"
            ",,,,\r\n");

  r = RunOrval({"list", "--json", t}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"NAME\":\"\xC5\x81\xC3\xB3"
            "d\xC5\xBA\",\"QTY\":12,\"PRICE\":10.50,\"OK\":true,\"DAY\":\"2024-02-29\"}\n"
            "{\"NAME\":\"a,\\\"b\\\"\",\"QTY\":-7,\"PRICE\":-12.25,\"OK\":null,\"DAY\":\"2000-01-01\"}\n"
            "{\"NAME\":\"\",\"QTY\":null,\"PRICE\":null,\"OK\":null,\"DAY\":null}\n");
}

TEST_F(TableCommands, RecordSelection) {
  std::string t = Write("t.dbf", Table1250());
  struct Case {
    std::vector<std::string> options;
    const char* csv;
  } cases[] = {
      {{"--fields", "qty,name"},
       "QTY,NAME\r\n12,\xC5\x81\xC3\xB3"
       "d\xC5\xBA\r\n-7,\"a,\"\"b\"\"\"\r\n,\r\n"},
      {{"--fields", "QTY", "--deleted"}, "_deleted,QTY\r\nF,12\r\nT,3\r\nF,-7\r\nF,\r\n"},
      {{"--fields", "QTY", "--limit", "1"}, "QTY\r\n12\r\n"},
      {{"--fields", "QTY", "--limit", "0"}, "QTY\r\n"},
      {{"--fields", "QTY", "--reverse"}, "QTY\r\n\r\n-7\r\n12\r\n"},
      {{"--fields", "QTY", "--start", "2"}, "QTY\r\n-7\r\n\r\n"},
      {{"--fields", "QTY", "--start", "2", "--reverse"}, "QTY\r\n12\r\n"},
      {{"--fields", "QTY", "--start", "2", "--deleted"}, "_deleted,QTY\r\nT,3\r\nF,-7\r\nF,\r\n"},
      {{"--fields", "QTY", "--start", "9", "--reverse", "--limit", "2"}, "QTY\r\n\r\n-7\r\n"},
      {{"--fields", "QTY", "--start", "9"}, "QTY\r\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"list", "--csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(t);
    OrvalRun r = RunOrval(args, home_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.csv) << ::testing::PrintToString(c.options);
  }
  for (std::vector<std::string> bad :
       {std::vector<std::string>{"--fields", "QTY,NOPE"}, {"--limit", "x"}, {"--start", "0"}, {"--start", "-1"}}) {
    std::vector<std::string> args{"list"};
    args.insert(args.end(), bad.begin(), bad.end());
    args.push_back(t);
    OrvalRun r = RunOrval(args, home_);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(bad);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(TableCommands, EncodingReplacesTheTablesCodePage) {
  std::string t = Write("t.dbf", Table1250());
  OrvalRun r = RunOrval({"list", "--csv", "--fields", "NAME", "--limit", "1", "--encoding", "850", t}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "NAME\r\n\xC3\xBA\xC2\xBE"
            "d\xC6\x92\r\n");  // the same bytes read as code page 850
  r = RunOrval({"list", "--encoding", "no-such-charset", t}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "orval list: " + t + ": unknown encoding 'no-such-charset' (ErrInvalidParameter 0x2702)\n");

  // A code-page mark that names no code page: nothing is listed until --encoding names one.
  DbfSpec unknown = Table1250();
  unknown.languageId = 0xFE;
  std::string u = Write("u.dbf", unknown);
  r = RunOrval({"list", u}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "orval list: " + u +
                ": the table's code-page mark 0xFE names no code page; give --encoding (ErrNotSupported 0x3001)\n");
  r = RunOrval({"list", "--csv", "--fields", "NAME", "--limit", "1", "--encoding", "1250", u}, home_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "NAME\r\n\xC5\x81\xC3\xB3"
            "d\xC5\xBA\r\n");
}

// Command-line errors whatever the table: a number that is no code page, a character set whose
// characters all take several bytes. A multi-byte character set that reads single bytes as
// characters, such as UTF-8, reads the text.
TEST_F(TableCommands, EncodingsNoTableIsInAreCommandLineErrors) {
  std::string t = Write("t.dbf", Table1250());
  for (const char* number : {"70000", "0", "cp99999"}) {
    OrvalRun r = RunOrval({"list", "--encoding", number, t}, home_);
    EXPECT_EQ(r.status, 2) << number;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("orval list: --encoding '") + number +
                         "' is no code page number (1 to 65535) (see 'orval help list')\n");
  }
  OrvalRun r = RunOrval({"export", t, "--csv", home_.File("o.csv"), "--encoding", "UTF-16"}, home_);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "orval export: --encoding UTF-16: its characters all take several bytes, and a table's text is in single "
            "bytes (see 'orval help export')\n");
  r = RunOrval({"list", "--csv", "--fields", "QTY", "--limit", "1", "--encoding", "utf-8", t}, home_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "QTY\r\n12\r\n");
}

// A code-page mark that names no code page stops only what shows the table's text: info shows
// the mark, count counts.
TEST_F(TableCommands, AnUnknownCodePageMarkStopsOnlyTheText) {
  DbfSpec spec = Table1250();
  spec.languageId = 0xFE;
  std::string t = Write("u.dbf", spec);
  OrvalRun r = RunOrval({"info", t}, home_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("language driver   VL437US0, header byte 0xFE, code page unknown\n"), std::string::npos)
      << r.out;
  r = RunOrval({"count", t}, home_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3\n");
  for (const char* command : {"list", "eval"}) {
    std::vector<std::string> args{command, t};
    if (args[0] == "eval") args.push_back("QTY");
    r = RunOrval(args, home_);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("orval ") + command + ": " + t +
                         ": the table's code-page mark 0xFE names no code page; give --encoding (ErrNotSupported "
                         "0x3001)\n");
  }
}

// CSV and JSON stay well formed: every field has its own key, text keeps the bytes after a zero
// byte, and a number stored in exponent form is written in that form, not in hundreds of digits.
TEST_F(TableCommands, OutputStaysWellFormed) {
  DbfSpec s;
  s.fields = {{"NAME", 'C', 5}, {"NAME", 'C', 3}, {"", 'C', 2}, {"BIG", 'N', 12}};
  s.records = {std::string(" ab\0cdxyzpq", 11) + "    1.5E+300", " a    b  c          -12"};
  std::string t = Write("w.dbf", s);
  OrvalRun r = RunOrval({"list", "--json", t}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"NAME\":\"ab\\u0000cd\",\"NAME_2\":\"xyz\",\"FIELD_3\":\"pq\",\"BIG\":1.5e300}\n"
            "{\"NAME\":\"a\",\"NAME_2\":\"b\",\"FIELD_3\":\"c\",\"BIG\":-12}\n");
  r = RunOrval({"list", "--csv", "--fields", "BIG,NAME,NAME", t}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  const char csv[] = "BIG,NAME,NAME_2\r\n1.5e300,ab\0cd,ab\0cd\r\n-12,a,a\r\n";
  EXPECT_EQ(r.out, std::string(csv, sizeof csv - 1));
}

TEST_F(TableCommands, CountLeavesDeletedRecordsOutUnlessAsked) {
  std::string t = Write("t.dbf", Table1250());
  OrvalRun r = RunOrval({"count", t}, home_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3\n");
  r = RunOrval({"count", "--deleted", t}, home_);
  EXPECT_EQ(r.out, "4\n");
}

TEST_F(TableCommands, ExportWritesTheFile) {
  std::string t = Write("t.dbf", Table1250());
  std::string csv = home_.File("out.csv"), json = home_.File("out.json");
  OrvalRun r = RunOrval({"export", t, "--csv", csv}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");  // no progress bar: standard error is no terminal
  EXPECT_EQ(Read(csv), RunOrval({"list", "--csv", t}, home_).out);
  r = RunOrval({"export", "--json", json, "--deleted", t}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(json), RunOrval({"list", "--json", "--deleted", t}, home_).out);

  r = RunOrval({"export", t, "--csv", home_.File("no/such/dir/out.csv")}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "orval export: " + home_.File("no/such/dir/out.csv") +
                       ": the output file could not be written: No such file or directory (ErrNoWriteAccess 0x2B05)\n");
}

// A production index flag without the index file: the driver asks what to do.
TEST_F(TableCommands, InputRequestsAreAnsweredByTheAnswerOption) {
  DbfSpec spec = Table1250();
  spec.productionFlag = 1;
  std::string t = Write("t.dbf", spec);
  OrvalRun r = RunOrval({"count", t}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("The production index of this table cannot be opened."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--answer"), std::string::npos) << r.err;
  for (const char* answer : {"1", "open READ-ONLY"}) {
    r = RunOrval({"count", "--answer", answer, t}, home_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3\n");
  }
  r = RunOrval({"count", "--answer", "9", t}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("orval count: --answer 9 is none of these choices\n"), std::string::npos) << r.err;
}

}  // namespace
