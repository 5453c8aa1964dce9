// The tokens of an expression text. Kinds 0..96 are keyword indexes (keyword_table.h);
// the kinds from 97 on name every other token.
#pragma once
#include <cstdint>

constexpr int kMaxExprTokens = 250;  // the end marker included

enum TokenKind : int16_t {
  TokEol = 97,
  TokId = 98,       // a name, not a keyword, not followed by ( or [
  TokAid = 99,      // a name followed by [
  TokUdf = 100,     // a name followed by (
  TokNum = 101,     // a number without exponent
  TokSnum = 102,    // a number with an exponent
  TokStr = 103,     // never produced
  TokStrA = 104,    // 'text'
  TokStrQ = 105,    // "text"
  TokStrC = 106,    // :name:
  TokArStr = 107,   // an unterminated string
  TokArText = 108,  // & and any character that starts no token
  TokTrue = 109,    // .T. .Y.
  TokFalse = 110,   // .F. .N.
  TokGreater = 111,
  TokLess = 112,
  TokGreaterEqual = 113,
  TokLessEqual = 114,
  TokExactEqual = 115,
  TokNotEqual = 116,
  TokContains = 117,
  TokEqual = 118,
  TokPlus = 119,
  TokComma = 120,
  TokOpen = 121,
  TokClose = 122,
  TokAt = 123,
  TokSlash = 124,
  TokPower = 125,
  TokOpenBracket = 126,
  TokCloseBracket = 127,
  TokBackslash = 128,
  TokBar = 129,
  TokSemicolon = 130,
  TokDotId = 131,  // a dotted word that is none of .T. .F. .AND. ...
  TokColon = 132,
  TokMinus = 133,
  TokStar = 134,
  TokArrow = 135,    // ->
  TokDate = 136,     // {date}
  TokUnknown = 137,  // never produced
};

// flags: bit 1 marks a keyword that names a function; a number token carries its width in
// bits 2-8 and its decimals in bits 9-15.
constexpr uint16_t kTokenFunctionFlag = 0x0002;

struct ExprToken {
  int16_t kind;
  int16_t length;    // characters of the token text
  const char* text;  // inside the expression text, not a copy
  uint16_t flags;
};

inline int TokenWidth(const ExprToken& t) { return t.flags >> 2 & 0x7F; }
inline int TokenDecimals(const ExprToken& t) { return t.flags >> 9 & 0x7F; }
// The printable name of a kind (a keyword's name, "eol", "->", ...).
const char* TokenKindName(int kind);
