/*
 * Splits an expression text into tokens in one pass. Run skips blanks and calls Next, which picks
 * a reader by the first character; the reader moves pos_ past what it took and builds the token
 * through Make, giving it a pointer into the source text and a length. Two further pieces of state
 * steer the reading: count_ tells whether a token came before, and inBrackets_ makes ] end a
 * string or date literal. Short of the end, every reader takes at least one character, so the loop
 * cannot stand still.
 */
#include "expr/lexer.h"

#include <cstdint>
#include <cstring>

#include "expr/keyword_table.h"
#include "lgx01.h"

namespace {

// In the order of the token kinds from TokEol to TokUnknown. The assert below checks the number of
// names, not their order.
const char* const kKindNames[] = {
    "eol", "id", "Aid", "Udf", "num", "snum", "str", "strA", "strQ", "strC", "ArStr", "ArText", "T",      "F",
    ">",   "<",  ">=",  "<=",  "==",  "<>",   "$",   "=",    "+",    ",",    "(",     ")",      "@",      "/",
    "**",  "[",  "]",   "\\",  "|",   ";",    ".id", ":",    "-",    "*",    "->",    "{}",     "unknown"};
static_assert(sizeof kKindNames / sizeof kKindNames[0] == TokUnknown - TokEol + 1);

constexpr int kMaxTokensBeforeEnd = kMaxExprTokens - 1;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

class Lexer {
 public:
  Lexer(const char* text, uint32_t ld) : s_(text), ld_(ld) {}

  int Run(ExprToken* out) {
    int count = 0;
    for (;;) {
      while (s_[pos_] == ' ') ++pos_;
      ExprToken t = Next();
      // In the last free slot, whatever token was read becomes the end marker, so the array is
      // never left without one.
      if (count == kMaxTokensBeforeEnd) t.kind = TokEol;
      out[count++] = t;
      count_ = count;
      if (t.kind == TokEol) return count;
    }
  }

 private:
  unsigned char At(size_t i) const { return static_cast<unsigned char>(s_[i]); }
  // The test for NUL keeps the letter loops from running past the end of the text, whatever the
  // language driver answers for it.
  bool IsLetter(unsigned char c) const { return c != 0 && lgx01::IsLetter(ld_, c); }
  bool IsLetterOrDigit(unsigned char c) const { return c != 0 && lgx01::IsLetterOrDigit(ld_, c); }

  // Token lengths are 16-bit: a longer token keeps its start and reports the longest length.
  ExprToken Make(int kind, size_t start, size_t length, uint16_t flags = 0) {
    if (length > INT16_MAX) length = INT16_MAX;
    return ExprToken{static_cast<int16_t>(kind), static_cast<int16_t>(length), s_ + start, flags};
  }
  ExprToken Single(int kind) {
    ExprToken t = Make(kind, pos_, 1);
    ++pos_;
    return t;
  }
  ExprToken Pair(int kind) {
    ExprToken t = Make(kind, pos_, 2);
    pos_ += 2;
    return t;
  }

  ExprToken Next() {
    const unsigned char c = At(pos_);
    if (c == 0) return Make(TokEol, pos_, 0);
    if (c == '_' || c == '~' || IsLetter(c)) return Identifier();
    if (IsDigit(c) || (c == '.' && IsDigit(At(pos_ + 1)))) return Number();
    if (c == '\'') return String(TokStrA, '\'');
    if (c == '"') return String(TokStrQ, '"');
    if (c == ':') {
      // A colon opens a colon-delimited string unless it ends the text or directly follows a
      // letter, as in a:b, where it is a token of its own. count_ > 0 makes sure that there is a
      // character before it.
      const bool colonToken = At(pos_ + 1) == 0 || (count_ > 0 && IsLetter(At(pos_ - 1)));
      return colonToken ? Single(TokColon) : String(TokStrC, ':');
    }
    if (c == '.') return IsLetter(At(pos_ + 1)) ? DottedWord() : Single(TokArText);
    if (c == '{') return DateLiteral();
    return Operator(c);
  }

