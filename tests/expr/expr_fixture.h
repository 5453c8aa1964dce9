// Shared set-up of the expression tests: the US language driver and a small table of fields
// entered into a field-name table, and a compile helper that answers the program as text.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/field_desc.h"
#include "expr/compiler.h"
#include "expr/field_name_table.h"
#include "record_field.h"

class ExprTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The program of a text ("field NAME; call UPPER; end") or "error <number>".
  std::string Program(const std::string& text);
  ExprError Error(const std::string& text);
  CompileEnv Env() const { return CompileEnv{ld_, &table_}; }

  uint32_t ld_ = 0;
  std::vector<FieldDesc> fields_;
  std::vector<FieldSlot> slots_;
  FieldNameTable table_{};
  CompileBuffer buffer_{};
};
