// The FOR conditions of tags, as an index file holds them (text another program may have
// written), read as the SQL module reads them to decide whether a query implies one.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "for_condition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  orvalsql::ForCondition c;
  if (!orvalsql::ParseForCondition(input, &c)) return 0;
  if (c.field.empty() || c.field.size() > input.size() || std::isdigit(static_cast<unsigned char>(c.field[0])))
    __builtin_trap();
  if (c.text && (c.value.empty() || c.value.back() == ' ' || c.op != orvalsql::ForCondition::Op::Equal))
    __builtin_trap();
  if (!c.text && c.number != c.number) __builtin_trap();
  return 0;
}
