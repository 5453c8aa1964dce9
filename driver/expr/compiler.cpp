/*
 * Compiles an expression to postfix code by recursive descent over a token list. Each grammar
 * level calls the next tighter one for its operands and emits its operator after them, from the
 * logical operators at the loosest down to signs and single operands. Code grows from the start of
 * the buffer and constants from its end, and each addition first checks the space between. A
 * failure is thrown and caught in CompileExpression, where the token reached gives the error
 * position. The comparison of two texts compiles both and compares the results.
 */
#include "expr/compiler.h"

#include <algorithm>
#include <cstring>

#include "expr/keyword_table.h"
#include "expr/lexer.h"
#include "expr/number_digits.h"

namespace {

constexpr size_t kMaxDateLiteral = 13;       // characters of a date literal that are converted
constexpr int kMaxIntegerConstantWidth = 8;  // wider numbers, or any decimals, are floats
// Cannot be mistaken for an operand position, since the buffer has only 750 bytes.
constexpr uint16_t kEndOfChain = 0xFFFF;

// A compilation error unwinds to CompileExpression, which returns its code.
struct CompileFailure {
  ExprError code;
};

[[noreturn]] void Fail(ExprError code) { throw CompileFailure{code}; }

// The range is tested first because callers go on to use the kind as an index into kKeywords.
bool IsFunctionKeyword(const ExprToken& t) {
  return t.kind >= 0 && t.kind < kKeywordCount && (t.flags & kTokenFunctionFlag);
}
// A semicolon ends the expression like the end of the text; what follows it is not compiled.
bool EndsExpression(const ExprToken& t) { return t.kind == TokEol || t.kind == TokSemicolon; }

class Compiler {
 public:
  Compiler(const CompileEnv& env, CompileBuffer* out) : env_(env), out_(out) {}

  // Where in text the token being parsed starts; the text's end for the end marker.
  uint16_t StopOffset(const char* text) const {
    const size_t end = std::strlen(text);
    const ExprToken& t = Tok();
    // A token without a text pointer into this string counts as lying at the end.
    size_t at = t.text && t.text >= text ? static_cast<size_t>(t.text - text) : end;
    return static_cast<uint16_t>(std::min<size_t>({at, end, 0xFFFF}));
  }

  void Run(const char* text) {
    count_ = TokenizeExpression(text, env_.langDriver, tokens_);
    out_->codeLength = 0;
    out_->constantsLength = 0;
    if (EndsExpression(Tok())) Fail(ExprSyntax);
    Expression();
    // A complete expression followed by another operand, such as 1 2, ends up here.
    if (!EndsExpression(Tok())) Fail(ExprExtraText);
    Emit(OpEnd);
  }

 private:
  const ExprToken& Tok() const { return tokens_[cur_]; }
  // The token k places ahead; the end marker stands for everything beyond the list.
  const ExprToken& Peek(int k) const { return tokens_[cur_ + k < count_ ? cur_ + k : count_ - 1]; }
  void Advance() {
    // Stays on the end marker once it is reached, so Tok() is valid however often this is called.
    if (cur_ < count_ - 1) ++cur_;
  }

  size_t Used() const { return size_t{out_->codeLength} + out_->constantsLength; }

  // Emits an instruction; returns the position of its operand.
  uint16_t Emit(uint16_t op, int operands = 0, uint16_t operand = 0) {
    // Asks for more than it writes: an instruction with one operand takes 4 bytes but needs Used()
    // + 8 to stay below 750. Code and constants therefore cannot meet.
    if (Used() + 2 * (operands + 3) >= kCompileBufferSize) Fail(ExprTooComplex);
    WriteCodeWord(out_->bytes + out_->codeLength, op);
    out_->codeLength += 2;
    const uint16_t at = out_->codeLength;
    if (operands > 0) {
      WriteCodeWord(out_->bytes + out_->codeLength, operand);
      out_->codeLength += 2;
    }
    return at;
  }
  void Emit1(uint16_t op, uint16_t operand) { Emit(op, 1, operand); }
  void Patch(uint16_t at, uint16_t value) { WriteCodeWord(out_->bytes + at, value); }

  void Constant(const ExprValue& cell) {
    if (Used() + 23 >= kCompileBufferSize) Fail(ExprTooComplex);
    out_->constantsLength += kCellSize;
    std::memcpy(out_->bytes + kCompileBufferSize - out_->constantsLength, &cell, kCellSize);
    // After the cell is added, the pool length is also the distance from the pool's end to the
    // start of that cell, which is the operand OpConst expects.
    Emit1(OpConst, out_->constantsLength);
  }

