// Evaluation tests: the expression fixture's fields over one record, the engine's work areas
// started, and helpers that compile, evaluate and print a result ("int 42", "str 'ab'",
// "error 163").
#pragma once
#include <string>
#include <vector>

#include "expr/eval_context.h"
#include "expr/evaluator.h"
#include "expr_fixture.h"

class EvalTest : public ExprTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets a field's text in the record, blank-padded (or cut) to its width.
  void SetField(const char* name, const std::string& text);
  // The result of a text, or "error <number>" for a compilation or evaluation error.
  std::string Eval(const std::string& text);
  // The result cell of the last successful Eval.
  const ExprValue* Result() const { return result_; }

  std::string record_;
  std::vector<uint8_t> program_;  // the packed program of the last Eval: its constants stay valid
  const ExprValue* result_ = nullptr;
};

// One row of an evaluation table: a text, what it evaluates to (as Eval answers) and the
// warning it leaves. A row may first set one field of the record to another text.
struct EvalCase {
  const char* name;
  const char* text;
  const char* result;
  ExprError warning = ExprOk;
  const char* field = nullptr;
  const char* fieldText = nullptr;
};

// The tables of cases: each file instantiates its own groups over this one test.
class Evaluates : public EvalTest, public ::testing::WithParamInterface<EvalCase> {};
std::string EvalCaseName(const ::testing::TestParamInfo<EvalCase>& info);

// A result cell as text: "int 42", "float 2.5", "true", "date 19940131", "str 'ab'",
// "ref NAME" for a field reference.
std::string DescribeCell(const ExprValue& cell, const FieldNameTable* table);
