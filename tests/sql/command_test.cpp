// orval sql: a directory's tables in SQL, the output forms, the copy into an SQLite file read
// back, and what the command says when a table cannot be reached.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "dbf_writer.h"
#include "held_table.h"
#include "record_image.h"
#include "run_orval.h"
#include "test_env.h"

namespace {

// Runs the sql command on two small tables and compares exit status, standard output and error
// text with exact strings. SetUp writes a fresh STAFF and depts for each test, so a test that
// changes or holds a table leaves the others unaffected. The tests that copy to SQLite open the
// resulting file with the SQLite library itself, so the copy is judged apart from the command that
// wrote it. The expected strings follow from the records in SetUp: a new record or field there
// changes results in several tests.
class SqlCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tables get a directory of their own below home_, so the SQLite files that tests create
    // in home_ never lie among the tables being read.
    ASSERT_EQ(mkdir(Data().c_str(), 0755), 0);
    DbfSpec staff;
    staff.languageId = 0x58;  // VL1252WE
    staff.fields = {{"ID", 'N', 3}, {"NAME", 'C', 8}, {"DEPT", 'C', 4}};
    // The names hold single bytes, not UTF-8: 0xE9 is é in code page 1252 but Θ in 437, which the
    // encoding test relies on. Record 3 carries the deletion mark '*' and must not show up in any
    // result. Record 4 is given no DEPT, which SQL sees as NULL.
    staff.records = {Image(staff, ' ', {"1", "Ren\xE9", "SALE"}), Image(staff, ' ', {"2", "Ada", "DEV"}),
                     Image(staff, '*', {"3", "Old", "DEV"}), Image(staff, ' ', {"4", "Zo\xEB"})};
    WriteDbf(Data() + "/STAFF.DBF", staff);
    DbfSpec depts;
    // BUDGET has one decimal and becomes REAL in the copy, while STAFF's ID has none and becomes
    // INTEGER. The lower-case file name shows that the table name keeps the case of its file.
    depts.fields = {{"CODE", 'C', 4}, {"TITLE", 'C', 12}, {"BUDGET", 'N', 8, 1}};
    depts.records = {Image(depts, ' ', {"SALE", "Sales", "1200.5"}),
                     Image(depts, ' ', {"DEV", "Development", "800.0"})};
    WriteDbf(Data() + "/depts.dbf", depts);
  }
  std::string Data() const { return home_.File("data"); }
  testenv::TempDir home_;
};

// The LEFT JOIN keeps employee 4, whose NULL DEPT matches no CODE, so each output form has to show
// a missing TITLE.
const char kJoin[] = "SELECT s.ID, s.NAME, d.TITLE FROM STAFF s LEFT JOIN depts d ON d.CODE = s.DEPT ORDER BY s.ID";

