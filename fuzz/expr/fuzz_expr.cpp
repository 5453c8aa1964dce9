// Lexes and compiles arbitrary text against a small field list, and runs what compiles in probe
// mode and over a record made of the text itself. Besides crashes it checks that the token
// list ends in its end marker within its bounds, that every token lies inside the text, that a
// program that compiles is well formed, fits the work area and is the same program as itself,
// and that an evaluation leaves the value stack as it found it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "expr/compiler.h"
#include "expr/eval_context.h"
#include "expr/evaluator.h"
#include "expr/expr_globals.h"
#include "expr/lexer.h"
#include "expr/string_pool.h"
#include "expr/value_stack.h"
#include "expr_disassembler.h"
#include "keys/key_description.h"
#include "keys/make_key.h"
#include "lgx01.h"
#include "record_field.h"

namespace {

struct Setup {
  uint32_t ld = 0;
  FieldDesc fields[6] = {RecordField("NAME", 0x201, 20, 0, 1),  RecordField("QTY", 0x202, 5, 0, 21),
                         RecordField("RATE", 0x206, 12, 4, 26), RecordField("BIRTH", 0x205, 8, 0, 38),
                         RecordField("PAID", 0x204, 1, 0, 46),  RecordField("NOTES", 0x203, 10, 0, 47)};
  FieldSlot slots[6];
  FieldNameTable table{};
  Setup() {
    if (Lgx01Open("VL437US0", &ld) != 0) std::abort();
    FieldNameTableInit(&table, slots, 6);
    if (FieldNameTableFill(&table, fields, 6, ld) != ExprOk) std::abort();
    if (StartExpressionEngine(nullptr) != ExprOk) std::abort();
  }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr uint16_t kRecordLength = 57;

// Runs the program and makes the key of its result; answers the key length its probe result
// describes (0 when it describes none).
uint16_t Evaluate(const CompiledExpr* program, const Setup& setup, const uint8_t* record, bool probe,
                  uint16_t keyLength) {
  g_eval = EvalContext{};
  g_eval.record = record;
  g_eval.recordLength = kRecordLength;
  g_eval.recordNumber = 3;
  g_eval.fields = setup.fields;
  g_eval.fieldCount = 6;
  g_eval.fieldTable = &setup.table;
  g_eval.langDriver = setup.ld;
  g_eval.noRecord = g_eval.probe = probe;
  ResetStringPool();
  ExprError error = ExprOk;
  const ExprValue* result = EvaluateExpression(program, &error);
  Check((result == nullptr) == (error != ExprOk));
  Check(StackDepth() == 0);
  if (!result) return 0;
  uint16_t type = 0, length = 0;
  if (probe) return DescribeResult(*result, true, &type, &length) && length <= 100 ? length : 0;
  uint8_t key[100];
  if (keyLength > 0) MakeKey(record, kRecordLength, *result, key, keyLength, true);
  return keyLength;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  const std::string text(reinterpret_cast<const char*>(data), size);  // cut at its first NUL
  const char* s = text.c_str();
  const size_t length = std::strlen(s);

  ExprToken tokens[kMaxExprTokens];
  const int count = TokenizeExpression(s, setup.ld, tokens);
  Check(count >= 1 && count <= kMaxExprTokens);
  Check(tokens[count - 1].kind == TokEol);
  for (int i = 0; i < count; ++i) {
    Check(tokens[i].length >= 0);
    Check(tokens[i].text >= s && tokens[i].text + tokens[i].length <= s + length);
    if (i < count - 1) Check(tokens[i].kind != TokEol);
  }

  const CompileEnv env{setup.ld, &setup.table};
  CompileBuffer buffer;
  if (CompileExpression(s, env, &buffer) == ExprOk) {
    Check(size_t{buffer.codeLength} + buffer.constantsLength < kCompileBufferSize);
    const Disassembly d = Disassemble(buffer, &setup.table);
    Check(d.wellFormed);
    Check(SameProgram(s, s, env) == 1);
    std::vector<uint8_t> packed(PackedSize(buffer));
    auto* program = reinterpret_cast<CompiledExpr*>(packed.data());
    PackCompiledExpr(buffer, program);
    std::vector<uint8_t> record(kRecordLength, ' ');
    for (size_t i = 0; i < size && i < record.size(); ++i) record[i] = data[i];
    const uint16_t keyLength = Evaluate(program, setup, record.data(), true, 0);
    Evaluate(program, setup, record.data(), false, keyLength);
  }
  return 0;
}
