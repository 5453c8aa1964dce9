// The evaluator against programs the compiler would not make: every bound is checked, so a
// damaged program ends with an error instead of reading outside itself or looping.
#include <gtest/gtest.h>

#include <vector>

#include "eval_fixture.h"
#include "expr/expr_globals.h"
#include "expr/string_pool.h"
#include "expr/value_stack.h"

namespace {

class ProgramTest : public EvalTest {
 protected:
  // Runs code words against a constant area holding one integer cell (offset 15).
  ExprError Run(std::vector<uint16_t> words) {
    std::vector<uint8_t> code(words.size() * 2);
    for (size_t i = 0; i < words.size(); ++i) WriteCodeWord(code.data() + 2 * i, words[i]);
    const ExprValue constant = MakeInteger(5);
    uint8_t constants[sizeof constant];
    std::memcpy(constants, &constant, sizeof constant);
    g_eval.record = reinterpret_cast<const uint8_t*>(record_.data());
    g_eval.recordLength = static_cast<uint16_t>(record_.size());
    ExprError error = ExprOk;
    result_ = EvaluateProgram(code.data(), static_cast<uint16_t>(code.size()), constants + sizeof constants,
                              sizeof constants, &error);
    EXPECT_EQ(result_ == nullptr, error != ExprOk);
    EXPECT_EQ(StackDepth(), 0u);
    return error;
  }
};

TEST_F(ProgramTest, WellFormedProgramRuns) {
  EXPECT_EQ(Run({OpConst, 15, OpConst, 15, OpAdd, OpEnd}), ExprOk);
  EXPECT_EQ(IntegerOf(*Result()), 10);
}

TEST_F(ProgramTest, DamagedProgramsFail) {
  struct Case {
    const char* name;
    std::vector<uint16_t> words;
    ExprError error;
  } cases[] = {
      {"no end", {OpConst, 15}, ExprSyntax},
      {"operand missing", {OpConst}, ExprSyntax},
      {"empty stack at the end", {OpEnd}, ExprSyntax},
      {"two results", {OpConst, 15, OpConst, 15, OpEnd}, ExprSyntax},
      {"unknown opcode", {99, OpEnd}, ExprSyntax},
      {"reserved opcode", {OpReserved5, 0, 0, 0, OpEnd}, ExprSyntax},
      {"constant before the area", {OpConst, 16, OpEnd}, ExprSyntax},
      {"constant inside a cell", {OpConst, 3, OpEnd}, ExprSyntax},
      {"backward jump", {OpConst, 15, OpJump, 0, OpEnd}, ExprSyntax},
      {"jump past the code", {OpJump, 40, OpEnd}, ExprSyntax},
      {"odd jump", {OpJump, 5, OpEnd}, ExprSyntax},
      {"slot beyond the table", {OpField, 200, OpEnd}, ExprUnknownField},
      {"operator on an empty stack", {OpAdd, OpEnd}, ExprStackUnderflow},
      {"call without its count", {OpConst, 15, OpCall, 217, OpEnd}, ExprSyntax},
      {"count beyond the function's", {OpConst, 15, OpArgCount, 9, OpCall, 217, OpEnd}, ExprSyntax},
      {"count beyond the stack", {OpArgCount, 2, OpCall, 219, OpEnd}, ExprStackUnderflow},
      {"function number beyond the table", {OpCall, 500, OpEnd}, ExprUnsupported},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.words), c.error) << c.name;
}

TEST_F(ProgramTest, ForwardJumpsSkip) {
  EXPECT_EQ(Run({OpJump, 8, OpConst, 99, OpConst, 15, OpEnd}), ExprOk);
  EXPECT_EQ(IntegerOf(*Result()), 5);
}

TEST(ValueStack, HoldsItsCellsAndNoMore) {
  ASSERT_EQ(StartExpressionEngine(nullptr), ExprOk);
  EXPECT_EQ(kMaxStackCells, 546u);
  auto raised = [](auto step) -> ExprError {
    try {
      step();
    } catch (const ExprFailure& f) {
      return f.code;
    }
    return ExprOk;
  };
  for (size_t i = 0; i < kMaxStackCells; ++i) Push(MakeInteger(static_cast<int32_t>(i)));
  EXPECT_EQ(raised([] { Push(MakeInteger(0)); }), ExprStackOverflow);
  EXPECT_EQ(IntegerOf(*Top()), 545);
  EXPECT_EQ(IntegerOf(Pop()), 545);
  Unwind(1);
  EXPECT_EQ(IntegerOf(Pop()), 0);
  EXPECT_EQ(raised([] { Pop(); }), ExprStackUnderflow);
  EXPECT_EQ(raised([] { Top(); }), ExprStackUnderflow);
  StopExpressionEngine();
  EXPECT_EQ(raised([] { Push(MakeInteger(0)); }), ExprOutOfMemory);
}

TEST(StringPool, GrowsResetsAndIsBounded) {
  ASSERT_EQ(StartExpressionEngine(nullptr), ExprOk);
  auto raised = [](size_t length) -> ExprError {
    try {
      NewPoolString(length);
    } catch (const ExprFailure& f) {
      return f.code;
    }
    return ExprOk;
  };
  char* a = CopyToPool("abc", 3);
  EXPECT_STREQ(a, "abc");
  EXPECT_EQ(raised(kMaxStringLength + 1), ExprStringTooLong);
  // Strings already handed out stay in place while the pool grows.
  std::vector<char*> texts;
  for (int i = 0; i < 40; ++i) texts.push_back(CopyToPool(std::string(1000, static_cast<char>('A' + i % 26)).data(), 1000));
  EXPECT_STREQ(a, "abc");
  for (int i = 0; i < 40; ++i) EXPECT_EQ(texts[i][999], 'A' + i % 26) << i;
  EXPECT_NE(g_expr.stringPool->next, nullptr);
  ResetStringPool();
  EXPECT_EQ(g_expr.stringPool->next, nullptr);
  EXPECT_EQ(g_expr.stringPool->used, 0u);
  // A runaway evaluation meets the pool's bound.
  ExprError e = ExprOk;
  for (size_t total = 0; total <= kMaxStringPoolBytes && e == ExprOk; total += kMaxStringLength) e = raised(kMaxStringLength);
  EXPECT_EQ(e, ExprStringPoolFull);
  ResetStringPool();
  EXPECT_EQ(raised(10), ExprOk);
  StopExpressionEngine();
}

}  // namespace
