/*
 * Turns a compiled expression into index keys and FOR answers behind the KeyBuilder table of
 * functions. CreateExprKeyBuilder copies the field descriptors, and Prepare compiles the text and
 * runs it once without a record to learn the key type and length. BuildKey and EvaluateCondition
 * then run that same program on one record per call. Evaluation works from the globals g_eval and
 * g_expr, which builders share, so MakeCurrent has to come before each evaluation and Destroy has
 * to take its own pointers out of them.
 */
#include "storage/index/expr_key_builder.h"

#include <cstring>

#include "engine/binding.h"
#include "expr/compiler.h"
#include "expr/eval_context.h"
#include "expr/evaluator.h"
#include "expr/expr_globals.h"
#include "expr/string_pool.h"
#include "frame/not_offered.h"
#include "keys/key_description.h"
#include "keys/make_key.h"

namespace {

// ops points at table, and the evaluation globals can point at names, both inside this object, so
// it must keep its address from creation until Destroy.
struct ExprKeyBuilder {
  KeyBuilderOps* ops;
  KeyBuilderOps table;
  uint32_t langDriver;
  bool numbersAsBcd;
  FieldDesc* fields;
  uint16_t fieldCount;
  uint16_t recordLength;  // the extent of the fields
  FieldSlot* slots;
  FieldNameTable names;
  CompiledExpr* program;
  uint16_t keyType;
  uint16_t keyLength;
};

ExprKeyBuilder* Self(KeyBuilder* b) { return reinterpret_cast<ExprKeyBuilder*>(b); }

// Makes the builder's fields, names and language driver the evaluation context, keeping the
// engine's exact flag.
void MakeCurrent(ExprKeyBuilder* self, const uint8_t* record, uint32_t recordNumber, bool probe) {
  // Assigning a fresh EvalContext wipes whatever the previously current builder left behind, so
  // exact has to be saved before it and put back after.
  const bool exact = g_eval.exact;
  g_eval = EvalContext{};
  g_eval.exact = exact;
  g_eval.record = record;
  g_eval.recordLength = self->recordLength;
  g_eval.recordNumber = recordNumber;
  g_eval.fields = self->fields;
  g_eval.fieldCount = self->fieldCount;
  g_eval.fieldTable = &self->names;
  g_eval.langDriver = self->langDriver;
  g_eval.noRecord = g_eval.probe = probe;
  g_expr.currentFields = &self->names;
  // The methods here use up an evaluation's result before they return, so none is held across this
  // reset.
  ResetStringPool();
}

Result BuildKey(KeyBuilder* builder, const uint8_t* record, uint32_t recordNumber, uint8_t* key) {
  ExprKeyBuilder* self = Self(builder);
  if (!record) return ErrKeyBuildFailed;
  MakeCurrent(self, record, recordNumber, false);
  // No error detail is asked for: a failed evaluation and a value MakeKey refuses both end as
  // ErrKeyBuildFailed.
  const ExprValue* result = EvaluateExpression(self->program, nullptr);
  if (!result || !MakeKey(record, self->recordLength, *result, key, self->keyLength, self->numbersAsBcd)) {
    return ErrKeyBuildFailed;
  }
  return ResultOk;
}

// The answer starts as false, so a failure leaves it false besides returning ErrKeyBuildFailed.
Result EvaluateCondition(KeyBuilder* builder, const uint8_t* record, uint32_t recordNumber, bool* truth) {
  ExprKeyBuilder* self = Self(builder);
  *truth = false;
  if (!record) return ErrKeyBuildFailed;
  MakeCurrent(self, record, recordNumber, false);
  const ExprValue* result = EvaluateExpression(self->program, nullptr);
  if (!result) return ErrKeyBuildFailed;
  *truth = ConditionHolds(record, self->recordLength, *result);
  return ResultOk;
}

Result Describe(KeyBuilder* builder, uint16_t* keyType, uint16_t* keyLength) {
  *keyType = Self(builder)->keyType;
  *keyLength = Self(builder)->keyLength;
  return ResultOk;
}

void Destroy(KeyBuilder* builder) {
  ExprKeyBuilder* self = Self(builder);
  // The globals may still point at the names inside this builder, so they are cleared before its
  // memory goes; if another builder is current, its pointers are left alone. The null checks let
  // this run on a half-made builder, and self is freed last because it holds the other pointers.
  if (g_expr.currentFields == &self->names) g_expr.currentFields = nullptr;
  if (g_eval.fieldTable == &self->names) g_eval = EvalContext{.exact = g_eval.exact};
  ResetStringPool();
  if (self->program) EngineFree(self->program);
  if (self->slots) EngineFree(self->slots);
  if (self->fields) EngineFree(self->fields);
  EngineFree(self);
}

// Compiles, packs and probes; the ExprError of the first step that fails.
ExprError Prepare(ExprKeyBuilder* self, const char* text) {
  if (ExprError e = FieldNameTableFill(&self->names, self->fields, self->fieldCount, self->langDriver)) return e;
  CompileBuffer buffer;
  if (ExprError e = CompileExpression(text, CompileEnv{self->langDriver, &self->names}, &buffer)) return e;
  self->program = static_cast<CompiledExpr*>(EngineAllocZeroed(1, static_cast<uint32_t>(PackedSize(buffer))));
  if (!self->program) return ExprOutOfMemory;
  PackCompiledExpr(buffer, self->program);
  // The probe has no record, so the flags noRecord and probe are both set. It stays the current
  // context afterwards, until the next MakeCurrent or Destroy.
  MakeCurrent(self, nullptr, 0, true);
  ExprError e = ExprOk;
  const ExprValue* result = EvaluateExpression(self->program, &e);
  if (!result) return e;
  if (!DescribeResult(*result, self->numbersAsBcd, &self->keyType, &self->keyLength)) return ExprMemoInKey;
  // A bare numeric field without decimal keys is keyed as the double MakeKey writes.
  if (self->keyType == kKeyNumericText) self->keyLength = kDoubleKeyLength;
  return ExprOk;
}

}  // namespace

