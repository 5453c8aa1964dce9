// orval eval: the value of an xBase expression for every record of a table, or for one, or
// the index key it would make.
#include <cstdio>
#include <string>

#include "command.h"
#include "options.h"
#include "orval/expression.h"
#include "record_filter.h"
#include "record_walk.h"
#include "report.h"
#include "table_open.h"

namespace cli {
namespace {

constexpr char kName[] = "eval";

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string ValueText(const orval::ExpressionValue& v, const orval::TextDecoder& decoder) {
  char buffer[64];
  switch (v.type) {
    case orval::ExpressionValue::Type::Number: std::snprintf(buffer, sizeof buffer, "%.15g", v.number); return buffer;
    case orval::ExpressionValue::Type::Boolean: return v.boolean ? ".T." : ".F.";
    case orval::ExpressionValue::Type::Date:
      if (v.blank) return "";
      std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", v.date.year, v.date.month, v.date.day);
      return buffer;
    case orval::ExpressionValue::Type::Text: break;
  }
  return decoder.ToUtf8(TrimRight(v.text));
}

// The key in hex, a tab, and its bytes with every byte outside printable ASCII as '.'.
std::string KeyText(const std::vector<uint8_t>& key) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex, text;
  for (uint8_t b : key) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
    text += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
  }
  return hex + "\t" + text;
}

bool ParseRecordNumber(const std::string& text, uint32_t* out) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n == 0 || n > UINT32_MAX) return false;
  *out = static_cast<uint32_t>(n);
  return true;
}

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = TableOptionSpecs();
  specs.push_back({"record", "RECNO", "evaluate for this record only (deleted or not)"});
  specs.push_back({"key", nullptr, "print the index key instead of the value, in hex and as text"});
  specs.push_back({"deleted", nullptr, "evaluate for deleted records too"});
  for (const OptionSpec& s : RecordFilterSpecs()) specs.push_back(s);
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE EXPR",
              "Evaluates an xBase expression for every record of a table and prints each\n"
              "record number with the value, or with the index key the expression makes\n"
              "(--key: numbers as 12-byte decimal keys, as in MDX tags); with --where, for the\n"
              "records for which a condition holds.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 2) return UsageError(kName, "give a TABLE and an EXPR");
  uint32_t only = 0;
  if (auto v = o.Value("record"); v && !ParseRecordNumber(*v, &only))
    return UsageError(kName, "--record wants a record number from 1");
  const bool keys = o.Has("key");

  OpenedTable t;
  if (!OpenTableArgument(kName, o, o.positional()[0], &t)) return kExitFailed;
  if (!ApplyRecordFilter(kName, o, *t.cursor)) return kExitFailed;
  std::unique_ptr<orval::Expression> expression;
  orval::Status s = orval::Expression::Compile(
      *t.cursor, o.positional()[1], keys ? orval::NumberKeys::Decimal : orval::NumberKeys::Double, &expression);
  if (!s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  auto print = [&]() {
    const uint32_t recNo = t.cursor->recordNumber();
    if (keys) {
      std::vector<uint8_t> key;
      s = expression->Key(*t.cursor, &key);
      if (s.ok()) std::printf("%u\t%s\n", recNo, KeyText(key).c_str());
    } else {
      orval::ExpressionValue value;
      s = expression->Evaluate(*t.cursor, &value);
      if (s.ok()) std::printf("%u\t%s\n", recNo, ValueText(value, *t.decoder).c_str());
    }
    return s.ok();
  };
  if (only) {
    s = t.cursor->SetIncludeDeleted(true);
    if (s.ok()) s = t.cursor->GoTo(only);
    if (s.ok()) print();
  } else {
    RecordWalk walk;
    walk.deleted = o.Has("deleted");
    orval::Status walked = Walk(*t.cursor, walk, print);
    if (s.ok()) s = walked;
  }
  if (!s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  return RecordFilterComplete(kName, *t.cursor) ? kExitOk : kExitFailed;
}

const Command kCommand(kName, "evaluate an expression for a table's records", Main);

}  // namespace
}  // namespace cli
