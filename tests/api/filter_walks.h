// What filter tests compare: the records a cursor delivers, walked forward or backward, and
// the records the expression evaluator alone finds a condition true for.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "orval/cursor.h"
#include "orval/expression.h"

inline std::vector<uint32_t> WalkRecords(orval::Cursor& cursor, bool backward = false) {
  std::vector<uint32_t> out;
  orval::Status s = backward ? cursor.Last() : cursor.First();
  for (; s.ok(); s = backward ? cursor.Prior() : cursor.Next()) out.push_back(cursor.recordNumber());
  EXPECT_TRUE(s.Is(orval::Code::EndOfTable) || s.Is(orval::Code::BeginOfTable)) << s.ToString();
  return out;
}

// Walked in the cursor's order; the caller has cleared the filter.
inline std::vector<uint32_t> EvaluatedRecords(orval::Cursor& cursor, const std::string& condition) {
  std::unique_ptr<orval::Expression> e;
  EXPECT_TRUE(orval::Expression::Compile(cursor, condition, orval::NumberKeys::Double, &e).ok()) << condition;
  std::vector<uint32_t> out;
  if (!e) return out;
  for (orval::Status s = cursor.First(); s.ok(); s = cursor.Next()) {
    orval::ExpressionValue v;
    if (e->Evaluate(cursor, &v).ok() && v.boolean) out.push_back(cursor.recordNumber());
  }
  return out;
}
