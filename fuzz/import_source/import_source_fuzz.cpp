// What orval import reads: the input as CSV (first byte even) or JSON lines (odd), then the
// field names and types made of its columns. Every row must have a cell per name, the names
// must be valid and unique, and the inferred widths within the types' limits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "import_fields.h"
#include "import_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool csv = data[0] % 2 == 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  FILE* in = fmemopen(text.data(), text.size(), "rb");
  if (!in) return 0;
  cli::ImportRows rows;
  std::string error;
  const bool read = csv ? cli::ReadCsv(in, &rows, &error) : cli::ReadJsonLines(in, &rows, &error);
  std::fclose(in);
  if (!read) return 0;
  for (const auto& row : rows.rows)
    if (row.size() != rows.names.size()) __builtin_trap();
  const std::vector<std::string> names = cli::FieldNamesFor(rows.names);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    if (n.empty() || n.size() > 10 || !((n[0] >= 'A' && n[0] <= 'Z'))) __builtin_trap();
    for (size_t j = 0; j < i; ++j)
      if (cli::SameFieldName(names[j], n)) __builtin_trap();
    const orval::FieldSpec f = cli::InferField(n, rows, i);
    if ((f.type == 'C' && (f.width < 1 || f.width > 254)) || (f.type == 'N' && (f.width < 1 || f.width > 20)))
      __builtin_trap();
  }
  return 0;
}
