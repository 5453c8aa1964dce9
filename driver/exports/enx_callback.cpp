// ENX_CALLBACK: the request buffers (kind 14) and the building of an expression object
// (kind 15): compiled with the fields and language driver of the request, then run once in
// probe mode to learn its key type and length.
#include <cstring>

#include "abi/expression_object.h"
#include "engine/binding.h"
#include "exports/expression_state.h"
#include "expr/compiler.h"
#include "expr/eval_context.h"
#include "expr/evaluator.h"
#include "expr/expr_globals.h"
#include "frame/ascii_text.h"
#include "frame/driver_globals.h"
#include "keys/key_description.h"
#include "keys/make_key.h"

namespace {

// A count of 0 still gets room for one descriptor, so no zero-byte allocation is asked for and a
// null pointer means that the allocation failed.
size_t FieldBytes(size_t count) { return (count ? count : 1) * sizeof(FieldDesc); }

// The pointers are cleared as well as freed, so the request never keeps the address of a freed
// buffer and its owner can tell that nothing is left to release.
void FreeRequestBuffers(ExpressionRequest* request) {
  EngineFree(request->text);
  EngineFree(request->fields);
  EngineFree(request->langDriverName);
  request->text = nullptr;
  request->fields = nullptr;
  request->langDriverName = nullptr;
}

// First half of the exchange: the caller fills the three buffers and passes the same request back
// with the build kind, which takes them over whatever its outcome. It is all or nothing: if one
// allocation fails, the others are given back and the pointers are null again.
uint16_t ProvideBuffers(ExpressionRequest* request) {
  if (request->fieldCount > kMaxExpressionFields) return kExprCallbackFailed;
  request->text = static_cast<char*>(EngineAllocZeroed(1, kExpressionTextBytes));
  request->fields =
      static_cast<FieldDesc*>(EngineAllocZeroed(1, static_cast<uint32_t>(FieldBytes(request->fieldCount))));
  request->langDriverName = static_cast<char*>(EngineAllocZeroed(1, kLangDriverNameBytes));
  if (request->text && request->fields && request->langDriverName) return 0;
  FreeRequestBuffers(request);
  return kExprCallbackFailed;
}

// Copies a text of a fixed-size buffer, cut to the buffer and always terminated.
void CopyBounded(char* to, const char* from, size_t size) {
  // At most size - 1 characters are looked at, so a source without a terminator is not read
  // further, and the last byte stays free for the NUL.
  const size_t n = strnlen(from, size - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// The object uses a language driver of its own unless the request names the driver's.
bool OpenOwnLangDriver(ExpressionState* state) {
  const DriverObject* driver = g_driver.current;
  // On a match ownLangDriver stays false from the zeroed allocation: LangDriverOf then yields the
  // driver's handle, and the release does not close it.
  if (g_driver.langDriver != 0 && driver && SameAsciiText(driver->langDriverName, state->langDriverName)) return true;
  if (EngineLdOpen(state->langDriverName, &state->langDriver) != 0) {
    state->langDriver = 0;
    return false;
  }
  // Set only after a successful open, because the release closes the handle by this flag alone.
  state->ownLangDriver = true;
  return true;
}

// Builds the name table that the compiler resolves field names in. The language driver must be
// settled first, since the names are entered with LangDriverOf. A table without fields still gets
// one slot, so that null means a failed allocation.
bool MakeFieldTables(ExpressionState* state) {
  const size_t slots = state->fieldCount ? state->fieldCount : 1;
  state->slots = static_cast<FieldSlot*>(EngineAllocZeroed(1, static_cast<uint32_t>(slots * sizeof(FieldSlot))));
  if (!state->slots) return false;
  FieldNameTableInit(&state->names, state->slots, state->fieldCount);
  g_expr.currentFields = &state->names;
  return FieldNameTableFill(&state->names, state->fields, state->fieldCount, LangDriverOf(state)) == ExprOk;
}

// Compiles into a work buffer on the stack and keeps only a packed copy of the part in use. The
// global language driver is switched for the compilation and put back before the result is looked
// at, so both outcomes restore it.
ExprError Compile(ExpressionState* state, uint16_t* position) {
  CompileBuffer buffer;
  const uint32_t previous = g_eval.langDriver;
  g_eval.langDriver = LangDriverOf(state);
  uint16_t stop = 0;
  const ExprError e = CompileExpression(state->text, CompileEnv{LangDriverOf(state), &state->names}, &buffer, &stop);
  g_eval.langDriver = previous;
  // The stop offset counts from 0 and the reported position from 1: an error at the first
  // character gives position 1, which leaves 0 for no position.
  if (e != ExprOk) {
    *position = static_cast<uint16_t>(stop + 1);
    return e;
  }
  state->program = static_cast<CompiledExpr*>(EngineAllocZeroed(1, static_cast<uint32_t>(PackedSize(buffer))));
  if (!state->program) return ExprOutOfMemory;
  PackCompiledExpr(buffer, state->program);
  return ExprOk;
}

// The key type and length from the probe result. A numeric field keys as a double when numbers
// are not decimal keys, so its key is 8 bytes whatever the field's width.
ExprError Probe(ExpressionState* state) {
  // The null record puts the evaluation into probe mode. The object lives to the end of the
  // function, so the result is also described under the object's language driver.
  ObjectEvaluation evaluation(state, nullptr, 0);
  ExprError e = ExprOk;
  const ExprValue* result = EvaluateExpression(state->program, &e);
  if (!result) return e;
  if (!DescribeResult(*result, state->numbersAsBcd, &state->keyType, &state->keyLength)) return ExprMemoInKey;
  if (state->keyType == kKeyNumericText) state->keyLength = kDoubleKeyLength;
  // A result that would give an empty key is refused, so a finished object has a key length of at
  // least 1.
  return state->keyLength > 0 ? ExprOk : ExprWrongType;
}

// Takes the request's buffers over in every outcome: the text and the driver name are copied and
// freed, the field array passes to the state. On failure request->object is null. exprError can
// still be ExprOk then, as when the language driver does not open, so only the return value tells
// success.
uint16_t BuildObject(ExpressionRequest* request) {
  request->object = nullptr;
  request->exprError = ExprOk;
  request->exprPosition = 0;
  const size_t count = request->fieldCount;
  // The field array may be missing only when the count is 0.
  if (!request->text || !request->langDriverName || count > kMaxExpressionFields || (count && !request->fields) ||
      !ExpressionEngineRunning()) {
    FreeRequestBuffers(request);
    return kExprCallbackFailed;
  }
  auto* object = static_cast<ExpressionObject*>(EngineAllocZeroed(1, sizeof(ExpressionObject)));
  // The zeroed memory matters: the release decides by null pointers and a false flag what a
  // half-built object holds.
  auto* state = object ? static_cast<ExpressionState*>(EngineAllocZeroed(1, sizeof(ExpressionState))) : nullptr;
  if (!state) {
    EngineFree(object);
    FreeRequestBuffers(request);
    return kExprCallbackFailed;
  }
  *object = ExpressionObject{
      TESSAINDEXOBJECTKEYGENCB,   TESSAINDEXOBJECTRECFILTERCB, TESSAINDEXOBJECTKEYINFOCB, TESSAINDEXOBJECTEXPREQUALCB,
      TESSAINDEXOBJECTSETEXACTCB, TESSAINDEXOBJECTGETEXACTCB,  TESSAINDEXOBJECTKEYENDCB,  state};
  CopyBounded(state->text, request->text, sizeof state->text);
  CopyBounded(state->langDriverName, request->langDriverName, sizeof state->langDriverName);
  state->fields = request->fields;
  state->fieldCount = static_cast<uint16_t>(count);
  state->numbersAsBcd = request->numbersAsBcd != 0;
  // The record length is the furthest end of a field: offset 11 with 8 bytes ends at 19. The sum
  // is taken in 32 bits and capped at 65535, since a 16-bit sum could wrap to a small value.
  for (size_t i = 0; i < count; ++i) {
    const uint32_t end = uint32_t{state->fields[i].offset} + state->fields[i].units1;
    if (end > state->recordLength) state->recordLength = static_cast<uint16_t>(end > 0xFFFF ? 0xFFFF : end);
  }
  // Must come before the buffers are freed, or the array that the state goes on using would be
  // freed with them.
  request->fields = nullptr;  // the state's now
  FreeRequestBuffers(request);

  ExprError e = ExprOk;
  // The order is fixed: the name table and the compiler need the language driver, the compiler
  // needs the table, and the probe needs the program. The first failing step skips the rest.
  if (!OpenOwnLangDriver(state) || !MakeFieldTables(state) || (e = Compile(state, &request->exprPosition)) != ExprOk ||
      (e = Probe(state)) != ExprOk) {
    request->exprError = e;
    ReleaseExpressionObject(object);
    return kExprCallbackFailed;
  }
  request->object = object;
  return 0;
}

}  // namespace

// Any other kind is answered with 0 before the request is looked at, so there it may even be null.
uint16_t ENX_CALLBACK(uint16_t kind, uint32_t, ExpressionRequest* request) {
  if (kind != kExprRequestBuffers && kind != kExprBuildObject) return 0;
  if (!request) return kExprCallbackFailed;
  return kind == kExprRequestBuffers ? ProvideBuffers(request) : BuildObject(request);
}
