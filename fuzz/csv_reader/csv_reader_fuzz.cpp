// CSV text as `orval append --csv` reads it: every row, until the end or the first error. A
// row never holds more text than the input, and the reader always moves on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  cli::CsvReader reader(text);
  std::vector<std::string> fields;
  std::string error;
  size_t rows = 0, lastLine = 0;
  while (reader.Next(&fields, &error)) {
    size_t bytes = 0;
    for (const std::string& f : fields) bytes += f.size();
    if (bytes > size || fields.empty()) __builtin_trap();
    if (reader.line() < lastLine) __builtin_trap();
    lastLine = reader.line();
    if (++rows > size) __builtin_trap();
  }
  return 0;
}
