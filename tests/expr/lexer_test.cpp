/*
 * Runs expression texts through TokenizeExpression and compares the tokens with a readable
 * rendering. Tokens() does both steps and leaves the raw tokens and their count in the fixture,
 * where a test can then check flags, widths, decimals and lengths. Each call overwrites them, so
 * such checks must follow the call they belong to.
 */
#include "expr/lexer.h"

#include <gtest/gtest.h>

#include <string>

#include "expr_fixture.h"

namespace {

class LexerTest : public ExprTest {
 protected:
  // "kind:text" per token, blank-separated; the final eol is left out.
  std::string Tokens(const std::string& text) {
    // The count includes the closing TokEol, so it is 1 even for an empty text and the last index
    // below is valid.
    count_ = TokenizeExpression(text.c_str(), ld_, tokens_);
    std::string out;
    for (int i = 0; i < count_ - 1; ++i) {
      if (!out.empty()) out += ' ';
      out += std::string(TokenKindName(tokens_[i].kind)) + ":" + std::string(tokens_[i].text, tokens_[i].length);
    }
    EXPECT_EQ(tokens_[count_ - 1].kind, TokEol);
    return out;
  }
  ExprToken tokens_[kMaxExprTokens];
  int count_ = 0;
};

TEST_F(LexerTest, NamesKeywordsAndAbbreviations) {
  EXPECT_EQ(Tokens("subs(name,1,3)"), "SUBSTR:subs (:( id:name ,:, num:1 ,:, num:3 ):)");
  EXPECT_EQ(tokens_[0].flags & kTokenFunctionFlag, kTokenFunctionFlag);
  EXPECT_EQ(tokens_[2].flags, 0);
  // DAT is too short to abbreviate DATE, so the parenthesis after it makes it a user function.
  EXPECT_EQ(Tokens("DAT(1)"), "Udf:DAT (:( num:1 ):)");
  EXPECT_EQ(Tokens("DATE RECN"), "DATE:DATE RECNO:RECN");
  EXPECT_EQ(Tokens("arr [1]"), "Aid:arr [:[ num:1 ]:]");
  EXPECT_EQ(Tokens("f  (x)"), "Udf:f (:( id:x ):)");
  EXPECT_EQ(Tokens("_a1~ ~b"), "id:_a1 id:~ id:~b");
  EXPECT_EQ(Tokens("ABCDEFGHIJKLMNOPQ"), "id:ABCDEFGHIJKLMNOPQ");  // too long to be looked up
  EXPECT_EQ(Tokens("SUBSTRINGXYZABCD"), "id:SUBSTRINGXYZABCD");
}

TEST_F(LexerTest, LettersFollowTheLanguageDriver) {
  // 0x81 is u-umlaut in code page 437: a letter, so it starts and continues names.
  EXPECT_EQ(Tokens("\x81"
                   "ber+x\x81"),
            "id:\x81"
            "ber +:+ id:x\x81");
  // The literal is split because b and e are hex digits and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(Tokens("\x81"
                   "ber(a)"),
            "Udf:\x81"
            "ber (:( id:a ):)");
  EXPECT_EQ(Tokens("\xb0"), "ArText:\xb0");  // a box-drawing character is no letter
}

TEST_F(LexerTest, DottedWords) {
  EXPECT_EQ(Tokens(".t. .T. .y. .Y. .n. .N. .f. .F."), "T:t T:T T:y T:Y F:n F:N F:f F:F");
  // The closing dot joins a word only if the whole is a known logical or operator; otherwise it is
  // left as a token of its own.
  EXPECT_EQ(Tokens(".x."), ".id:.x ArText:.");
  EXPECT_EQ(Tokens(".and. .Or. .NOT."), ".AND.:and .OR.:Or .NOT.:NOT");
  EXPECT_EQ(Tokens(".andx."), ".id:.andx ArText:.");
  EXPECT_EQ(Tokens(".xy."), ".id:.xy ArText:.");
  EXPECT_EQ(Tokens(".abc"), ".id:.abc");
  EXPECT_EQ(Tokens(". ."), "ArText:. ArText:.");
}

// With an exponent, the decimals are the written ones minus the exponent, but not below zero:
// 123.45E-2 has 2 + 2 = 4, and 1.5E3 has none.
TEST_F(LexerTest, NumbersCarryWidthAndDecimals) {
  struct Case {
    const char* text;
    int kind, width, decimals;
    int length;
  } cases[] = {
      {"12", TokNum, 2, 0, 2},    {"12.", TokNum, 3, 0, 3},     {"12.5", TokNum, 4, 1, 4},
      {".5", TokNum, 2, 1, 2},    {"1.5E3", TokSnum, 4, 0, 5},  {"123.45E-2", TokSnum, 6, 4, 9},
      {"1E3", TokSnum, 4, 0, 3},  {"1.25e1", TokSnum, 4, 1, 6}, {"5e-3", TokSnum, 3, 3, 4},
      {"1.E2", TokSnum, 3, 0, 4}, {"1e", TokSnum, 1, 0, 2},     {"12.x", TokNum, 3, 0, 2},
  };
  for (const Case& c : cases) {
    Tokens(c.text);
    EXPECT_EQ(tokens_[0].kind, c.kind) << c.text;
    EXPECT_EQ(TokenWidth(tokens_[0]), c.width) << c.text;
    EXPECT_EQ(TokenDecimals(tokens_[0]), c.decimals) << c.text;
    EXPECT_EQ(tokens_[0].length, c.length) << c.text;
  }
  // The dot goes to the operator, yet the number's width still counts it and stays 2.
  EXPECT_EQ(Tokens("1.AND.2"), "num:1 .AND.:AND num:2");
  EXPECT_EQ(TokenWidth(tokens_[0]), 2);
}

