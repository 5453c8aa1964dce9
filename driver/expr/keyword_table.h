// The keyword table: the built-in function names and the three operator words, each with its
// function number and argument counts. A keyword's index in the table is its token kind.
#pragma once
#include <cstdint>

constexpr int kKeywordCount = 97;
constexpr int kFunctionCount = 243;    // function numbers 0..242
constexpr int16_t kNoFunction = -1;    // operator words and IIF
constexpr int kMaxKeywordLookup = 15;  // longer identifiers are never keywords

enum KeywordKind : uint8_t { KeywordOperator = 2, KeywordFunction = 4 };

struct Keyword {
  const char* name;  // upper case; operator words with their dots
  KeywordKind kind;
  int16_t function;  // function number, or kNoFunction
  uint8_t minArgs;
  uint8_t maxArgs;
};

extern const Keyword kKeywords[kKeywordCount];

// Token kinds of the keywords the parser names.
enum : int16_t { KwAnd = 3, KwIif = 43, KwNot = 64, KwOr = 66 };

// name: upper case, NUL-terminated; kindMask: KeywordFunction, KeywordOperator or both.
// Names of up to 3 characters match exactly; longer ones match any prefix of 4 or more
// characters. Returns the keyword index, or -1.
int LookUpKeyword(const char* name, int kindMask);

// The argument counts of a function number, packed as one byte: bits 0-2 the minimum,
// bits 3-6 the maximum; 0 for numbers without a function.
uint8_t FunctionArgCounts(int function);
// The first keyword name of a function number, or null.
const char* FunctionName(int function);
