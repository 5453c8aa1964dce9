// The evaluator against programs the compiler would not make: every bound is checked, so a
// damaged program ends with an error instead of reading outside itself or looping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval_fixture.h"
#include "expr/expr_globals.h"
#include "expr/string_pool.h"
#include "expr/value_stack.h"

namespace {

// Hands code words straight to EvaluateProgram, bypassing compiler and packing, on top of the
// record and context that EvalTest prepares. A word takes two bytes, and jump operands are byte
// offsets from the start of the code.
class ProgramTest : public EvalTest {
 protected:
  // Runs code words against a constant area holding one integer cell (offset 15).
  ExprError Run(std::vector<uint16_t> words) {
    std::vector<uint8_t> code(words.size() * 2);
    for (size_t i = 0; i < words.size(); ++i) WriteCodeWord(code.data() + 2 * i, words[i]);
    // Constants are addressed backwards from the end of their area, which is why the call below
    // passes the address just past the cell. Offset 15 reaches the cell, 16 lies before the area
    // and 3 falls inside the cell.
    const ExprValue constant = MakeInteger(5);
    uint8_t constants[sizeof constant];
    std::memcpy(constants, &constant, sizeof constant);
    g_eval.record = reinterpret_cast<const uint8_t*>(record_.data());
    g_eval.recordLength = static_cast<uint16_t>(record_.size());
    ExprError error = ExprOk;
    result_ = EvaluateProgram(code.data(), static_cast<uint16_t>(code.size()), constants + sizeof constants,
                              sizeof constants, &error);
    // A result and an error exclude each other, and the stack has to be empty again after a
    // failure too.
    EXPECT_EQ(result_ == nullptr, error != ExprOk);
    EXPECT_EQ(StackDepth(), 0u);
    return error;
  }
};

TEST_F(ProgramTest, WellFormedProgramRuns) {
  EXPECT_EQ(Run({OpConst, 15, OpConst, 15, OpAdd, OpEnd}), ExprOk);
  EXPECT_EQ(IntegerOf(*Result()), 10);
}

// The programs run one after another on the same engine, so a failure must not disturb the next
// row. In the jump rows, target 0 would repeat the code from its start, 40 lies past the six bytes
// of its program, and 5 is inside the code but in the middle of a word.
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
  // The jump goes to byte 8, the second OpConst. The skipped constant offset 99 lies outside the
  // area and would fail if it were executed, so operands are checked when they are reached.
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
  // The refused push left the top cell, number 545, in place.
  EXPECT_EQ(IntegerOf(*Top()), 545);
  EXPECT_EQ(IntegerOf(Pop()), 545);
  // Unwind takes the depth to keep: one cell remains, the 0 that was pushed first.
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
  for (int i = 0; i < 40; ++i)
    texts.push_back(CopyToPool(std::string(1000, static_cast<char>('A' + i % 26)).data(), 1000));
  EXPECT_STREQ(a, "abc");
  for (int i = 0; i < 40; ++i) EXPECT_EQ(texts[i][999], 'A' + i % 26) << i;
  // The 40,000 characters did not fit in one block, so the pool is now a chain; the reset cuts it
  // back to a single empty block.
  EXPECT_NE(g_expr.stringPool->next, nullptr);
  ResetStringPool();
  EXPECT_EQ(g_expr.stringPool->next, nullptr);
  EXPECT_EQ(g_expr.stringPool->used, 0u);
  // A runaway evaluation meets the pool's bound.
  ExprError e = ExprOk;
  // The running total ends the loop even if the pool never refuses, so a missing bound would show
  // as a failed check and not as an endless loop.
  for (size_t total = 0; total <= kMaxStringPoolBytes && e == ExprOk; total += kMaxStringLength)
    e = raised(kMaxStringLength);
  EXPECT_EQ(e, ExprStringPoolFull);
  ResetStringPool();
  EXPECT_EQ(raised(10), ExprOk);
  StopExpressionEngine();
}