TEST_F(SqlCommand, JoinsTablesInEachOutputForm) {
  OrvalRun r = RunOrval({"sql", Data(), kJoin}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  // Numbers are set to the right and text to the left. Widths count characters, not bytes: René
  // takes 5 bytes in UTF-8 but fills the 4 columns of NAME exactly. The NULL title prints as
  // nothing, and its line ends without padding.
  EXPECT_EQ(r.out,
            "ID  NAME  TITLE\n"
            "--  ----  -----------\n"
            " 1  Ren\u00E9  Sales\n"
            " 2  Ada   Development\n"
            " 4  Zo\u00EB\n");
  r = RunOrval({"sql", "--csv", Data(), kJoin}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  // CSV lines end in CR LF, and the NULL title is an empty field after the last comma.
  EXPECT_EQ(r.out, "ID,NAME,TITLE\r\n1,Ren\u00E9,Sales\r\n2,Ada,Development\r\n4,Zo\u00EB,\r\n");
  // The literal x'0aff' adds a blob column, which JSON shows as a string of hex digits. The whole
  // amount 800.0 is written as 800.
  r = RunOrval({"sql", "--json", Data(), "SELECT CODE, BUDGET, x'0aff' AS b FROM depts ORDER BY BUDGET"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"CODE\":\"DEV\",\"BUDGET\":800,\"b\":\"0aff\"}\n{\"CODE\":\"SALE\",\"BUDGET\":1200.5,\"b\":\"0aff\"}\n");
  r = RunOrval({"sql", "--json", Data(), "SELECT DEPT FROM STAFF WHERE ID = 4"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  // Unlike the text and CSV forms, JSON shows a NULL explicitly.
  EXPECT_EQ(r.out, "{\"DEPT\":null}\n");
}

TEST_F(SqlCommand, EncodingReadsEveryTableInAnotherCodePage) {
  OrvalRun r = RunOrval({"sql", "--csv", "--encoding", "cp437", Data(), "SELECT NAME FROM STAFF WHERE ID = 1"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "NAME\r\nRen\u0398\r\n");
}

// A statement that changes a table prints nothing; the next command reads the change.
TEST_F(SqlCommand, ChangesATable) {
  OrvalRun r =
      RunOrval({"sql", Data(), "UPDATE depts SET BUDGET = BUDGET + 1, TITLE = 'Dev' WHERE CODE = 'DEV'"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  r = RunOrval({"sql", Data(), "DELETE FROM STAFF WHERE ID = 1"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  // The semicolon and blank after the statement still count as one statement; only a second
  // statement after it is refused, as WrongCommandLines checks.
  r = RunOrval({"sql", "--csv", Data(), "SELECT TITLE, BUDGET FROM depts; "}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "TITLE,BUDGET\r\nSales,1200.5\r\nDev,801\r\n");
  r = RunOrval({"sql", "--csv", Data(), "SELECT ID FROM STAFF"}, home_);
  // Records 2 and 4 remain: 1 was deleted just now, 3 was already marked in SetUp.
  EXPECT_EQ(r.out, "ID\r\n2\r\n4\r\n");
}

// The copy keeps each table's columns with their declared types and each record's number as
// its rowid; deleted records stay behind.
TEST_F(SqlCommand, CopiesEveryTableIntoANewDatabase) {
  const std::string file = home_.File("copy.sqlite");
  OrvalRun r = RunOrval({"sql", Data(), "--to", file}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // Gives a whole result as one string, columns parted by '|' and each row ended by a newline.
  // SQLite returns a null pointer for an SQL NULL, hence the test before building the string. The
  // text is copied at once because the next step invalidates the pointer. If the prepare fails, st
  // stays null, the step returns no row and the result is empty.
  auto rows = [db](const char* sql) {
    std::string out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        out += std::string(i ? "|" : "") + (t ? reinterpret_cast<const char*>(t) : "NULL");
      }
      out += "\n";
    }
    sqlite3_finalize(st);
    return out;
  };
  // SQLite orders names by byte value, so the upper-case STAFF comes before depts.
  EXPECT_EQ(rows("SELECT name, sql FROM sqlite_schema ORDER BY name"),
            "STAFF|CREATE TABLE \"STAFF\"(\"ID\" INTEGER, \"NAME\" TEXT, \"DEPT\" TEXT)\n"
            "depts|CREATE TABLE \"depts\"(\"CODE\" TEXT, \"TITLE\" TEXT, \"BUDGET\" REAL)\n");
  // The rowids go 1, 2, 4: the gap left by deleted record 3 is kept, so a rowid still finds the
  // same record in the table.
  EXPECT_EQ(rows("SELECT rowid, ID, NAME, DEPT, typeof(ID) FROM STAFF"),
            "1|1|Ren\u00E9|SALE|integer\n2|2|Ada|DEV|integer\n4|4|Zo\u00EB|NULL|integer\n");
  EXPECT_EQ(rows("SELECT rowid, *, typeof(BUDGET) FROM depts"),
            "1|SALE|Sales|1200.5|real\n2|DEV|Development|800.0|real\n");
  sqlite3_close(db);

  // A database that exists is left as it is.
  r = RunOrval({"sql", Data(), "--to", file}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(file + " exists already"), std::string::npos) << r.err;
}

// Each column a tag keys gets an SQLite index named after the table and the tag: UPPER keys
// case-blind, descending ones descending, one index for tags that key a column alike; a key of
// two fields (STAFF's CITYNAME) is none.
TEST_F(SqlCommand, TheCopyIndexesTheIndexedColumns) {
  testenv::TempDir fixtures;
  testenv::CopyIndexFixtures(fixtures);
  const std::string file = home_.File("indexed.sqlite");
  OrvalRun r = RunOrval({"sql", fixtures.path(), "--to", file}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // The last column of each row.
  auto column = [db](const char* sql) {
    // Queries passed here must give a non-null last column, since a std::string cannot be made
    // from a null pointer. For EXPLAIN QUERY PLAN the last column is the readable description of
    // the step.
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (sqlite3_step(st) == SQLITE_ROW)
      out.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, sqlite3_column_count(st) - 1)));
    sqlite3_finalize(st);
    return out;
  };
  // Ordering by rowid lists the indexes as they stand in the schema, so the order of this list is
  // checked too. CUSTOMER appears twice because its NOCASE and plain indexes differ in collation
  // and neither replaces the other.
  EXPECT_EQ(column("SELECT sql FROM sqlite_schema WHERE type = 'index' AND tbl_name IN ('STAFF', 'ORDERS') "
                   "ORDER BY rowid"),
            (std::vector<std::string>{
                "CREATE INDEX \"ORDERS_ORDNO\" ON \"ORDERS\"(\"ORDNO\")",
                "CREATE INDEX \"ORDERS_CUSTUP\" ON \"ORDERS\"(\"CUSTOMER\" COLLATE NOCASE)",
                "CREATE INDEX \"ORDERS_AMOUNT\" ON \"ORDERS\"(\"AMOUNT\" DESC)",
                "CREATE INDEX \"ORDERS_BIGCUST\" ON \"ORDERS\"(\"CUSTOMER\")",
                "CREATE INDEX \"ORDERS_SHIPPED\" ON \"ORDERS\"(\"SHIPPED\")",
                "CREATE INDEX \"ORDERS_STATUS\" ON \"ORDERS\"(\"STATUS\")",
                "CREATE INDEX \"STAFF_NAME\" ON \"STAFF\"(\"NAME\")",
                "CREATE INDEX \"STAFF_UNAME\" ON \"STAFF\"(\"NAME\" COLLATE NOCASE)",
                "CREATE INDEX \"STAFF_SALARY\" ON \"STAFF\"(\"SALARY\")",
                "CREATE INDEX \"STAFF_HIRED\" ON \"STAFF\"(\"HIRED\")",
                "CREATE INDEX \"STAFF_DEPT\" ON \"STAFF\"(\"DEPT\")",
            }));
  // A plain comparison uses byte order, so only STAFF_NAME can serve it, not the NOCASE index on
  // the same column. The wording of the plan is SQLite's own and may differ between its releases.
  EXPECT_EQ(column("EXPLAIN QUERY PLAN SELECT * FROM STAFF WHERE NAME = 'x'"),
            std::vector<std::string>{"SEARCH STAFF USING INDEX STAFF_NAME (NAME=?)"});
  EXPECT_EQ(column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  // ITEMS has NDX files only, which the copy is not told of.
  EXPECT_EQ(column("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'ITEMS'"),
            std::vector<std::string>{"0"});
  sqlite3_close(db);
}

// A held table is named and left out; the others can still be queried and copied, and the
// command ends with 1 when what it was asked for needs the held one.
TEST_F(SqlCommand, SaysWhichTableCouldNotBeReached) {
  // The hold lasts until the end of the test, so all three commands below meet it.
  HeldTable held(Data() + "/STAFF.DBF", home_);
  ASSERT_TRUE(held.held());
  OrvalRun r = RunOrval({"sql", "--csv", Data(), "SELECT CODE FROM depts"}, home_);
  // A table that is not needed costs only a message on the error output; the status stays 0.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "CODE\r\nSALE\r\nDEV\r\n");
  EXPECT_NE(r.err.find("orval sql: STAFF is not attached: " + Data() + "/STAFF.DBF: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("in use by another program (ErrInUse 0x2803)"), std::string::npos) << r.err;

  r = RunOrval({"sql", Data(), kJoin}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("orval sql: no such table: STAFF"), std::string::npos) << r.err;

  const std::string file = home_.File("part.sqlite");
  r = RunOrval({"sql", Data(), "--to", file}, home_);
  // A copy asks for every table, so leaving one out makes the status 1, yet the file is kept with
  // the tables that could be read.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("STAFF is not attached"), std::string::npos) << r.err;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // group_concat folds all schema names into one row, so the single value "depts" also proves that
  // no trace of STAFF was created.
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT group_concat(name) FROM sqlite_schema", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "depts");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Status 2 means the command line itself was wrong; status 1 at the end means it was well formed
// but the directory or the statement failed.
TEST_F(SqlCommand, WrongCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each message is searched for within the error output, so other text may surround it. An SQL
  // comment alone counts as an empty statement.
  const Case cases[] = {
      {{"sql", Data()}, "give DIR and one STATEMENT"},
      {{"sql", Data(), "SELECT 1; SELECT 2"}, "give one statement"},
      {{"sql", Data(), " -- nothing"}, "the statement is empty"},
      {{"sql", "--csv", "--json", Data(), "SELECT 1"}, "give --csv or --json, not both"},
      {{"sql", Data(), "SELECT 1", "--to", home_.File("x.sqlite")}, "give DIR and --to FILE, without a statement"},
      {{"sql", "--csv", Data(), "--to", home_.File("x.sqlite")}, "--to writes a database"},
  };
  for (const Case& c : cases) {
    OrvalRun r = RunOrval(c.args, home_);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  OrvalRun r = RunOrval({"sql", home_.File("none"), "SELECT 1"}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the directory cannot be read"), std::string::npos) << r.err;
  r = RunOrval({"sql", Data(), "SELECT nosuch FROM depts"}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("orval sql: no such column: nosuch"), std::string::npos) << r.err;
}

}  // namespace
