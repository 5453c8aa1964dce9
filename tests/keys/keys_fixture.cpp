/*
 * Builds the surroundings each key test runs in: an open default driver, a started expression
 * engine, a work buffer of two 255-byte halves and one filled record. Tear-down stops the engine,
 * clears the globals that point into the fixture and closes the drivers opened through it.
 */
#include "keys_fixture.h"

#include <algorithm>
#include <cstring>

#include "expr/eval_context.h"
#include "expr/expr_globals.h"
#include "frame/driver_globals.h"
#include "lgx01.h"

void KeysTest::SetUp() {
  ld_ = OpenLangDriver("VL437US0");
  ASSERT_EQ(StartExpressionEngine(nullptr), ExprOk);
  g_driver.workBuffer = workBuffer_;
  g_driver.workBufferHigh = workBuffer_ + 255;
  // Offsets start at 1 because byte 0 is the deletion mark. Each next offset adds the previous
  // length, up to 35 + 10 = 45, the record size.
  fields_ = {RecordField("NAME", 0x201, 10, 0, 1),   RecordField("QTY", 0x202, 5, 0, 11),
             RecordField("PRICE", 0x206, 10, 2, 16), RecordField("BORN", 0x205, 8, 0, 26),
             RecordField("OK", 0x204, 1, 0, 34),     RecordField("NOTES", 0x203, 10, 0, 35)};
  record_.assign(45, ' ');
  SetField("NAME", "Smith");
  SetField("QTY", "   42");
  SetField("PRICE", "     12.50");
  SetField("BORN", "19940131");
  SetField("OK", "T");
}

void KeysTest::TearDown() {
  StopExpressionEngine();
  g_eval = EvalContext{};
  g_driver.workBuffer = g_driver.workBufferHigh = nullptr;
  for (uint32_t ld : opened_) Lgx01Close(ld);
}

uint32_t KeysTest::OpenLangDriver(const char* name) {
  uint32_t ld = 0;
  EXPECT_EQ(Lgx01Open(name, &ld), 0) << name;
  opened_.push_back(ld);
  return ld;
}

void KeysTest::SetField(const char* name, const std::string& text) {
  if (!PutFieldText(record_, fields_.data(), fields_.size(), name, text)) ADD_FAILURE() << "no field " << name;
}
