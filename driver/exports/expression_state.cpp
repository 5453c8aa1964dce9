/*
 * Switches the expression engine's global state to one expression object and detaches it again
 * when the object is freed. An evaluation replaces the whole of g_eval, makes the object's names
 * current and empties the string pool, but its end restores only the language driver. The globals
 * therefore go on pointing into the object's state between evaluations, and the release has to
 * clear them before it frees that memory.
 */
#include "exports/expression_state.h"

#include "engine/binding.h"
#include "expr/eval_context.h"
#include "expr/expr_globals.h"
#include "expr/string_pool.h"
#include "frame/driver_globals.h"

uint32_t LangDriverOf(const ExpressionState* state) {
  return state->ownLangDriver ? state->langDriver : g_driver.langDriver;
}

ObjectEvaluation::ObjectEvaluation(const ExpressionState* state, const uint8_t* record, uint32_t recordNumber)
    : previousLangDriver_(g_eval.langDriver) {
  EvalContext context;
  // Read before g_eval is overwritten below, or the comparison mode would be lost with each
  // evaluation.
  context.exact = g_eval.exact;
  context.record = record;
  context.recordLength = record ? state->recordLength : 0;
  context.recordNumber = recordNumber;
  context.fields = state->fields;
  context.fieldCount = state->fieldCount;
  context.fieldTable = &state->names;
  context.langDriver = LangDriverOf(state);
  context.noRecord = context.probe = record == nullptr;
  g_eval = context;
  g_expr.currentFields = &state->names;
  ResetStringPool();
}

ObjectEvaluation::~ObjectEvaluation() { g_eval.langDriver = previousLangDriver_; }

bool ExpressionEngineRunning() { return g_expr.valueStack != nullptr && g_expr.stringPool != nullptr; }

void ReleaseExpressionObject(ExpressionObject* object) {
  if (!object) return;
  if (ExpressionState* state = object->state) {
    if (state->ownLangDriver) EngineLdClose(&state->langDriver);
    // The addresses are compared so that releasing one object leaves the context of another
    // untouched.
    if (g_expr.currentFields == &state->names) g_expr.currentFields = nullptr;
    if (g_eval.fieldTable == &state->names)
      g_eval = EvalContext{.langDriver = g_eval.langDriver, .exact = g_eval.exact};
    ResetStringPool();
    if (state->program) EngineFree(state->program);
    if (state->slots) EngineFree(state->slots);
    if (state->fields) EngineFree(state->fields);
    EngineFree(state);
  }
  EngineFree(object);
}
