// Expression: compiled for a cursor's fields through the cursor's Engine, its key types and
// lengths in both forms of number keys, values read back, and compilation errors named by the
// expression engine's own constants.
#include "orval/expression.h"

#include <gtest/gtest.h>

#include "api_fixture.h"
#include "code_printer.h"
#include "dbf_writer.h"
#include "expr/expr_error.h"

namespace {

// The public enum is made from the expression engine's list.
static_assert(static_cast<uint16_t>(orval::ExprError::MissingClose) == ExprMissingClose);
// Checked at compile time: if the public value and the engine's constant drift apart here, the
// tests do not build.
static_assert(static_cast<uint16_t>(orval::ExprError::NameTableFull) == ExprNameTableFull);

// NAME C(10), BORN D, SALARY N(10,2); the first record is Smith's.
DbfSpec People() {
  DbfSpec s;
  s.fields = {{"NAME", 'C', 10}, {"BORN", 'D', 8}, {"SALARY", 'N', 10, 2}};
  // Each image is 29 characters: a blank flag byte, then 10, 8 and 10 for the fields. The second
  // record has a lower-case name for UPPER and a leap day for date arithmetic.
  s.records = {" Smith     19940131    123.45", " jones     20000229     -5.00"};
  return s;
}

// Opens people.dbf through the base fixture's database and keeps one compiled expression at a
// time. Opening does not position the cursor, so a test that reads values has to move it to a
// record first.
class ExpressionTest : public ApiFixture<::testing::Test> {
 protected:
  void SetUp() override {
    ApiFixture::SetUp();
    WriteDbf(dir_.File("people.dbf"), People());
    ASSERT_TRUE(db_->OpenTable("people", {.readOnly = true}, &cursor_).ok());
  }
  // The expression goes before the base fixture's teardown, in the reverse order of SetUp, because
  // it was compiled through the cursor's Engine.
  void TearDown() override {
    expression_.reset();
    ApiFixture::TearDown();
  }
  // Each call reuses expression_, so a success replaces the previous expression and a failure
  // leaves it null. Number keys are doubles unless a test asks for decimals.
  orval::Status Compile(const std::string& text, orval::NumberKeys keys = orval::NumberKeys::Double,
                        orval::CompileFailure* failure = nullptr) {
    return orval::Expression::Compile(*cursor_, text, keys, &expression_, failure);
  }
  std::unique_ptr<orval::Expression> expression_;
};

TEST_F(ExpressionTest, NumberKeysInBothForms) {
  ASSERT_TRUE(Compile("SALARY", orval::NumberKeys::Decimal).ok());
  EXPECT_EQ(expression_->keyType(), orval::KeyType::Decimal);
  // The same field makes a 12-byte key in decimal form and an 8-byte one as a double.
  EXPECT_EQ(expression_->keyLength(), 12);
  orval::ExpressionValue value;
  // With a record current, the failure below can come only from the decimal key form and not from
  // a missing record.
  ASSERT_TRUE(cursor_->First().ok());
  EXPECT_EQ(expression_->Evaluate(*cursor_, &value).code(), orval::Code::NotSupported) << "a decimal key has no value";

  ASSERT_TRUE(Compile("SALARY").ok());
  EXPECT_EQ(expression_->keyType(), orval::KeyType::NumberField);
  EXPECT_EQ(expression_->keyLength(), 8);
  ASSERT_TRUE(expression_->Evaluate(*cursor_, &value).ok());
  EXPECT_EQ(value.type, orval::ExpressionValue::Type::Number);
  EXPECT_DOUBLE_EQ(value.number, 123.45);
}

TEST_F(ExpressionTest, ValuesOfTheCurrentRecord) {
  ASSERT_TRUE(Compile("BORN + 1").ok());
  EXPECT_EQ(expression_->keyType(), orval::KeyType::Date);
  orval::ExpressionValue value;
  // The cursor has not been moved since it was opened, so there is no record to take BORN from.
  EXPECT_EQ(expression_->Evaluate(*cursor_, &value).code(), orval::Code::NoCurrentRecord);
  // Record 2 has 20000229 in BORN. 2000 is a leap year, so one day later is 1 March.
  ASSERT_TRUE(cursor_->GoTo(2).ok());
  ASSERT_TRUE(expression_->Evaluate(*cursor_, &value).ok());
  EXPECT_EQ(value.type, orval::ExpressionValue::Type::Date);
  EXPECT_EQ(value.date.year, 2000);
  EXPECT_EQ(value.date.month, 3);
  EXPECT_EQ(value.date.day, 1);

  ASSERT_TRUE(Compile("UPPER(NAME)").ok());
  EXPECT_EQ(expression_->keyType(), orval::KeyType::Text);
  ASSERT_TRUE(expression_->Evaluate(*cursor_, &value).ok());
  // The result keeps the field's full width: five letters and five blanks for a C(10) field.
  EXPECT_EQ(value.text, "JONES     ");
}

// A date outside the years 1 to 9999 has no calendar form: it is blank, as DTOS makes it.
TEST_F(ExpressionTest, DatesOutsideTheFourDigitYearsAreBlank) {
  ASSERT_TRUE(cursor_->First().ok());
  // One day past the last year, one day before the first, and a year BC. All three compile and
  // evaluate without an error, and only the blank flag tells that there is no calendar date.
  for (const char* text : {"{12/31/9999} + 1", "CTOD('01/01/0001') - 1", "CTOD('12/31/0001 BC')"}) {
    ASSERT_TRUE(Compile(text).ok()) << text;
    orval::ExpressionValue value;
    ASSERT_TRUE(expression_->Evaluate(*cursor_, &value).ok()) << text;
    EXPECT_EQ(value.type, orval::ExpressionValue::Type::Date) << text;
    EXPECT_TRUE(value.blank) << text;
  }
  // The limit itself still counts as a date, so the blank results above start exactly one day
  // later.
  ASSERT_TRUE(Compile("{12/31/9999}").ok());
  orval::ExpressionValue value;
  ASSERT_TRUE(expression_->Evaluate(*cursor_, &value).ok());
  EXPECT_FALSE(value.blank);
  EXPECT_EQ(value.date.year, 9999);
}

TEST_F(ExpressionTest, CompilationErrorsAreNamed) {
  // Positions count from 1 and may lie just past the text: "SALARY +" has 8 characters and fails
  // at 9, where an operand is due. A mismatch of operand types belongs to no single character, so
  // its position is 0 and the message leaves out "at character".
  struct Case {
    const char* text;
    orval::ExprError error;
    uint16_t position;
    const char* message;
  } cases[] = {
      {"SALARY +", orval::ExprError::BadOperand, 9,
       "the expression does not compile at character 9: ExprBadOperand (expression error 56)"},
      {"UPPER(NAME", orval::ExprError::MissingClose, 11,
       "the expression does not compile at character 11: ExprMissingClose (expression error 62)"},
      {"BORN + NAME", orval::ExprError::BadOperands, 0,
       "the expression does not compile: ExprBadOperands (expression error 188)"},
  };
  for (const Case& c : cases) {
    orval::CompileFailure failure;
    orval::Status s = Compile(c.text, orval::NumberKeys::Double, &failure);
    EXPECT_EQ(s.code(), orval::Code::NotSupported) << c.text;
    EXPECT_EQ(expression_, nullptr);
    EXPECT_EQ(failure.error, c.error) << c.text;
    EXPECT_EQ(failure.position, c.position) << c.text;
    // rfind with position 0 matches only at the start, so the message may go on after the expected
    // text.
    EXPECT_EQ(s.message().rfind(c.message, 0), 0u) << s.message();
  }
  EXPECT_STREQ(orval::ExprErrorName(orval::ExprError::UnknownField), "ExprUnknownField");
  // A number outside the list gives a null pointer, so a caller must check the name before
  // printing it.
  EXPECT_EQ(orval::ExprErrorName(orval::ExprError{9999}), nullptr);
  // 221 digits are one more than the limit. The length has its own code, InvalidParameter, where a
  // text that does not compile gets NotSupported.
  EXPECT_EQ(Compile(std::string(221, '1')).code(), orval::Code::InvalidParameter) << "longer than 220 characters";
}

TEST_F(ExpressionTest, AClosedCursorCompilesNothing) {
  // Compile takes the cursor by reference and reaches the engine through it, so a closed cursor
  // must be refused with an error code.
  ASSERT_TRUE(cursor_->Close().ok());
  EXPECT_EQ(Compile("NAME").code(), orval::Code::InvalidState);
}

}  // namespace
