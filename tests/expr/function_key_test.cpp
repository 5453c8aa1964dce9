// Index keys of function expressions, made as an index makes them: the probe run gives the key
// type and length, then every record's result becomes its key bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "keys/key_description.h"
#include "keys/make_key.h"
#include "keys/numeric_key.h"

namespace {

struct Person {
  const char* name;
  const char* birth;
  const char* amount;
  const char* paid;
};

// Smith, jones, and a record of blanks.
const Person kPeople[] = {
    {"Smith", "19940131", "    123.45", "T"},
    {"jones", "20000229", "     -5.00", "F"},
    {"", "", "", ""},
};

class FunctionKeys : public EvalTest {
 protected:
  // The key type, length and the key of each person, or an empty list when the probe or a
  // record fails.
  std::vector<std::string> Keys(const std::string& text, uint16_t* type, uint16_t* length) {
    g_eval.noRecord = g_eval.probe = true;
    Eval(text);
    const bool described = Result() && DescribeResult(*Result(), true, type, length);
    g_eval.noRecord = g_eval.probe = false;
    if (!described) return {};
    std::vector<std::string> keys;
    for (const Person& p : kPeople) {
      SetField("NAME", p.name);
      SetField("BIRTH", p.birth);
      SetField("AMOUNT", p.amount);
      SetField("PAID", p.paid);
      Eval(text);
      std::string key(*length, '\xEE');
      if (!Result() || !MakeKey(reinterpret_cast<const uint8_t*>(record_.data()), static_cast<uint16_t>(record_.size()),
                                *Result(), reinterpret_cast<uint8_t*>(key.data()), *length, true)) {
        return {};
      }
      keys.push_back(key);
    }
    return keys;
  }
};

struct KeyCase {
  const char* text;
  uint16_t type;
  uint16_t length;
  std::vector<std::string> keys;
};

TEST_F(FunctionKeys, CharacterKeys) {
  const KeyCase cases[] = {
      {"UPPER(NAME)+DTOS(BIRTH)",
       kKeyCharacter,
       28,
       {"SMITH               19940131", "JONES               20000229", std::string(28, ' ')}},
      {"STR(AMOUNT,10,2)", kKeyCharacter, 10, {"    123.45", "     -5.00", "      0.00"}},
      {"IIF(PAID,\"A\",\"B\")+NAME",
       kKeyCharacter,
       21,
       {"ASmith               ", "Bjones               ", "B                    "}},
      {"DTOC(BIRTH)", kKeyCharacter, 8, {"01/31/94", "02/29/00", "  /  /  "}},
      {"LEFT(TRIM(NAME), 3)", kKeyCharacter, 3, {"Smi", "jon", "   "}},
      {"SUBSTR(DTOS(BIRTH), 5, 2) + PROPER(LEFT(NAME, 4))", kKeyCharacter, 6, {"01Smit", "02Jone", "      "}},
      {"STR(YEAR(BIRTH), 4) + ITOH(MONTH(BIRTH), 2)", kKeyCharacter, 6, {"199401", "200002", "   000"}},
  };
  for (const KeyCase& c : cases) {
    uint16_t type = 0, length = 0;
    const std::vector<std::string> keys = Keys(c.text, &type, &length);
    EXPECT_EQ(type, c.type) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
    EXPECT_EQ(keys, c.keys) << c.text;
  }
}

// Keys sort as the function makes them: upper-cased names in the order of the letters.
TEST_F(FunctionKeys, UpperCasedKeysSortByLetter) {
  uint16_t type = 0, length = 0;
  std::vector<std::string> keys = Keys("UPPER(NAME)", &type, &length);
  ASSERT_EQ(keys.size(), 3u);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys[0], std::string(20, ' '));
  EXPECT_EQ(keys[1].substr(0, 5), "JONES");
  EXPECT_EQ(keys[2].substr(0, 5), "SMITH");
}

TEST_F(FunctionKeys, NumericAndDateKeys) {
  auto bcd = [](const char* text) {
    std::string key(kNumericKeyLength, '\0');
    EncodeNumericKey(text, std::strlen(text), true, reinterpret_cast<uint8_t*>(key.data()));
    return key;
  };
  auto day = [](double d) {
    std::string key(8, '\0');
    PutDoubleKey(d, reinterpret_cast<uint8_t*>(key.data()));
    return key;
  };
  uint16_t type = 0, length = 0;
  EXPECT_EQ(Keys("INT(AMOUNT)", &type, &length), (std::vector<std::string>{bcd("123"), bcd("-5"), bcd("0")}));
  EXPECT_EQ(type, kKeyBcd);
  // DTOC's two-digit year reads back in the 1900s: 29 February 2000 becomes 1 March 1900.
  EXPECT_EQ(Keys("CTOD(DTOC(BIRTH))", &type, &length),
            (std::vector<std::string>{day(2449384), day(2415080), day(kBlankDateKey)}));
  EXPECT_EQ(type, kKeyDate);
  EXPECT_EQ(length, 8);
}

}  // namespace