  void StringConstant(const char* text, size_t length) {
    if (Used() + length + 24 >= kCompileBufferSize) Fail(ExprTooComplex);
    uint8_t* end = out_->bytes + kCompileBufferSize;
    // The cell lies nearer the end and its text just below. In an empty pool the string AB gets
    // the operand kCellSize, and the pool grows to kCellSize + 3, counting the NUL.
    const uint16_t cellOffset = static_cast<uint16_t>(out_->constantsLength + kCellSize);
    char* copy = reinterpret_cast<char*>(end - cellOffset - length - 1);
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    const ExprValue cell = MakeString(static_cast<uint16_t>(length), copy);
    std::memcpy(end - cellOffset, &cell, kCellSize);
    out_->constantsLength = static_cast<uint16_t>(cellOffset + length + 1);
    Emit1(OpConst, cellOffset);
  }

  // A run of `op`-joined operands: each jump but the last waits for the offset after
  // OpEndLogical; the waiting operands are chained through their own words.
  template <typename Operand>
  void LogicalChain(int16_t keyword, uint16_t jump, Operand operand) {
    (this->*operand)();
    // Until the target is known, each jump's operand word holds the position of the previous
    // jump's operand, and the first holds kEndOfChain. That makes a list through the code without
    // extra storage.
    uint16_t chain = kEndOfChain;
    while (Tok().kind == keyword) {
      chain = Emit(jump, 1, chain);
      Advance();
      (this->*operand)();
    }
    // A single operand gets neither a jump nor the logical check, so a plain number or string
    // passes through unchanged.
    if (chain == kEndOfChain) return;
    Emit(OpEndLogical);
    while (chain != kEndOfChain) {
      const uint16_t next = ReadCodeWord(out_->bytes + chain);
      // The target lies after OpEndLogical. For two fields joined by OR, the code is a field at 0,
      // the jump at 4 with its operand at 6, a field at 8 and OpEndLogical at 12, so the word at 6
      // becomes 14.
      Patch(chain, out_->codeLength);
      chain = next;
    }
  }

  void Expression() { LogicalChain(KwOr, OpOrJump, &Compiler::AndTerm); }
  void AndTerm() { LogicalChain(KwAnd, OpAndJump, &Compiler::NotTerm); }

  // Binds looser than a comparison: NOT A = B negates the result of A = B. The recursion accepts
  // several NOTs in a row.
  void NotTerm() {
    if (Tok().kind != KwNot) return Relation();
    Advance();
    NotTerm();
    Emit(OpNot);
  }

  void Relation() {
    Sum();
    while (Tok().kind >= TokGreater && Tok().kind <= TokEqual) {
      // The token kinds of the relations must keep the order of the opcodes, 100 above them: kind
      // 111 would give 11, OpGreater. Changing one enumeration alone would emit wrong operators.
      const uint16_t op = static_cast<uint16_t>(Tok().kind - 100);
      Advance();
      Sum();
      Emit(op);
    }
  }

  // The loop groups from the left: 8 - 3 - 2 is (8 - 3) - 2 = 3.
  void Sum() {
    Product();
    while (Tok().kind == TokPlus || Tok().kind == TokMinus) {
      const uint16_t op = Tok().kind == TokPlus ? OpAdd : OpSubtract;
      Advance();
      Product();
      Emit(op);
    }
  }

  void Product() {
    Power();
    while (Tok().kind == TokStar || Tok().kind == TokSlash) {
      const uint16_t op = Tok().kind == TokStar ? OpMultiply : OpDivide;
      Advance();
      Power();
      Emit(op);
    }
  }

  // Powers group from the left too: 2, 3 and 2 give (2^3)^2 = 64, not 512. The operands come from
  // Unary, so a leading minus binds tighter: -2 squared is 4.
  void Power() {
    Unary();
    while (Tok().kind == TokPower) {
      Advance();
      Unary();
      Emit(OpPower);
    }
  }

  void Unary() {
    const ExprToken& t = Tok();
    // Only an opening parenthesis after the name makes a function call; without it, the same word
    // is taken as a field name in Primary.
    const bool callForm = Peek(1).kind == TokOpen;
    if (IsFunctionKeyword(t) && callForm) return t.kind == KwIif ? Iif() : Call();
    if (t.kind == TokUdf || (t.kind == TokStrC && callForm)) Fail(ExprBadOperand);
    Primary();
  }

