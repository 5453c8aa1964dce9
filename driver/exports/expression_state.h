// What an expression object holds behind its callbacks, and how it is made the expression
// engine's current context for a compilation or an evaluation.
#pragma once
#include <cstdint>

#include "abi/expression_object.h"
#include "expr/code_form.h"
#include "expr/field_name_table.h"

struct ExpressionState {
  char text[kExpressionTextBytes];
  char langDriverName[kLangDriverNameBytes];
  CompiledExpr* program;
  FieldDesc* fields;
  uint16_t fieldCount;
  uint16_t recordLength;  // the extent of the fields: no field is read beyond it
  bool ownLangDriver;     // langDriver was opened for this object and is closed with it
  uint32_t langDriver;
  bool numbersAsBcd;
  uint16_t keyType;
  uint16_t keyLength;  // the bytes key generation writes
  FieldSlot* slots;
  FieldNameTable names;
};

// The language driver an object compiles and evaluates with: its own, else the driver's.
uint32_t LangDriverOf(const ExpressionState* state);

// Makes an object's fields, names, record and language driver the evaluation context for one
// evaluation (probe mode without a record), keeping the comparison mode, and resets the
// string pool; the language driver in use before comes back when it goes out of scope.
class ObjectEvaluation {
 public:
  ObjectEvaluation(const ExpressionState* state, const uint8_t* record, uint32_t recordNumber);
  ~ObjectEvaluation();
  ObjectEvaluation(const ObjectEvaluation&) = delete;
  ObjectEvaluation& operator=(const ObjectEvaluation&) = delete;

 private:
  uint32_t previousLangDriver_;
};

// True while the expression engine's work areas exist (between driver start and shutdown).
bool ExpressionEngineRunning();

// Closes the object's own language driver, forgets it as the current context and frees it
// with everything it holds. Accepts an object whose building stopped half-way.
void ReleaseExpressionObject(ExpressionObject* object);
