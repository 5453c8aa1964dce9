// The loadable extension in the sqlite3 program, as a user loads it with .load: a join of two
// tables, NULLs for blank values, changes that a later program reads, and a table another
// process holds exclusively.
#include <gtest/gtest.h>

#include "dbf_writer.h"
#include "held_table.h"
#include "record_image.h"
#include "run_orval.h"

namespace {

class Sqlite3Program : public ::testing::Test {
 protected:
  void SetUp() override {
    DbfSpec customers;
    customers.fields = {{"ID", 'N', 3}, {"NAME", 'C', 8}, {"CITY", 'C', 8}};
    customers.records = {Image(customers, ' ', {"1", "Ann", "Oslo"}), Image(customers, ' ', {"2", "Bert"}),
                         Image(customers, '*', {"3", "Cleo", "Rome"})};
    WriteDbf(dir_.File("CUSTOMER.DBF"), customers);
    DbfSpec orders;
    orders.fields = {{"CUST", 'N', 3}, {"AMOUNT", 'N', 7, 2}, {"DAY", 'D', 8}};
    orders.records = {Image(orders, ' ', {"1", "10.50", "20240105"}), Image(orders, ' ', {"2", "3.25"}),
                      Image(orders, ' ', {"1", "7.00", "20240301"}), Image(orders, ' ', {"3", "1.00", "20240401"})};
    WriteDbf(dir_.File("ORDERS.DBF"), orders);
  }
  // sqlite3 on an in-memory database with the extension loaded: each argument a command or a
  // statement, the output in CSV with NULL written as such.
  OrvalRun Run(const std::vector<std::string>& commands) {
    std::vector<std::string> argv{ORVAL_SQLITE3_PROGRAM,
                                  "-batch",
                                  "-bail",
                                  ":memory:",
                                  ".load " + testenv::BuildDir() + "/lib/liborvalsql",
                                  ".mode csv",
                                  ".nullvalue NULL"};
    argv.insert(argv.end(), commands.begin(), commands.end());
    std::vector<std::string> env;
#ifdef ORVAL_SANITIZER_PRELOAD
    env.push_back("LD_PRELOAD=" ORVAL_SANITIZER_PRELOAD);
#endif
    return RunProgram(argv, dir_, env);
  }
  std::string Create(const std::string& name, const std::string& file) {
    return "CREATE VIRTUAL TABLE " + name + " USING orval('" + dir_.File(file) + "')";
  }
  testenv::TempDir dir_;
};

TEST_F(Sqlite3Program, JoinsTwoTables) {
  OrvalRun r = Run({Create("c", "CUSTOMER.DBF"), Create("o", "ORDERS.DBF"),
                    "SELECT c.NAME, count(*), sum(o.AMOUNT) FROM c JOIN o ON o.CUST = c.ID GROUP BY c.ID ORDER BY 1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Ann,2,17.5\r\nBert,1,3.25\r\n");
}

TEST_F(Sqlite3Program, BlankValuesAreNull) {
  OrvalRun r = Run({Create("c", "CUSTOMER.DBF"), Create("o", "ORDERS.DBF"),
                    "SELECT c.ID, c.CITY, o.DAY, typeof(o.DAY) FROM c JOIN o ON o.CUST = c.ID ORDER BY o.rowid"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1,Oslo,2024-01-05,text\r\n2,NULL,NULL,null\r\n1,Oslo,2024-03-01,text\r\n");
}

// One program changes the table; the next reads the changes, and a rolled-back one is gone.
TEST_F(Sqlite3Program, ChangesStayForTheNextProgram) {
  OrvalRun r = Run({Create("o", "ORDERS.DBF"), "INSERT INTO o(CUST, AMOUNT, DAY) VALUES (2, 99.5, '2025-01-02')",
                    "UPDATE o SET AMOUNT = AMOUNT * 2 WHERE CUST = 1", "DELETE FROM o WHERE rowid = 2", "BEGIN",
                    "UPDATE o SET CUST = 9", "ROLLBACK"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Run({Create("o", "ORDERS.DBF"), "SELECT rowid, CUST, AMOUNT, DAY FROM o"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1,1,21.0,2024-01-05\r\n3,1,14.0,2024-03-01\r\n4,3,1.0,2024-04-01\r\n5,2,99.5,2025-01-02\r\n");
}

TEST_F(Sqlite3Program, ATableHeldExclusivelyGivesAClearError) {
  HeldTable held(dir_.File("ORDERS.DBF"), dir_);
  ASSERT_TRUE(held.held());
  OrvalRun r = Run({Create("c", "CUSTOMER.DBF"), Create("o", "ORDERS.DBF"), "SELECT 'not reached'"});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(dir_.File("ORDERS.DBF") + ": "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("in use by another program (ErrInUse 0x2803)"), std::string::npos) << r.err;
}

}  // namespace
