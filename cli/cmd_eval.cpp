// orval eval: the value of an xBase expression for every record of a table, or for one, or
// the index key it would make.
#include <cmath>
#include <cstdio>
#include <string>

#include "command.h"
#include "options.h"
#include "orval/expression.h"
#include "output.h"
#include "record_filter.h"
#include "record_walk.h"
#include "report.h"
#include "table_open.h"
#include "value_text.h"

namespace cli {
namespace {

// Evaluates one compiled expression against records of a table and prints a line for each: the
// record number with the value or the index key, as plain text or JSON. Main compiles the
// expression once, then either goes to the single record of --record or lets Walk visit the
// records, with the same print lambda doing the work for both. The lambda leaves its result in the
// shared status s, and its return value tells the walk whether to go on. The functions above Main
// only turn values and keys into text.
constexpr char kName[] = "eval";

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string NumberText(double number) {
  char buffer[64];
  // Fifteen significant digits hide binary rounding: the sum of 0.1 and 0.2 prints as 0.3, and
  // 2.50 as 2.5.
  std::snprintf(buffer, sizeof buffer, "%.15g", number);
  return buffer;
}

std::string DateText(const orval::Date& d) {
  char buffer[32];
  // Zero padding keeps the width fixed for years up to 9999: year 2024, month 3, day 7 gives
  // 2024-03-07.
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", d.year, d.month, d.day);
  return buffer;
}

// One line is one record: a backslash, a line break or a tab inside a text is written as \\,
// \n, \r or \t.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ExpressionText(const orval::ExpressionValue& v, const orval::TextDecoder& decoder) {
  switch (v.type) {
    case orval::ExpressionValue::Type::Number: return NumberText(v.number);
    case orval::ExpressionValue::Type::Boolean: return v.boolean ? ".T." : ".F.";
    case orval::ExpressionValue::Type::Date: return v.blank ? "" : DateText(v.date);
    case orval::ExpressionValue::Type::Text: break;
  }
  // Escaping comes after decoding because in UTF-8 the bytes of a multi-byte character are all
  // 0x80 or above, so none can be taken for a backslash or a tab. In some code pages a second byte
  // can equal a backslash.
  return Escaped(decoder.ToUtf8(TrimRight(v.text)));
}

// The value as JSON: a number, true or false, "YYYY-MM-DD" or null, a string.
std::string ExpressionJson(const orval::ExpressionValue& v, const orval::TextDecoder& decoder) {
  switch (v.type) {
    // JSON has no form for infinity or NaN, so these become null.
    case orval::ExpressionValue::Type::Number: return std::isfinite(v.number) ? NumberText(v.number) : "null";
    case orval::ExpressionValue::Type::Boolean: return v.boolean ? "true" : "false";
    case orval::ExpressionValue::Type::Date: return v.blank ? "null" : "\"" + DateText(v.date) + "\"";
    case orval::ExpressionValue::Type::Text: break;
  }
  return JsonQuote(decoder.ToUtf8(TrimRight(v.text)));
}

std::string KeyHex(const std::vector<uint8_t>& key) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : key) {
    // High half first: 0xA7 gives 'a' from 0xA7 >> 4 = 10, then '7' from 0xA7 & 15 = 7.
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

// The key in hex, a tab, and its bytes with every byte outside printable ASCII as '.'.
std::string KeyText(const std::vector<uint8_t>& key) {
  std::string text;
  // The bytes 0x41 0x00 come out as "4100", a tab and "A.".
  for (uint8_t b : key) text += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
  return KeyHex(key) + "\t" + text;
}

bool ParseRecordNumber(const std::string& text, uint32_t* out) {
  // Ten digits are enough for the largest 32-bit number, 4294967295, and ten nines still fit the
  // 64-bit sum below, so it cannot overflow.
  if (text.empty() || text.size() > 10) return false;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  // Zero is refused here, which lets Main use 0 to mean that no --record was given. 4294967296 is
  // the first value too large.
  if (n == 0 || n > UINT32_MAX) return false;
  *out = static_cast<uint32_t>(n);
  return true;
}

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = TableOptionSpecs();
  specs.push_back({"record", "RECNO", "evaluate for this record only (deleted or not)"});
  specs.push_back({"key", nullptr, "print the index key instead of the value, in hex and as text"});
  specs.push_back({"deleted", nullptr, "evaluate for deleted records too"});
  specs.push_back({"json", nullptr, "write one JSON object a line: the record number and the value (or key)"});
  for (const OptionSpec& s : RecordFilterSpecs()) specs.push_back(s);
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE EXPR",
              "Evaluates an xBase expression for every record of a table and prints each\n"
              "record number with the value, or with the index key the expression makes\n"
              "(--key: numbers as 12-byte decimal keys, as in MDX tags); with --where, for the\n"
              "records for which a condition holds. A backslash, line break or tab in a text value\n"
              "is written as \\\\, \\n, \\r or \\t, so that each line is one record. Records its\n"
              "header counts that the file does not hold end the command with exit status 1 and a\n"
              "message.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 2) return UsageError(kName, "give a TABLE and an EXPR");
  uint32_t only = 0;
  if (auto v = o.Value("record"); v && !ParseRecordNumber(*v, &only))
    return UsageError(kName, "--record wants a record number from 1");
  const bool keys = o.Has("key");

  OpenedTable t;
  if (int e = OpenTableArgument(kName, o, o.positional()[0], TableText::Shown, &t)) return e;
  if (!ApplyRecordFilter(kName, o, *t.cursor)) return kExitFailed;
  std::unique_ptr<orval::Expression> expression;
  // The number form is fixed at compile time, so the choice between value and key has to be known
  // before this call.
  orval::Status s = orval::Expression::Compile(
      *t.cursor, o.positional()[1], keys ? orval::NumberKeys::Decimal : orval::NumberKeys::Double, &expression);
  if (!s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  const bool json = o.Has("json");
  Output out(stdout);
  // Values may hold zero bytes: lines are put together as strings.
  auto print = [&]() {
    // Taken from the cursor at each call, so the line carries the number of the record the cursor
    // stands on.
    const std::string recNo = std::to_string(t.cursor->recordNumber());
    if (keys) {
      std::vector<uint8_t> key;
      s = expression->Key(*t.cursor, &key);
      if (s.ok() && json) out.Put("{\"record\":" + recNo + ",\"key\":\"" + KeyHex(key) + "\"}\n");
      if (s.ok() && !json) out.Put(recNo + "\t" + KeyText(key) + "\n");
    } else {
      orval::ExpressionValue value;
      s = expression->Evaluate(*t.cursor, &value);
      if (s.ok() && json) out.Put("{\"record\":" + recNo + ",\"value\":" + ExpressionJson(value, *t.decoder) + "}\n");
      if (s.ok() && !json) out.Put(recNo + "\t" + ExpressionText(value, *t.decoder) + "\n");
    }
    // False ends the walk, either for an evaluation error held in s or for output that can no
    // longer be written.
    return s.ok() && !out.failed();
  };
  bool atEnd = false;
  if (only) {
    // Must come before GoTo, so that a record marked deleted can be reached by its number without
    // --deleted.
    s = t.cursor->SetIncludeDeleted(true);
    if (s.ok()) s = t.cursor->GoTo(only);
    // A record the header counts and the file does not hold: the shortfall says why.
    if (s.Is(orval::Code::EndOfTable))
      if (int e = CheckRecordsHeld(kName, *t.cursor)) return e;
    if (s.ok()) print();
  } else {
    RecordWalk walk;
    walk.deleted = o.Has("deleted");
    orval::Status walked = Walk(*t.cursor, walk, print, &atEnd);
    // An error that print left in s is the reason the walk stopped, so it is kept over the status
    // Walk returned.
    if (s.ok()) s = walked;
  }
  if (!s.ok()) {
    // Lines for the records before the failure go out ahead of its report.
    out.Flush();
    ReportFailure(kName, s);
    return kExitFailed;
  }
  if (int e = FinishOutput(kName, out)) return e;
  const bool filtered = RecordFilterComplete(kName, *t.cursor);
  // A shortfall is looked for only when the walk reached the end; with --record, atEnd stays
  // false. Both results are taken before they are combined, so a filter problem does not suppress
  // the message about missing records.
  const int held = atEnd ? CheckRecordsHeld(kName, *t.cursor) : kExitOk;
  return filtered && held == kExitOk ? kExitOk : kExitFailed;
}

const Command kCommand(kName, "evaluate an expression for a table's records", Main);

}  // namespace
}  // namespace cli
