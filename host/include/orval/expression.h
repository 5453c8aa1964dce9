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
#include "orval/export.h"
#include "orval/expr_errors.h"
#include "orval/status.h"

namespace orval {

class Engine;

// The key types the driver gives expression keys.
enum class KeyType : uint16_t {
  Text = 0x201,
  NumberField = 0x202,  // a numeric field keyed as a double
  Boolean = 0x204,
  Date = 0x205,     // the day number as a double
  Number = 0x210,   // a double
  Decimal = 0x211,  // the 12-byte decimal key
};

// How numbers key: as doubles, or as the 12-byte decimal keys of MDX tags.
enum class NumberKeys { Double, Decimal };

struct ExpressionValue {
  enum class Type { Text, Number, Boolean, Date };
  Type type = Type::Text;
  std::string text;  // Text: as wide as the key, blank-padded, in the table's code page
  double number = 0;
  bool boolean = false;
  bool blank = false;  // Date: no date, or one outside the years 1 to 9999
  orval::Date date;
};

// How a compilation failed: the expression engine's error (Ok when the text was not at fault,
// for example a language driver that cannot be opened).
struct CompileFailure {
  ExprError error = ExprError::Ok;
  uint16_t position = 0;  // the character (from 1) where the compilation stopped; 0: none
};

class ORVAL_PUBLIC Expression {
 public:
  // Compiles text with the cursor's fields and language driver, through the cursor's Engine;
  // numbers key as numberKeys says. A text that does not compile, or whose result can make no
  // key (a memo value), gives Code::NotSupported, with the error named in the message and in
  // *failure.
  static Status Compile(const Cursor& cursor, const std::string& text, NumberKeys numberKeys,
                        std::unique_ptr<Expression>* expression, CompileFailure* failure = nullptr);
  Expression(const Expression&) = delete;
  Expression& operator=(const Expression&) = delete;
  ~Expression();

  KeyType keyType() const { return keyType_; }
  uint16_t keyLength() const { return keyLength_; }

  // The key of the cursor's current record; Code::KeyBuildFailed when the evaluation fails.
  Status Key(const Cursor& cursor, std::vector<uint8_t>* key);
  // The value for the cursor's current record, read back from its key; decimal keys give no
  // value (Code::NotSupported): compile with NumberKeys::Double to evaluate.
  Status Evaluate(const Cursor& cursor, ExpressionValue* value);

 private:
  struct Object;
  // A cursor's filter keeps the driver's object of its condition.
  friend class Cursor;
  Expression(Engine* engine);
  // The key of a record image.
  Status KeyOf(const Cursor& cursor, const std::vector<uint8_t>& image, uint32_t recordNumber,
               std::vector<uint8_t>* key);
  Engine* engine_;
  std::unique_ptr<Object> object_;
  KeyType keyType_ = KeyType::Text;
  uint16_t keyLength_ = 0;
};

}  // namespace orval
