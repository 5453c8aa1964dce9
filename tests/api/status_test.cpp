// Status: the code's name, the engine's message and the one-line form.
#include <gtest/gtest.h>

#include "abi/result_codes.h"
#include "orval/status.h"

namespace {

TEST(Status, DefaultIsSuccess) {
  orval::Status s;
  EXPECT_TRUE(s.ok());
  EXPECT_EQ(s.name(), "ResultOk");
}

TEST(Status, NameMessageAndPath) {
  orval::Status s(ErrBadConfigValue);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.name(), "ErrBadConfigValue");
  EXPECT_EQ(s.message(), orval::ResultMessage(ErrBadConfigValue));
  EXPECT_EQ(s.ToString(), "ErrBadConfigValue (0x3106): a configuration value is not valid");
  orval::Status p(ErrCannotOpen, "cannot read it", "/x/y.dbf");
  EXPECT_EQ(p.ToString(), "ErrCannotOpen (0x2B02): cannot read it: /x/y.dbf");
}

TEST(Status, CodesWithoutAName) {
  orval::Status s(0x2BFF);
  EXPECT_EQ(s.name(), "0x2BFF");
  // The group's text stands in for a code of its own.
  EXPECT_EQ(s.message(), orval::ResultMessage(0x2B99));
  EXPECT_FALSE(s.message().empty());
  EXPECT_EQ(s.ToString(), "0x2BFF: " + s.message());
  EXPECT_EQ(orval::Status(0x7777).ToString(), "0x7777");
}

TEST(Status, EveryNamedCodeHasAMessage) {
#define ORVAL_CHECK_MESSAGE(name, value) EXPECT_FALSE(orval::ResultMessage(name).empty()) << #name;
  ORVAL_RESULT_CODES(ORVAL_CHECK_MESSAGE)
#undef ORVAL_CHECK_MESSAGE
}

}  // namespace
