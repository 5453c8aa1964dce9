// Text of a table's code page turned into UTF-8.
#include "orval/text_decoder.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<orval::TextDecoder> Decoder(uint16_t codePage) {
  std::unique_ptr<orval::TextDecoder> d;
  orval::Status s = orval::TextDecoder::ForCodePage(codePage, &d);
  EXPECT_TRUE(s.ok()) << s.ToString();
  return d;
}

TEST(TextDecoder, SingleBytePagesByTheirCharts) {
  EXPECT_EQ(Decoder(437)->ToUtf8("\x80 \xE1 abc"), "\xC3\x87 \xC3\x9F abc");  // Ç ß
  EXPECT_EQ(Decoder(850)->ToUtf8("\x9D\xD0"), "\xC3\x98\xC3\xB0");            // Ø ð
  EXPECT_EQ(Decoder(1250)->ToUtf8("\xA3\xF3"
                                  "d\x9F"),
            "\xC5\x81\xC3\xB3"
            "d\xC5\xBA");                                                    // Łódź
  EXPECT_EQ(Decoder(1252)->ToUtf8("\x80\x81"), "\xE2\x82\xAC\xEF\xBF\xBD");  // € and an undefined byte
  EXPECT_EQ(Decoder(1251)->ToUtf8(std::string("\xC0\x00z", 3)), std::string("\xD0\x90\x00z", 4));
}

TEST(TextDecoder, MultiBytePagesAndCutSequences) {
  std::unique_ptr<orval::TextDecoder> d = Decoder(932);
  EXPECT_EQ(d->ToUtf8("\x82\xA0"
                      "a"),
            "\xE3\x81\x82"
            "a");                                  // あ
  EXPECT_EQ(d->ToUtf8("a\x82"), "a\xEF\xBF\xBD");  // a lead byte without its second byte
  EXPECT_EQ(d->ToUtf8(std::string(3000, 'x')), std::string(3000, 'x'));
}

// UTF-8 back into a code page: what it holds comes back byte for byte; a character it lacks, or
// bytes that are no UTF-8, are refused rather than replaced.
TEST(TextDecoder, BackFromUtf8) {
  struct Case {
    uint16_t codePage;
    std::string table;  // text in the code page
  };
  const Case cases[] = {{437, "\x80 \xE1 abc"},
                        {1250,
                         "\xA3\xF3"
                         "d\x9F"},
                        {1252, std::string("\x80\x00z", 3)},
                        {932,
                         "\x82\xA0"
                         "a"},
                        {932, std::string(5000, 'x')}};
  for (const Case& c : cases) {
    std::unique_ptr<orval::TextDecoder> d = Decoder(c.codePage);
    std::string back;
    ASSERT_TRUE(d->FromUtf8(d->ToUtf8(c.table), &back).ok()) << c.codePage;
    EXPECT_EQ(back, c.table) << c.codePage;
  }
  std::string text = "kept";
  orval::Status s = Decoder(437)->FromUtf8("price \xE2\x82\xAC", &text);  // €
  EXPECT_TRUE(s.Is(orval::Code::ValueDoesNotFit)) << s.ToString();
  EXPECT_EQ(text, "");
  EXPECT_TRUE(Decoder(1252)->FromUtf8("\xC3", &text).Is(orval::Code::ValueDoesNotFit)) << "a cut sequence";
  EXPECT_TRUE(Decoder(1252)->FromUtf8("\xFF\xFE", &text).Is(orval::Code::ValueDoesNotFit)) << "no UTF-8";
}

