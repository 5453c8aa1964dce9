/*
 * Packs the two used ends of a compile buffer into one record: header, code, then constants,
 * without the gap between them. String cells hold pointers to their text, so after the copy they
 * still point into the old buffer, and a walk over the pool redirects them. The destination must
 * have PackedSize bytes.
 */
#include "expr/code_form.h"

int OpcodeOperandCount(uint16_t op) {
  switch (op) {
    case OpField:
    case OpArgCount:
    case OpConst:
    case OpJump:
    case OpCall:
    case OpOrJump:
    case OpAndJump:
    case OpIifJump: return 1;
    case OpReserved5: return 3;
    default: return op <= kLastOpcode ? 0 : -1;
  }
}

size_t PackedSize(const CompileBuffer& buffer) {
  return sizeof(CompiledExpr) + buffer.codeLength + buffer.constantsLength;
}

void PackCompiledExpr(const CompileBuffer& buffer, CompiledExpr* dest) {
  dest->flags = 0;
  dest->totalLength = static_cast<uint16_t>(buffer.codeLength + buffer.constantsLength);
  dest->constantsLength = buffer.constantsLength;
  dest->codeLength = buffer.codeLength;
  uint8_t* code = reinterpret_cast<uint8_t*>(dest) + sizeof *dest;
  std::memcpy(code, buffer.bytes, buffer.codeLength);
  // The pool is copied as one block up to its end, so the operands of OpConst, which count back
  // from there, stay valid.
  std::memcpy(code + buffer.codeLength, buffer.ConstantsEnd() - buffer.constantsLength, buffer.constantsLength);
  RelocateStringConstants(code + dest->totalLength, buffer.constantsLength);
}

void RelocateStringConstants(uint8_t* constantsEnd, uint16_t constantsLength) {
  size_t offset = 0;
  while (offset + kCellSize <= constantsLength) {
    offset += kCellSize;
    ExprValue* cell = reinterpret_cast<ExprValue*>(constantsEnd - offset);
    if (cell->type != TagString) continue;
    // The text and its NUL lie below the cell: for a two-character string the offset grows by 3
    // more and then marks the start of the text.
    offset += StringLengthOf(*cell) + 1u;
    SetStringText(cell, reinterpret_cast<const char*>(constantsEnd - offset));
  }
}
