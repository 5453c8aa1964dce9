/*
 * Executes compiled programs on the value stack. EvaluateProgram notes the stack depth, clears the
 * flags of the previous run and lets Run fetch, check and carry out instructions until OpEnd.
 * Operators and functions take their operands from the stack and leave results there, so a
 * complete program ends exactly one cell higher. An error at any depth is thrown as ExprFailure
 * and caught in EvaluateProgram, which unwinds the stack.
 */
#include "expr/evaluator.h"

#include <cstring>

#include "expr/eval_context.h"
#include "expr/eval_operators.h"
#include "expr/function_table.h"
#include "expr/string_pool.h"
#include "expr/value_stack.h"

namespace {

// One pass through one program. It keeps pointers to the caller's code and constants, which must
// stay in place until Go returns.
class Run {
 public:
  Run(const uint8_t* code, uint16_t codeLength, const uint8_t* constantsEnd, uint16_t constantsLength)
      : code_(code), codeLength_(codeLength), constantsEnd_(constantsEnd), constantsLength_(constantsLength) {}

  void Go() {
    for (;;) {
      const uint16_t op = Word(pc_);
      if (op == OpEnd) return;
      const int operands = OpcodeOperandCount(op);
      if (operands < 0 || op == OpReserved5) RaiseExprError(ExprSyntax);
      const uint16_t arg = operands > 0 ? Word(pc_ + 2) : 0;
      // An instruction is a 2-byte opcode followed by 2-byte operands: with one operand at pc_ 4,
      // the argument is at 6 and the next instruction at 8.
      const size_t next = pc_ + 2 + 2 * static_cast<size_t>(operands);
      // pc_ must advance before Step, because JumpTo overwrites it and measures "forward" from the
      // following instruction.
      pc_ = next;
      Step(op, arg);
      // Between instructions every live string belongs to a cell on the stack.
      if (StringPoolWantsCompaction()) {
        size_t count = 0;
        ExprValue* cells = StackCells(&count);
        CompactStringPool(cells, count);
      }
    }
  }

 private:
  uint16_t Word(size_t at) const {
    // This also stops code that lacks an OpEnd, since the fetch past its last word fails.
    if (at + 2 > codeLength_) RaiseExprError(ExprSyntax);
    return ReadCodeWord(code_ + at);
  }

  // Jumps only go forward, so that every program ends.
  void JumpTo(uint16_t target) {
    // Instructions are made of 2-byte words, so an odd target would land inside a word.
    if (target < pc_ || target % 2 != 0 || target >= codeLength_) RaiseExprError(ExprSyntax);
    pc_ = target;
  }

  void PushConstant(uint16_t offset) {
    // The offset counts back from the end of the constants to the cell's first byte, so a smaller
    // one would leave part of the cell outside.
    if (offset < sizeof(ExprValue) || offset > constantsLength_) RaiseExprError(ExprSyntax);
    ExprValue cell;
    std::memcpy(&cell, constantsEnd_ - offset, sizeof cell);
    if (cell.type == TagString) {
      // A string's text and one more byte stand directly before its cell. With offset 20 and
      // length 3, the text must start 24 bytes before the end. The pointer stored in the cell must
      // agree, so a program copied elsewhere needs its string pointers adjusted.
      const size_t textAt = size_t{offset} + StringLengthOf(cell) + 1;
      if (textAt > constantsLength_ || StringTextOf(cell) != reinterpret_cast<const char*>(constantsEnd_ - textAt)) {
        RaiseExprError(ExprSyntax);
      }
    } else if (cell.type < TagInteger || cell.type > TagString) {
      RaiseExprError(ExprSyntax);
    }
    Push(cell);
  }

  void PushField(uint16_t slot) {
    const FieldNameTable* table = g_eval.fieldTable;
    if (!table || slot >= table->count) RaiseExprError(ExprUnknownField);
    // The reference is pushed, not the value; the operator that consumes it reads the record.
    Push(table->slots[slot].ref);
  }

  void Step(uint16_t op, uint16_t arg) {
    switch (op) {
      case OpField: return PushField(arg);
      case OpArgCount: return Push(MakeArgCount(arg));
      case OpConst: return PushConstant(arg);
      case OpJump: return JumpTo(arg);
      case OpCall: return CallFunction(arg);
      case OpOrJump:
      case OpAndJump: {
        const ExprValue tested = Pop();
        // A true left side settles OR and a false one settles AND: the cell goes back as the
        // result and the right side is skipped. Otherwise it stays popped and the right side
        // supplies the result.
        if (ToLogical(tested) == (op == OpOrJump)) {
          Push(tested);
          JumpTo(arg);
        }
        return;
      }
      case OpIifJump:
        // The condition is consumed either way; a false one skips to the jump target.
        if (!ToLogical(Pop())) JumpTo(arg);
        return;
      case OpNot: {
        const bool value = ToLogical(*Top());
        *Top() = MakeLogical(!value);
        return;
      }
      // Only the class check matters here: a cell that is not logical raises ExprWrongType, and a
      // logical one stays on top unchanged.
      case OpEndLogical: ToLogical(*Top()); return;
      case OpIifEnd: return;
      case OpContains: return ContainsOperator();
      case OpAdd: return AddOperator();
      case OpSubtract: return SubtractOperator();
      case OpMultiply: return MultiplyOperator();
      case OpDivide: return DivideOperator();
      case OpPower: return PowerOperator();
      case OpNegate: return NegateOperator();
      default: return RelationalOperator(op);  // OpGreater .. OpEqual
    }
  }

  const uint8_t* code_;
  uint16_t codeLength_;
  const uint8_t* constantsEnd_;
  uint16_t constantsLength_;
  size_t pc_ = 0;
};

}  // namespace

const ExprValue* EvaluateProgram(const uint8_t* code, uint16_t codeLength, const uint8_t* constantsEnd,
                                 uint16_t constantsLength, ExprError* error) {
  const size_t depth = StackDepth();
  g_eval.mathError = false;
  g_eval.warning = ExprOk;
  try {
    Run(code, codeLength, constantsEnd, constantsLength).Go();
    // Malformed code can reach OpEnd with too few or too many cells, which counts as a syntax
    // error.
    if (StackDepth() != depth + 1) RaiseExprError(ExprSyntax);
    // Popping restores the caller's depth, and the returned cell remains readable until a push
    // overwrites it.
    Pop();
    if (error) *error = ExprOk;
    return LastPopped();
  } catch (const ExprFailure& failure) {
    Unwind(depth);
    if (error) *error = failure.code;
    return nullptr;
  }
}

const ExprValue* EvaluateExpression(const CompiledExpr* program, ExprError* error) {
  return EvaluateProgram(CompiledCode(program), program->codeLength, CompiledConstantsEnd(program),
                         program->constantsLength, error);
}