  void Primary() {
    // Refers to the element of the token list, not to the current position, so it still names this
    // token after Advance().
    const ExprToken& t = Tok();
    switch (t.kind) {
      case TokTrue:
      case TokFalse: Advance(); return Constant(MakeLogical(t.kind == TokTrue));
      case TokPlus: Advance(); return Unary();
      case TokMinus:
        Advance();
        Unary();
        Emit(OpNegate);
        return;
      case TokOpen:
        // Bounds the recursion through nested parentheses. The failures below leave depth_ raised,
        // which does no harm because they end the compilation.
        if (depth_ >= kMaxParenDepth) Fail(ExprNestedTooDeep);
        ++depth_;
        Advance();
        Expression();
        if (Tok().kind != TokClose) Fail(ExprMissingClose);
        Advance();
        --depth_;
        return;
      case TokClose:
      case TokCloseBracket: Fail(ExprSyntax);
      case TokOpenBracket: return BracketString();
      case TokDate: return DateLiteral();
      // Reached when NOT follows a tighter operator or a sign. The token is left for NotTerm to
      // consume, so A = NOT B OR C compiles as A = (NOT B OR C).
      case KwNot: return Expression();  // everything after it, at the lowest precedence
      case TokNum:
      case TokSnum: return Number();
      case TokStrA:
      case TokStrQ: Advance(); return StringConstant(t.text, static_cast<size_t>(t.length));
      case TokId:
      case TokStrC: return FieldReference();
      default:
        if (IsFunctionKeyword(t)) return FieldReference();  // a field named like a function
        Fail(ExprBadOperand);
    }
  }

  // The tokens between the brackets serve only to find the closing one; the string is cut from the
  // source text itself. So [a  b] keeps both blanks and has four characters.
  void BracketString() {
    const char* start = Tok().text + 1;
    Advance();
    while (Tok().kind != TokCloseBracket) {
      if (EndsExpression(Tok())) Fail(ExprMissingClose);
      Advance();
    }
    const char* end = Tok().text;
    Advance();
    StringConstant(start, static_cast<size_t>(end - start));
  }

  // A literal that is not blank must name a day as written: {02/30/2000} is no date.
  void DateLiteral() {
    const ExprToken& t = Tok();
    const size_t length = static_cast<size_t>(t.length);
    if (!IsValidDateLiteral(t.text, length)) Fail(ExprSyntax);
    // The form is checked over the whole literal, but only this many characters are checked as a
    // date and converted.
    const size_t converted = length < kMaxDateLiteral ? length : kMaxDateLiteral;
    if (!IsCalendarDateText(t.text, converted)) Fail(ExprSyntax);
    Advance();
    Constant(MakeDate(DateFromText(t.text, converted)));
  }

  void Number() {
    const ExprToken& t = Tok();
    const size_t length = static_cast<size_t>(t.length);
    Advance();
    // A width of 9 or a single decimal makes a float, while 12345678 stays an integer.
    if (TokenWidth(t) > kMaxIntegerConstantWidth || TokenDecimals(t) != 0) {
      return Constant(MakeFloat(TextToFloat(t.text, length)));
    }
    if (t.kind == TokNum) return Constant(MakeInteger(TextToLong(t.text, length)));
    // At most 8 places wide: the value fits an integer.
    Constant(MakeInteger(static_cast<int32_t>(TextToFloat(t.text, length))));
  }

  void FieldReference() {
    const ExprToken* name = &Tok();
    // A name before an arrow is skipped without being looked up; only the name after it selects
    // the field.
    if (Peek(1).kind == TokArrow && Peek(2).kind != TokEol) {
      if (name->length == 1 && (name->text[0] == 'M' || name->text[0] == 'm')) Fail(ExprSyntax);
      Advance();
      Advance();
      name = &Tok();
    }
    const int slot =
        env_.fields ? FieldNameTableFind(env_.fields, name->text, static_cast<size_t>(name->length), env_.langDriver)
                    : -1;
    // Fails before advancing, so the reported position is that of the unknown name. Without a
    // field table no name is found.
    if (slot < 0) Fail(ExprUnknownField);
    Advance();
    Emit1(OpField, static_cast<uint16_t>(slot));
  }

  void Call() {
    // Taken before the two steps past the name and the parenthesis. Unary has already checked that
    // the kind is a valid index.
    const Keyword& k = kKeywords[Tok().kind];
    Advance();
    Advance();
    int count = 0;
    // An empty list is accepted only directly after the opening parenthesis. After a comma an
    // expression must follow, so a trailing comma is a syntax error.
    if (Tok().kind == TokClose) {
      Advance();
    } else {
      for (;;) {
        Expression();
        ++count;
        if (Tok().kind == TokComma) {
          Advance();
          continue;
        }
        if (Tok().kind != TokClose) Fail(ExprMissingClose);
        Advance();
        break;
      }
    }
    if (count > k.maxArgs) Fail(ExprTooManyArgs);
    if (count < k.minArgs) Fail(ExprTooFewArgs);
    // The count is pushed after the arguments, and only for functions whose number of arguments
    // varies; for the others the function number already fixes it.
    if (k.minArgs != k.maxArgs) Emit1(OpArgCount, static_cast<uint16_t>(count));
    Emit1(OpCall, static_cast<uint16_t>(k.function));
  }

