// How values are written: CSV and JSON quoting, and numbers with the field's decimals.
#include "value_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ValueText, CsvAndJsonQuoting) {
  // A field is quoted when it holds a comma, a quote or a line break, or starts or ends with a
  // blank. A quote inside is doubled, the line break stays as it is, and the empty text is written
  // without quotes.
  const std::pair<const char*, const char*> csv[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {" lead", "\" lead\""},
      {"trail ", "\"trail \""},
  };
  for (auto [in, out] : csv) EXPECT_EQ(cli::CsvQuote(in), out) << in;
  EXPECT_EQ(cli::JsonQuote("a\"b\\c\n\x01\xC3\xA9"), "\"a\\\"b\\\\c\\n\\u0001\xC3\xA9\"");
}

TEST(ValueText, NumbersKeepTheFieldsDecimalsAndEveryDigit) {
  std::unique_ptr<orval::TextDecoder> d;
  ASSERT_TRUE(orval::TextDecoder::ForCodePage(437, &d).ok());
  orval::Field f;
  f.letter = 'N';
  f.width = 20;
  f.decimals = 2;
  orval::Value v;
  v.type = orval::Value::Type::Float;
  // A value whose digits would not fit the field, as one stored in exponent form, keeps that form.
  const std::pair<double, const char*> cases[] = {{12.5, "12.50"},
                                                  {0, "0.00"},
                                                  {-0.01, "-0.01"},
                                                  {1234567.891, "1234567.891"},
                                                  {1e15, "1000000000000000.00"},
                                                  {1e300, "1e300"},
                                                  {-2.5e-300, "-2.5e-300"},
                                                  {1.5e20, "1.5e20"}};
  // The field's decimals are a minimum: 12.5 is padded to 12.50, but 1234567.891 keeps its third
  // digit.
  for (auto [number, text] : cases) {
    v.number = number;
    EXPECT_EQ(cli::ValueText(f, v, *d), text);
    EXPECT_EQ(cli::ValueJson(f, v, *d), text);
  }
  // The blank flag outranks the number, which still holds 1.5e20 from the loop.
  v.blank = true;
  EXPECT_EQ(cli::ValueText(f, v, *d), "");
  EXPECT_EQ(cli::ValueJson(f, v, *d), "null");
  f.letter = 'C';
  v.type = orval::Value::Type::Text;
  // A blank text is an empty string in JSON, not null.
  EXPECT_EQ(cli::ValueJson(f, v, *d), "\"\"");
}

}  // namespace
