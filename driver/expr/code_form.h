// The compiled form of an expression: 16-bit instruction words, then a pool of constant cells
// built from its end backwards (a string constant's text and NUL lie just before its cell).
// OpConst's operand is the distance from the end of the pool back to the start of its cell.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "expr/expr_value.h"

enum ExprOpcode : uint16_t {
  OpField = 0,     // slot: push the field reference of a field-name table slot
  OpArgCount = 1,  // count: push an argument-count cell (calls with a variable count)
  OpConst = 2,     // offset: push a copy of a constant cell
  OpJump = 3,      // code offset
  OpEnd = 4,
  OpReserved5 = 5,  // three words; never emitted
  OpCall = 6,       // function number
  OpOrJump = 7,     // code offset: a true top stays and jumps
  OpAndJump = 8,    // code offset: a false top stays and jumps
  OpNot = 9,
  OpEndLogical = 10,  // the top must be a logical
  OpGreater = 11,
  OpLess = 12,
  OpGreaterEqual = 13,
  OpLessEqual = 14,
  OpExactEqual = 15,
  OpNotEqual = 16,
  OpContains = 17,
  OpEqual = 18,
  OpAdd = 19,
  OpSubtract = 20,
  OpDivide = 21,
  OpPower = 22,
  OpMultiply = 23,
  OpNegate = 24,
  OpIifEnd = 25,
  OpIifJump = 26,  // code offset: a false top jumps
};
constexpr uint16_t kLastOpcode = OpIifJump;

// Operand words of an opcode, or -1 for a word that is no opcode.
int OpcodeOperandCount(uint16_t op);

constexpr size_t kCompileBufferSize = 750;
constexpr size_t kCellSize = sizeof(ExprValue);

// The work area of one compilation: code from its start, constants from its end.
struct CompileBuffer {
  uint8_t bytes[kCompileBufferSize];
  uint16_t codeLength;
  uint16_t constantsLength;
  const uint8_t* ConstantsEnd() const { return bytes + kCompileBufferSize; }
};

#pragma pack(push, 1)
struct CompiledExpr {
  uint8_t flags;         // always 0
  uint16_t totalLength;  // code + constants
  uint16_t constantsLength;
  uint16_t codeLength;  // OpEnd included
  // followed by codeLength bytes of code and constantsLength bytes of constants
};
#pragma pack(pop)
static_assert(sizeof(CompiledExpr) == 7);

inline uint16_t ReadCodeWord(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
inline void WriteCodeWord(uint8_t* at, uint16_t w) {
  at[0] = static_cast<uint8_t>(w);
  at[1] = static_cast<uint8_t>(w >> 8);
}

inline const uint8_t* CompiledCode(const CompiledExpr* e) { return reinterpret_cast<const uint8_t*>(e) + sizeof *e; }
inline const uint8_t* CompiledConstantsEnd(const CompiledExpr* e) { return CompiledCode(e) + e->totalLength; }
inline const ExprValue* ConstantCell(const uint8_t* constantsEnd, uint16_t offset) {
  return reinterpret_cast<const ExprValue*>(constantsEnd - offset);
}

// Bytes a packed record of a compilation needs.
size_t PackedSize(const CompileBuffer& buffer);
// Writes the record of a successful compilation to dest (PackedSize bytes) and points its
// string constants at their texts in the new place.
void PackCompiledExpr(const CompileBuffer& buffer, CompiledExpr* dest);
// Points every string cell of a constant area at the text just before it.
void RelocateStringConstants(uint8_t* constantsEnd, uint16_t constantsLength);
