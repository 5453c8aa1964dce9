// The engine's filter tree of a condition in the xBase expression language: the parts it can
// spell out as comparisons of fields or key expressions with constants, their AND, OR and NOT,
// blank tests and arithmetic, read by the same precedence as the driver's compiler; every other
// part stands in the tree as an opaque condition or value. The tree says no more than the
// condition does: a comparison whose constant the tree cannot give its exact meaning (a text
// longer than the field, a number of another type) becomes opaque. The driver's expression
// evaluator stays the judge of every record the tree does not decide.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "orval/cursor.h"
#include "orval/expression.h"
#include "services.h"

namespace orval {

struct ConditionContext {
  const std::vector<Field>* fields = nullptr;
  // String comparisons pad the shorter side with blanks (the driver's exact mode), rather than
  // comparing over the right side's length.
  bool exact = true;
  // The key type and key length of an expression's value; false when it has none.
  std::function<bool(const std::string& text, KeyType* type, uint16_t* length)> describe;
  // The engine's day number of a date literal (its text with the braces); false for a blank
  // date or a text that is none.
  std::function<bool(const std::string& literal, int32_t* day)> date;
};

// The tree block, or an empty one when the condition has no part the tree can spell out (or
// uses what the tree leaves to the evaluator as a whole: aliases, macros, bracket strings).
ORVAL_HOST_EXPORT std::vector<uint8_t> BuildConditionTree(const std::string& condition,
                                                          const ConditionContext& context);

}  // namespace orval
