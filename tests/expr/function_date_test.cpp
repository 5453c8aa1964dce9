// The date and time functions, a table of cases per group. The record: BIRTH 1994-01-31.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>

#include "eval_fixture.h"

namespace {

// Rows with three more members name the expected error code, then a field and the text it holds
// for that case. The text 19940230 shows two ways of reading: DAY(BIRTH) takes the digits as they
// stand and gives 30, while BIRTH + 0 first becomes a real date, where 30 February 1994 is 2
// March, so the day is 2. DOW counts from Sunday as 1 to Saturday as 7, and a blank date gives 0
// throughout.
const EvalCase kDates[] = {
    {"Day", "DAY(BIRTH)", "int 31"},
    {"Month", "MONTH(BIRTH)", "int 1"},
    {"Year", "YEAR(BIRTH)", "int 1994"},
    {"DayOfALeapDay", "DAY({02/29/2000})", "int 29"},
    {"MonthOfALiteral", "MONTH({12/31/94})", "int 12"},
    {"YearOfTheFirstDay", "YEAR(CTOD('01/01/0001'))", "int 1"},
    {"YearOfTheLastDay", "YEAR({12/31/9999})", "int 9999"},
    {"YearBc", "YEAR({1/1/0044 BC})", "int -44"},
    {"DayOfTheBlankDate", "DAY({})", "int 0"},
    {"YearOfABlankField", "YEAR(BIRTH)", "int 0", ExprOk, "BIRTH", ""},
    {"DayReadFromTheFieldText", "DAY(BIRTH)", "int 30", ExprOk, "BIRTH", "19940230"},
    {"MonthReadFromTheFieldText", "MONTH(BIRTH)", "int 2", ExprOk, "BIRTH", "19940230"},
    {"DayOfTheFieldsDate", "DAY(BIRTH + 0)", "int 2", ExprOk, "BIRTH", "19940230"},
    {"YearOfANumber", "YEAR(1)", "error 163"},
    {"MonthOfAString", "MONTH('19940101')", "error 163"},
    {"DowSunday", "DOW({01/30/94})", "int 1"},
    {"DowSaturday", "DOW({01/29/94})", "int 7"},
    {"DowOfAField", "DOW(BIRTH)", "int 2"},
    {"DowOfALeapDay", "DOW({02/29/2000})", "int 3"},
    {"DowOfTheFirstDay", "DOW(CTOD('01/01/0001'))", "int 2"},
    {"DowOfTheBlankDate", "DOW({})", "int 0"},
    {"DowOfANumber", "DOW(1)", "error 163"},
};
// Every row runs as a test of its own, so one wrong result does not hide the rows after it.
INSTANTIATE_TEST_SUITE_P(Dates, Evaluates, ::testing::ValuesIn(kDates), EvalCaseName);

// ELAPSED is the first time minus the second in seconds: 10:00:30 less 09:59:00 is 90. Text
// without separators counts as hours, so '2' is 7200, and '99999999' is 359999996400, too large
// for a 32-bit integer and therefore a float.
const EvalCase kTimes[] = {
    {"Elapsed", "ELAPSED('10:00:30', '09:59:00')", "int 90"},
    {"ElapsedNegative", "ELAPSED('00:00:00', '00:01:00')", "int -60"},
    {"ElapsedAnySeparator", "ELAPSED('01.02.03', '00-00-00')", "int 3723"},
    {"ElapsedIgnoresHundredths", "ELAPSED('00:00:10.99', '00:00:00')", "int 10"},
    {"ElapsedReadsEightCharacters", "ELAPSED('00:00:123', '00:00:00')", "int 12"},
    {"ElapsedShortText", "ELAPSED('2', '')", "int 7200"},
    {"ElapsedBeyond32Bits", "ELAPSED('99999999', '')", "float 3.599999964e+11"},
    {"ElapsedOfANumber", "ELAPSED(1, '00:00:00')", "error 163"},
    {"TimeLength", "LEN(TIME())", "int 8"},
    {"TimeWithHundredthsLength", "LEN(TIME(1))", "int 11"},
    {"TimeTakesAnyArgument", "LEN(TIME(BIRTH))", "int 11"},
    {"SecondsOfTheDay", "SECONDS() >= 0 .AND. SECONDS() < 86400", "true"},
};
INSTANTIATE_TEST_SUITE_P(Times, Evaluates, ::testing::ValuesIn(kTimes), EvalCaseName);

// Builds the expected text from the local date, in the form Eval gives for a date value.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char text[32];
  std::strftime(text, sizeof text, "date %Y%m%d", &t);
  return text;
}

// Today's date from the engine's clock; a run across midnight may see either day.
TEST_F(EvalTest, DateIsToday) {
  const std::string before = Today();
  const std::string date = Eval("DATE()");
  const std::string after = Today();
  EXPECT_TRUE(date == before || date == after) << date;
  // The difference of two dates is a whole number of days, not a date.
  EXPECT_EQ(Eval("DATE() - DATE()"), "int 0");
}

TEST_F(EvalTest, TimeTexts) {
  // regex_match has to cover the whole text, so extra characters before or after the time fail as
  // well.
  const std::regex plain("str '[0-2][0-9]:[0-5][0-9]:[0-5][0-9]'");
  const std::regex hundredths("str '[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9][0-9]'");
  const std::string time = Eval("TIME()");
  EXPECT_TRUE(std::regex_match(time, plain)) << time;
  // The presence of an argument asks for hundredths; its type and value do not matter, as the
  // string shows.
  const std::string precise = Eval("TIME('x')");
  EXPECT_TRUE(std::regex_match(precise, hundredths)) << precise;
  // TIME and SECONDS read one clock: their seconds agree but for the moment between the calls
  // (and a midnight between them).
  EXPECT_EQ(Eval("MOD(ELAPSED(TIME(), '00:00:00') - SECONDS() + 2, 86400) < 4"), "true");
}

}  // namespace
