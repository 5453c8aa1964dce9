// Text of a table's code page turned into UTF-8, and the quoting of CSV and JSON values.
#include "text_decoder.h"

#include <gtest/gtest.h>

#include "value_text.h"

namespace {

std::unique_ptr<cli::TextDecoder> Decoder(uint16_t codePage) {
  std::unique_ptr<cli::TextDecoder> d;
  std::string error;
  EXPECT_TRUE(cli::TextDecoder::ForCodePage(codePage, &d, &error)) << error;
  return d;
}

TEST(TextDecoder, SingleBytePagesByTheirCharts) {
  EXPECT_EQ(Decoder(437)->ToUtf8("\x80 \xE1 abc"), "\xC3\x87 \xC3\x9F abc");      // Ç ß
  EXPECT_EQ(Decoder(850)->ToUtf8("\x9D\xD0"), "\xC3\x98\xC3\xB0");                // Ø ð
  EXPECT_EQ(Decoder(1250)->ToUtf8("\xA3\xF3" "d\x9F"), "\xC5\x81\xC3\xB3" "d\xC5\xBA");  // Łódź
  EXPECT_EQ(Decoder(1252)->ToUtf8("\x80\x81"), "\xE2\x82\xAC\xEF\xBF\xBD");       // € and an undefined byte
  EXPECT_EQ(Decoder(1251)->ToUtf8(std::string("\xC0\x00z", 3)), std::string("\xD0\x90\x00z", 4));
}

TEST(TextDecoder, MultiBytePagesAndCutSequences) {
  std::unique_ptr<cli::TextDecoder> d = Decoder(932);
  EXPECT_EQ(d->ToUtf8("\x82\xA0" "a"), "\xE3\x81\x82" "a");  // あ
  EXPECT_EQ(d->ToUtf8("a\x82"), "a\xEF\xBF\xBD");           // a lead byte without its second byte
  EXPECT_EQ(d->ToUtf8(std::string(3000, 'x')), std::string(3000, 'x'));
}

TEST(TextDecoder, NamesAndNumbers) {
  std::unique_ptr<cli::TextDecoder> d;
  std::string error;
  ASSERT_TRUE(cli::TextDecoder::ForName("1250", &d, &error)) << error;
  EXPECT_EQ(d->name(), "CP1250");
  ASSERT_TRUE(cli::TextDecoder::ForName("ISO-8859-2", &d, &error)) << error;
  EXPECT_EQ(d->ToUtf8("\xA3"), "\xC5\x81");
  EXPECT_FALSE(cli::TextDecoder::ForName("no-such", &d, &error));
  EXPECT_EQ(error, "unknown encoding 'no-such'");
  for (const char* wrong : {"99999", "cp", "windows-", "latin-x", "utf-9", ""}) {
    EXPECT_FALSE(cli::TextDecoder::ForName(wrong, &d, &error)) << wrong;
    EXPECT_EQ(error, std::string("unknown encoding '") + wrong + "'");
  }
  EXPECT_FALSE(cli::TextDecoder::ForCodePage(895, &d, &error));
  EXPECT_NE(error.find("code page 895"), std::string::npos);
}

// The spellings people type for --encoding, with a byte each reads differently.
TEST(TextDecoder, SpellingsPeopleType) {
  struct Case {
    const char* name;
    std::string bytes, utf8;
  };
  const Case cases[] = {
      {"latin-1", "\x80\xE9", "\xC2\x80\xC3\xA9"},   {"Latin1", "\xE9", "\xC3\xA9"},
      {"latin_2", "\xA3", "\xC5\x81"},                 {"LATIN-9", "\xA4", "\xE2\x82\xAC"},
      {"utf-8", "\xC3\xA9", "\xC3\xA9"},               {"UTF8", "\xC3\xA9", "\xC3\xA9"},
      {"utf_8", "\xC3\xA9", "\xC3\xA9"},               {"windows-1252", "\x80", "\xE2\x82\xAC"},
      {"Windows1250", "\xA3", "\xC5\x81"},             {"win-1251", "\xC0", "\xD0\x90"},
      {"cp850", "\x9D", "\xC3\x98"},                   {"CP-852", "\x9D", "\xC5\x81"},
      {"cp_866", "\x80", "\xD0\x90"},                  {"ibm437", "\xE1", "\xC3\x9F"},
      {"dos-865", "\x9B", "\xC3\xB8"},                 {"oem860", "\x84", "\xC3\xA3"},
      {"850", "\x9D", "\xC3\x98"},                     {"1252", "\x80", "\xE2\x82\xAC"},
      {"ISO-8859-2", "\xA3", "\xC5\x81"},              {"koi8-r", "\xE1", "\xD0\x90"},
  };
  for (const Case& k : cases) {
    std::unique_ptr<cli::TextDecoder> d;
    std::string error;
    ASSERT_TRUE(cli::TextDecoder::ForName(k.name, &d, &error)) << k.name << ": " << error;
    EXPECT_EQ(d->ToUtf8(k.bytes), k.utf8) << k.name;
  }
}

TEST(ValueText, CsvAndJsonQuoting) {
  const std::pair<const char*, const char*> csv[] = {
      {"plain", "plain"}, {"", ""}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""}, {" lead", "\" lead\""}, {"trail ", "\"trail \""},
  };
  for (auto [in, out] : csv) EXPECT_EQ(cli::CsvQuote(in), out) << in;
  EXPECT_EQ(cli::JsonQuote("a\"b\\c\n\x01\xC3\xA9"), "\"a\\\"b\\\\c\\n\\u0001\xC3\xA9\"");
}

TEST(ValueText, NumbersKeepTheFieldsDecimalsAndEveryDigit) {
  std::unique_ptr<cli::TextDecoder> d = Decoder(437);
  orval::Field f;
  f.letter = 'N';
  f.decimals = 2;
  orval::Value v;
  v.type = orval::Value::Type::Float;
  const std::pair<double, const char*> cases[] = {
      {12.5, "12.50"}, {0, "0.00"}, {-0.01, "-0.01"}, {1234567.891, "1234567.891"}, {1e15, "1000000000000000.00"}};
  for (auto [number, text] : cases) {
    v.number = number;
    EXPECT_EQ(cli::ValueText(f, v, *d), text);
    EXPECT_EQ(cli::ValueJson(f, v, *d), text);
  }
  v.blank = true;
  EXPECT_EQ(cli::ValueText(f, v, *d), "");
  EXPECT_EQ(cli::ValueJson(f, v, *d), "null");
  f.letter = 'C';
  v.type = orval::Value::Type::Text;
  EXPECT_EQ(cli::ValueJson(f, v, *d), "\"\"");
}

}  // namespace
