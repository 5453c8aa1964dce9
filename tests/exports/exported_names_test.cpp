// The exported entry points as the engine reaches them: by name from the driver module that
// the engine loaded and started, with nothing of the driver linked in.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>

#include "abi/expression_object.h"
#include "frame/object_registry.h"
#include "orval/engine.h"
#include "record_field.h"
#include "test_env.h"

namespace {

using EnxCallbackProc = uint16_t (*)(uint16_t, uint32_t, ExpressionRequest*);
using IsExprEqualProc = uint16_t (*)(const char*, const char*);
using RegisterProc = uint16_t (*)(const char*, uintptr_t, uint16_t);
using FindProc = uintptr_t (*)(const char*, uint16_t);
using UnregisterProc = uint16_t (*)(const char*, uint16_t);

// Each test gets a started engine and a handle to its driver module. The home directory is
// temporary and the configuration variables are cleared before the start, so settings of the
// person running the tests stay out of it.
class ExportedNames : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", home_.path().c_str(), 1);
    unsetenv("ORVAL_CONFIG");
    unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(orval::Engine::Start({}, &engine_).ok());
    // The module the engine started, not a second copy of it.
    module_ = dlopen(engine_->settings().driverPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module_, nullptr) << dlerror();
  }
  // The dlopen in SetUp added a reference to the module, which is given back before the engine
  // shuts down. TearDown also runs after a SetUp that failed half way, hence the null checks.
  void TearDown() override {
    if (module_) dlclose(module_);
    if (engine_) {
      EXPECT_TRUE(engine_->Shutdown().ok());
    }
  }
  // A missing name is reported but does not stop the test, so the caller must check the pointer
  // before calling through it.
  template <typename T>
  T Entry(const char* name) {
    void* p = dlsym(module_, name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<T>(p);
  }

  // Declared first and so destroyed last: the directory outlives the engine that was started with
  // it.
  testenv::TempDir home_;
  std::unique_ptr<orval::Engine> engine_;
  void* module_ = nullptr;
};

TEST_F(ExportedNames, EveryCallbackIsReachedByName) {
  for (const char* name : {"TESSAINDEXOBJECTKEYGENCB", "TESSAINDEXOBJECTRECFILTERCB", "TESSAINDEXOBJECTKEYINFOCB",
                           "TESSAINDEXOBJECTKEYENDCB", "TESSAINDEXOBJECTEXPREQUALCB", "TESSAINDEXOBJECTSETEXACTCB",
                           "TESSAINDEXOBJECTGETEXACTCB"}) {
    EXPECT_NE(dlsym(module_, name), nullptr) << name;
  }
  auto enx = Entry<EnxCallbackProc>("ENX_CALLBACK");
  ASSERT_NE(enx, nullptr);

  // Offset 0 is the byte in front of the fields. NAME takes 20 bytes from 1, BORN 8 from 21 and
  // SALARY 10 from 29, and the record text below must keep to these columns.
  const FieldDesc fields[] = {RecordField("NAME", 0x201, 20, 0, 1, 1), RecordField("BORN", 0x205, 8, 0, 21, 2),
                              RecordField("SALARY", 0x202, 10, 2, 29, 3)};
  ExpressionRequest request{};
  request.fieldCount = 3;
  // Call 14 comes first and needs the field count. The text, fields and driver name are filled in
  // after it, and call 15 then turns them into the object.
  ASSERT_EQ(enx(14, 0, &request), 0);
  std::strcpy(request.text, "DTOS(BORN)+UPPER(NAME)");
  std::memcpy(request.fields, fields, sizeof fields);
  std::strcpy(request.langDriverName, "VL437US0");
  ASSERT_EQ(enx(15, 0, &request), 0);
  ExpressionObject* object = request.object;
  ASSERT_NE(object, nullptr);
  // The object's slots are the exported routines themselves.
  EXPECT_EQ(reinterpret_cast<void*>(object->keyGen), dlsym(module_, "TESSAINDEXOBJECTKEYGENCB"));
  EXPECT_EQ(reinterpret_cast<void*>(object->release), dlsym(module_, "TESSAINDEXOBJECTKEYENDCB"));

  uint16_t type = 0, length = 0;
  ASSERT_EQ(object->keyInfo(object, &type, &length, nullptr, nullptr), 0);
  EXPECT_EQ(type, 0x201);
  // 8 characters of date and 20 of name. The key buffer gets its size from this length, so a wrong
  // one ends the test here.
  ASSERT_EQ(length, 28);
  const std::string record = " Smith               19940131    123.45";
  std::string key(length, '\0');
  ASSERT_EQ(object->keyGen(object, reinterpret_cast<const uint8_t*>(record.data()), 1,
                           reinterpret_cast<uint8_t*>(key.data())),
            0);
  // UPPER keeps the full width of the field, so 15 blanks follow the five letters.
  EXPECT_EQ(key, "19940131SMITH" + std::string(15, ' '));
  // Case and the blanks around the plus sign make no difference to the comparison.
  EXPECT_EQ(object->exprEqual(object, "dtos(born) + upper(name)"), 1);
  EXPECT_EQ(object->release(object), 0);
}

