// Key tests: a small table (fields and one record image), the expression engine's areas and a
// work buffer for language-driver comparisons, and a language driver opened by name.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/field_desc.h"
#include "record_field.h"

class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  uint32_t OpenLangDriver(const char* name);
  void SetField(const char* name, const std::string& text);
  const uint8_t* Record() const { return reinterpret_cast<const uint8_t*>(record_.data()); }

  uint32_t ld_ = 0;  // VL437US0
  std::vector<uint32_t> opened_;
  std::vector<FieldDesc> fields_;
  std::string record_;
  uint8_t workBuffer_[510] = {};
};
