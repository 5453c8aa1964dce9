// The evaluation context: what the caller makes current before each evaluation (the record and
// its number, the table's fields, the language driver, the comparison mode, probe mode), and
// the flags an evaluation leaves behind (a math error, the last warning).
#pragma once
#include <cstdint>

#include "abi/field_desc.h"
#include "expr/expr_error.h"
#include "expr/field_name_table.h"

struct EvalContext {
  const uint8_t* record = nullptr;  // field text at each field's offset
  uint16_t recordLength = 0;        // fields beyond it are refused
  uint32_t recordNumber = 0;
  const FieldDesc* fields = nullptr;
  uint16_t fieldCount = 0;
  const FieldNameTable* fieldTable = nullptr;
  uint32_t langDriver = 0;
  bool exact = true;      // string comparisons of the relational operators other than ==
  bool noRecord = false;  // every field reads as blank
  bool probe = false;     // probe values: numbers 10, untrimmed TRIM, memo values refused
  bool mathError = false;
  ExprError warning = ExprOk;  // the last warning of the evaluation
};

extern EvalContext g_eval;

// Records a warning; the evaluation goes on with the operation's substitute value.
inline void Warn(ExprError warning) { g_eval.warning = warning; }
