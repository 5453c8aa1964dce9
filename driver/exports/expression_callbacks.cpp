// The seven callbacks of an expression object and the comparison of two expression texts.
// Each evaluation makes the object the expression engine's current context first.
#include "abi/expression_object.h"
#include "exports/expression_state.h"
#include "expr/compiler.h"
#include "expr/eval_context.h"
#include "expr/evaluator.h"
#include "expr/expr_globals.h"
#include "expr/string_pool.h"
#include "frame/driver_globals.h"
#include "keys/make_key.h"

namespace {

// A null object and an object without a state look the same to the callbacks, which check only the
// result.
ExpressionState* StateOf(ExpressionObject* object) { return object ? object->state : nullptr; }

// The result of the object's expression for a record, or null when the evaluation fails.
const ExprValue* Evaluate(const ExpressionState* state, const uint8_t* record, uint32_t recordNumber) {
  // A null record must be stopped here, because ObjectEvaluation would take it as a request for
  // probe mode.
  if (!record || !ExpressionEngineRunning()) return nullptr;
  // The destructor runs before the caller uses the result and puts back only the language driver.
  // The string pool is next reset by a later evaluation or comparison, so a result has to be used
  // up before that.
  ObjectEvaluation evaluation(state, record, recordNumber);
  return EvaluateExpression(state->program, nullptr);
}

}  // namespace

// The key buffer must hold the keyLength bytes that TESSAINDEXOBJECTKEYINFOCB reports.
uint16_t TESSAINDEXOBJECTKEYGENCB(ExpressionObject* object, const uint8_t* record, uint32_t recordNumber,
                                  uint8_t* key) {
  const ExpressionState* state = StateOf(object);
  if (!state || !key) return kExprCallbackFailed;
  const ExprValue* result = Evaluate(state, record, recordNumber);
  if (!result || !MakeKey(record, state->recordLength, *result, key, state->keyLength, state->numbersAsBcd)) {
    return kExprCallbackFailed;
  }
  return 0;
}

// The result is set to 0 before the evaluation, so a record whose condition cannot be evaluated
// reads as not matching even if the caller ignores the return value.
uint16_t TESSAINDEXOBJECTRECFILTERCB(ExpressionObject* object, const uint8_t* record, uint32_t recordNumber,
                                     uint16_t* result) {
  const ExpressionState* state = StateOf(object);
  if (!state || !result) return kExprCallbackFailed;
  *result = 0;
  const ExprValue* value = Evaluate(state, record, recordNumber);
  if (!value) return kExprCallbackFailed;
  *result = ConditionHolds(record, state->recordLength, *value) ? 1 : 0;
  return 0;
}

// Hands out what the probe found when the object was built; nothing is evaluated here.
uint16_t TESSAINDEXOBJECTKEYINFOCB(ExpressionObject* object, uint16_t* keyType, uint16_t* keyLength, void*, void*) {
  const ExpressionState* state = StateOf(object);
  if (!state || !keyType || !keyLength) return kExprCallbackFailed;
  *keyType = state->keyType;
  *keyLength = state->keyLength;
  return 0;
}

// Here the return value is the answer, not a status: 1 for equal, and 0 for different, for missing
// arguments and for a text that does not compile. Both texts are compiled with the object's own
// names and language driver.
uint16_t TESSAINDEXOBJECTEXPREQUALCB(ExpressionObject* object, const char* text) {
  ExpressionState* state = StateOf(object);
  if (!state || !text) return 0;
  g_expr.currentFields = &state->names;
  ResetStringPool();
  return static_cast<uint16_t>(SameProgram(state->text, text, CompileEnv{LangDriverOf(state), &state->names}));
}

// The flag is the reverse of the stored mode: 0 turns exact comparison on. The mode is global, not
// the object's; each evaluation carries it over into its new context.
uint16_t TESSAINDEXOBJECTSETEXACTCB(ExpressionObject*, uint32_t, uint16_t flag) {
  g_eval.exact = flag == 0;
  return 0;
}

uint16_t TESSAINDEXOBJECTGETEXACTCB(ExpressionObject*, uint32_t, uint16_t* flag) {
  if (!flag) return kExprCallbackFailed;
  *flag = g_eval.exact ? 0 : 1;
  return 0;
}

// The object is gone after this call, so the caller must drop its pointer.
uint16_t TESSAINDEXOBJECTKEYENDCB(ExpressionObject* object) {
  ReleaseExpressionObject(object);
  return 0;
}

// Field names are looked up in whichever table was made current last. Without one, a text that
// names a field does not compile, and the answer is 0.
uint16_t ENX_ISEXPREQUAL(const char* text1, const char* text2) {
  if (!text1 || !text2 || !ExpressionEngineRunning()) return 0;
  ResetStringPool();
  return static_cast<uint16_t>(SameProgram(text1, text2, CompileEnv{g_driver.langDriver, g_expr.currentFields}));
}
