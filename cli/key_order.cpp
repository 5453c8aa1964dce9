#include "key_order.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "report.h"

namespace cli {
namespace {

bool ParseNumber(const std::string& text, double* out) {
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ParseDate(const std::string& text, orval::Date* out) {
  int year = 0, month = 0, day = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  auto digits = [&](size_t at, size_t n, int* v) {
    auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + n, *v);
    return ec == std::errc() && end == text.data() + at + n;
  };
  if (!digits(0, 4, &year) || !digits(5, 2, &month) || !digits(8, 2, &day)) return false;
  // A day past its month's end would be taken as a day of the next month.
  const std::chrono::year_month_day calendar{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                             std::chrono::day(static_cast<unsigned>(day))};
  if (!calendar.ok()) return false;
  *out = orval::Date{year, static_cast<uint16_t>(month), static_cast<uint16_t>(day)};
  return true;
}

}  // namespace

std::vector<OptionSpec> KeyOrderSpecs() {
  return {
      {"tag", "NAME", "in the key order of this tag (of the production index, or of the --index MDX file)"},
      {"index", "FILE", "in the key order of this NDX file (or of an MDX file's --tag)"},
  };
}

std::string IndexFilePath(const std::string& file) {
  std::error_code ignored;
  return std::filesystem::absolute(file, ignored).lexically_normal().string();
}

bool WantsKeyOrder(const Options& options) { return options.Has("tag") || options.Has("index"); }

bool ApplyKeyOrder(const char* command, const Options& options, orval::Cursor& cursor) {
  const std::string tag = options.Value("tag").value_or("");
  orval::Status s;
  if (auto file = options.Value("index")) {
    s = cursor.SetIndexOrder(IndexFilePath(*file), tag);
  } else {
    s = cursor.SetOrder(tag);
  }
  if (!s.ok()) {
    ReportFailure(command, s);
    return false;
  }
  return true;
}

bool OpenIndexFiles(const char* command, const Options& options, orval::Cursor& cursor) {
  // An index file stays open on the cursor once an order of it has been entered.
  orval::Status s;
  for (const std::string& file : options.Values("index")) {
    const std::string path = IndexFilePath(file);
    s = cursor.SetIndexOrder(path);
    // The driver may name the table for a file it refused; the user needs to know which file.
    if (!s.ok()) {
      s = orval::Status(s.code(), s.message(), path);
      break;
    }
  }
  if (s.ok()) s = cursor.SetRecordOrder();
  if (!s.ok()) {
    ReportFailure(command, s);
    return false;
  }
  return true;
}

bool ParseKey(const std::string& text, const orval::OrderInfo& order, orval::KeyValue* key, std::string* error) {
  if (order.keyType == 0x201) {
    *key = orval::KeyValue::OfText(text);
    return true;
  }
  orval::Date date;
  // Double keys hold numbers or day numbers: a date field's, or a key given as a date.
  const bool dates = order.keyType == 0x210 && (order.dateKeys || ParseDate(text, &date));
  if (dates) {
    if (!ParseDate(text, &date)) {
      *error = "the key '" + text + "' is not a date (YYYY-MM-DD)";
      return false;
    }
    *key = orval::KeyValue::OfDate(date);
    return true;
  }
  double number = 0;
  if (!ParseNumber(text, &number)) {
    *error = "the key '" + text + "' is not a number";
    return false;
  }
  *key = orval::KeyValue::OfNumber(number);
  return true;
}

}  // namespace cli
