// Status: the code's name, the engine's message, the one-line form, and orval::Code, which the
// build makes from the driver's result-code list.
#include "orval/status.h"

#include <gtest/gtest.h>

#include "abi/result_codes.h"
#include "code_printer.h"

namespace {

TEST(Status, DefaultIsSuccess) {
  orval::Status s;
  EXPECT_TRUE(s.ok());
  EXPECT_TRUE(s.Is(orval::Code::Ok));
  EXPECT_EQ(s.name(), "ResultOk");
}

TEST(Status, NameMessageAndPath) {
  orval::Status s(orval::Code::BadConfigValue);
  EXPECT_FALSE(s.ok());
  EXPECT_TRUE(s.Is(orval::Code::BadConfigValue));
  EXPECT_FALSE(s.Is(orval::Code::InvalidParameter));
  EXPECT_EQ(s.name(), "ErrBadConfigValue");
  EXPECT_EQ(s.message(), orval::ResultMessage(orval::Code::BadConfigValue));
  EXPECT_EQ(s.ToString(), "a configuration value is not valid (ErrBadConfigValue 0x3106)");
  orval::Status p(orval::Code::TableNotFound, {}, "/x/y.dbf");
  EXPECT_EQ(p.ToString(), "/x/y.dbf: the table cannot be found (ErrTableNotFound 0x2728)");
  orval::Status m(orval::Code::CannotOpen, "cannot read it", "/x/y.dbf");
  EXPECT_EQ(m.ToString(), "/x/y.dbf: cannot read it (ErrCannotOpen 0x2B02)");
}

TEST(Status, CodesWithoutAName) {
  orval::Status s(orval::Code{0x2BFF});
  EXPECT_EQ(s.name(), "0x2BFF");
  // The group's text stands in for a code of its own.
  EXPECT_EQ(s.message(), orval::ResultMessage(orval::Code{0x2B99}));
  EXPECT_FALSE(s.message().empty());
  EXPECT_EQ(s.ToString(), s.message() + " (0x2BFF)");
  EXPECT_EQ(orval::Status(orval::Code{0x7777}).ToString(), "0x7777");
}

// Every code of the list has its message and its name; the enum carries the list's values.
TEST(Status, EveryCodeOfTheListHasAMessageAndAName) {
#define ORVAL_CHECK_CODE(constant, value)                                         \
  EXPECT_FALSE(orval::ResultMessage(orval::Code{constant}).empty()) << #constant; \
  EXPECT_EQ(orval::Status(orval::Code{constant}).name(), #constant);
  ORVAL_RESULT_CODES(ORVAL_CHECK_CODE)
#undef ORVAL_CHECK_CODE
  EXPECT_EQ(static_cast<uint16_t>(orval::Code::TableNotFound), ErrTableNotFound);
  EXPECT_EQ(static_cast<uint16_t>(orval::Code::NoWriteAccess), ErrNoWriteAccess);
  EXPECT_EQ(static_cast<uint16_t>(orval::Code::IncompatibleForm), ErrIncompatibleForm);
}

}  // namespace
