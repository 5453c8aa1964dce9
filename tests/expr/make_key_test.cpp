/*
 * Evaluates expressions against the fixture's record and checks the index key bytes that MakeKey
 * builds from the result. Expected number and date keys come from the key encoders themselves, so
 * these tests cover the choice of form, the padding and the length rules rather than the
 * encodings. ConditionHolds is checked on the same kind of results.
 */
#include "keys/make_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "eval_fixture.h"
#include "keys/numeric_key.h"

namespace {

class MakeKeyTest : public EvalTest {
 protected:
  // The key bytes of a text's result, or "fails".
  std::string Key(const std::string& text, uint16_t keyLength, bool bcd) {
    const std::string result = Eval(text);
    // This text matches no expected key, so a failed evaluation shows up as itself rather than as
    // a failed MakeKey.
    if (!Result()) return "no result: " + result;
    // The filler is neither blank nor zero, so a byte that MakeKey leaves unwritten makes the
    // comparison fail.
    std::string key(keyLength, '\xEE');
    if (!MakeKey(reinterpret_cast<const uint8_t*>(record_.data()), static_cast<uint16_t>(record_.size()), *Result(),
                 reinterpret_cast<uint8_t*>(key.data()), keyLength, bcd)) {
      return "fails";
    }
    return key;
  }
  static std::string Bcd(const char* text, bool countTrailingZeros = true) {
    std::string key(kNumericKeyLength, '\0');
    EncodeNumericKey(text, std::strlen(text), countTrailingZeros, reinterpret_cast<uint8_t*>(key.data()));
    return key;
  }
  static std::string Double(double d) {
    std::string key(8, '\0');
    PutDoubleKey(d, reinterpret_cast<uint8_t*>(key.data()));
    return key;
  }
};

TEST_F(MakeKeyTest, Numbers) {
  // A plain field is encoded from its text at full width, here five characters, while a computed
  // number has no such padding.
  EXPECT_EQ(Key("QTY", 12, true), Bcd("   42"));
  EXPECT_EQ(Key("QTY", 8, false), Double(42));
  EXPECT_EQ(Key("AMOUNT", 12, true), Bcd("123.45"));
  EXPECT_EQ(Key("QTY * 2", 12, true), Bcd("84"));
  EXPECT_EQ(Key("QTY * 2", 8, false), Double(84));
  EXPECT_EQ(Key("1 / 4", 12, true), Bcd("2.500000000000000e-01"));
  EXPECT_EQ(Key("1 / 4", 8, false), Double(0.25));
  // The key's form fixes its length.
  EXPECT_EQ(Key("QTY", 8, true), "fails");
  EXPECT_EQ(Key("QTY * 2", 12, false), "fails");
}

TEST_F(MakeKeyTest, LogicalsDatesAndTexts) {
  EXPECT_EQ(Key("PAID", 1, true), "T");
  EXPECT_EQ(Key("B", 3, true), "F  ");
  EXPECT_EQ(Key("X > 100", 1, false), "F");
  EXPECT_EQ(Key("BIRTH", 8, true), Double(2449384));
  EXPECT_EQ(Key("BIRTH + 1", 8, false), Double(2449385));
  // An empty date gets a number far above any day number, which sorts it last.
  EXPECT_EQ(Key("{}", 8, true), Double(1.0E+100));
  EXPECT_EQ(Key("BIRTH", 12, true), "fails");
  EXPECT_EQ(Key("NAME", 20, true), "Smith               ");
  EXPECT_EQ(Key("NAME", 6, true), "Smith ");
  EXPECT_EQ(Key("NAME", 24, true), "Smith                   ");  // blank beyond the field
  EXPECT_EQ(Key("TRIM(NAME)", 8, true), "Smith   ");
  // The field keeps its 20 characters and the date adds 8, which fills the key exactly.
  EXPECT_EQ(Key("UPPER(NAME) + DTOS(BIRTH)", 28, true), "SMITH               19940131");
  EXPECT_EQ(Key("NOTES", 10, true), "fails");
}

TEST_F(MakeKeyTest, BlankDateFieldKeysAfterEveryDate) {
  SetField("BIRTH", "");
  EXPECT_EQ(Key("BIRTH", 8, true), Double(1.0E+100));
}

TEST_F(MakeKeyTest, ConditionIsTheFirstKeyByte) {
  auto holds = [&](const std::string& text) {
    Eval(text);
    return Result() && ConditionHolds(reinterpret_cast<const uint8_t*>(record_.data()),
                                      static_cast<uint16_t>(record_.size()), *Result());
  };
  EXPECT_TRUE(holds("QTY > 5"));
  EXPECT_FALSE(holds("QTY < 5"));
  EXPECT_TRUE(holds("PAID"));
  EXPECT_FALSE(holds("B"));
  // Only the first byte counts, so a text starting with T holds whatever follows.
  EXPECT_TRUE(holds("'Tx'"));
  EXPECT_FALSE(holds("'x'"));
  EXPECT_FALSE(holds("QTY"));
}

}  // namespace
