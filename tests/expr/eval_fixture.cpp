/*
 * Prepares a record and a running engine for each evaluation test, then takes expression texts
 * through the whole chain: compile into buffer_, pack into program_, evaluate against record_,
 * print the result cell. g_eval is shared global state: SetUp fills it, tests may alter it between
 * evaluations, and TearDown clears it. The engine has to be started before the first Eval, which
 * uses its string pool.
 */
#include "eval_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "expr/expr_globals.h"
#include "expr/string_pool.h"

void EvalTest::SetUp() {
  ExprTest::SetUp();
  ASSERT_EQ(StartExpressionEngine(nullptr), ExprOk);
  // The record ends where the furthest field ends, whatever order the fields are listed in.
  uint16_t length = 0;
  for (const FieldDesc& f : fields_) length = std::max<uint16_t>(length, static_cast<uint16_t>(f.offset + f.units1));
  record_.assign(length, ' ');
  SetField("NAME", "Smith");
  SetField("AMOUNT", "    123.45");
  SetField("QTY", "   42");
  SetField("BIRTH", "19940131");
  SetField("PAID", "T");
  SetField("DATE", "abc");
  SetField("RECN", "  12");
  SetField("RATE", "      2.5000");
  SetField("A", "T");
  SetField("B", "F");
  SetField("C", "t");
  SetField("X", "   7");
  SetField("Y", "   3");
  SetField("Z", "  -2");
  g_eval = EvalContext{};
  g_eval.fields = fields_.data();
  g_eval.fieldCount = static_cast<uint16_t>(fields_.size());
  g_eval.fieldTable = &table_;
  g_eval.langDriver = ld_;
  g_eval.recordNumber = 7;
}

void EvalTest::TearDown() {
  StopExpressionEngine();
  g_eval = EvalContext{};
  ExprTest::TearDown();
}

void EvalTest::SetField(const char* name, const std::string& text) {
  for (const FieldDesc& f : fields_) {
    if (std::strcmp(f.name, name) != 0) continue;
    std::string padded = text;
    padded.resize(f.units1, ' ');
    record_.replace(f.offset, f.units1, padded);
    return;
  }
  ADD_FAILURE() << "no field " << name;
}

std::string EvalTest::Eval(const std::string& text) {
  result_ = nullptr;
  const ExprError e = CompileExpression(text.c_str(), Env(), &buffer_);
  if (e != ExprOk) return "error " + std::to_string(e);
  program_.assign(PackedSize(buffer_), 0);
  auto* program = reinterpret_cast<CompiledExpr*>(program_.data());
  PackCompiledExpr(buffer_, program);
  // Set on each call because a test may have resized record_ since the last one, which can move
  // its bytes.
  g_eval.record = reinterpret_cast<const uint8_t*>(record_.data());
  g_eval.recordLength = static_cast<uint16_t>(record_.size());
  // Drops the strings of the previous evaluation, so a string cell from an earlier Eval must not
  // be read after this.
  ResetStringPool();
  ExprError error = ExprOk;
  result_ = EvaluateExpression(program, &error);
  if (!result_) return "error " + std::to_string(error);
  return DescribeCell(*result_, &table_);
}

std::string DescribeCell(const ExprValue& cell, const FieldNameTable* table) {
  char text[64];
  switch (cell.type) {
    case TagInteger: return "int " + std::to_string(IntegerOf(cell));
    case TagFloat: std::snprintf(text, sizeof text, "float %.10Lg", FloatOf(cell)); return text;
    case TagLogical: return LogicalOf(cell) ? "true" : "false";
    case TagDate: {
      // DateToStoredText gives eight blanks for the blank date and also for the year 10000, so the
      // blank date is told apart first.
      if (DateOf(cell) == kBlankDate) return "date blank";
      // Eight characters are written without a terminator; the zeroed ninth byte supplies it.
      char stored[9] = {};
      DateToStoredText(DateOf(cell), stored);
      return std::string("date ") + stored;
    }
    case TagString: return "str '" + std::string(StringTextOf(cell), StringLengthOf(cell)) + "'";
    default:
      if (IsFieldRefTag(cell.type) && table) return std::string("ref ") + table->slots[FieldRefOf(cell).slot].name;
      return "tag " + std::to_string(cell.type);
  }
}
