// Expressions through the driver's exported expression objects, reached by name in the driver
// module the Engine loaded, under the Engine's lock.
#include "orval/expression.h"

#include <dlfcn.h>

#include <cstring>

#include "abi/expression_object.h"
#include "abi/index_keys.h"
#include "abi/result_codes.h"
#include "cursor_internal.h"
#include "engine_impl.h"
#include "expression_internal.h"
#include "key_values.h"

namespace orval {

namespace {

// The public key types are the driver's.
constexpr bool SameKeyType(KeyType type, uint16_t driverType) { return static_cast<uint16_t>(type) == driverType; }
// Key types pass between the two enumerations by a plain cast, as in Compile, so a value that
// differed would be read as another type.
static_assert(SameKeyType(KeyType::Text, kKeyCharacter) && SameKeyType(KeyType::NumberField, kKeyNumericText) &&
              SameKeyType(KeyType::Boolean, kKeyLogical) && SameKeyType(KeyType::Date, ::kKeyDate) &&
              SameKeyType(KeyType::Number, kKeyDouble) && SameKeyType(KeyType::Decimal, kKeyBcd));

// The table's record image as the driver holds it: the delete flag, then every field.
std::vector<uint8_t> RecordImage(const Cursor& cursor) {
  // Starts as blanks, so a record that is not deleted has a blank flag, and bytes that no field
  // covers stay blank.
  std::vector<uint8_t> image(cursor.properties().recordSize, ' ');
  if (!image.empty() && cursor.deleted()) image[0] = '*';
  for (const Field& f : cursor.fields()) {
    std::string_view bytes = cursor.FieldBytes(f.number);
    // A field is copied only if it ends within the record: with a record size of 11, offset 1 and
    // 10 bytes just fit. One that reaches further is left blank.
    if (f.offset + bytes.size() <= image.size()) std::memcpy(image.data() + f.offset, bytes.data(), bytes.size());
  }
  return image;
}

// "ExprMissingClose (expression error 62)", or the number alone for one without a name.
std::string ExprErrorText(ExprError error) {
  const std::string number = "expression error " + std::to_string(static_cast<unsigned>(error));
  const char* name = ExprErrorName(error);
  return name ? std::string(name) + " (" + number + ")" : number;
}

}  // namespace

Expression::Expression(Engine* engine) : engine_(engine), object_(std::make_unique<Object>()) {}

Expression::~Expression() {
  // Null when Compile gave up before an object was made. Otherwise the engine is used here, so it
  // must outlive the Expression, even if it has been shut down.
  if (!object_->object) return;
  std::lock_guard lock(engine_->impl_->mutex);
  // After shutdown the driver's memory went with it.
  if (engine_->impl_->object) object_->object->release(object_->object);
}

// Works in two calls to the driver's exported function: the first provides the request's buffers,
// which are filled from the cursor's fields, and the second compiles the text into an object.
// *expression is set only when everything has succeeded.
Status Expression::Compile(const Cursor& cursor, const std::string& text, NumberKeys numberKeys,
                           std::unique_ptr<Expression>* expression, CompileFailure* failure) {
  if (!expression) return Status(Code::InvalidParameter);
  expression->reset();
  // Cleared at the start, so a failure other than a compile error leaves it empty.
  if (failure) *failure = CompileFailure{};
  Engine* engine = cursor.adapter_->engine;
  if (!engine || !cursor.adapter_->object) return Status(Code::InvalidState, "the cursor is closed");
  // The bound is exclusive because the terminator is copied along with the text.
  if (text.size() >= kExpressionTextBytes)
    return Status(Code::InvalidParameter, "the expression is longer than 220 characters");
  const std::vector<Field>& fields = cursor.fields();
  if (fields.size() > kMaxExpressionFields) return Status(Code::TooManyFields);
  std::lock_guard lock(engine->impl_->mutex);
  if (Status s = engine->BeginDriverCall(); !s.ok()) return s;
  auto enx = reinterpret_cast<EnxCallbackProc>(dlsym(engine->impl_->module, kEnxCallbackName));
  if (!enx) return Status(Code::EntryNotFound, "the driver module has no ENX_CALLBACK");

  ExpressionRequest request{};
  // Must be set before the first call, which provides the field array that the loop below fills.
  request.fieldCount = static_cast<uint16_t>(fields.size());
  if (enx(kExprRequestBuffers, 0, &request) != 0) return Status(Code::NoMemory);
  std::memcpy(request.text, text.c_str(), text.size() + 1);
  for (size_t i = 0; i < fields.size(); ++i) {
    FieldDesc& d = request.fields[i];
    d.number = fields[i].number;
    std::strncpy(d.name, fields[i].name.c_str(), sizeof d.name - 1);
    d.type = fields[i].physicalType;
    d.units1 = fields[i].width;
    d.units2 = fields[i].decimals;
    // The same offset that RecordImage writes the field's bytes to; the compiled object finds them
    // in the image by it.
    d.offset = fields[i].offset;
    d.length = fields[i].width;
  }
  std::strncpy(request.langDriverName, cursor.properties().languageDriver.c_str(), kLangDriverNameBytes - 1);
  request.numbersAsBcd = numberKeys == NumberKeys::Decimal ? 1 : 0;
  if (enx(kExprBuildObject, 0, &request) != 0 || !request.object) {
    const ExprError error{request.exprError};
    if (failure) *failure = CompileFailure{error, request.exprPosition};
    const std::string& path = cursor.properties().path;
    // The build failed although no expression error was given, so the text is not blamed.
    if (error == ExprError::Ok) return Status(Code::NotSupported, "the expression object cannot be made", path);
    // Position 0 means that none is known, and the message then leaves it out.
    const std::string where =
        request.exprPosition ? " at character " + std::to_string(request.exprPosition) : std::string();
    return Status(Code::NotSupported, "the expression does not compile" + where + ": " + ExprErrorText(error), path);
  }
  std::unique_ptr<Expression> e(new Expression(engine));
  // From here e owns the object. If keyInfo fails, e's destructor releases it, taking the engine's
  // lock a second time, which the recursive mutex allows.
  e->object_->object = request.object;
  uint16_t keyType = 0;
  if (request.object->keyInfo(request.object, &keyType, &e->keyLength_, nullptr, nullptr) != 0)
    return Status(Code::KeyBuildFailed);
  e->keyType_ = KeyType{keyType};
  *expression = std::move(e);
  return Status();
}

Status Expression::Key(const Cursor& cursor, std::vector<uint8_t>* key) {
  if (!key) return Status(Code::InvalidParameter);
  // Without a current record there are no field bytes to build an image from.
  if (!cursor.onRecord()) return Status(Code::NoCurrentRecord);
  return KeyOf(cursor, RecordImage(cursor), cursor.recordNumber(), key);
}

// image must have the layout of the table the expression was compiled for, delete flag first,
// since the object reads fields at the offsets given then.
Status Expression::KeyOf(const Cursor& cursor, const std::vector<uint8_t>& image, uint32_t recordNumber,
                         std::vector<uint8_t>* key) {
  std::lock_guard lock(engine_->impl_->mutex);
  // Fails after a shutdown, before the object is touched, whose memory went with the driver.
  if (Status s = engine_->BeginDriverCall(); !s.ok()) return s;
  // keyGen writes into this buffer, so it is given the full key length beforehand. After a failure
  // its contents are not a key.
  key->assign(keyLength_, 0);
  ExpressionObject* o = object_->object;
  if (o->keyGen(o, image.data(), recordNumber, key->data()) != 0)
    return Status(Code::KeyBuildFailed, "the expression cannot be evaluated for record " + std::to_string(recordNumber),
                  cursor.properties().path);
  return Status();
}

Status Expression::Evaluate(const Cursor& cursor, ExpressionValue* value) {
  if (!value) return Status(Code::InvalidParameter);
  // Refused before any key is built.
  if (keyType_ == KeyType::Decimal) return Status(Code::NotSupported, "decimal keys give no value");
  std::vector<uint8_t> key;
  // *value is reset only once the key exists, so a failure leaves the caller's value as it was.
  if (Status s = Key(cursor, &key); !s.ok()) return s;
  *value = ExpressionValue{};
  switch (keyType_) {
    case KeyType::Boolean:
      value->type = ExpressionValue::Type::Boolean;
      // A logical key is the letter T for true; anything else counts as false.
      value->boolean = !key.empty() && key[0] == 'T';
      break;
    case KeyType::Date: {
      value->type = ExpressionValue::Type::Date;
      const double day = DoubleOfKey(key);
      // Outside the years 1 to 9999 a day has no YYYY-MM-DD form, as DTOS has none.
      value->blank = day == kBlankDateKey || day < kFirstCalendarDay || day > kLastCalendarDay;
      // The range test above comes first, so DateOfDay gets only days that have a calendar date.
      if (!value->blank) value->date = DateOfDay(static_cast<int64_t>(day));
      break;
    }
    case KeyType::Number:
    // Both numeric key types are read by the same conversion to a double.
    case KeyType::NumberField:
      value->type = ExpressionValue::Type::Number;
      value->number = DoubleOfKey(key);
      break;
    default:
      value->type = ExpressionValue::Type::Text;
      // Takes the whole key, so text shorter than the key length keeps whatever padding the driver
      // gave it.
      value->text.assign(key.begin(), key.end());
      break;
  }
  return Status();
}

}  // namespace orval
