// The engine's filter code and the client's filter callbacks. The filter code is the program
// the engine's filter compiler makes from a filter tree and the driver runs for each record
// (XBFILTEREVALEXPR). It is one block, allocated with the engine's allocation services and freed
// with EngineFree by the filter that owns it:
//
//   offset 0  word  kFilterProgramFormat
//          2  word  length of the whole block in bytes
//          4  word  length of the code in bytes
//          6  word  length of the record image the program reads
//          8        the code: 16-bit opcodes with inline operands, in the machine's byte order
//          8 + code length   the constants that opcode 14 points at, up to the block's end
//
// The program runs on a private stack of kFilterStackBytes that holds truth values (16-bit, 0
// or 1) and pointers. Jumps count bytes from the start of the jump instruction and go forward.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint16_t kFilterProgramFormat = 1;
constexpr size_t kFilterProgramHeader = 8;
constexpr size_t kFilterProgramLength = 2;  // word offsets in the header
constexpr size_t kFilterProgramCodeLength = 4;
constexpr size_t kFilterProgramRecordLength = 6;
constexpr size_t kFilterStackBytes = 256;

// A comparison in the calling form of the field comparisons: the compare data as two words
// (low, high), the two images and their length; the sign of a - b.
using FilterCompareProc = int16_t (*)(uint16_t dataLow, uint16_t dataHigh, const uint8_t* a, const uint8_t* b,
                                      uint16_t length);

// Opcodes. Operands follow the opcode word in the order given.
enum FilterOpcode : uint16_t {
  FilterIsBlank = 1,     // length: pop a pointer; push 1 when its length bytes are blanks
  FilterIsNotBlank = 2,  // length: the same, negated
  FilterEqual = 3,       // 3..8: length, compare proc (pointer), compare data (32-bit):
  FilterNotEqual = 4,    //   pop b, pop a; compare length bytes by the proc (unsigned bytes
  FilterGreater = 5,     //   when it is null); push 1 or 0
  FilterLess = 6,
  FilterGreaterEqual = 7,
  FilterLessEqual = 8,
  FilterNot = 9,             // pop t; push 1 - t
  FilterAnd = 10,            // pop t2, pop t1; push t1 AND t2
  FilterOr = 11,             // pop t2, pop t1; push t1 OR t2
  FilterRecord = 12,         // push the record
  FilterField = 13,          // offset (16-bit): push the record + offset
  FilterConstant = 14,       // pointer: push it
  FilterContinue = 29,       // a false top stops the program undecided
  FilterJumpIfFalse = 1000,  // jump (16-bit): a false top jumps, a true one goes on
  FilterJumpIfTrue = 1001,   // jump (16-bit): a true top jumps, a false one goes on
  FilterReturn = 1002,       // pop the answer and stop
};

// Bytes of an instruction with its operands.
constexpr size_t kFilterOpWord = 2;
constexpr size_t kFilterCompareSize = kFilterOpWord + 2 + sizeof(void*) + 4;
constexpr size_t kFilterConstantSize = kFilterOpWord + sizeof(void*);

// Answers of a program, of a client's filter callback and of a filter chain.
constexpr int16_t kFilterPass = 1;
constexpr int16_t kFilterFail = 0;
constexpr int16_t kFilterStop = -2;  // a program: undecided; a callback: stop the walk here

// A client's filter function, handed to AddFilter beside or instead of a filter tree.
using FilterCallback = int16_t (*)(uintptr_t clientData, const uint8_t* record, uint32_t recNo);
