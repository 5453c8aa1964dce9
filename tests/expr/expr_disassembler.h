// Reads a compiled expression back as text, one instruction after another separated by "; "
// ("field NAME; str 'AB'; =; end"), and checks that the program is well formed: known
// opcodes, operands and jump targets inside the code, constants inside their area, the
// program ending in exactly one final `end`.
#pragma once
#include <cstdint>
#include <string>

#include "expr/code_form.h"
#include "expr/field_name_table.h"

struct Disassembly {
  bool wellFormed;
  std::string text;  // the instructions read so far; the fault last when not well formed
};

Disassembly Disassemble(const uint8_t* code, uint16_t codeLength, const uint8_t* constantsEnd, uint16_t constantsLength,
                        const FieldNameTable* fields);
Disassembly Disassemble(const CompileBuffer& buffer, const FieldNameTable* fields);
