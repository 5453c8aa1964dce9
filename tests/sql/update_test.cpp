// INSERT, UPDATE and DELETE through the module: values of each type written and read back by
// SQL, python3-dbfread and python3-dbf, indexes that follow changes of their fields (orval index check
// and the independent checker), what a rollback takes back, and the changes refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "api_fixture.h"
#include "run_orval.h"
#include "sql_session.h"

namespace {

using Strings = std::vector<std::string>;

// The detail of the plan's first line, as EXPLAIN QUERY PLAN gives it.
std::string FirstPlanLine(SqlSession& s, const std::string& query) {
  const Rows plan = s.Query("EXPLAIN QUERY PLAN " + query);
  return plan.empty() ? "" : plan[0].back();
}

class Changes : public ApiFixture<::testing::Test> {
 protected:
  void Attach(SqlSession& s, const std::string& name, const std::string& file, const std::string& args = "") {
    std::string error;
    ASSERT_EQ(s.Exec("CREATE VIRTUAL TABLE " + name + " USING orval('" + dir_.File(file) + "'" + args + ")", &error),
              SQLITE_OK)
        << error;
  }
  // KEYED.DBF of make_keyed_tables.py: 300 records.
  void MakeKeyedTable() {
    std::string out, err;
    ASSERT_EQ(RunPythonFile(ORVAL_KEYED_TABLES_SCRIPT, {dir_.path(), "random", "31", "300"}, dir_, &out, &err), 0)
        << err;
  }
  void Run(SqlSession& s, const std::string& sql) {
    std::string error;
    EXPECT_EQ(s.Exec(sql, &error), SQLITE_OK) << sql << ": " << error;
  }
  // Both checks of a table's production index: the driver's, with every key against the
  // records, and the independent one of the index fixtures.
  void ExpectIndexSound(const std::string& table) {
    const std::string dbf = dir_.File(table + ".DBF");
    OrvalRun r = RunOrval({"index", "check", dbf}, dir_);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string out, err;
    EXPECT_EQ(RunPythonFile(testenv::FixturesDir() + "/index/index_check.py", {dir_.File(table + ".MDX"), "--dbf", dbf},
                            dir_, &out, &err),
              0)
        << out << err;
  }
};

// Changes of keyed fields, the FOR tag's field among them, move their keys; seeks through the
// tags find the new values, and both checks find the indexes sound. (KEYED.DBF: tags NAME,
// UNAME, QTY, PRICE, DAY, a unique CODE and BIGQTY, QTY FOR QTY > 50.)
TEST_F(Changes, IndexedFieldsChangedKeepTheirIndexesSound) {
  MakeKeyedTable();
  SqlSession s(engine_.get());
  Attach(s, "k", "KEYED.DBF");
  const Strings moved = s.Column("SELECT rowid FROM k WHERE +QTY < -400 ORDER BY rowid");
  ASSERT_GT(moved.size(), 5u);
  Run(s, "UPDATE k SET NAME = 'Aaron Zed', DAY = '2024-12-24' WHERE rowid = 2");
  Run(s, "UPDATE k SET QTY = QTY + 2000 WHERE QTY < -400");
  Run(s, "UPDATE k SET NAME = upper(NAME) WHERE NAME LIKE 'al%'");
  Run(s, "UPDATE k SET PRICE = -PRICE, CODE = 'D' || (rowid % 7) WHERE rowid % 5 = 0");
  Run(s, "INSERT INTO k(NAME, QTY, PRICE, DAY, CODE) VALUES ('Aaron Zed', 60, 1.5, NULL, 'C999')");
  Run(s, "DELETE FROM k WHERE rowid = 3");
  EXPECT_EQ(s.Column("SELECT rowid FROM k WHERE NAME = 'Aaron Zed'"), (Strings{"i:2", "i:301"}));
  EXPECT_EQ(s.Column("SELECT rowid FROM k WHERE QTY >= 1500 ORDER BY rowid"), moved);
  EXPECT_EQ(s.Column("SELECT count(*) FROM k WHERE NAME GLOB 'al*'"), Strings{"i:0"});
  EXPECT_EQ(s.Column("SELECT count(*) FROM k WHERE NAME GLOB 'AL*'"),
            s.Column("SELECT count(*) FROM k WHERE NAME LIKE 'al%'"));
  EXPECT_EQ(s.Column("SELECT rowid FROM k WHERE DAY = '2024-12-24'"), Strings{"i:2"});
  EXPECT_EQ(s.Column("SELECT count(*) FROM k WHERE PRICE < 0"), s.Column("SELECT count(*) FROM k WHERE +PRICE < 0"));
  ExpectIndexSound("KEYED");
}

// The ndx= files are open on the cursor that writes, so that each follows the changes.
TEST_F(Changes, NdxFilesFollowTheChanges) {
  testenv::CopyIndexFixtures(dir_);
  SqlSession s(engine_.get());
  Attach(s, "items", "ITEMS.DBF", ", ndx='ITEMCODE.NDX, ITEMQTY.NDX, ITEMSOLD.NDX'");
  Run(s,
      "UPDATE items SET CODE = 'ZZ-' || rowid, QTY = round(QTY / 2, 1), SOLD = '2030-06-0' || (rowid % 9 + 1) WHERE "
      "rowid % 3 = 0");
  Run(s, "INSERT INTO items(CODE, QTY, SOLD) VALUES ('AA-NEW', 12.5, '1999-09-09')");
  EXPECT_EQ(s.Column("SELECT rowid FROM items WHERE CODE = 'ZZ-9'"), Strings{"i:9"});
  EXPECT_EQ(s.Column("SELECT rowid FROM items WHERE CODE GLOB 'AA-N*'"), Strings{"i:161"});
  EXPECT_EQ(s.Column("SELECT count(*) FROM items WHERE SOLD >= '2030-06-01'"),
            s.Column("SELECT count(*) FROM items WHERE +SOLD >= '2030-06-01'"));
  const std::string table = dir_.File("ITEMS.DBF");
  OrvalRun r = RunOrval({"index", "check", table, "--index", dir_.File("ITEMCODE.NDX"), "--index",
                         dir_.File("ITEMQTY.NDX"), "--index", dir_.File("ITEMSOLD.NDX")},
                        dir_);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
  for (const char* ndx : {"ITEMCODE.NDX", "ITEMQTY.NDX", "ITEMSOLD.NDX"}) {
    std::string out, err;
    EXPECT_EQ(RunPythonFile(testenv::FixturesDir() + "/index/index_check.py", {dir_.File(ndx), "--dbf", table}, dir_,
                            &out, &err),
              0)
        << ndx << ": " << out << err;
  }
}

// A table orval create makes empty, with tags, filled by one INSERT of 300 rows: binary and memo
// values read back in another session, the tags (one with a FOR condition) answer as a scan
// does, and both checks find the index sound.
TEST_F(Changes, ATableMadeEmptyIsFilledThroughSql) {
  OrvalRun r = RunOrval({"create", dir_.File("MADE.DBF"), "NAME:C:12", "QTY:N:6", "PIC:B", "NOTE:M", "--tag",
                         "NAME=NAME", "--tag", "UNAME=UPPER(NAME)", "--tag", "BIG=QTY:for=QTY > 100"},
                        dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  {
    SqlSession s(engine_.get());
    Attach(s, "t", "MADE.DBF");
    Run(s,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO t(NAME, QTY, PIC, NOTE) SELECT char(65 + i % 26) || 'name' || (i * 7 % 50), i % 211, "
        "CASE WHEN i % 4 THEN zeroblob(i % 4) || x'ff00' END, CASE WHEN i % 3 = 0 THEN 'note ' || i END FROM n");
  }
  SqlSession s(engine_.get());
  Attach(s, "t", "MADE.DBF");
  EXPECT_EQ(s.Query("SELECT rowid, NAME, QTY, PIC, NOTE FROM t WHERE rowid IN (3, 4, 300)"),
            (Rows{{"i:3", "t:Dname21", "i:3", "b:000000ff00", "t:note 3"},
                  {"i:4", "t:Ename28", "i:4", "NULL", "NULL"},
                  {"i:300", "t:Oname0", "i:89", "NULL", "t:note 300"}}));
  for (const std::string where : {"QTY > 150", "NAME = 'Dname21'", "NAME LIKE 'dname%'", "NAME BETWEEN 'B' AND 'C'"}) {
    EXPECT_NE(FirstPlanLine(s, "SELECT * FROM t WHERE " + where).find("tag "), std::string::npos) << where;
    EXPECT_EQ(s.Column("SELECT count(*) FROM t WHERE " + where), s.Column("SELECT count(*) FROM t WHERE +" + where))
        << where;
  }
  EXPECT_EQ(s.Column("SELECT count(*) FROM t WHERE QTY > 150"), Strings{"i:60"});
  ExpectIndexSound("MADE");
}

// Each column type written and read back, NULL as a blank field; python3-dbfread and
// python3-dbf read the same values from the files.
TEST_F(Changes, ValuesOfEachTypeReadBack) {
  for (const char* file : {"PEOPLE3.DBF", "PEOPLE3.DBT"})
    std::filesystem::copy_file(testenv::FixturesDir() + "/dbf/" + file, dir_.File(file));
  SqlSession s(engine_.get());
  Attach(s, "p", "PEOPLE3.DBF");
  Run(s, "INSERT INTO p(NAME, AGE, BORN, OK, NOTE) VALUES ('Zo\u00EB M\u00FCller', 42, '2001-02-03', 1, 'a new note')");
  Run(s, "UPDATE p SET NAME = NULL, AGE = '7', OK = 0, NOTE = 'changed' WHERE rowid = 1");
  Run(s, "UPDATE p SET BORN = NULL, NOTE = NULL WHERE rowid = 2");
  EXPECT_EQ(s.Query("SELECT rowid, NAME, AGE, BORN, OK, NOTE FROM p WHERE rowid IN (1, 2, 6)"),
            (Rows{{"i:1", "NULL", "i:7", "t:1990-01-01", "i:0", "t:changed"},
                  {"i:2", "t:Person 1", "i:21", "NULL", "i:0", "NULL"},
                  {"i:6", "t:Zo\u00EB M\u00FCller", "i:42", "t:2001-02-03", "i:1", "t:a new note"}}));
  std::string err;
  EXPECT_EQ(RunPython("import datetime, sys, dbfread\n"
                      "rows = list(dbfread.DBF(sys.argv[1], encoding='cp437'))\n"
                      "assert len(rows) == 6, rows\n"
                      "got = [dict(rows[i]) for i in (0, 1, 5)]\n"
                      "want = [dict(NAME='', AGE=7, BORN=datetime.date(1990, 1, 1), OK=False, NOTE='changed'),\n"
                      "        dict(NAME='Person 1', AGE=21, BORN=None, OK=False, NOTE=None),\n"
                      "        dict(NAME='Zo\u00EB M\u00FCller', AGE=42, BORN=datetime.date(2001, 2, 3), OK=True,\n"
                      "             NOTE='a new note')]\n"
                      "assert got == want, got\n",
                      dir_.File("PEOPLE3.DBF"), dir_, &err),
            0)
      << err;
  EXPECT_EQ(RunPython("import datetime, sys, dbf\n"
                      "t = dbf.Table(sys.argv[1], codepage='cp437')\n"
                      "t.open(dbf.READ_ONLY)\n"
                      "got = [(r.name.rstrip(), r.age, r.born, r.ok, r.note) for r in (t[0], t[1], t[5])]\n"
                      "want = [('', 7, datetime.date(1990, 1, 1), False, 'changed'),\n"
                      "        ('Person 1', 21, None, False, ''),\n"
                      "        ('Zo\u00EB M\u00FCller', 42, datetime.date(2001, 2, 3), True, 'a new note')]\n"
                      "assert len(t) == 6 and got == want, got\n",
                      dir_.File("PEOPLE3.DBF"), dir_, &err),
            0)
      << err;
}

TEST_F(Changes, ChangesTheTableCannotTakeAreRefused) {
  testenv::CopyIndexFixtures(dir_);
  SqlSession s(engine_.get());
  Attach(s, "staff", "STAFF.DBF");
  Attach(s, "fixed", "STAFF.DBF", ", readonly=1");
  struct Case {
    std::string sql;
    int code;
    std::string message;
  };
  const std::string path = dir_.File("STAFF.DBF");
  const Case cases[] = {
      {"UPDATE staff SET rowid = 9 WHERE rowid = 2", SQLITE_CONSTRAINT,
       path + ": a record's number is its place in the table: it cannot change"},
      {"INSERT INTO staff(rowid, NAME) VALUES (500, 'x')", SQLITE_CONSTRAINT,
       path + ": a new record takes the next record number: give no rowid"},
      {"UPDATE staff SET SALARY = 'lots' WHERE rowid = 2", SQLITE_MISMATCH, path + ": SALARY: wants a number"},
      {"UPDATE staff SET HIRED = '2024-13-01' WHERE rowid = 2", SQLITE_MISMATCH, "HIRED: wants a date YYYY-MM-DD"},
      {"UPDATE staff SET HIRED = '24.12.2024' WHERE rowid = 2", SQLITE_MISMATCH, "HIRED: wants a date YYYY-MM-DD"},
      {"UPDATE staff SET NAME = 'a name far too long' WHERE rowid = 2", SQLITE_MISMATCH, "more than the field holds"},
      {"UPDATE staff SET NAME = '\u4E2D' WHERE rowid = 2", SQLITE_MISMATCH, "(ErrValueDoesNotFit 0x2723)"},
      {"UPDATE staff SET SALARY = 1e300 WHERE rowid = 2", SQLITE_MISMATCH, "(ErrValueDoesNotFit 0x2723)"},
      {"DELETE FROM fixed WHERE rowid = 2", SQLITE_READONLY, "the table is read only (readonly=1)"},
  };
  const Rows before = s.Query("SELECT * FROM staff WHERE rowid = 2");
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(s.Exec(c.sql, &error), c.code) << c.sql << ": " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.sql << ": " << error;
  }
  EXPECT_EQ(s.Query("SELECT * FROM staff WHERE rowid = 2"), before);
}

// A rollback recalls what was deleted, writes changed fields back and marks appended records
// deleted: a statement that fails half-way, and a transaction rolled back.
TEST_F(Changes, ARollbackTakesBackWhatItCan) {
  MakeKeyedTable();
  SqlSession s(engine_.get());
  Attach(s, "k", "KEYED.DBF");
  const std::string rows =
      "SELECT rowid, NAME, QTY, PRICE, DAY, _deleted FROM k WHERE rowid IN (1, 2, 3, 7, 8, 301) AND _deleted IN (0, 1)";
  const Rows before = s.Query(rows);
  std::string error;
  EXPECT_EQ(s.Exec("UPDATE k SET NAME = CASE rowid WHEN 8 THEN 'a name far too long' ELSE 'Short' END "
                   "WHERE rowid IN (1, 2, 8)",
                   &error),
            SQLITE_MISMATCH);
  EXPECT_EQ(s.Query(rows), before);
  Run(s, "BEGIN");
  Run(s, "UPDATE k SET NAME = 'Changed', PRICE = NULL, QTY = 77, DAY = '2000-01-01' WHERE rowid IN (1, 7)");
  Run(s, "DELETE FROM k WHERE rowid = 2");
  Run(s, "UPDATE k SET _deleted = 0 WHERE rowid = 3 AND _deleted = 1");
  Run(s, "INSERT INTO k(NAME) VALUES ('Appended')");
  EXPECT_EQ(s.Column("SELECT count(*) FROM k WHERE NAME = 'Changed'"), Strings{"i:2"});
  Run(s, "ROLLBACK");
  Rows expected = before;
  expected.push_back({"i:301", "t:Appended", "NULL", "NULL", "NULL", "i:1"});
  EXPECT_EQ(s.Query(rows), expected);
  EXPECT_EQ(s.Column("SELECT count(*) FROM k WHERE NAME = 'Changed'"), Strings{"i:0"});

  // Inside a transaction that goes on: a failed statement and a savepoint rolled back to take
  // back their own changes only, and the rest is committed.
  Run(s, "BEGIN");
  Run(s, "UPDATE k SET QTY = 4321 WHERE rowid = 1");
  EXPECT_EQ(s.Exec("UPDATE k SET NAME = CASE rowid WHEN 8 THEN 'a name far too long' ELSE 'Short' END "
                   "WHERE rowid IN (2, 7, 8)",
                   &error),
            SQLITE_MISMATCH);
  Run(s, "SAVEPOINT inner_changes");
  Run(s, "DELETE FROM k WHERE rowid = 7");
  Run(s, "INSERT INTO k(NAME) VALUES ('In between')");
  Run(s, "ROLLBACK TO inner_changes");
  Run(s, "COMMIT");
  expected[0][2] = "i:4321";
  expected.push_back({"i:302", "t:In between", "NULL", "NULL", "NULL", "i:1"});
  EXPECT_EQ(s.Query(rows + " OR rowid = 302 AND _deleted = 1"), expected);
  ExpectIndexSound("KEYED");
}

// A record another client holds (of this process, whose locks are refused at once): the change
// says whose lock stops it; the others are made.
TEST_F(Changes, ARecordLockedElsewhereAnswersBusy) {
  MakeKeyedTable();
  orval::DatabaseOptions own;
  own.ownClient = true;
  std::unique_ptr<orval::Database> other;
  ASSERT_TRUE(orval::Database::Open(engine_.get(), dir_.path(), &other, own).ok());
  std::unique_ptr<orval::Cursor> holder;
  ASSERT_TRUE(other->OpenTable("KEYED.DBF", orval::OpenOptions{false, false}, &holder).ok());
  ASSERT_TRUE(holder->GoTo(2).ok());
  ASSERT_TRUE(holder->LockRecord().ok());
  SqlSession s(engine_.get());
  Attach(s, "k", "KEYED.DBF");
  std::string error;
  EXPECT_EQ(s.Exec("UPDATE k SET NAME = 'Locked out' WHERE rowid = 2", &error), SQLITE_BUSY);
  EXPECT_NE(error.find("ErrLockedByOther"), std::string::npos) << error;
  Run(s, "UPDATE k SET NAME = 'Free' WHERE rowid = 4");
  ASSERT_TRUE(holder->UnlockRecord().ok());
  Run(s, "UPDATE k SET NAME = 'Now mine' WHERE rowid = 2");
  EXPECT_EQ(s.Column("SELECT NAME FROM k WHERE rowid IN (2, 4)"), (Strings{"t:Now mine", "t:Free"}));
}

}  // namespace