TEST(TextDecoder, NamesAndNumbers) {
  std::unique_ptr<orval::TextDecoder> d;
  ASSERT_TRUE(orval::TextDecoder::ForName("1250", &d).ok());
  EXPECT_EQ(d->name(), "CP1250");
  ASSERT_TRUE(orval::TextDecoder::ForName("ISO-8859-2", &d).ok());
  EXPECT_EQ(d->ToUtf8("\xA3"), "\xC5\x81");
  orval::Status s = orval::TextDecoder::ForName("no-such", &d);
  EXPECT_TRUE(s.Is(orval::Code::InvalidParameter)) << s.ToString();
  EXPECT_EQ(s.message(), "unknown encoding 'no-such'");
  // A number past any code page, not one it wraps to.
  for (const char* number : {"66786", "99999", "0", "cp70000", "windows-12345678901"}) {
    s = orval::TextDecoder::ForName(number, &d);
    EXPECT_TRUE(s.Is(orval::Code::ValueDoesNotFit)) << number << ": " << s.ToString();
    EXPECT_EQ(s.message(), std::string("'") + number + "' is no code page number (1 to 65535)");
  }
  s = orval::TextDecoder::ForCodePage(895, &d);
  EXPECT_TRUE(s.Is(orval::Code::NotSupported)) << s.ToString();
  EXPECT_NE(s.message().find("code page 895"), std::string::npos);
  for (const char* wrong : {"cp", "windows-", "latin-x", "utf-9", ""}) {
    s = orval::TextDecoder::ForName(wrong, &d);
    EXPECT_TRUE(s.Is(orval::Code::InvalidParameter)) << wrong;
    EXPECT_EQ(s.message(), std::string("unknown encoding '") + wrong + "'");
  }
}

// Character sets a table's text can be in read each byte below 0x80 as a character or the
// start of one; UTF-16 and UTF-32 read none.
TEST(TextDecoder, BytewiseCharacterSets) {
  std::unique_ptr<orval::TextDecoder> d;
  for (const char* name : {"1252", "utf-8", "gbk", "932", "KOI8-R"}) {
    ASSERT_TRUE(orval::TextDecoder::ForName(name, &d).ok()) << name;
    EXPECT_TRUE(d->bytewise()) << name;
  }
  for (const char* name : {"UTF-16", "UTF-16LE", "UTF-32", "UCS-2"}) {
    ASSERT_TRUE(orval::TextDecoder::ForName(name, &d).ok()) << name;
    EXPECT_FALSE(d->bytewise()) << name;
  }
}

// The spellings people type for --encoding, with a byte each reads differently.
TEST(TextDecoder, SpellingsPeopleType) {
  struct Case {
    const char* name;
    std::string bytes, utf8;
  };
  const Case cases[] = {
      {"latin-1", "\x80\xE9", "\xC2\x80\xC3\xA9"},
      {"Latin1", "\xE9", "\xC3\xA9"},
      {"latin_2", "\xA3", "\xC5\x81"},
      {"LATIN-9", "\xA4", "\xE2\x82\xAC"},
      {"utf-8", "\xC3\xA9", "\xC3\xA9"},
      {"UTF8", "\xC3\xA9", "\xC3\xA9"},
      {"utf_8", "\xC3\xA9", "\xC3\xA9"},
      {"windows-1252", "\x80", "\xE2\x82\xAC"},
      {"Windows1250", "\xA3", "\xC5\x81"},
      {"win-1251", "\xC0", "\xD0\x90"},
      {"cp850", "\x9D", "\xC3\x98"},
      {"CP-852", "\x9D", "\xC5\x81"},
      {"cp_866", "\x80", "\xD0\x90"},
      {"ibm437", "\xE1", "\xC3\x9F"},
      {"dos-865", "\x9B", "\xC3\xB8"},
      {"oem860", "\x84", "\xC3\xA3"},
      {"850", "\x9D", "\xC3\x98"},
      {"1252", "\x80", "\xE2\x82\xAC"},
      {"ISO-8859-2", "\xA3", "\xC5\x81"},
      {"koi8-r", "\xE1", "\xD0\x90"},
  };
  for (const Case& k : cases) {
    std::unique_ptr<orval::TextDecoder> d;
    orval::Status s = orval::TextDecoder::ForName(k.name, &d);
    ASSERT_TRUE(s.ok()) << k.name << ": " << s.ToString();
    EXPECT_EQ(d->ToUtf8(k.bytes), k.utf8) << k.name;
  }
}

}  // namespace
