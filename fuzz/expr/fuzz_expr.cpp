// Lexes and compiles arbitrary text against a small field list. Besides crashes it checks that
// the token list ends in its end marker within its bounds, that every token lies inside the
// text, and that a program that compiles is well formed, fits the work area and is the same
// program as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "expr/compiler.h"
#include "expr/lexer.h"
#include "expr_disassembler.h"
#include "lgx01.h"

namespace {

FieldDesc Field(const char* name, uint16_t type, uint16_t width, uint16_t decimals, uint16_t offset) {
  FieldDesc d{};
  std::strncpy(d.name, name, sizeof d.name - 1);
  d.type = type;
  d.units1 = width;
  d.units2 = decimals;
  d.offset = offset;
  d.length = width;
  return d;
}

struct Setup {
  uint32_t ld = 0;
  FieldDesc fields[6] = {Field("NAME", 0x201, 20, 0, 1),  Field("QTY", 0x202, 5, 0, 21),
                         Field("RATE", 0x206, 12, 4, 26), Field("BIRTH", 0x205, 8, 0, 38),
                         Field("PAID", 0x204, 1, 0, 46),  Field("NOTES", 0x203, 10, 0, 47)};
  FieldSlot slots[6];
  FieldNameTable table{};
  Setup() {
    if (Lgx01Open("VL437US0", &ld) != 0) std::abort();
    FieldNameTableInit(&table, slots, 6);
    if (FieldNameTableFill(&table, fields, 6, ld) != ExprOk) std::abort();
  }
};

void Check(bool ok) {
  if (!ok) std::abort();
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
  }
  return 0;
}
