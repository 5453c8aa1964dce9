// The interpreter of the engine's filter code (abi/filter_program.h). A program comes from the
// engine, so every operand is checked before use: instructions and jumps stay inside the code
// and go forward, pointers into the record stay inside the record length the program names,
// constants lie inside the program's block, and the stack keeps to kFilterStackBytes. Any
// violation, and any opcode the interpreter does not know (the arithmetic ones among them),
// ends the run undecided (kFilterStop).
#pragma once
#include <cstdint>

#include "abi/filter_program.h"
#include "abi/result_codes.h"

#ifndef ORVAL_DRIVER_EXPORT
#define ORVAL_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// 1 when the record passes, 0 when it does not, -2 when the program stopped undecided. recNo is
// not used by the code; a null program or record is undecided.
ORVAL_DRIVER_EXPORT int16_t XBFILTEREVALEXPR(const void* program, const uint8_t* record, uint32_t recNo);

// Whether program is a block of filter code whose lengths agree and that reads within records
// of recordLength bytes.
bool FilterProgramFits(const void* program, uint16_t recordLength);

// A copy of a program in a block of its own (EngineAlloc), its constant pointers moved into the
// copy. ErrNoMemory; ErrInvalidState for code the interpreter would not run to its end.
Result CopyFilterProgram(const void* program, void** copy);