  void IifComma() {
    if (Tok().kind == TokComma) return Advance();
    Fail(tokens_[cur_ - 1].kind == TokComma ? ExprSyntax : ExprMissingComma);
  }

  // Both branches are compiled and meet at OpIifEnd. With three fields, the condition is at 0,
  // OpIifJump at 4, the true branch at 8, OpJump at 12 and the false branch at 16. The first jump
  // is patched to 16 and the second to 20, where OpIifEnd lies.
  void Iif() {
    Advance();
    Advance();
    Expression();
    IifComma();
    const uint16_t toFalse = Emit(OpIifJump, 1);
    Expression();
    IifComma();
    const uint16_t toEnd = Emit(OpJump, 1);
    Patch(toFalse, out_->codeLength);
    Expression();
    Patch(toEnd, out_->codeLength);
    if (Tok().kind != TokClose) {
      // Chooses the error: with a closing parenthesis further on, as after a fourth argument, it
      // is a syntax error; with none, the parenthesis is missing.
      for (int i = cur_; tokens_[i].kind != TokEol; ++i) {
        if (tokens_[i].kind == TokClose) Fail(ExprSyntax);
      }
      Fail(ExprMissingClose);
    }
    Advance();
    Emit(OpIifEnd);
  }

  const CompileEnv& env_;
  CompileBuffer* out_;
  ExprToken tokens_[kMaxExprTokens];
  int count_ = 0;
  int cur_ = 0;
  int depth_ = 0;
};

// Compares cell by cell instead of as one block, because string cells hold pointers into their own
// buffers. One offset walks both pools, so the caller must have found their lengths equal; equal
// types and string lengths keep the two in step.
bool SameConstants(const CompileBuffer& a, const CompileBuffer& b) {
  const uint8_t* endA = a.ConstantsEnd();
  const uint8_t* endB = b.ConstantsEnd();
  size_t offset = 0;
  while (offset + kCellSize <= a.constantsLength) {
    offset += kCellSize;
    const ExprValue& x = *ConstantCell(endA, static_cast<uint16_t>(offset));
    const ExprValue& y = *ConstantCell(endB, static_cast<uint16_t>(offset));
    if (x.type != y.type) return false;
    switch (x.type) {
      case TagInteger:
        if (IntegerOf(x) != IntegerOf(y)) return false;
        break;
      case TagFloat:
        if (FloatOf(x) != FloatOf(y)) return false;
        break;
      case TagLogical:
        if (LogicalOf(x) != LogicalOf(y)) return false;
        break;
      case TagDate:
        if (DateOf(x) != DateOf(y)) return false;
        break;
      case TagString: {
        const uint16_t length = StringLengthOf(x);
        if (length != StringLengthOf(y)) return false;
        offset += length + 1u;
        if (std::memcmp(endA - offset, endB - offset, length) != 0) return false;
        break;
      }
      default: return false;
    }
  }
  return true;
}

}  // namespace

// The buffer is usable only after ExprOk, since a failure leaves it partly written. The stop
// offset is set only on failure.
ExprError CompileExpression(const char* text, const CompileEnv& env, CompileBuffer* out, uint16_t* stopOffset) {
  Compiler compiler(env, out);
  try {
    compiler.Run(text);
    return ExprOk;
  } catch (const CompileFailure& failure) {
    if (stopOffset) *stopOffset = compiler.StopOffset(text);
    return failure.code;
  }
}

// Compares what the texts compile to, not their spelling: (A)+1 equals A+1 because parentheses
// emit nothing, but 1+A differs. An integer 1 and a float 1 differ as well. A text that does not
// compile equals nothing, not even itself.
int SameProgram(const char* text1, const char* text2, const CompileEnv& env) {
  CompileBuffer a, b;
  if (CompileExpression(text1, env, &a) != ExprOk || CompileExpression(text2, env, &b) != ExprOk) return 0;
  if (a.codeLength != b.codeLength || a.constantsLength != b.constantsLength) return 0;
  // Only the code in use is compared; the bytes between it and the constants are never
  // initialised.
  if (std::memcmp(a.bytes, b.bytes, a.codeLength) != 0) return 0;
  return SameConstants(a, b) ? 1 : 0;
}
