/*
 * Turns a short list of field specs into a FieldLayout for tests, and copies raw field bytes to
 * and from record images.
 */
#include "test_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fields/field_convert.h"

TestTable::TestTable(std::initializer_list<FieldSpec> fields, bool defaultLanguageDriver) {
  uint16_t offset = 1;
  for (const FieldSpec& spec : fields) {
    FieldDesc d{};
    d.number = static_cast<uint16_t>(descs_.size() + 1);
    std::strncpy(d.name, spec.name, sizeof d.name - 1);
    d.type = spec.type;
    d.units1 = spec.width;
    d.units2 = spec.decimals;
    d.offset = offset;
    d.length = spec.width;
    offset = static_cast<uint16_t>(offset + spec.width);
    descs_.push_back(d);
    FieldFunctions f{};
    EXPECT_EQ(FieldFunctionsFor(d, &f), 0) << spec.name;
    functions_.push_back(f);
  }
  layout_.fieldCount = static_cast<uint16_t>(descs_.size());
  // Byte 0 lies before the first field, so widths 5 and 3 give offsets 1 and 6 and a record length
  // of 9.
  layout_.recordLength = offset;
  // The pointers are taken after the loop because push_back may move both arrays while they grow.
  layout_.physical = descs_.data();
  layout_.functions = functions_.data();
  layout_.defaultLanguageDriver = defaultLanguageDriver ? 1 : 0;
}

std::string TestTable::Bytes(const std::vector<uint8_t>& record, int k) const {
  const FieldDesc& d = descs_.at(k - 1);
  return std::string(reinterpret_cast<const char*>(record.data()) + d.offset, d.length);
}

void TestTable::Store(std::vector<uint8_t>& record, int k, const std::string& bytes) const {
  const FieldDesc& d = descs_.at(k - 1);
  // A wrong size fails the test and returns from Store alone, with the record unchanged.
  ASSERT_EQ(bytes.size(), d.length) << d.name;
  std::memcpy(record.data() + d.offset, bytes.data(), d.length);
}
