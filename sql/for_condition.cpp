/*
 * Reads a condition made of a field, an operator and a constant, and decides whether a query's
 * constraint makes it true for every row that passes. ParseForCondition fills the ForCondition
 * that Implies later tests a constraint against. Both answer false in doubt: a false from Implies
 * costs at most a faster plan, while a wrong true would let a query miss rows.
 */
#include "for_condition.h"

#include <cctype>
#include <cstdlib>

namespace orvalsql {
namespace {

using Op = ForCondition::Op;

void SkipBlanks(std::string_view s, size_t* at) {
  while (*at < s.size() && s[*at] == ' ') ++*at;
}

bool ParseOp(std::string_view s, size_t* at, Op* op) {
  const std::string_view rest = s.substr(*at);
  struct Token {
    std::string_view text;
    Op op;
  };
  // Longer tokens first, so that "<=" is not read as "<".
  static constexpr Token kTokens[] = {{"==", Op::Equal}, {"<=", Op::LessEqual}, {">=", Op::GreaterEqual},
                                      {"=", Op::Equal},  {"<", Op::Less},       {">", Op::Greater}};
  for (const Token& t : kTokens) {
    if (rest.substr(0, t.text.size()) == t.text) {
      *op = t.op;
      *at += t.text.size();
      return true;
    }
  }
  return false;
}

// [+-] digits [. digits], or [+-] . digits.
bool ParseNumber(std::string_view s, double* number) {
  size_t at = 0, digits = 0;
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
  for (; at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])); ++at) ++digits;
  if (at < s.size() && s[at] == '.')
    for (++at; at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])); ++at) ++digits;
  // The scan must reach the end of the text, so "1E3" and "5 .AND. X" are refused, as are "+" and
  // "." for having no digit.
  if (digits == 0 || digits > 30 || at != s.size()) return false;
  *number = std::strtod(std::string(s).c_str(), nullptr);
  return true;
}

bool Holds(double v, Op op, double w) {
  switch (op) {
    case Op::Equal: return v == w;
    case Op::Less: return v < w;
    case Op::LessEqual: return v <= w;
    case Op::Greater: return v > w;
    case Op::GreaterEqual: return v >= w;
  }
  return false;
}

}  // namespace

// The output is filled as parsing goes on, so after a false it may hold a field and an operator
// and must not be used.
bool ParseForCondition(std::string_view s, ForCondition* c) {
  size_t at = 0;
  SkipBlanks(s, &at);
  const size_t start = at;
  if (at >= s.size() || !(std::isalpha(static_cast<unsigned char>(s[at])) || s[at] == '_')) return false;
  while (at < s.size() && (std::isalnum(static_cast<unsigned char>(s[at])) || s[at] == '_')) ++at;
  c->field = std::string(s.substr(start, at - start));
  SkipBlanks(s, &at);
  if (!ParseOp(s, &at, &c->op)) return false;
  SkipBlanks(s, &at);
  size_t end = s.size();
  while (end > at && s[end - 1] == ' ') --end;
  const std::string_view constant = s.substr(at, end - at);
  if (!constant.empty() && (constant.front() == '"' || constant.front() == '\'')) {
    // Three characters are two quotes and one between them; an empty constant is refused here, and
    // inside.back() below relies on that.
    if (c->op != Op::Equal || constant.size() < 3 || constant.back() != constant.front()) return false;
    const std::string_view inside = constant.substr(1, constant.size() - 2);
    for (char ch : inside)
      if (ch == constant.front() || static_cast<unsigned char>(ch) < ' ' || static_cast<unsigned char>(ch) >= 0x7F)
        return false;
    // Compared without SET EXACT, "=" asks only that the field begin with the text; a trailing
    // blank would make that and the exact comparison differ.
    if (inside.back() == ' ') return false;
    c->text = true;
    c->value = std::string(inside);
    return true;
  }
  c->text = false;
  return ParseNumber(constant, &c->number);
}

bool Implies(unsigned char op, sqlite3_value* value, const ForCondition& c) {
  if (c.text) {
    // The column's text equal to the constant: the field holds it, padded with blanks, which
    // both the exact and the prefix comparison take.
    if (op != SQLITE_INDEX_CONSTRAINT_EQ || sqlite3_value_type(value) != SQLITE_TEXT) return false;
    const std::string_view v(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                             static_cast<size_t>(sqlite3_value_bytes(value)));
    return v == c.value;
  }
  const int type = sqlite3_value_numeric_type(value);
  // Text that looks like a number, such as '12', counts as one; NULL, a BLOB or other text proves
  // nothing.
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false;
  const double v = sqlite3_value_double(value), w = c.number;
  switch (op) {
    // The column can only be v itself, so the condition is simply tested on it: = 7 implies > 5.
    case SQLITE_INDEX_CONSTRAINT_EQ: return Holds(v, c.op, w);
    // Each passing value lies above v, so v may equal the constant: > 5 implies both > 5 and >= 5.
    // A lower bound never implies an upper one or an equality.
    case SQLITE_INDEX_CONSTRAINT_GT: return (c.op == Op::Greater || c.op == Op::GreaterEqual) && v >= w;
    // Here v itself passes, so a strict condition needs v strictly above the constant: >= 5 does
    // not imply > 5, but >= 6 does.
    case SQLITE_INDEX_CONSTRAINT_GE: return (c.op == Op::Greater && v > w) || (c.op == Op::GreaterEqual && v >= w);
    // Upper bounds mirror the lower ones: < 5 implies < 5 and <= 5, while <= 5 implies <= 5 but
    // not < 5.
    case SQLITE_INDEX_CONSTRAINT_LT: return (c.op == Op::Less || c.op == Op::LessEqual) && v <= w;
    case SQLITE_INDEX_CONSTRAINT_LE: return (c.op == Op::Less && v < w) || (c.op == Op::LessEqual && v <= w);
    default: return false;
  }
}

}  // namespace orvalsql
