// Plans in key order: which order EXPLAIN QUERY PLAN shows for a query, and that the rows a
// plan in key order delivers are those of a scan, on tables whose production indexes the index
// fixtures' writer makes (make_keyed_tables.py) and on the index fixtures' NDX files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "api_fixture.h"
#include "child_program.h"
#include "dbf_writer.h"
#include "run_orval.h"
#include "sql_session.h"

namespace {

using Strings = std::vector<std::string>;

class KeyOrders : public ApiFixture<::testing::Test> {
 protected:
  // Runs make_keyed_tables.py into the test's directory.
  void MakeTables(const Strings& args) {
    Strings argv = {"/usr/bin/python3", ORVAL_KEYED_TABLES_SCRIPT, dir_.path()};
    argv.insert(argv.end(), args.begin(), args.end());
    testenv::ChildProgram maker(argv);
    ASSERT_EQ(maker.Finish(), 0);
  }
  void Attach(SqlSession& s, const std::string& name, const std::string& file, const std::string& args = "") {
    std::string error;
    ASSERT_EQ(s.Exec("CREATE VIRTUAL TABLE " + name + " USING orval('" + dir_.File(file) + "'" + args + ")", &error),
              SQLITE_OK)
        << error;
  }
};

// The plan's lines as EXPLAIN QUERY PLAN gives them, joined by "; ", with the module's plan
// number left out: "SCAN k VIRTUAL TABLE INDEX 96:tag NAME (=)" is "SCAN k: tag NAME (=)".
std::string PlanOf(SqlSession& s, const std::string& query) {
  std::string plan;
  for (const auto& row : s.Query("EXPLAIN QUERY PLAN " + query)) {
    std::string line = row.back().substr(2);
    if (const size_t at = line.find(" VIRTUAL TABLE INDEX "); at != std::string::npos)
      line.replace(at, line.find(':', at) + 1 - at, ": ");
    plan += (plan.empty() ? "" : "; ") + line;
  }
  return plan;
}

// A query's WHERE clause and what its plan walks.
struct PlanCase {
  std::string where;
  std::string plan;
};

// The query's rows, sorted where the query gives no order.
Rows RowsOf(SqlSession& s, const std::string& query, bool ordered) {
  Rows rows = s.Query(query);
  if (!ordered) std::sort(rows.begin(), rows.end());
  return rows;
}

// KEYED.DBF: tags NAME, UNAME (UPPER(NAME)), QTY, PRICE, DAY, a unique CODE and BIGQTY (QTY FOR
// QTY > 50).
TEST_F(KeyOrders, PlansNameTheTagTheyWalk) {
  MakeTables({"random", "26", "400"});
  SqlSession s(engine_.get());
  Attach(s, "k", "KEYED.DBF");
  const PlanCase cases[] = {
      {"NAME = 'alpha'", "tag NAME (=)"},
      {"NAME = 'ALPHA' COLLATE NOCASE", "tag UNAME (=)"},
      {"NAME LIKE 'al%'", "tag UNAME (LIKE)"},
      {"NAME GLOB 'al*'", "tag NAME (GLOB)"},
      {"NAME >= 'b' AND NAME < 'c'", "tag NAME (> <)"},
      {"QTY BETWEEN 5 AND 10", "tag QTY (> <)"},
      {"PRICE < -9000", "tag PRICE (<)"},
      {"DAY >= '2020-01-01'", "tag DAY (>)"},
      // BIGQTY, QTY FOR QTY > 50, holds fewer keys, where the constraints imply its condition.
      {"QTY > 50", "tag BIGQTY (>)"},
      {"QTY >= 51", "tag BIGQTY (>)"},
      {"QTY = 70", "tag BIGQTY (=)"},
      {"QTY BETWEEN 60 AND 80", "tag BIGQTY (> <)"},
      {"QTY >= 50.5 AND QTY < 90", "tag BIGQTY (> <)"},
      {"QTY > 49.5", "tag QTY (>)"},
      {"QTY >= 50", "tag QTY (>)"},
      {"QTY = 50", "tag QTY (=)"},
      {"QTY < 90", "tag QTY (<)"},
      {"QTY > '60'", "tag BIGQTY (>)"},  // as SQLite compares it: the number 60
      {"QTY > '60x'", "tag QTY (>)"},
      {"QTY > 3 ORDER BY QTY DESC", "tag QTY (>) in key order"},
      {"QTY IS NOT NULL ORDER BY QTY", "tag QTY in key order"},
      // A rowid is one record.
      {"rowid = 5 AND NAME = 'alpha'", "rowid ="},
      // Scans: a unique tag lacks records of equal codes; NOCASE sorts '_' before letters, UPPER
      // keys after them; LIKE is case-blind, NAME's keys are not; no prefix.
      {"CODE = 'C001'", "record order"},
      {"NAME > 'b' COLLATE NOCASE", "record order"},
      {"NAME LIKE '%a'", "record order"},
      {"NAME IS 'alpha'", "record order"},
      {"QTY + 0 = 5", "record order"},
      {"NAME = 'alpha' OR QTY = 1", "MULTI-INDEX OR; INDEX 1; SCAN k: tag NAME (=); INDEX 2; SCAN k: tag QTY (=)"},
      {"NAME = 'alpha' OR QTY + 0 = 1", "SCAN k: record order"},
      // Blank numbers are NULL, first in SQLite's order but keyed as zeros.
      {"1 ORDER BY QTY", "SCAN k: record order; USE TEMP B-TREE FOR ORDER BY"},
  };
  for (const PlanCase& c : cases) {
    const std::string expected = c.plan.find("SCAN") == std::string::npos ? "SCAN k: " + c.plan : c.plan;
    EXPECT_EQ(PlanOf(s, "SELECT * FROM k WHERE " + c.where), expected) << c.where;
  }
}

// Random constraints on every tag's column, each query run in key order and on a copy of the
// table in SQLite's own table (the same values and types, made by a scan), with deleted records
// hidden and shown.
TEST_F(KeyOrders, KeyOrderDeliversWhatAScanDelivers) {
  MakeTables({"random", "2612", "700"});
  SqlSession s(engine_.get());
  Attach(s, "k", "KEYED.DBF");
  ASSERT_EQ(s.Exec("CREATE TABLE copy AS SELECT rowid AS id, *, _deleted AS gone FROM k WHERE _deleted IN (0, 1)"),
            SQLITE_OK);
  ASSERT_EQ(s.Column("SELECT typeof(QTY) || typeof(PRICE) FROM copy WHERE id = 1"), Strings{"t:integerreal"});
  std::mt19937 random(2612);
  auto pick = [&](const Strings& from) { return from[random() % from.size()]; };
  const Strings names = {"'alpha'",
                         "'Alpha'",
                         "'a_b'",
                         "'A^B'",
                         "'b'",
                         "'Beta_x'",
                         "'['",
                         "'_'",
                         "'z'",
                         "''",
                         "'zz'",
                         "'alphabet'",
                         "'alphabet and more'",
                         "'9'",
                         "9",
                         "NULL",
                         "x'61'",
                         "'\u00E9'"};
  const Strings patterns = {"'al%'", "'AL%'", "'a_%'", "'[%'", "'B%'", "'9%'", "'%'", "'alphabet%'", "'\u00E9%'"};
  const Strings globs = {"'al*'", "'A*'", "'[[]*'", "'Beta_*'", "'z?'", "'*'"};
  auto number = [&](int span, int scale) {
    const int n = static_cast<int>(random() % (2 * span + 1)) - span;
    return scale == 1 ? std::to_string(n) : std::to_string(n / static_cast<double>(scale));
  };
  auto day = [&] {
    char text[16];
    std::snprintf(text, sizeof text, "'%04u-%02u-%02u'", static_cast<unsigned>(1988 + random() % 44),
                  static_cast<unsigned>(1 + random() % 12), static_cast<unsigned>(1 + random() % 31));
    return std::string(text);
  };
  const Strings ops = {"=", "<", "<=", ">", ">="};
  uint32_t inKeyOrder = 0;
  for (int round = 0; round < 200; ++round) {
    const std::string op = pick(ops);
    const std::string q = number(520, 1), p = number(1000000, 100), d = day();
    const Strings wheres = {
        "NAME " + op + " " + pick(names),
        "NAME = " + pick(names) + " COLLATE NOCASE",
        "NAME LIKE " + pick(patterns),
        "NAME GLOB " + pick(globs),
        "NAME BETWEEN " + pick(names) + " AND " + pick(names),
        "NAME IN (" + pick(names) + ", " + pick(names) + ")",
        "QTY " + op + " " + q,
        "QTY BETWEEN " + q + " AND " + number(520, 1),
        "QTY " + op + " '" + q + "'",
        "QTY " + op + " " + pick({"'x'", "NULL", "9e999", "-9e999", q + ".5"}),
        "QTY IN (" + q + ", " + number(520, 1) + ", NULL)",
        "PRICE " + op + " " + p,
        "PRICE BETWEEN " + p + " AND " + number(1000000, 100),
        "DAY " + op + " " + d,
        "DAY BETWEEN " + d + " AND " + day(),
        "DAY " + op + " " + pick({"'2020'", "'2020-13-01'", "20200101", "NULL"}),
    };
    const std::string where = pick(wheres);
    const std::string column = where.substr(0, where.find(' '));
    const bool withDeleted = round % 3 == 0;
    const std::string order = round % 2 ? " ORDER BY " + column + (round % 4 == 1 ? " DESC" : "") : "";
    const std::string indexed =
        "SELECT rowid, " + column + " FROM k WHERE " + where + (withDeleted ? " AND _deleted IN (0, 1)" : "") + order;
    const std::string copied =
        "SELECT id, " + column + " FROM copy WHERE " + where + (withDeleted ? "" : " AND gone = 0") + order;
    if (PlanOf(s, indexed).find("tag ") != std::string::npos) ++inKeyOrder;
    EXPECT_EQ(RowsOf(s, indexed, false), RowsOf(s, copied, false)) << indexed;
    // An order leaves rows of equal values in either order: compare the values alone.
    if (!order.empty()) {
      auto values = [&](const std::string& query) {
        Strings out;
        for (const auto& row : s.Query(query)) out.push_back(row[1]);
        return out;
      };
      EXPECT_EQ(values(indexed), values(copied)) << indexed;
    }
  }
  EXPECT_GT(inKeyOrder, 120u);
  // Every comparison near BIGQTY's condition, QTY > 50.
  for (const std::string& op : ops) {
    for (int tenths = 450; tenths <= 550; tenths += 5) {
      const std::string where = "QTY " + op + " " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
      EXPECT_EQ(RowsOf(s, "SELECT rowid FROM k WHERE " + where, false),
                RowsOf(s, "SELECT id FROM copy WHERE gone = 0 AND " + where, false))
          << where;
    }
  }
}

// The same names under code pages 437 and 1252 (read in byte order), sought through the NAME
// tag of each; a join seeks each name of one table in the other's tag.
TEST_F(KeyOrders, AccentedTextOfTwoCodePagesThroughTheirTags) {
  MakeTables({"accents"});
  SqlSession s(engine_.get());
  Attach(s, "o", "OEM.DBF");
  Attach(s, "a", "ANSI.DBF");
  for (const char* table : {"o", "a"}) {
    const std::string t = table;
    EXPECT_EQ(PlanOf(s, "SELECT N FROM " + t + " WHERE NAME = 'x'"), "SCAN " + t + ": tag NAME (=)");
    EXPECT_EQ(s.Column("SELECT N FROM " + t + " WHERE NAME = 'M\u00FCller'"), (Strings{"i:1", "i:10"})) << t;
    EXPECT_EQ(s.Column("SELECT N FROM " + t + " WHERE NAME = '\u00C9lan'"), (Strings{"i:3", "i:12"})) << t;
    EXPECT_EQ(s.Column("SELECT N FROM " + t + " WHERE NAME = '\u00D1and\u00FA'"), Strings{"i:6"}) << t;
    // No such character in the code page, so no such name.
    EXPECT_EQ(s.Column("SELECT N FROM " + t + " WHERE NAME = '\u0100lan'"), Strings{}) << t;
    // LIKE seeks the ASCII part of its prefix; the accented rest is SQLite's to match.
    EXPECT_EQ(s.Column("SELECT N FROM " + t + " WHERE NAME LIKE 'M\u00FC%' ORDER BY N"), (Strings{"i:1", "i:10"})) << t;
    EXPECT_EQ(s.Column("SELECT N FROM " + t + " WHERE NAME > 'Stra\u00DFe' ORDER BY N"),
              s.Column("SELECT N FROM " + t + " WHERE +NAME > 'Stra\u00DFe' ORDER BY N"))
        << t;
  }
  const std::string join = "SELECT o.N, a.N FROM o JOIN a ON a.NAME = o.NAME WHERE o.N IN (1, 3, 6) ORDER BY 1, 2";
  EXPECT_NE(PlanOf(s, join).find("SCAN a: tag NAME (=)"), std::string::npos) << PlanOf(s, join);
  EXPECT_EQ(s.Query(join), (Rows{{"i:1", "i:1"}, {"i:1", "i:10"}, {"i:3", "i:3"}, {"i:3", "i:12"}, {"i:6", "i:6"}}));
}

// A language driver that collates by alphabet: equal keys are still found by a seek, but its
// order is not SQLite's, so ranges and prefixes scan.
TEST_F(KeyOrders, AnAlphabetOrderAnswersEqualityOnly) {
  MakeTables({"accents"});
  SqlSession s(engine_.get());
  Attach(s, "w", "WEST.DBF");
  EXPECT_NE(PlanOf(s, "SELECT N FROM w WHERE NAME = 'alpha'").find("tag NAME (=)"), std::string::npos);
  EXPECT_EQ(s.Column("SELECT count(*) FROM w WHERE NAME = 'alpha'"), Strings{"i:18"});
  EXPECT_EQ(s.Column("SELECT count(*) FROM w WHERE NAME = 'ALPHA'"), Strings{"i:0"});
  for (const char* where : {"NAME > 'b'", "NAME LIKE 'a%'", "NAME GLOB 'a*'", "1 ORDER BY NAME"})
    EXPECT_NE(PlanOf(s, std::string("SELECT N FROM w WHERE ") + where).find("record order"), std::string::npos)
        << where;
}

// Accented names under an alphabet's collation (VL1252WE), in a tag the driver builds
// (orval index add): each name's equality seeks it through the tag and finds what a scan
// finds, though the collation folds accents and case.
TEST_F(KeyOrders, AnAlphabetsTagFindsAccentedNames) {
  DbfSpec spec;
  spec.languageId = 0x58;  // VL1252WE
  spec.fields = {{"NAME", 'C', 8}, {"N", 'N', 3}};
  const std::vector<std::string> names = {"\xC9lan", "elan",   "Elan",    "M\xFCller",
                                          "Mueller", "Muller", "\xC4hre", "Ahre"};
  for (int n = 1; n <= 64; ++n)
    spec.records.push_back(" " + (names[static_cast<size_t>(n * 5 % 8)] + "        ").substr(0, 8) +
                           (std::string("  ") + std::to_string(n)).substr(std::to_string(n).size() - 1));
  WriteDbf(dir_.File("WE.DBF"), spec);
  OrvalRun r = RunOrval({"index", "add", "--tag", "NAME", dir_.File("WE.DBF"), "NAME"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  SqlSession s(engine_.get());
  Attach(s, "w", "WE.DBF");
  for (const std::string name : {"\u00C9lan", "elan", "M\u00FCller", "Muller", "\u00C4hre", "AHRE"}) {
    const std::string where = "NAME = '" + name + "'";
    EXPECT_EQ(PlanOf(s, "SELECT N FROM w WHERE " + where), "SCAN w: tag NAME (=)") << where;
    EXPECT_EQ(RowsOf(s, "SELECT N FROM w WHERE " + where, false), RowsOf(s, "SELECT N FROM w WHERE +" + where, false))
        << where;
  }
  EXPECT_EQ(s.Column("SELECT count(*) FROM w WHERE NAME = '\u00C9lan'"), Strings{"i:8"});
}

// Text whose code page reads in the order of its bytes (latin-1) is in SQLite's order in its
// keys: ORDER BY NAME walks the tag, NULL (blank) names first.
TEST_F(KeyOrders, OrderByTextInKeyOrder) {
  MakeTables({"random", "5", "300"});
  SqlSession s(engine_.get());
  Attach(s, "k", "KEYED.DBF", ", encoding=latin-1");
  Attach(s, "oem", "KEYED.DBF");
  for (const char* order : {"NAME", "NAME DESC"}) {
    const std::string query = std::string("SELECT NAME FROM k ORDER BY ") + order;
    EXPECT_EQ(PlanOf(s, query).find("TEMP B-TREE"), std::string::npos) << PlanOf(s, query);
    EXPECT_EQ(s.Column(query), s.Column(std::string("SELECT NAME FROM k ORDER BY +") + order)) << order;
  }
  // A collation of its own is SQLite's to sort by; code page 437 is not in UTF-8's order.
  for (const std::string query :
       {"SELECT NAME FROM k ORDER BY NAME COLLATE NOCASE", "SELECT NAME FROM oem ORDER BY NAME"})
    EXPECT_NE(PlanOf(s, query).find("TEMP B-TREE"), std::string::npos) << query;
}

// NDX files named by ndx= are orders as the production index's tags are.
TEST_F(KeyOrders, NdxFilesAnswerTheirColumns) {
  testenv::CopyIndexFixtures(dir_);
  SqlSession s(engine_.get());
  Attach(s, "i", "ITEMS.DBF", ", ndx='ITEMCODE.NDX, ITEMQTY.NDX, ITEMSOLD.NDX'");
  const PlanCase cases[] = {
      {"CODE = 'AX-017'", "index ITEMCODE.NDX (=)"},     {"CODE GLOB 'bq*'", "index ITEMCODE.NDX (GLOB)"},
      {"QTY < -1000", "index ITEMQTY.NDX (<)"},          {"QTY BETWEEN 0 AND 500.5", "index ITEMQTY.NDX (> <)"},
      {"SOLD > '2020-01-01'", "index ITEMSOLD.NDX (>)"},
  };
  for (const PlanCase& c : cases) {
    EXPECT_NE(PlanOf(s, "SELECT * FROM i WHERE " + c.where).find(c.plan), std::string::npos) << c.where;
    EXPECT_EQ(RowsOf(s, "SELECT rowid FROM i WHERE " + c.where, false),
              RowsOf(s, "SELECT rowid FROM i WHERE +" + c.where, false))
        << c.where;
  }
  EXPECT_GT(s.Query("SELECT rowid FROM i WHERE CODE GLOB 'bq*'").size(), 5u);
  // STAFF's tags: DEPT is unique, CITYNAME an expression and descending.
  Attach(s, "st", "STAFF.DBF");
  for (const std::string where : {"DEPT = 'DEV'", "CITY = 'Porto'", "NAME LIKE 'van%'", "SALARY > 60000"})
    EXPECT_EQ(RowsOf(s, "SELECT rowid FROM st WHERE " + where, false),
              RowsOf(s, "SELECT rowid FROM st WHERE +" + where, false))
        << where;
  EXPECT_NE(PlanOf(s, "SELECT * FROM st WHERE DEPT = 'DEV'").find("record order"), std::string::npos);
}

// ORDERS' tags with FOR conditions: OPENORD (ORDNO FOR STATUS = "O") and BIGCUST (CUSTOMER FOR
// AMOUNT > 1000), taken where a constant of the query implies the condition, with the rows a
// scan gives; a parameter's value is not known when the plan is made.
TEST_F(KeyOrders, TagsWithConditionsWhereTheQueryImpliesThem) {
  testenv::CopyIndexFixtures(dir_);
  SqlSession s(engine_.get());
  Attach(s, "o", "ORDERS.DBF");
  const PlanCase cases[] = {
      {"STATUS = 'O' AND ORDNO > 1100", "tag OPENORD (>)"},
      {"STATUS = 'O' AND ORDNO BETWEEN 1000 AND 1400", "tag OPENORD (> <)"},
      {"STATUS = 'O' AND ORDNO IS NOT NULL ORDER BY ORDNO", "tag OPENORD in key order"},
      {"STATUS = 'o' AND ORDNO > 1100", "tag ORDNO (>)"},
      {"STATUS = 'O' COLLATE NOCASE AND ORDNO > 1100", "tag ORDNO (>)"},
      {"STATUS > 'N' AND ORDNO > 1100", "tag ORDNO (>)"},
      {"AMOUNT > 2000 AND CUSTOMER = 'Gamma Labs'", "tag BIGCUST (=)"},
      {"AMOUNT >= 1000.01 AND CUSTOMER GLOB 'G*'", "tag BIGCUST (GLOB)"},
      {"AMOUNT > 999 AND CUSTOMER = 'Gamma Labs'", "tag CUSTUP (=)"},
  };
  for (const PlanCase& c : cases) {
    EXPECT_NE(PlanOf(s, "SELECT * FROM o WHERE " + c.where).find(c.plan), std::string::npos)
        << c.where << ": " << PlanOf(s, "SELECT * FROM o WHERE " + c.where);
    EXPECT_EQ(RowsOf(s, "SELECT rowid FROM o WHERE " + c.where, false),
              RowsOf(s, "SELECT rowid FROM o WHERE +" + c.where, false))
        << c.where;
  }
  EXPECT_GT(s.Query("SELECT rowid FROM o WHERE STATUS = 'O' AND ORDNO > 1100").size(), 3u);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(s.db(), "EXPLAIN QUERY PLAN SELECT * FROM o WHERE STATUS = ? AND ORDNO > 1100", -1, &st,
                               nullptr),
            SQLITE_OK);
  sqlite3_bind_text(st, 1, "O", 1, SQLITE_STATIC);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))).find("tag ORDNO (>)"),
            std::string::npos);
  sqlite3_finalize(st);
}

}  // namespace