Result CreateExprKeyBuilder(const char* text, const FieldDesc* fields, uint16_t fieldCount, bool numbersAsBcd,
                            uint32_t langDriver, KeyBuilder** out, ExprError* error) {
  *out = nullptr;
  *error = ExprOk;
  // The zeroed block matters: program, fields and slots start null, which Destroy relies on after
  // an early failure, and recordLength starts at 0 for the maximum taken below.
  auto* self = static_cast<ExprKeyBuilder*>(EngineAllocZeroed(1, sizeof(ExprKeyBuilder)));
  if (!self) return ErrNoMemory;
  self->table = KeyBuilderOps{
      .BuildKey = BuildKey,
      .EvaluateCondition = EvaluateCondition,
      .DescribeResult = Describe,
      .Unused3 = NotOffered<ResultOk>,
      .Reserved4 = NotOffered<ResultOk>,
      .Reserved5 = NotOffered<ResultOk>,
      .Destroy = Destroy,
  };
  self->ops = &self->table;
  self->langDriver = langDriver;
  self->numbersAsBcd = numbersAsBcd;
  self->fieldCount = fieldCount;
  // A table without fields still gets one zeroed element, so a null pointer here means that memory
  // ran out and not that the count was 0.
  const uint32_t count = fieldCount ? fieldCount : 1;
  self->fields = static_cast<FieldDesc*>(EngineAllocZeroed(1, count * static_cast<uint32_t>(sizeof(FieldDesc))));
  self->slots = static_cast<FieldSlot*>(EngineAllocZeroed(1, count * static_cast<uint32_t>(sizeof(FieldSlot))));
  if (!self->fields || !self->slots) {
    Destroy(reinterpret_cast<KeyBuilder*>(self));
    return ErrNoMemory;
  }
  if (fieldCount) std::memcpy(self->fields, fields, fieldCount * sizeof(FieldDesc));
  for (uint16_t i = 0; i < fieldCount; ++i) {
    // The record length is the furthest end of a field: offsets 1 and 11 with lengths 10 and 8
    // give 11, then 19. The sum is 32 bits wide so that it cannot wrap, and an end of 65540 is
    // stored as 65535.
    const uint32_t end = uint32_t{fields[i].offset} + fields[i].units1;
    if (end > self->recordLength) self->recordLength = static_cast<uint16_t>(end > 0xFFFF ? 0xFFFF : end);
  }
  FieldNameTableInit(&self->names, self->slots, fieldCount);
  const ExprError e = Prepare(self, text);
  if (e != ExprOk) {
    // Prepare may have failed after its probe made this builder current, so it goes through
    // Destroy, which also clears the globals.
    Destroy(reinterpret_cast<KeyBuilder*>(self));
    *error = e;
    return e == ExprOutOfMemory ? ErrNoMemory : ErrNotSupported;
  }
  *out = reinterpret_cast<KeyBuilder*>(self);
  return ResultOk;
}

Result BuildExpressionKey(const char* text, const FieldDesc* fields, uint16_t fieldCount, bool numbersAsBcd,
                          uint32_t langDriver, KeyBuilder** out) {
  ExprError ignored;
  return CreateExprKeyBuilder(text, fields, fieldCount, numbersAsBcd, langDriver, out, &ignored);
}