  ExprToken Identifier() {
    const size_t start = pos_++;
    while (At(pos_) == '_' || IsLetterOrDigit(At(pos_))) ++pos_;
    const size_t length = pos_ - start;
    if (length <= static_cast<size_t>(kMaxKeywordLookup)) {
      char name[kMaxKeywordLookup + 1];
      std::memcpy(name, s_ + start, length);
      name[length] = '\0';
      lgx01::UpperText(ld_, name);
      const int keyword = LookUpKeyword(name, KeywordFunction | KeywordOperator);
      // A keyword wins whatever follows it. The token covers the text as written, not the
      // upper-case copy.
      if (keyword >= 0) return Make(keyword, start, length, kTokenFunctionFlag);
    }
    // Looks past blanks without moving pos_: the bracket decides the kind of the name but is
    // itself read as the next token.
    size_t peek = pos_;
    while (At(peek) == ' ') ++peek;
    const int kind = At(peek) == '(' ? TokUdf : At(peek) == '[' ? TokAid : TokId;
    return Make(kind, start, length);
  }

  ExprToken Number() {
    const size_t start = pos_;
    int b = 0, d = 0, p = 0;
    while (IsDigit(At(pos_))) {
      ++pos_;
      ++b;
    }
    if (At(pos_) == '.') {
      p = 1;
      const unsigned char next = At(pos_ + 1);
      // The point belongs to the number only before a digit, an exponent, a blank or the end of
      // the text. In 5.AND.6 it is left for the operator word.
      if (IsDigit(next) || next == 'E' || next == 'e') {
        ++pos_;
        while (IsDigit(At(pos_))) {
          ++pos_;
          ++d;
        }
      } else if (next == ' ' || next == 0) {
        ++pos_;
      }
    }
    int kind = TokNum;
    int width = b + d + p, decimals = d;
    if (At(pos_) == 'E' || At(pos_) == 'e') {
      kind = TokSnum;
      ++pos_;
      bool negative = false;
      if (At(pos_) == '+' || At(pos_) == '-') negative = At(pos_++) == '-';
      int x = 0;
      while (IsDigit(At(pos_))) {
        if (x < 10000) x = x * 10 + (At(pos_) - '0');
        ++pos_;
      }
      if (!negative) {
        // A positive exponent uses up the decimals: 1.5E3 has width 1 + 3 = 4 and no decimals, as
        // in 1500, while 1.25E1 keeps width 4 and has 2 - 1 = 1 decimal, as in 12.5.
        if (d < x) {
          width = b + x;
          decimals = 0;
        } else {
          decimals = d - x;
        }
      } else {
        width = x < b ? b + d + p : x;
        decimals = d + x;
      }
    }
    // Width and decimals get seven bits each in the flags, hence the limit. For 12.34 they are 5
    // and 2, giving 5 << 2 | 2 << 9 = 1044.
    if (width > 127) width = 127;
    if (decimals > 127) decimals = 127;
    const uint16_t flags = static_cast<uint16_t>(width << 2 | decimals << 9);
    return Make(kind, start, pos_ - start, flags);
  }

  ExprToken String(int kind, char delimiter) {
    const size_t open = pos_;
    size_t i = open + 1;
    while (s_[i] != 0 && s_[i] != delimiter && !(inBrackets_ && s_[i] == ']')) ++i;
    if (s_[i] == delimiter) {
      pos_ = i + 1;
      return Make(kind, open + 1, i - open - 1);
    }
    // Not closed: the token keeps its opening delimiter, and a ] that stopped it is left for the
    // next token.
    pos_ = i;
    return Make(TokArStr, open, i - open);
  }

