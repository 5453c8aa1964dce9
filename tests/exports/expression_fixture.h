// Expression objects as the engine gets them: the driver started, a small table of fields, and
// helpers that run ENX_CALLBACK 14 and 15 and produce keys through the object's callbacks.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/driver_object.h"
#include "abi/expression_object.h"
#include "record_field.h"

class ExpressionObjectTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The answer of kind 15 for a text; *object gets the object (null on failure), *exprError
  // the request's error number.
  uint16_t Build(const std::string& text, bool numbersAsBcd, const char* langDriver, ExpressionObject** object,
                 uint16_t* exprError = nullptr);
  // An object that must build; it is released at tear-down.
  ExpressionObject* MustBuild(const std::string& text, bool numbersAsBcd = false, const char* langDriver = "VL437US0");

  // Sets a field's text in the record, blank-padded (or cut) to its width.
  void SetField(const char* name, const std::string& text);
  // The key bytes of the record through the key-generation callback, or "failed"; checks that
  // nothing is written past the key length.
  std::string Key(ExpressionObject* object);
  uint16_t KeyLength(ExpressionObject* object);
  uint16_t KeyType(ExpressionObject* object);
  const uint8_t* Record() const { return reinterpret_cast<const uint8_t*>(record_.data()); }

  DriverObject* driver_ = nullptr;
  std::vector<FieldDesc> fields_;
  std::string record_;
  std::vector<ExpressionObject*> objects_;
};
