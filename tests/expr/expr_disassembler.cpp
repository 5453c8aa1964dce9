/*
 * Walks compiled code from offset 0, two bytes to a word, and appends the text of one instruction
 * after another to a single Disassembly. SimpleName and JumpName sort opcodes by how they print,
 * and Constant looks up a constant by its distance back from the end of the constants area. The
 * first fault ends the walk, so the text shows how far reading got. The CompileBuffer overload
 * unpacks the buffer and forwards to the main one.
 */
#include "expr_disassembler.h"

#include <cstdio>

#include "expr/keyword_table.h"

namespace {

// The null for other opcodes is what sends Disassemble on to the next kind of instruction.
const char* SimpleName(uint16_t op) {
  switch (op) {
    case OpEnd: return "end";
    case OpNot: return "not";
    case OpEndLogical: return "endlog";
    case OpGreater: return ">";
    case OpLess: return "<";
    case OpGreaterEqual: return ">=";
    case OpLessEqual: return "<=";
    case OpExactEqual: return "==";
    case OpNotEqual: return "<>";
    case OpContains: return "$";
    case OpEqual: return "=";
    case OpAdd: return "+";
    case OpSubtract: return "-";
    case OpDivide: return "/";
    case OpPower: return "**";
    case OpMultiply: return "*";
    case OpNegate: return "neg";
    case OpIifEnd: return "iifend";
    default: return nullptr;
  }
}

const char* JumpName(uint16_t op) {
  switch (op) {
    case OpJump: return "jump";
    case OpOrJump: return "or";
    case OpAndJump: return "and";
    case OpIifJump: return "iif";
    default: return nullptr;
  }
}

bool Constant(const uint8_t* end, uint16_t length, uint16_t offset, std::string* out) {
  // An offset below kCellSize would let the cell run past the end of the area, and one above
  // length would start before the area.
  if (offset < kCellSize || offset > length) return false;
  const ExprValue& cell = *ConstantCell(end, offset);
  char text[64];
  switch (cell.type) {
    case TagInteger: std::snprintf(text, sizeof text, "int %d", IntegerOf(cell)); break;
    case TagFloat: std::snprintf(text, sizeof text, "float %.10Lg", FloatOf(cell)); break;
    case TagLogical: std::snprintf(text, sizeof text, "%s", LogicalOf(cell) ? "true" : "false"); break;
    case TagDate: std::snprintf(text, sizeof text, "date %d", DateOf(cell)); break;
    case TagString: {
      const uint16_t n = StringLengthOf(cell);
      // The characters and their NUL lie directly below the cell, so a 3-character string at
      // offset 16 needs 16 + 3 + 1 = 20 bytes of area.
      if (size_t{offset} + n + 1 > length) return false;
      const char* s = reinterpret_cast<const char*>(end - offset - n - 1);
      // The cell's own pointer must name exactly those bytes; equal text elsewhere is not
      // accepted.
      if (StringTextOf(cell) != s || s[n] != '\0') return false;
      *out += "str '" + std::string(s, n) + "'";
      return true;
    }
    default: return false;
  }
  *out += text;
  return true;
}

}  // namespace

Disassembly Disassemble(const uint8_t* code, uint16_t codeLength, const uint8_t* constantsEnd, uint16_t constantsLength,
                        const FieldNameTable* fields) {
  Disassembly d{false, ""};
  size_t pc = 0;
  // wellFormed is still false here, because it is set just before the successful return at the
  // final end.
  auto fault = [&](const char* what) {
    d.text += std::string(d.text.empty() ? "" : "; ") + "!" + what;
    return d;
  };
  while (pc < codeLength) {
    if (pc + 2 > codeLength) return fault("truncated opcode");
    const uint16_t op = ReadCodeWord(code + pc);
    const int operands = OpcodeOperandCount(op);
    if (operands < 0 || op == OpReserved5) return fault("bad opcode");
    if (pc + 2 + 2 * static_cast<size_t>(operands) > codeLength) return fault("truncated operand");
    // The check above keeps this read inside the code; arg stays 0 for an opcode without operands.
    const uint16_t arg = operands > 0 ? ReadCodeWord(code + pc + 2) : 0;
    if (!d.text.empty()) d.text += "; ";
    char text[64];
    if (const char* name = SimpleName(op)) {
      d.text += name;
    } else if (const char* jump = JumpName(op)) {
      if (arg > codeLength || arg % 2 != 0) return fault("bad jump");
      std::snprintf(text, sizeof text, "%s @%u", jump, arg);
      d.text += text;
    } else if (op == OpField) {
      // Without a table there is no count to check against, and the slot is printed as a number.
      if (fields && arg >= fields->count) return fault("bad slot");
      d.text += "field " + (fields ? std::string(fields->slots[arg].name) : std::to_string(arg));
    } else if (op == OpArgCount) {
      d.text += "argc " + std::to_string(arg);
    } else if (op == OpCall) {
      const char* name = FunctionName(arg);
      if (!name) return fault("bad function");
      d.text += std::string("call ") + name;
    } else if (op == OpConst) {
      if (!Constant(constantsEnd, constantsLength, arg, &d.text)) return fault("bad constant");
    }
    pc += 2 + 2 * static_cast<size_t>(operands);
    if (op == OpEnd) {
      if (pc != codeLength) return fault("code after end");
      d.wellFormed = true;
      return d;
    }
  }
  // Empty code also ends here, since the loop body is not entered.
  return fault("no end");
}

Disassembly Disassemble(const CompileBuffer& buffer, const FieldNameTable* fields) {
  return Disassemble(buffer.bytes, buffer.codeLength, buffer.ConstantsEnd(), buffer.constantsLength, fields);
}
