/*
 * Takes index tag headers through set-up, key building and release. Set-up checks a header against
 * the table's fields and decides the key type; the build step then turns a record into key bytes.
 * A key that names a field needs no expression service, while other keys depend on the builder
 * passed to set-up. A FOR condition is evaluated beside the key and reported as a flag, without
 * stopping the key from being built. The parameterized test covers which headers are accepted, and
 * the others compare built keys with expected bytes.
 */
#include "storage/index/tag_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "keys/key_description.h"
#include "keys/make_key.h"
#include "keys/numeric_key.h"
#include "keys_fixture.h"
#include "storage/index/expr_key_builder.h"

namespace {

// One header with the outcome expected of set-up. The key type and fieldKey are compared just when
// set-up succeeds, so rows that fail carry 0 and false there as fillers.
struct SetUpCase {
  const char* name;
  const char* key;
  const char* forCondition;
  bool flag;
  char letter;
  uint16_t keyLength;
  bool isMdx;
  Result result;
  uint16_t keyType;
  bool fieldKey;
};

class TagKeySetUp : public KeysTest, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(TagKeySetUp, Decides) {
  const SetUpCase& c = GetParam();
  const TagKeyHeader header{c.key, c.forCondition, c.flag, c.letter, c.keyLength, false};
  TagKey tagKey;
  const Result r = SetUpTagKey(header, fields_.data(), static_cast<uint16_t>(fields_.size()), c.isMdx, ld_,
                               BuildExpressionKey, &tagKey);
  EXPECT_EQ(r, c.result) << c.key;
  if (r == ResultOk) {
    EXPECT_EQ(tagKey.keyType, c.keyType) << c.key;
    EXPECT_EQ(tagKey.fieldKey, c.fieldKey) << c.key;
    // A condition is kept for mdx tags alone. That is why the NdxHasNoFor row succeeds with the
    // numeric "QTY" as its condition, which an mdx tag refuses.
    EXPECT_EQ(tagKey.forCondition != nullptr, c.isMdx && c.forCondition != nullptr);
  } else {
    // A failed set-up must leave both pointers null, even when the key was fine and the condition
    // was the part refused.
    EXPECT_EQ(tagKey.key, nullptr);
    EXPECT_EQ(tagKey.forCondition, nullptr);
  }
  ReleaseTagKey(&tagKey);
}

// The ten-byte NAME field is accepted at key lengths 10 and 22 but not at 9 or 23, so up to 12
// extra bytes are allowed. An expression gets no such room: UPPER(NAME) is refused at 12. Numeric
// keys take 12 bytes in an mdx tag and 8, as doubles, in an ndx index; date keys take 8.
const SetUpCase kSetUps[] = {
    {"CharacterField", "NAME", nullptr, false, 'C', 10, true, ResultOk, kKeyCharacter, true},
    {"FieldNameIsCaseBlind", " name ", nullptr, false, 'C', 10, true, ResultOk, kKeyCharacter, true},
    {"CharacterFieldWidthPlus12", "NAME", nullptr, false, 'C', 22, true, ResultOk, kKeyCharacter, true},
    {"CharacterFieldTooLong", "NAME", nullptr, false, 'C', 23, true, ErrInconsistent, 0, false},
    {"CharacterFieldTooShort", "NAME", nullptr, false, 'C', 9, true, ErrInconsistent, 0, false},
    {"NumericField", "QTY", nullptr, false, 'N', 12, true, ResultOk, kKeyBcd, true},
    {"NumericFieldWrongLength", "QTY", nullptr, false, 'N', 8, true, ErrInconsistent, 0, false},
    {"FloatField", "PRICE", nullptr, false, 'F', 12, true, ResultOk, kKeyBcd, true},
    {"DateField", "BORN", nullptr, true, 'D', 8, true, ResultOk, kKeyDouble, true},
    {"DateFieldWrongLength", "BORN", nullptr, true, 'D', 12, true, ErrInconsistent, 0, false},
    {"NdxNumericField", "QTY", nullptr, true, 'N', 8, false, ResultOk, kKeyDouble, true},
    {"CharacterFieldInANumericTag", "NAME", nullptr, false, 'N', 12, true, ErrInconsistent, 0, false},
    {"CharacterExpression", "UPPER(NAME)+DTOS(BORN)", nullptr, false, 'C', 18, true, ResultOk, kKeyCharacter, false},
    {"ExpressionLengthMustMatch", "UPPER(NAME)", nullptr, false, 'C', 12, true, ErrInconsistent, 0, false},
    {"NumericExpression", "QTY*2", nullptr, false, 'N', 12, true, ResultOk, kKeyBcd, false},
    {"NumericExpressionInACharacterTag", "QTY*2", nullptr, false, 'C', 12, true, ErrInconsistent, 0, false},
    {"DateExpression", "BORN+1", nullptr, true, 'D', 8, true, ResultOk, kKeyDouble, false},
    {"NdxNumericExpression", "QTY*2", nullptr, true, 'N', 8, false, ResultOk, kKeyDouble, false},
    {"StringInADateTag", "DTOS(BORN)", nullptr, true, 'D', 8, true, ErrInconsistent, 0, false},
    {"ExpressionThatDoesNotCompile", "UPPER(", nullptr, false, 'C', 10, true, ErrNotSupported, 0, false},
    {"MemoExpression", "NOTES", nullptr, false, 'C', 10, true, ResultOk, kKeyCharacter, true},
    {"MemoValueExpression", "UPPER(NOTES)", nullptr, false, 'C', 10, true, ErrNotSupported, 0, false},
    {"LogicalFor", "NAME", "QTY > 5", false, 'C', 10, true, ResultOk, kKeyCharacter, true},
    {"ForThatIsNotLogical", "NAME", "QTY", false, 'C', 10, true, ErrInconsistent, 0, false},
    {"ForThatDoesNotCompile", "NAME", "QTY >", false, 'C', 10, true, ErrNotSupported, 0, false},
    {"NdxHasNoFor", "NAME", "QTY", false, 'C', 10, false, ResultOk, kKeyCharacter, true},
};
// The row names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Headers, TagKeySetUp, ::testing::ValuesIn(kSetUps),
                         [](const auto& info) { return std::string(info.param.name); });