TEST_F(ExportedNames, DateAndNumberKeysByName) {
  auto enx = Entry<EnxCallbackProc>("ENX_CALLBACK");
  auto keyGen = Entry<ExprKeyGenProc>("TESSAINDEXOBJECTKEYGENCB");
  auto keyInfo = Entry<ExprKeyInfoProc>("TESSAINDEXOBJECTKEYINFOCB");
  auto release = Entry<ExprKeyEndProc>("TESSAINDEXOBJECTKEYENDCB");
  ASSERT_TRUE(enx && keyGen && keyInfo && release);
  const FieldDesc fields[] = {RecordField("BORN", 0x205, 8, 0, 1, 1), RecordField("SALARY", 0x202, 10, 2, 9, 2)};
  // Nine blanks cover the leading byte and an empty BORN; SALARY fills the ten bytes from offset
  // 9.
  const std::string record = std::string(9, ' ') + "      -2.5";
  struct Case {
    const char* text;
    uint16_t bcd;
    uint16_t keyLength;
    double value;  // for the 8-byte keys
  } cases[] = {{"BORN", 0, 8, 1e100}, {"SALARY", 0, 8, -2.5}, {"SALARY", 1, 12, 0}};
  for (const Case& c : cases) {
    ExpressionRequest request{};
    request.fieldCount = 2;
    ASSERT_EQ(enx(14, 0, &request), 0);
    std::strcpy(request.text, c.text);
    std::memcpy(request.fields, fields, sizeof fields);
    std::strcpy(request.langDriverName, "VL437US0");
    request.numbersAsBcd = c.bcd;
    ASSERT_EQ(enx(15, 0, &request), 0) << c.text;
    uint16_t type = 0, length = 0;
    EXPECT_EQ(keyInfo(request.object, &type, &length, nullptr, nullptr), 0);
    EXPECT_EQ(length, c.keyLength) << c.text;
    uint8_t key[16] = {};
    EXPECT_EQ(keyGen(request.object, reinterpret_cast<const uint8_t*>(record.data()), 1, key), 0);
    if (c.keyLength == 8) {
      uint64_t bits = 0;
      // The key holds the double with its lowest byte first. Putting it together by shifts gives
      // the same value whatever the byte order of the machine.
      for (int i = 0; i < 8; ++i) bits |= uint64_t{key[i]} << (8 * i);
      EXPECT_EQ(std::bit_cast<double>(bits), c.value) << c.text;
    } else {
      EXPECT_EQ(key[1] & 0x80, 0x80) << "a negative decimal key";
    }
    EXPECT_EQ(release(request.object), 0);
  }
}

TEST_F(ExportedNames, TextComparisonAndRegistryByName) {
  auto equal = Entry<IsExprEqualProc>("ENX_ISEXPREQUAL");
  ASSERT_NE(equal, nullptr);
  EXPECT_EQ(equal("'ab' + 'c'", "'ab'+'c'"), 1);
  EXPECT_EQ(equal("'ab'", "'ac'"), 0);
  // An unclosed quote is no valid expression, so the text does not even equal itself.
  EXPECT_EQ(equal("'ab", "'ab"), 0);

  auto reg = Entry<RegisterProc>("XBREGISTEROBJ");
  auto find = Entry<FindProc>("XBFINDOBJ");
  auto unreg = Entry<UnregisterProc>("XBUNREGISTEROBJ");
  ASSERT_TRUE(reg && find && unreg);
  EXPECT_EQ(reg("/tmp/a.dbf", 42, kRegistryDbfFile), 0);
  EXPECT_EQ(find("/tmp/a.dbf", kRegistryDbfFile), 42u);
  // An entry is found by name and kind together: the same path under another kind is unknown, and
  // the answer for that is 0.
  EXPECT_EQ(find("/tmp/a.dbf", kRegistryIndexTag), 0u);
  EXPECT_EQ(unreg("/tmp/a.dbf", kRegistryDbfFile), 0);
  // The first removal took the entry out, so a second one reports that nothing is there.
  EXPECT_EQ(unreg("/tmp/a.dbf", kRegistryDbfFile), ErrNotFound);
}

}  // namespace