// The 120 strings of 300 to 419 characters come to 43,140 characters, of which the 17 kept ones (i
// = 3, 10, up to 115) hold 6,103. That leaves enough dead text for compaction to be wanted and to
// free blocks.
TEST(StringPool, CompactionKeepsWhatCellsOwnAndMovesTheirPointers) {
  ASSERT_EQ(StartExpressionEngine(nullptr), ExprOk);
  std::vector<ExprValue> cells;
  std::vector<std::string> expected;
  for (int i = 0; i < 120; ++i) {
    const std::string text(300 + i, static_cast<char>('a' + i % 26));
    const ExprValue cell = MakeString(static_cast<uint16_t>(text.size()), CopyToPool(text.data(), text.size()));
    if (i % 7 == 3) {  // every seventh string stays alive
      cells.push_back(cell);
      expected.push_back(text);
    }
  }
  cells.push_back(cells[2]);  // two cells may own one string
  expected.push_back(expected[2]);
  cells.push_back(MakeString(3, "abc"));  // a text outside the pool is left alone
  expected.push_back("abc");
  cells.insert(cells.begin(), MakeInteger(5));  // cells of other types are passed over
  // Keeps both lists in step; the integer's entry is a placeholder, so the comparisons start at
  // index 1.
  expected.insert(expected.begin(), "");
  const size_t blocksBefore = StringPoolBlockCount();
  ASSERT_GT(blocksBefore, 2u);
  EXPECT_TRUE(StringPoolWantsCompaction());
  // This cell is the second survivor, i = 10. Dead strings lie ahead of it, so closing the gaps
  // has to move it.
  const char* before = StringTextOf(cells[2]);
  // Strings survive through the cells passed in, whose pointers are rewritten in place. A pointer
  // held elsewhere, such as before, may afterwards be compared but not read through.
  CompactStringPool(cells.data(), cells.size());
  EXPECT_FALSE(StringPoolWantsCompaction());
  EXPECT_LT(StringPoolBlockCount(), blocksBefore);
  EXPECT_NE(StringTextOf(cells[2]), before);
  for (size_t i = 1; i < expected.size(); ++i) {
    ASSERT_EQ(std::string(StringTextOf(cells[i]), StringLengthOf(cells[i])), expected[i]) << i;
    EXPECT_EQ(StringTextOf(cells[i])[StringLengthOf(cells[i])], '\0') << i;
  }
  // The second-to-last cell is the duplicate of cells[3]: a string with two owners stays one
  // string.
  EXPECT_EQ(StringTextOf(cells[cells.size() - 2]), StringTextOf(cells[3]));
  EXPECT_EQ(IntegerOf(cells.front()), 5);
  // The pool goes on from the compacted strings, and compacting again changes nothing.
  char* more = CopyToPool("xyz", 3);
  EXPECT_STREQ(more, "xyz");
  // Without a cell in the list the new string would have no owner, and the next compaction could
  // drop it.
  cells.push_back(MakeString(3, more));
  expected.push_back("xyz");
  CompactStringPool(cells.data(), cells.size());
  for (size_t i = 1; i < expected.size(); ++i) {
    ASSERT_EQ(std::string(StringTextOf(cells[i]), StringLengthOf(cells[i])), expected[i]) << i;
  }
  // With no owner left, everything but the first block goes.
  CompactStringPool(nullptr, 0);
  EXPECT_EQ(StringPoolBlockCount(), 1u);
  EXPECT_EQ(g_expr.stringPool->used, 0u);
  StopExpressionEngine();
}

TEST_F(EvalTest, LongEvaluationsCompactThePool) {
  // Each sum leaves the previous, shorter one dead: about 38,000 bytes pass through the pool.
  std::string text = "NAME";
  // The sums grow from 40 to 1,220 characters, 37,800 in all, while just the latest one is still
  // needed.
  for (int i = 0; i < 60; ++i) text += "+NAME";
  const std::string result = Eval(text);
  // Eval puts six characters around the 61 names of 20 characters each.
  ASSERT_EQ(result.size(), std::string("str ''").size() + 61 * 20);
  EXPECT_EQ(result.substr(5, 25), "Smith               Smith");
  EXPECT_LE(StringPoolBlockCount(), 2u);
}

}  // namespace