class TagKeyTest : public KeysTest {
 protected:
  // The key of the fixture's record under a header, or "error <code>".
  std::string Key(const char* key, bool flag, char letter, uint16_t length, bool isMdx,
                  const char* forCondition = nullptr, bool* inFor = nullptr) {
    const TagKeyHeader header{key, forCondition, flag, letter, length, false};
    TagKey tagKey;
    // A nonzero result means failure. Returning without a release relies on set-up leaving its
    // pointers null, and inFor is then not written.
    if (Result r = SetUpTagKey(header, fields_.data(), static_cast<uint16_t>(fields_.size()), isMdx, ld_,
                               BuildExpressionKey, &tagKey)) {
      return "error " + std::to_string(r);
    }
    // The filler differs from blanks and zeros, so a key byte that the build step leaves unwritten
    // shows up in the comparison.
    std::string bytes(length, '\xEE');
    bool in = false;
    const Result r = BuildTagKey(tagKey, Record(), 1, reinterpret_cast<uint8_t*>(bytes.data()), &in);
    if (inFor) *inFor = in;
    ReleaseTagKey(&tagKey);
    return r ? "error " + std::to_string(r) : bytes;
  }
  static std::string Decimal(const char* text) {
    std::string key(kNumericKeyLength, '\0');
    EncodeNumericKey(text, std::strlen(text), false, reinterpret_cast<uint8_t*>(key.data()));
    return key;
  }
  static std::string Double(double d) {
    std::string key(8, '\0');
    PutDoubleKey(d, reinterpret_cast<uint8_t*>(key.data()));
    return key;
  }
};

TEST_F(TagKeyTest, FieldKeys) {
  // The field has ten bytes and the tag twelve, so two more blanks are added at the end.
  EXPECT_EQ(Key("NAME", false, 'C', 12, true), "Smith       ");
  EXPECT_EQ(Key("QTY", false, 'N', 12, true), Decimal("42"));
  // The field text is 12.50, but its trailing zero is left out of the digit count. The key then
  // equals that of 12.5 byte for byte, with a count of 3.
  EXPECT_EQ(Key("PRICE", false, 'F', 12, true), Decimal("12.5"));
  // Dates are keyed by Julian day number; 2449384 is 31 January 1994.
  EXPECT_EQ(Key("BORN", true, 'D', 8, true), Double(2449384));
  EXPECT_EQ(Key("QTY", true, 'N', 8, false), Double(42));
  SetField("QTY", "");
  SetField("BORN", "");
  // A blank number keys as zero in both formats, whereas a blank date gets a value of its own that
  // sorts after real dates.
  EXPECT_EQ(Key("QTY", false, 'N', 12, true), Decimal("0"));
  EXPECT_EQ(Key("QTY", true, 'N', 8, false), Double(0));
  EXPECT_EQ(Key("BORN", true, 'D', 8, true), Double(kBlankDateKey));
  // The month is 13. Such a date gets the blank date's key and does not make the build fail.
  SetField("BORN", "19941399");  // no such day
  EXPECT_EQ(Key("BORN", true, 'D', 8, true), Double(kBlankDateKey));
}