  ExprToken DottedWord() {
    const size_t start = pos_;
    size_t i = pos_ + 1;
    while (IsLetter(At(i))) ++i;
    const size_t letters = i - start - 1;
    if (At(i) == '.' && letters <= 3) {
      if (letters == 1) {
        const unsigned upper = lgx01::ToUpper(ld_, At(start + 1));
        if (upper == 'T' || upper == 'Y' || upper == 'F' || upper == 'N') {
          pos_ = i + 1;
          return Make(upper == 'T' || upper == 'Y' ? TokTrue : TokFalse, start + 1, 1);
        }
      } else {
        char word[6];
        std::memcpy(word, s_ + start, letters + 2);
        word[letters + 2] = '\0';
        lgx01::UpperText(ld_, word);
        const int keyword = LookUpKeyword(word, KeywordFunction | KeywordOperator);
        if (keyword >= 0) {
          pos_ = i + 1;
          return Make(keyword, start + 1, letters);
        }
      }
    }
    // A closing dot is not taken here: .X. gives .X as TokDotId, and reading goes on at the second
    // dot.
    pos_ = i;
    return Make(TokDotId, start, i - start);
  }

  // The end of a quoted part that starts at i, or 0 when it is not closed.
  size_t ClosingOf(size_t i) const {
    const char close = s_[i] == '[' ? ']' : s_[i];
    for (size_t j = i + 1; s_[j] != 0; ++j) {
      if (s_[j] == close) return j;
    }
    return 0;
  }

  ExprToken DateLiteral() {
    const size_t open = pos_;
    int depth = 1;
    size_t i = open + 1;
    while (s_[i] != 0) {
      const char c = s_[i];
      if (inBrackets_ && c == ']') break;
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        if (--depth == 0) {
          pos_ = i + 1;
          return Make(TokDate, open + 1, i - open - 1);
        }
      } else if (c == '\'' || c == '"' || c == '[') {
        // A } inside a closed quoted part does not end the literal. A quote that is never closed
        // counts as an ordinary character.
        const size_t close = ClosingOf(i);
        if (close != 0) {
          i = close + 1;
          continue;
        }
      }
      ++i;
    }
    // pos_ still stands on the {, so this takes that one character and the text after it is read
    // again as ordinary tokens.
    return Single(TokArText);
  }

  ExprToken Operator(unsigned char c) {
    const unsigned char next = At(pos_ + 1);
    switch (c) {
      case '#': return Single(TokNotEqual);
      case '$': return Single(TokContains);
      case '+': return Single(TokPlus);
      case ',': return Single(TokComma);
      case '(': return Single(TokOpen);
      case ')': return Single(TokClose);
      case '@': return Single(TokAt);
      case '/': return Single(TokSlash);
      case '^': return Single(TokPower);
      case '\\': return Single(TokBackslash);
      case '|': return Single(TokBar);
      case ';': return Single(TokSemicolon);
      case '[': inBrackets_ = true; return Single(TokOpenBracket);
      case ']': inBrackets_ = false; return Single(TokCloseBracket);
      case '=':
        if (next == '=') return Pair(TokExactEqual);
        if (next == '>') return Pair(TokGreaterEqual);
        if (next == '<') return Pair(TokLessEqual);
        return Single(TokEqual);
      case '<':
        if (next == '>') return Pair(TokNotEqual);
        if (next == '=') return Pair(TokLessEqual);
        return Single(TokLess);
      case '>': return next == '=' ? Pair(TokGreaterEqual) : Single(TokGreater);
      case '*': return next == '*' ? Pair(TokPower) : Single(TokStar);
      case '-': return next == '>' ? Pair(TokArrow) : Single(TokMinus);
      default: return Single(TokArText);
    }
  }

  const char* s_;
  uint32_t ld_;
  size_t pos_ = 0;
  int count_ = 0;
  bool inBrackets_ = false;
};

}  // namespace

int TokenizeExpression(const char* text, uint32_t ld, ExprToken* tokens) { return Lexer(text, ld).Run(tokens); }

const char* TokenKindName(int kind) {
  // Keyword kinds are table indexes from 0, so the two ranges of kinds must not overlap.
  if (kind >= 0 && kind < kKeywordCount) return kKeywords[kind].name;
  if (kind >= TokEol && kind <= TokUnknown) return kKindNames[kind - TokEol];
  return "?";
}
