// orval eval and the Expression of the public API behind it, on small tables written for each
// test: values and keys of every type, record selection, the table's own language driver and
// compilation errors.
#include <gtest/gtest.h>

#include <memory>

#include "dbf_writer.h"
#include "orval/database.h"
#include "orval/expression.h"
#include "run_orval.h"

namespace {

// NAME C(10), BORN D, SALARY N(10,2), PAID L; the third record has a blank date and is
// deleted.
DbfSpec People(uint8_t languageId = 0) {
  DbfSpec s;
  s.languageId = languageId;
  s.fields = {{"NAME", 'C', 10}, {"BORN", 'D', 8}, {"SALARY", 'N', 10, 2}, {"PAID", 'L', 1}};
  s.records = {
      " Smith     19940131    123.45T",
      " jones     20000229     -5.00F",
      "*Brown             0.00T",
  };
  return s;
}

class EvalCommand : public ::testing::Test {
 protected:
  std::string Write(const DbfSpec& spec) {
    std::string path = home_.File("people.dbf");
    WriteDbf(path, spec);
    return path;
  }
  OrvalRun Eval(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"eval", Write(People())};
    all.insert(all.end(), args.begin(), args.end());
    return RunOrval(all, home_);
  }
  testenv::TempDir home_;
};

TEST_F(EvalCommand, PrintsTheValueForEveryRecord) {
  struct Case {
    const char* expression;
    const char* out;
  } cases[] = {
      {"UPPER(NAME)", "1\tSMITH\n2\tJONES\n"},
      {"DTOS(BORN)+NAME", "1\t19940131Smith\n2\t20000229jones\n"},
      {"SALARY", "1\t123.45\n2\t-5\n"},
      {"SALARY * 2 + 1", "1\t247.9\n2\t-9\n"},
      {"BORN + 1", "1\t1994-02-01\n2\t2000-03-01\n"},
      {"PAID .AND. SALARY > 0", "1\t.T.\n2\t.F.\n"},
      {"RECNO()", "1\t1\n2\t2\n"},
  };
  for (const Case& c : cases) {
    OrvalRun r = Eval({c.expression});
    EXPECT_EQ(r.status, 0) << c.expression << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.expression;
  }
}

TEST_F(EvalCommand, RecordSelection) {
  OrvalRun r = Eval({"NAME", "--deleted"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\tSmith\n2\tjones\n3\tBrown\n");
  r = Eval({"BORN", "--record", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3\t\n") << "a named record is shown though deleted; its date is blank";
  r = Eval({"NAME", "--record", "4"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

TEST_F(EvalCommand, KeyInHexAndText) {
  struct Case {
    const char* expression;
    const char* out;
  } cases[] = {
      {"NAME", "2\t6a6f6e65732020202020\tjones     \n"},
      {"SALARY", "2\t358d50000000000000000000\t5.P.........\n"},  // -5.00: a negative decimal key
      {"UPPER(NAME) + 'x'", "2\t4a4f4e4553202020202078\tJONES     x\n"},
      {"PAID", "2\t462020\tF  \n"},  // a logical field keys as wide as its reference
  };
  for (const Case& c : cases) {
    OrvalRun r = Eval({c.expression, "--key", "--record", "2"});
    EXPECT_EQ(r.status, 0) << c.expression << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.expression;
  }
  OrvalRun r = Eval({"BORN", "--key", "--record", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3\t7dc39425ad49b254\t}..%.I.T\n") << "a blank date keys as the double 1E+100";
}

TEST_F(EvalCommand, CompilationErrorsGiveTheirNumber) {
  struct Case {
    const char* expression;
    const char* number;
  } cases[] = {{"UPPER(NAME", "expression error 62) at character 11"},
               {"STR(SALARY) + NOSUCH", "expression error 167) at character 15"},
               {"BORN + NAME", "expression error 188)\n"}};  // found by the probe: no place in the text
  for (const Case& c : cases) {
    OrvalRun r = Eval({c.expression});
    EXPECT_EQ(r.status, 1) << c.expression;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.number), std::string::npos) << c.expression << ": " << r.err;
  }
}

TEST_F(EvalCommand, UsageErrors) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"NAME", "--record", "0"}, {"NAME", "--record", "x"}}) {
    std::vector<std::string> all = {"eval"};
    if (!args.empty()) all.push_back(Write(People()));
    all.insert(all.end(), args.begin(), args.end());
    EXPECT_EQ(RunOrval(all, home_).status, 2);
  }
}

TEST_F(EvalCommand, TextFollowsTheTablesLanguageDriver) {
  DbfSpec s = People(13);  // VL1252WE, while the driver runs with VL437US0
  s.records = {" \xe4rger     19940131      1.00T"};
  std::string path = home_.File("western.dbf");
  WriteDbf(path, s);
  OrvalRun r = RunOrval({"eval", path, "UPPER(NAME)"}, home_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\t\xc3\x84RGER\n");
}

TEST(ExpressionApi, KeyTypesAndValues) {
  testenv::TempDir home;
  WriteDbf(home.File("people.dbf"), People());
  std::unique_ptr<orval::Engine> engine;
  ASSERT_TRUE(orval::Engine::Start({}, &engine).ok());
  std::unique_ptr<orval::Database> db;
  ASSERT_TRUE(orval::Database::Open(engine.get(), home.path(), &db).ok());
  std::unique_ptr<orval::Cursor> cursor;
  ASSERT_TRUE(db->OpenTable("people", {.readOnly = true}, &cursor).ok());

  std::unique_ptr<orval::Expression> decimal, number;
  ASSERT_TRUE(orval::Expression::Compile(engine.get(), *cursor, "SALARY", true, &decimal).ok());
  ASSERT_TRUE(orval::Expression::Compile(engine.get(), *cursor, "SALARY", false, &number).ok());
  EXPECT_EQ(decimal->keyType(), orval::kKeyDecimal);
  EXPECT_EQ(decimal->keyLength(), 12);
  EXPECT_EQ(number->keyType(), orval::kKeyNumberField);
  EXPECT_EQ(number->keyLength(), 8);

  orval::ExpressionValue value;
  EXPECT_EQ(number->Evaluate(*cursor, &value).code(), 0x2205) << "no current record yet";
  ASSERT_TRUE(cursor->First().ok());
  ASSERT_TRUE(number->Evaluate(*cursor, &value).ok());
  EXPECT_EQ(value.type, orval::ExpressionValue::Type::Number);
  EXPECT_DOUBLE_EQ(value.number, 123.45);
  EXPECT_EQ(decimal->Evaluate(*cursor, &value).code(), 0x3001);

  orval::CompileFailure failure;
  std::unique_ptr<orval::Expression> bad;
  EXPECT_EQ(orval::Expression::Compile(engine.get(), *cursor, "SALARY +", false, &bad, &failure).code(), 0x3001);
  EXPECT_EQ(bad, nullptr);
  EXPECT_NE(failure.exprError, 0);
  EXPECT_EQ(failure.position, 9) << "the operand is missing at the text's end";
  EXPECT_EQ(orval::Expression::Compile(engine.get(), *cursor, std::string(221, '1'), false, &bad).code(), 0x2702);

  decimal.reset();
  number.reset();
  cursor.reset();
  EXPECT_TRUE(engine->Shutdown().ok());
}

}  // namespace
