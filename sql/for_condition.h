// The FOR conditions of tags that the module can reason about: one field compared with a
// constant,
//   FIELD op NUMBER     op one of = == < <= > >=, for a numeric field
//   FIELD = "TEXT"      or 'TEXT', printable ASCII without trailing blanks, for a character field
// with blanks around the parts and the field's name in any letter case. A tag with such a
// condition holds the records it is true for, so it may answer a query whose constraints imply
// it; any other condition is never reasoned about.
#pragma once
#include <string>
#include <string_view>

#include "sqlite_api.h"

namespace orvalsql {

struct ForCondition {
  enum class Op { Equal, Less, LessEqual, Greater, GreaterEqual };
  std::string field;  // as written
  Op op = Op::Equal;
  bool text = false;  // text holds the constant; else number
  std::string value;
  double number = 0;
};

bool ParseForCondition(std::string_view expression, ForCondition* condition);

// Whether every row that passes the SQL constraint "column op value" (op one of SQLite's
// SQLITE_INDEX_CONSTRAINT_EQ, GT, GE, LT, LE) is a record the condition on that column holds for.
bool Implies(unsigned char op, sqlite3_value* value, const ForCondition& condition);

}  // namespace orvalsql