TEST_F(TagKeyTest, ExpressionKeys) {
  // Ten bytes of name, blanks included, and eight date digits make up the length of 18.
  EXPECT_EQ(Key("UPPER(NAME)+DTOS(BORN)", false, 'C', 18, true), "SMITH     19940131");
  EXPECT_EQ(Key("QTY*2", false, 'N', 12, true), Decimal("84"));
  EXPECT_EQ(Key("QTY*2", true, 'N', 8, false), Double(84));
  EXPECT_EQ(Key("(QTY)", true, 'N', 8, false), Double(42));
  EXPECT_EQ(Key("BORN+1", true, 'D', 8, true), Double(2449385));
  // TRIM leaves the five letters of Smith, and the key is filled out with blanks to the tag's ten
  // bytes.
  EXPECT_EQ(Key("TRIM(NAME)", false, 'C', 10, true), "Smith     ");
}

TEST_F(TagKeyTest, ForCondition) {
  bool inFor = false;
  EXPECT_EQ(Key("NAME", false, 'C', 10, true, "QTY > 5", &inFor), "Smith     ");
  EXPECT_TRUE(inFor);
  // With QTY at 42 the condition is false, yet the key bytes are still built; it is the caller who
  // must look at the flag.
  EXPECT_EQ(Key("NAME", false, 'C', 10, true, "QTY > 50", &inFor), "Smith     ");
  EXPECT_FALSE(inFor);
  EXPECT_EQ(Key("NAME", false, 'C', 10, true, "OK .AND. DELETED()", &inFor), "Smith     ");
  EXPECT_FALSE(inFor);
  // Byte 0 of the record is the deletion mark. It was blank above, which made DELETED() false
  // although OK is true.
  record_[0] = '*';
  EXPECT_EQ(Key("NAME", false, 'C', 10, true, "OK .AND. DELETED()", &inFor), "Smith     ");
  EXPECT_TRUE(inFor);
}

TEST_F(TagKeyTest, KeyThatCannotBeBuiltFails) {
  // The probe takes the character branch; this record takes the one the library lacks.
  EXPECT_EQ(Key("IIF(QTY > 50, LEFT(NAME, 1) + ABS(1), NAME)", false, 'C', 10, true), "Smith     ");
  // With 42 the condition chose NAME and the key was built. With 99 the other branch runs, so
  // set-up still succeeds and the failure appears when the key is built.
  SetField("QTY", "99");
  EXPECT_EQ(Key("IIF(QTY > 50, LEFT(NAME, 1) + ABS(1), NAME)", false, 'C', 10, true),
            "error " + std::to_string(ErrKeyBuildFailed));
}

TEST_F(TagKeyTest, OnlyMdxTagsDescend) {
  TagKey tagKey;
  for (bool isMdx : {true, false}) {
    const TagKeyHeader header{"NAME", nullptr, false, 'C', 10, true};
    // The null builder does no harm here because NAME is a plain field.
    ASSERT_EQ(SetUpTagKey(header, fields_.data(), static_cast<uint16_t>(fields_.size()), isMdx, ld_, nullptr, &tagKey),
              ResultOk);
    // The header asks for descending order in both rounds, and the ndx round must ignore it.
    EXPECT_EQ(tagKey.order.descending, isMdx);
    ReleaseTagKey(&tagKey);
  }
}

TEST_F(TagKeyTest, NoExpressionService) {
  const TagKeyHeader header{"UPPER(NAME)", nullptr, false, 'C', 10, false};
  TagKey tagKey;
  EXPECT_EQ(SetUpTagKey(header, fields_.data(), static_cast<uint16_t>(fields_.size()), true, ld_, nullptr, &tagKey),
            ErrNotSupported);
  // A field key needs none.
  const TagKeyHeader field{"NAME", nullptr, false, 'C', 10, false};
  EXPECT_EQ(SetUpTagKey(field, fields_.data(), static_cast<uint16_t>(fields_.size()), true, ld_, nullptr, &tagKey),
            ResultOk);
  ReleaseTagKey(&tagKey);
}

}  // namespace