TEST_F(LexerTest, WidthAndDecimalsClipTo127) {
  const std::string digits(200, '7');
  Tokens(digits + "." + digits);
  EXPECT_EQ(tokens_[0].kind, TokNum);
  EXPECT_EQ(TokenWidth(tokens_[0]), 127);
  EXPECT_EQ(TokenDecimals(tokens_[0]), 127);
  // Only width and decimals are clipped; the length covers all 200 + 1 + 200 characters.
  EXPECT_EQ(tokens_[0].length, 401);
  Tokens("1E99999999");
  EXPECT_EQ(TokenWidth(tokens_[0]), 127);
  Tokens("1.5E-99999999");
  EXPECT_EQ(TokenDecimals(tokens_[0]), 127);
}

TEST_F(LexerTest, Strings) {
  EXPECT_EQ(Tokens("'ab c' \"x'y\""), "strA:ab c strQ:x'y");
  EXPECT_EQ(Tokens("'abc"), "ArStr:'abc");
  EXPECT_EQ(Tokens("\"abc"), "ArStr:\"abc");
  // Inside brackets an unclosed quote runs only up to the closing bracket, which remains a token.
  EXPECT_EQ(Tokens("[it's]"), "[:[ id:it ArStr:'s ]:]");
  EXPECT_EQ(Tokens("['a] 'b]'"), "[:[ ArStr:'a ]:] strA:b]");
  EXPECT_EQ(Tokens("''"), "strA:");
}

// A colon directly after a name stands alone, but after a blank it opens a string that needs a
// closing colon.
TEST_F(LexerTest, Colons) {
  EXPECT_EQ(Tokens(":my field: + 1"), "strC:my field +:+ num:1");
  EXPECT_EQ(Tokens("A:B"), "id:A ::: id:B");
  EXPECT_EQ(Tokens("A :B:"), "id:A strC:B");
  EXPECT_EQ(Tokens("A:"), "id:A :::");
  EXPECT_EQ(Tokens(":"), ":::");
  EXPECT_EQ(Tokens(":abc"), "ArStr::abc");
  EXPECT_EQ(Tokens("1:2"), "num:1 ArStr::2");
}

// Braces nest, and one inside a closed pair of quotes does not count. Without a matching brace,
// the opening one becomes a single ArText and the rest is read as usual.
TEST_F(LexerTest, DateLiterals) {
  EXPECT_EQ(Tokens("{12/31/94}"), "{}:12/31/94");
  EXPECT_EQ(Tokens("{12/31/94"), "ArText:{ num:12 /:/ num:31 /:/ num:94");
  EXPECT_EQ(Tokens("{a{b}c}+1"), "{}:a{b}c +:+ num:1");
  EXPECT_EQ(Tokens("{'}'}"), "{}:'}'");
  EXPECT_EQ(Tokens("{'x}"), "{}:'x");
  EXPECT_EQ(Tokens("[{1]}"), "[:[ ArText:{ num:1 ]:] ArText:}");
}

TEST_F(LexerTest, Operators) {
  EXPECT_EQ(Tokens("a=>b a=<b a#b"), "id:a >=:=> id:b id:a <=:=< id:b id:a <>:# id:b");
  EXPECT_EQ(Tokens("<> <= >= == = < >"), "<>:<> <=:<= >=:>= ==:== =:= <:< >:>");
  EXPECT_EQ(Tokens("** ^ * - -> $ + , @ / \\ | ;"), "**:** **:^ *:* -:- ->:-> $:$ +:+ ,:, @:@ /:/ \\:\\ |:| ;:;");
  // Only blanks separate tokens silently; a tab becomes a token.
  EXPECT_EQ(Tokens("a\tb"), "id:a ArText:\t id:b");
  EXPECT_EQ(Tokens("&x ? !"), "ArText:& id:x ArText:? ArText:!");
}

TEST_F(LexerTest, EmptyTextIsOnlyTheEnd) {
  EXPECT_EQ(Tokens(""), "");
  EXPECT_EQ(count_, 1);
  EXPECT_EQ(Tokens("    "), "");
  EXPECT_EQ(count_, 1);
}

TEST_F(LexerTest, LongTextIsCutAfter249Tokens) {
  std::string text = "A";
  for (int i = 1; i < 300; ++i) text += "+A";
  Tokens(text);
  // The 599 tokens of the text are cut to 249, which leaves the last slot for TokEol.
  EXPECT_EQ(count_, kMaxExprTokens);
  EXPECT_EQ(tokens_[248].kind, TokId);
  EXPECT_EQ(tokens_[249].kind, TokEol);
  // One name plus 124 pairs makes 249, so nothing is cut at this size.
  text = "A";
  for (int i = 1; i < 125; ++i) text += "+A";  // exactly 249 tokens
  Tokens(text);
  EXPECT_EQ(count_, kMaxExprTokens);
  EXPECT_EQ(tokens_[248].kind, TokId);
}

TEST_F(LexerTest, TokenLengthsStayWithinSixteenBits) {
  const std::string text = "'" + std::string(40000, 'x') + "'";
  Tokens(text);
  EXPECT_EQ(tokens_[0].kind, TokStrA);
  EXPECT_EQ(tokens_[0].length, INT16_MAX);
}

}  // namespace
