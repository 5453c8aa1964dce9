// The module in this process, over SQLite's C API with the module on the test's Engine: the
// columns and their values, rowid plans against what the records say, deleted records, text of
// two code pages, the options and the failures a table answers with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>

#include "api_fixture.h"
#include "dbf_writer.h"
#include "held_table.h"
#include "record_image.h"
#include "sql_session.h"

namespace {

using Strings = std::vector<std::string>;

// A(C 1) holding one record, "x".
DbfSpec OneRecord() {
  DbfSpec spec;
  spec.fields = {{"A", 'C', 1}};
  spec.records = {" x"};
  return spec;
}

class Module : public ApiFixture<::testing::Test> {
 protected:
  std::string Write(const std::string& name, const DbfSpec& spec) {
    const std::string path = dir_.File(name);
    WriteDbf(path, spec);
    return path;
  }
  // CREATE VIRTUAL TABLE name USING orval('path' args).
  int Attach(SqlSession& s, const std::string& name, const std::string& path, const std::string& args = "",
             std::string* error = nullptr) {
    return s.Exec("CREATE VIRTUAL TABLE " + name + " USING orval('" + path + "'" + args + ")", error);
  }
};

// NAME C(8), QTY N(4), BIG N(20), PRICE N(8,2), RATE F(10,3), DAY D, OK L; the third record is
// deleted, the fourth blank, the fifth holds bytes that do not read as their types.
DbfSpec TypesTable() {
  DbfSpec s;
  s.fields = {{"NAME", 'C', 8},     {"QTY", 'N', 4}, {"BIG", 'N', 20}, {"PRICE", 'N', 8, 2},
              {"RATE", 'F', 10, 3}, {"DAY", 'D', 8}, {"OK", 'L', 1}};
  s.records = {
      Image(s, ' ', {"Anna", "12", "9007199254740993", "10.50", "-0.125", "20240229", "T"}),
      Image(s, ' ', {"Bo  b", "-3", "-7", "0.99", "1.000", "19991231", "F"}),
      Image(s, '*', {"Gone", "1", "1", "1.00", "1.000", "20000101", "T"}),
      Image(s, ' ', {}),
      Image(s, ' ', {"Odd", "abcd", "5", "2.00", "2.000", "20241399", "?"}),
      Image(s, ' ', {"Zero", "0", "0", "0.00", "0.000", "00000000", " "}),
  };
  return s;
}

TEST_F(Module, ColumnsTakeTheSqliteTypeOfTheirField) {
  SqlSession s(engine_.get());
  ASSERT_EQ(Attach(s, "t", Write("TYPES.DBF", TypesTable())), SQLITE_OK);
  const Rows info = s.Query("SELECT name, type, hidden FROM pragma_table_xinfo('t')");
  const Rows expected = {{"t:NAME", "t:TEXT", "i:0"},  {"t:QTY", "t:INTEGER", "i:0"},     {"t:BIG", "t:INTEGER", "i:0"},
                         {"t:PRICE", "t:REAL", "i:0"}, {"t:RATE", "t:REAL", "i:0"},       {"t:DAY", "t:TEXT", "i:0"},
                         {"t:OK", "t:INTEGER", "i:0"}, {"t:_deleted", "t:INTEGER", "i:1"}};
  EXPECT_EQ(info, expected);
}

TEST_F(Module, ValuesBlanksAndBytesThatAreNoValue) {
  SqlSession s(engine_.get());
  ASSERT_EQ(Attach(s, "t", Write("TYPES.DBF", TypesTable())), SQLITE_OK);
  const Rows rows = s.Query("SELECT rowid, NAME, QTY, BIG, PRICE, RATE, DAY, OK, _deleted FROM t");
  const Rows expected = {
      // A 20-digit field is read from its digits: a double would make ...993 ...992.
      {"i:1", "t:Anna", "i:12", "i:9007199254740993", "r:10.5", "r:-0.125", "t:2024-02-29", "i:1", "i:0"},
      // Blanks inside a text stay; trailing ones go.
      {"i:2", "t:Bo  b", "i:-3", "i:-7", "r:0.98999999999999999", "r:1", "t:1999-12-31", "i:0", "i:0"},
      // Every blank value is NULL.
      {"i:4", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "i:0"},
      // Letters in a number read as the driver reads them, as 0; month 13 is given as stored;
      // '?' is a logical never set.
      {"i:5", "t:Odd", "i:0", "i:5", "r:2", "r:2", "t:20241399", "NULL", "i:0"},
      // Zeros are values, but a date of zeros is none.
      {"i:6", "t:Zero", "i:0", "i:0", "r:0", "r:0", "NULL", "NULL", "i:0"},
  };
  EXPECT_EQ(rows, expected);
}

// The lock field is a hidden column: its change count and user, NULL while never stamped.
TEST_F(Module, TheLockFieldIsHidden) {
  DbfSpec spec;
  spec.fields = {{"A", 'C', 2}, {"_VELLOLOCK", 'C', 14}};
  // Change count 3, 10:20:30, 2024-05-06, then the user.
  spec.records = {std::string(" a ") + std::string("\x03\x00\x0A\x14\x1E\x7C\x05\x06", 8) + "ANNA  ",
                  " b                "};
  SqlSession s(engine_.get());
  std::string error;
  ASSERT_EQ(Attach(s, "t", Write("LOCKS.DBF", spec), "", &error), SQLITE_OK) << error;
  EXPECT_EQ(s.Query("SELECT * FROM t"), (Rows{{"t:a"}, {"t:b"}}));
  EXPECT_EQ(s.Column("SELECT _VELLOLOCK FROM t"), (Strings{"t:3 ANNA", "NULL"}));
  EXPECT_EQ(s.Column("SELECT hidden FROM pragma_table_xinfo('t') WHERE name = '_VELLOLOCK'"), Strings{"i:1"});
}

TEST_F(Module, MemoTextIsText) {
  SqlSession s(engine_.get());
  ASSERT_EQ(Attach(s, "p", testenv::FixturesDir() + "/dbf/PEOPLE3.DBF"), SQLITE_OK);
  EXPECT_EQ(s.Column("SELECT NOTE FROM p WHERE rowid = 3"), Strings{"t:note 2"});
  EXPECT_EQ(s.Column("SELECT typeof(NOTE) FROM p LIMIT 1"), Strings{"t:text"});
}

// Deleted records are rows only where the query asks about _deleted.
TEST_F(Module, DeletedRecordsAppearWhereTheQueryAsksForThem) {
  SqlSession s(engine_.get());
  ASSERT_EQ(Attach(s, "t", Write("TYPES.DBF", TypesTable())), SQLITE_OK);
  EXPECT_EQ(s.Column("SELECT count(*) FROM t"), Strings{"i:5"});
  EXPECT_EQ(s.Column("SELECT rowid FROM t WHERE _deleted = 1"), Strings{"i:3"});
  EXPECT_EQ(s.Column("SELECT count(*) FROM t WHERE _deleted IN (0, 1)"), Strings{"i:6"});
  EXPECT_EQ(s.Column("SELECT NAME FROM t WHERE rowid = 3"), Strings{});
  EXPECT_EQ(s.Column("SELECT NAME FROM t WHERE rowid = 3 AND _deleted = 1"), Strings{"t:Gone"});
  // A bare _deleted compares with nothing, so it asks for no deleted records.
  EXPECT_EQ(s.Column("SELECT NAME FROM t WHERE _deleted"), Strings{});
}

// The records of a randomised table, with every fifth or so deleted, read through each rowid
// plan and compared with what the records say.
TEST_F(Module, RowidPlansDeliverWhatTheRecordsSay) {
  constexpr uint32_t kRecords = 300;
  std::mt19937 random(26);
  DbfSpec spec;
  spec.fields = {{"N", 'N', 6}};
  std::vector<bool> deleted(kRecords + 1);
  for (uint32_t n = 1; n <= kRecords; ++n) {
    deleted[n] = random() % 5 == 0;
    char image[16];
    std::snprintf(image, sizeof image, "%c%6u", deleted[n] ? '*' : ' ', n);
    spec.records.push_back(image);
  }
  SqlSession s(engine_.get());
  ASSERT_EQ(Attach(s, "t", Write("RANDOM.DBF", spec)), SQLITE_OK);
  // The records from..to (both included) in the order asked, deleted ones as asked.
  auto expect = [&](int64_t from, int64_t to, bool descending, bool withDeleted) {
    Strings out;
    for (int64_t n = 1; n <= kRecords; ++n)
      if (n >= from && n <= to && (withDeleted || !deleted[n])) out.push_back("i:" + std::to_string(n));
    if (descending) std::reverse(out.begin(), out.end());
    return out;
  };
  for (int round = 0; round < 60; ++round) {
    const int64_t a = static_cast<int64_t>(random() % (kRecords + 20)) - 10;
    const int64_t b = a + static_cast<int64_t>(random() % 120);
    const bool withDeleted = round % 2 == 1;
    const std::string deletedClause = withDeleted ? " AND _deleted IN (0, 1)" : "";
    const std::string A = std::to_string(a), B = std::to_string(b);
    struct Case {
      std::string where;
      int64_t from, to;
      bool descending;
    };
    const Case cases[] = {
        {"rowid = " + A, a, a, false},
        {"rowid BETWEEN " + A + " AND " + B, a, b, false},
        {"rowid > " + A + " AND rowid < " + B + " ORDER BY rowid DESC", a + 1, b - 1, true},
        {"rowid >= " + A + ".5 ORDER BY rowid", a + 1, INT64_MAX, false},
        {"rowid <= " + B + " ORDER BY rowid DESC", INT64_MIN, b, true},
        {"rowid < '" + B + "'", INT64_MIN, b - 1, false},
        {"N >= " + A + " AND N <= " + B, a, b, false},
    };
    for (const Case& c : cases) {
      std::string where = c.where, order;
      if (size_t at = where.find(" ORDER BY"); at != std::string::npos) {
        order = where.substr(at);
        where.resize(at);
      }
      const std::string sql = "SELECT rowid FROM t WHERE " + where + deletedClause + order;
      EXPECT_EQ(s.Column(sql), expect(c.from, c.to, c.descending, withDeleted)) << sql;
    }
  }
  // An IN list is one go-to-record a value, in the order asked.
  Strings in;
  for (int64_t n : {40, 9, 7, 2})
    if (!deleted[n]) in.push_back("i:" + std::to_string(n));
  EXPECT_EQ(s.Column("SELECT rowid FROM t WHERE rowid IN (9, 2, 40, 2, 7) ORDER BY rowid DESC"), in);
  std::reverse(in.begin(), in.end());
  EXPECT_EQ(s.Column("SELECT rowid FROM t WHERE rowid IN (9, 2, 40, 2, 7) ORDER BY rowid"), in);
  EXPECT_EQ(s.Column("SELECT rowid FROM t WHERE rowid = 2.5 OR rowid = NULL OR rowid = 'x' OR rowid = 4294967297"),
            Strings{});
  EXPECT_EQ(s.Column("SELECT count(*) FROM t WHERE rowid < 'x'"),
            Strings{"i:" + std::to_string(expect(1, kRecords, false, false).size())});
}

// Two tables, one in code page 437 and one in 1252, join on their text in UTF-8.
TEST_F(Module, AccentedTextOfTwoCodePagesJoins) {
  DbfSpec oem, ansi;
  oem.languageId = 0x1B;   // VL437US0
  ansi.languageId = 0x58;  // VL1252WE
  oem.fields = ansi.fields = {{"NAME", 'C', 10}, {"N", 'N', 2}};
  oem.records = {Image(oem, ' ', {"M\x81ller", "1"}),
                 Image(oem, ' ',
                       {"Stra\xE1"
                        "e",
                        "2"}),
                 Image(oem, ' ', {"\x90lan", "3"})};
  ansi.records = {Image(ansi, ' ', {"\xC9lan", "30"}), Image(ansi, ' ', {"M\xFCller", "10"}),
                  Image(ansi, ' ', {"Other", "40"})};
  SqlSession s(engine_.get());
  ASSERT_EQ(Attach(s, "oem", Write("OEM.DBF", oem)), SQLITE_OK);
  ASSERT_EQ(Attach(s, "ansi", Write("ANSI.DBF", ansi)), SQLITE_OK);
  EXPECT_EQ(s.Query("SELECT o.NAME, o.N, a.N FROM oem o JOIN ansi a ON a.NAME = o.NAME ORDER BY o.N"),
            (Rows{{"t:M\u00FCller", "i:1", "i:10"}, {"t:\u00C9lan", "i:3", "i:30"}}));
  EXPECT_EQ(s.Column("SELECT NAME FROM oem WHERE N = 2"), Strings{"t:Stra\u00DFe"});
}

// langdriver and encoding read a table's text in another code page than its own.
TEST_F(Module, TextReadInTheCodePageAnOptionNames) {
  DbfSpec spec;  // no language byte: the driver's default, code page 437
  spec.fields = {{"NAME", 'C', 8}};
  spec.records = {" M\xFCller "};
  const std::string path = Write("PLAIN.DBF", spec);
  SqlSession s(engine_.get());
  ASSERT_EQ(Attach(s, "own", path), SQLITE_OK);
  ASSERT_EQ(Attach(s, "ld", path, ", langdriver=vl1252we"), SQLITE_OK);
  ASSERT_EQ(Attach(s, "enc", path, ", encoding='windows-1252'"), SQLITE_OK);
  ASSERT_EQ(Attach(s, "cp850", path, ", LANGDRIVER = 'VL850ML0'"), SQLITE_OK);
  EXPECT_EQ(s.Column("SELECT NAME FROM own"), Strings{"t:M\u207Fller"});
  EXPECT_EQ(s.Column("SELECT NAME FROM ld"), Strings{"t:M\u00FCller"});
  EXPECT_EQ(s.Column("SELECT NAME FROM enc"), Strings{"t:M\u00FCller"});
  EXPECT_EQ(s.Column("SELECT NAME FROM cp850"), Strings{"t:M\u00B3ller"});
}

TEST_F(Module, ArgumentsThatMakeNoTable) {
  DbfSpec spec = OneRecord();
  const std::string path = Write("T.DBF", spec);
  struct Case {
    std::string arguments;
    std::string message;
    int code;
  };
  const Case cases[] = {
      {"", "give the table's path", SQLITE_ERROR},
      {"''", "give the table's path", SQLITE_ERROR},
      {"'" + path + "', 'extra'", "an option is name=value: ''extra''", SQLITE_ERROR},
      {"'" + path + "', colour=red", "unknown option 'colour'", SQLITE_ERROR},
      {"'" + path + "', readonly=", "readonly wants 1 or 0", SQLITE_ERROR},
      {"'" + path + "', readonly=maybe", "readonly wants 1 or 0", SQLITE_ERROR},
      {"'" + path + "', langdriver=VL999XX0", "no language driver is named 'VL999XX0'", SQLITE_ERROR},
      {"'" + path + "', langdriver=VL850ML0, encoding=cp1252", "give langdriver or encoding, not both", SQLITE_ERROR},
      {"'" + path + "', encoding=''", "encoding wants a code page", SQLITE_ERROR},
      {"'" + path + "', encoding='no-such-charset'", "no-such-charset", SQLITE_ERROR},
      {"'" + path + "', ndx=','", "ndx wants index file names", SQLITE_ERROR},
      {"'" + path + "', ndx='NONE.NDX'", dir_.path() + "/NONE.NDX: the index cannot be found (ErrIndexNotFound 0x270D)",
       SQLITE_CANTOPEN},
      {"'" + path + "', ndx='T.DBF'", path + ": the file is damaged (ErrFileCorrupt 0x2302)", SQLITE_ERROR},
      {"'" + dir_.File("MISSING.DBF") + "'", "(ErrTableNotFound 0x2728)", SQLITE_CANTOPEN},
      {"'" + dir_.File("NODIR") + "/T.DBF'", "the database directory does not exist (ErrCannotOpen 0x2B02)",
       SQLITE_CANTOPEN},
  };
  for (const Case& c : cases) {
    SqlSession s(engine_.get());
    std::string error;
    EXPECT_EQ(s.Exec("CREATE VIRTUAL TABLE t USING orval(" + c.arguments + ")", &error), c.code) << c.arguments;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.arguments << ": " << error;
  }
}

// The NDX files of the index fixtures' ITEMS table, under names of other letter cases and with a
// blank in one.
TEST_F(Module, OptionsThatMakeATable) {
  const std::string fixtures = testenv::FixturesDir() + "/index/";
  const std::pair<const char*, const char*> copies[] = {{"ITEMS.DBF", "ITEMS.DBF"},
                                                        {"ITEMCODE.NDX", "itemcode.ndx"},
                                                        {"ITEMQTY.NDX", "ITEMQTY.NDX"},
                                                        {"ITEMSOLD.NDX", "item sold.ndx"}};
  for (const auto& [from, to] : copies) std::filesystem::copy_file(fixtures + from, dir_.File(to));
  SqlSession s(engine_.get());
  // Relative paths are taken from the working directory.
  char* before = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  // A name without an extension gets "DBF"; index names are found whatever their letter case.
  std::string error;
  EXPECT_EQ(s.Exec("CREATE VIRTUAL TABLE t USING orval(ITEMS, ndx='ITEMCODE.NDX, itemqty.ndx', "
                   "NDX=\"item sold.ndx\", readonly=yes)",
                   &error),
            SQLITE_OK)
      << error;
  EXPECT_EQ(chdir(before), 0);
  free(before);
  EXPECT_EQ(s.Column("SELECT count(*) FROM t"), Strings{"i:147"});
  EXPECT_EQ(s.Exec("INSERT INTO t(rowid) VALUES (1000)", &error), SQLITE_READONLY);
  EXPECT_NE(error.find("the table is read only (readonly=1)"), std::string::npos) << error;
}

// The engine keeps a closed table's file object parked, fields and all, and takes it back at the
// next open; only once it is gone does an open read the file again. The 255 keys of its block
// cache run out after that many other files, which sends the oldest parked object away.
void ForgetParkedTables(orval::Database& db, const testenv::TempDir& dir) {
  DbfSpec spec;
  spec.fields = {{"A", 'C', 1}};
  for (int i = 0; i < 300; ++i) {
    const std::string name = "F" + std::to_string(i) + ".DBF";
    WriteDbf(dir.File(name), spec);
    std::unique_ptr<orval::Cursor> cursor;
    ASSERT_TRUE(db.OpenTable(name, orval::OpenOptions{true, false}, &cursor).ok()) << name;
  }
}

TEST_F(Module, ATableThatChangedOrWentAnswersAtTheQuery) {
  DbfSpec spec = OneRecord();
  const std::string path = Write("T.DBF", spec);
  SqlSession s(engine_.get());
  ASSERT_EQ(Attach(s, "t", path), SQLITE_OK);
  spec.fields = {{"B", 'C', 1}};
  WriteDbf(path, spec);
  ForgetParkedTables(*db_, dir_);
  int rc = 0;
  std::string error;
  s.Query("SELECT * FROM t", &rc, &error);
  EXPECT_EQ(rc, SQLITE_ERROR);
  EXPECT_NE(error.find(path + ": the table's fields have changed"), std::string::npos) << error;
  ASSERT_EQ(unlink(path.c_str()), 0);
  ForgetParkedTables(*db_, dir_);
  s.Query("SELECT * FROM t", &rc, &error);
  EXPECT_EQ(rc, SQLITE_CANTOPEN);
  EXPECT_NE(error.find("ErrTableNotFound"), std::string::npos) << error;
}

// Another process holds the table exclusively: the virtual table cannot be made, and says why
// by the lock's name; once the table is let go, it can.
TEST_F(Module, ATableHeldExclusivelyAnswersBusy) {
  DbfSpec spec = OneRecord();
  const std::string path = Write("T.DBF", spec);
  SqlSession s(engine_.get());
  std::string error;
  {
    HeldTable held(path, dir_);
    ASSERT_TRUE(held.held());
    EXPECT_EQ(Attach(s, "t", path, "", &error), SQLITE_BUSY);
    EXPECT_NE(error.find(path + ": in use by another program (ErrInUse 0x2803)"), std::string::npos) << error;
  }
  EXPECT_EQ(Attach(s, "t", path, "", &error), SQLITE_OK) << error;
  EXPECT_EQ(s.Column("SELECT A FROM t"), Strings{"t:x"});
}

// The tables reach files outside the database: a view or trigger of the schema may not use them.
TEST_F(Module, NoViewOfTheSchemaReachesATable) {
  DbfSpec spec = OneRecord();
  SqlSession s(engine_.get());
  ASSERT_EQ(Attach(s, "t", Write("T.DBF", spec)), SQLITE_OK);
  ASSERT_EQ(s.Exec("CREATE VIEW v AS SELECT A FROM t"), SQLITE_OK);
  int rc = 0;
  std::string error;
  s.Query("SELECT * FROM v", &rc, &error);
  EXPECT_EQ(rc, SQLITE_ERROR);
  EXPECT_NE(error.find("unsafe use of virtual table"), std::string::npos) << error;
  ASSERT_EQ(s.Exec("CREATE TEMP VIEW tv AS SELECT A FROM t"), SQLITE_OK);
  EXPECT_EQ(s.Column("SELECT * FROM tv"), Strings{"t:x"});
}

}  // namespace
