// A table's field layout built in memory from a list of fields, the way the table's file object
// builds it at open: offsets from 1, one descriptor and one set of routines per field.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "fields/field_layout.h"

struct FieldSpec {
  const char* name;
  uint16_t type;
  uint16_t width;
  uint16_t decimals = 0;
};

class TestTable {
 public:
  TestTable(std::initializer_list<FieldSpec> fields, bool defaultLanguageDriver = true);
  TestTable(const TestTable&) = delete;
  TestTable& operator=(const TestTable&) = delete;

  const FieldLayout& layout() const { return layout_; }
  FieldLayout& layout() { return layout_; }
  FieldDesc& field(int k) { return descs_.at(k - 1); }
  // Record-length blanks, a new record.
  std::vector<uint8_t> BlankRecord() const { return std::vector<uint8_t>(layout_.recordLength, ' '); }
  // Field k's bytes in a physical record.
  std::string Bytes(const std::vector<uint8_t>& record, int k) const;
  void Store(std::vector<uint8_t>& record, int k, const std::string& bytes) const;

 private:
  std::vector<FieldDesc> descs_;
  std::vector<FieldFunctions> functions_;
  FieldLayout layout_{};
};
