// An xBase expression compiled for the fields of one open table by the driver's expression
// objects: the key type and length its probe run gave, and for the cursor's current record the
// index key it makes and the value it reads as. Destroy Expressions before their Engine shuts
// down: one destroyed later cannot give its memory back to the driver, which is gone.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orval/cursor.h"
#include "orval/engine.h"
#include "orval/export.h"
#include "orval/status.h"

namespace orval {

// Key types of expression keys.
constexpr uint16_t kKeyText = 0x201;
constexpr uint16_t kKeyNumberField = 0x202;  // a numeric field keyed as a double
constexpr uint16_t kKeyBoolean = 0x204;
constexpr uint16_t kKeyDate = 0x205;         // the day number as a double
constexpr uint16_t kKeyNumber = 0x210;       // a double
constexpr uint16_t kKeyDecimal = 0x211;      // the 12-byte decimal key

struct ExpressionValue {
  enum class Type { Text, Number, Boolean, Date };
  Type type = Type::Text;
  std::string text;  // Text: as wide as the key, blank-padded
  double number = 0;
  bool boolean = false;
  bool blank = false;  // Date: no date
  orval::Date date;
};

// How a compilation failed: the expression engine's error number (0 when the text was not
// at fault, for example a language driver that cannot be opened).
struct CompileFailure {
  uint16_t exprError = 0;
  uint16_t position = 0;  // the character (from 1) where the compilation stopped; 0: none
};

class ORVAL_PUBLIC Expression {
 public:
  // Compiles text with the cursor's fields and language driver. numbersAsBcd: numbers key as
  // 12-byte decimal keys (as in MDX tags), else as doubles. A text that does not compile, or
  // whose result can make no key (a memo value), gives ErrNotSupported and *failure.
  static Status Compile(Engine* engine, const Cursor& cursor, const std::string& text, bool numbersAsBcd,
                        std::unique_ptr<Expression>* expression, CompileFailure* failure = nullptr);
  Expression(const Expression&) = delete;
  Expression& operator=(const Expression&) = delete;
  ~Expression();

  uint16_t keyType() const { return keyType_; }
  uint16_t keyLength() const { return keyLength_; }

  // The key of the cursor's current record; ErrKeyBuildFailed when the evaluation fails.
  Status Key(const Cursor& cursor, std::vector<uint8_t>* key);
  // The value for the cursor's current record, read back from its key; decimal keys give no
  // value (ErrNotSupported): compile without numbersAsBcd to evaluate.
  Status Evaluate(const Cursor& cursor, ExpressionValue* value);

 private:
  struct Object;
  Expression(Engine* engine);
  Engine* engine_;
  std::unique_ptr<Object> object_;
  uint16_t keyType_ = 0;
  uint16_t keyLength_ = 0;
};

}  // namespace orval
