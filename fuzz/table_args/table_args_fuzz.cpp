// The arguments of CREATE VIRTUAL TABLE ... USING orval(...), which a database file's schema
// may hold: the input split at NUL bytes into arguments, read as the module reads them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table_args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  size_t at = 0;
  while (at <= input.size()) {
    const size_t end = std::min(input.find('\0', at), input.size());
    args.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  orvalsql::TableArgs parsed;
  std::string error;
  if (orvalsql::ParseTableArgs(args, &parsed, &error) && parsed.path.empty()) __builtin_trap();
  for (std::string_view a : args) {
    const std::string once = orvalsql::Dequote(a);
    if (once.size() > a.size()) __builtin_trap();
  }
  return 0;
}
