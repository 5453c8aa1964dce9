/*
 * Drives the expression callbacks the way a caller does: start the driver, have request buffers
 * allocated, fill them, and trade them for an object. The tests share one field table and one
 * record; a field changed in the table affects only objects built afterwards, while a record
 * change shows in the next key. Objects made by MustBuild are remembered and released at
 * tear-down, before the driver shuts down. Objects made by Build belong to the test.
 */
#include "expression_fixture.h"

#include <algorithm>
#include <cstring>

#include "abi/dispatch_table.h"
#include "module/startup.h"

void ExpressionObjectTest::SetUp() {
  ASSERT_EQ(XDRVINIT(0, nullptr, nullptr, nullptr, &driver_), 0);
  fields_ = {
      RecordField("NAME", 0x201, 20, 0, 1, 1),    RecordField("BORN", 0x205, 8, 0, 21, 2),
      RecordField("SALARY", 0x202, 10, 2, 29, 3), RecordField("PAID", 0x204, 1, 0, 39, 4),
      RecordField("NOTES", 0x203, 10, 0, 40, 5),  RecordField("COUNT", 0x202, 5, 0, 50, 6),
  };
  uint16_t length = 0;
  // Offsets start at 1 and the fields follow one another, so the record ends where COUNT does: 50
  // + 5 = 55 bytes, all blank at first.
  for (const FieldDesc& f : fields_) length = std::max<uint16_t>(length, static_cast<uint16_t>(f.offset + f.units1));
  record_.assign(length, ' ');
}

void ExpressionObjectTest::TearDown() {
  for (ExpressionObject* o : objects_) EXPECT_EQ(o->release(o), 0);
  // A test that shuts the driver down itself must set driver_ to null, or it would be shut down
  // twice.
  if (driver_) {
    EXPECT_EQ(driver_->dispatchTable->Shutdown(driver_), 0);
  }
}

uint16_t ExpressionObjectTest::Build(const std::string& text, bool numbersAsBcd, const char* langDriver,
                                     ExpressionObject** object, uint16_t* exprError) {
  *object = nullptr;
  ExpressionRequest request{};
  // The count has to be set before the first call, because that call sizes the field buffer from
  // it.
  request.fieldCount = static_cast<uint16_t>(fields_.size());
  if (uint16_t a = ENX_CALLBACK(kExprRequestBuffers, 0, &request)) return a;
  std::strncpy(request.text, text.c_str(), kExpressionTextBytes - 1);
  std::memcpy(request.fields, fields_.data(), fields_.size() * sizeof(FieldDesc));
  std::strncpy(request.langDriverName, langDriver, kLangDriverNameBytes - 1);
  request.numbersAsBcd = numbersAsBcd ? 1 : 0;
  const uint16_t answer = ENX_CALLBACK(kExprBuildObject, 0, &request);
  // Checked before the answer is looked at, so it holds for failed builds too.
  EXPECT_EQ(request.text, nullptr) << "the request's buffers are consumed";
  EXPECT_EQ(request.fields, nullptr);
  EXPECT_EQ(request.langDriverName, nullptr);
  *object = request.object;
  if (exprError) *exprError = request.exprError;
  return answer;
}

ExpressionObject* ExpressionObjectTest::MustBuild(const std::string& text, bool numbersAsBcd, const char* langDriver) {
  ExpressionObject* object = nullptr;
  // A failed build is reported but does not stop the test, so callers still have to check the
  // pointer.
  EXPECT_EQ(Build(text, numbersAsBcd, langDriver, &object), 0) << text;
  if (object) objects_.push_back(object);
  return object;
}

void ExpressionObjectTest::SetField(const char* name, const std::string& text) {
  if (!PutFieldText(record_, fields_.data(), fields_.size(), name, text)) ADD_FAILURE() << "no field " << name;
}

uint16_t ExpressionObjectTest::KeyLength(ExpressionObject* object) {
  uint16_t type = 0, length = 0;
  EXPECT_EQ(object->keyInfo(object, &type, &length, nullptr, nullptr), 0);
  return length;
}

uint16_t ExpressionObjectTest::KeyType(ExpressionObject* object) {
  uint16_t type = 0, length = 0;
  EXPECT_EQ(object->keyInfo(object, &type, &length, nullptr, nullptr), 0);
  return type;
}

std::string ExpressionObjectTest::Key(ExpressionObject* object) {
  constexpr uint8_t kGuard = 0xA5;
  const uint16_t length = KeyLength(object);
  // Sixteen guard bytes follow the key, so a callback that writes past its stated length is
  // caught. The result is built with an explicit length because binary keys contain zero bytes.
  std::vector<uint8_t> key(length + 16u, kGuard);
  if (object->keyGen(object, Record(), 7, key.data()) != 0) return "failed";
  for (size_t i = length; i < key.size(); ++i) EXPECT_EQ(key[i], kGuard) << "byte " << i << " past the key";
  return std::string(reinterpret_cast<const char*>(key.data()), length);
}
