// The key range a plan in key order walks, made from the values SQLite hands xFilter for the
// constraints the plan took. SQLite checks every constraint again on the rows it gets, so the
// range may hold more records than the constraints let through but never fewer: where a value
// does not map onto keys exactly (a number rounded into a decimal key, a text with characters
// the key order sorts otherwise than SQLite) the bound is widened or left open.
#pragma once
#include <optional>

#include "key_orders.h"
#include "orval/cursor.h"
#include "orval/text_decoder.h"
#include "sqlite_api.h"

namespace orvalsql {

// The constraints of a plan in key order, in the order their values come to xFilter.
enum class KeyConstraint { Equal, Low, High, Like, Glob };

struct KeyRange {
  bool nothing = false;  // no record can pass
  std::optional<orval::KeyBound> low, high;
  void Narrow(KeyRange other);
};

// The range that one constraint's value allows in the order's keys.
KeyRange RangeOf(const KeyOrder& order, KeyConstraint constraint, sqlite3_value* value,
                 const orval::TextDecoder& decoder, const KeyCollation& collation);

// The part of a LIKE or GLOB pattern every matching text begins with, as the order's keys hold
// it (upper-cased for an UPPER key): up to its first wildcard, and for LIKE, which matches ASCII
// letters of either case, its first letter when the key keeps the case; also up to its first
// character outside ASCII or below the blank, whose place in key order may differ.
std::string PatternPrefix(std::string_view pattern, bool like, bool upperKey);

}  // namespace orvalsql
