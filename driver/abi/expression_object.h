// The expression objects the engine builds through ENX_CALLBACK, for keys and record
// conditions of its own: the request it fills in, the object it gets back (seven callbacks and
// the state behind them), and the comparison of two expression texts. All are exported by
// name. Callbacks answer 0 when handled and kExprCallbackFailed otherwise.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/field_desc.h"

#ifndef ORVAL_DRIVER_EXPORT
#define ORVAL_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

constexpr uint16_t kExprCallbackFailed = 2;

// ENX_CALLBACK kinds.
constexpr uint16_t kExprRequestBuffers = 14;
constexpr uint16_t kExprBuildObject = 15;

constexpr size_t kExpressionTextBytes = 221;  // 220 characters and the NUL
constexpr size_t kLangDriverNameBytes = 32;
// More fields than any table can have: a larger count is refused before anything is sized.
constexpr size_t kMaxExpressionFields = 1024;

struct ExpressionState;
struct ExpressionObject;

// Filled in by the engine between kind 14, which provides the three buffers for fieldCount
// fields, and kind 15, which consumes them whether it succeeds or not.
struct ExpressionRequest {
  char* text;  // kExpressionTextBytes
  uint16_t fieldCount;
  FieldDesc* fields;         // fieldCount descriptors; kept by the object
  char* langDriverName;      // kLangDriverNameBytes
  uint16_t numbersAsBcd;     // non-zero: numbers key as the 12-byte decimal form
  ExpressionObject* object;  // out
  // out: the expression engine's error number that stopped a failed build (its compilation,
  // its probe, or a result that makes no key), 0 for a success or any other failure.
  uint16_t exprError;
  // out: the character (from 1) of the text where a compilation error stopped; 0 for a
  // failure that has no place in the text
  uint16_t exprPosition;
};

using ExprKeyGenProc = uint16_t (*)(ExpressionObject*, const uint8_t* record, uint32_t recordNumber, uint8_t* key);
using ExprRecFilterProc = uint16_t (*)(ExpressionObject*, const uint8_t* record, uint32_t recordNumber,
                                       uint16_t* result);
using ExprKeyInfoProc = uint16_t (*)(ExpressionObject*, uint16_t* keyType, uint16_t* keyLength, void*, void*);
using ExprEqualProc = uint16_t (*)(ExpressionObject*, const char* text);
using ExprSetExactProc = uint16_t (*)(ExpressionObject*, uint32_t, uint16_t flag);
using ExprGetExactProc = uint16_t (*)(ExpressionObject*, uint32_t, uint16_t* flag);
using ExprKeyEndProc = uint16_t (*)(ExpressionObject*);

struct ExpressionObject {
  ExprKeyGenProc keyGen;
  ExprRecFilterProc recFilter;
  ExprKeyInfoProc keyInfo;
  ExprEqualProc exprEqual;
  ExprSetExactProc setExact;
  ExprGetExactProc getExact;
  ExprKeyEndProc release;
  ExpressionState* state;
};
static_assert(sizeof(ExpressionObject) == 8 * sizeof(void*));

// Kind 14: the request's buffers; kind 15: the expression object of the request's text and
// fields, in request->object; any other kind does nothing. The middle argument is not used.
ORVAL_DRIVER_EXPORT uint16_t ENX_CALLBACK(uint16_t kind, uint32_t, ExpressionRequest* request);
constexpr char kEnxCallbackName[] = "ENX_CALLBACK";
using EnxCallbackProc = uint16_t (*)(uint16_t kind, uint32_t, ExpressionRequest* request);
// 1 when both texts compile to the same program (with the field names of the expression
// object used last), 0 when they differ or either does not compile.
ORVAL_DRIVER_EXPORT uint16_t ENX_ISEXPREQUAL(const char* text1, const char* text2);

// The key of a record (the object's key length, no NUL after it).
ORVAL_DRIVER_EXPORT uint16_t TESSAINDEXOBJECTKEYGENCB(ExpressionObject*, const uint8_t* record, uint32_t recordNumber,
                                                      uint8_t* key);
// *result 1 when the expression holds for the record, else 0.
ORVAL_DRIVER_EXPORT uint16_t TESSAINDEXOBJECTRECFILTERCB(ExpressionObject*, const uint8_t* record,
                                                         uint32_t recordNumber, uint16_t* result);
ORVAL_DRIVER_EXPORT uint16_t TESSAINDEXOBJECTKEYINFOCB(ExpressionObject*, uint16_t* keyType, uint16_t* keyLength, void*,
                                                       void*);
// 1 when text compiles to the object's program, else 0.
ORVAL_DRIVER_EXPORT uint16_t TESSAINDEXOBJECTEXPREQUALCB(ExpressionObject*, const char* text);
// The string comparisons of every expression compare exactly when flag is 0; the getter
// answers the flag last set that way.
ORVAL_DRIVER_EXPORT uint16_t TESSAINDEXOBJECTSETEXACTCB(ExpressionObject*, uint32_t, uint16_t flag);
ORVAL_DRIVER_EXPORT uint16_t TESSAINDEXOBJECTGETEXACTCB(ExpressionObject*, uint32_t, uint16_t* flag);
// Releases the object and everything it holds.
ORVAL_DRIVER_EXPORT uint16_t TESSAINDEXOBJECTKEYENDCB(ExpressionObject*);
