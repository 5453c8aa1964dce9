/*
 * Hands one field of the cursor's current record to SQLite as a result. ResultColumn asks the
 * engine for the typed value and also takes the stored bytes, which settle the cases the typed
 * value cannot: bytes that do not read as the field's type, a logical '?', and integers too long
 * for a double. SQLite copies the text and blobs it is given, so no buffer has to outlive the
 * call. DateOfText goes the other way, from a date's text to its parts.
 */
#include "column_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace orvalsql {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void ResultText(sqlite3_context* context, const std::string& utf8) {
  sqlite3_result_text64(context, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// A number without decimals: the digits as stored, exact where a double would round them
// (fields of up to 20 digits); otherwise the engine's value.
void ResultInteger(sqlite3_context* context, std::string_view stored, double number) {
  std::string_view digits = TrimBlanks(stored);
  // from_chars takes a leading minus but no plus, so "+42" would otherwise fall through to the
  // double.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int64_t exact = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), exact);
  // All the digits must be consumed: "12.5" stops at the point and twenty nines overflow int64,
  // and both go on to the double.
  if (ec == std::errc() && end == digits.data() + digits.size() && !digits.empty()) {
    sqlite3_result_int64(context, exact);
    return;
  }
  // 2^63: doubles at or above it do not fit.
  constexpr double kInt64Limit = 9223372036854775808.0;
  // The range is tested before the cast, which is undefined for a double outside int64. A NaN
  // fails the first comparison.
  if (std::nearbyint(number) == number && number >= -kInt64Limit && number < kInt64Limit)
    sqlite3_result_int64(context, static_cast<int64_t>(number));
  else
    sqlite3_result_double(context, number);
}

std::string DateText(const orval::Date& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year), static_cast<unsigned>(d.month),
                static_cast<unsigned>(d.day));
  return buf;
}

// What the file holds where the value does not read as its type.
void ResultStored(sqlite3_context* context, const Column& column, std::string_view stored,
                  const orval::TextDecoder& decoder) {
  const std::string_view text = TrimBlanks(stored);
  // True for "00000000" and for an empty field alike; "00001300" has other digits and is shown as
  // text.
  if (column.kind == ColumnKind::Date && text.find_first_not_of('0') == std::string_view::npos) {
    sqlite3_result_null(context);
    return;
  }
  ResultText(context, decoder.ToUtf8(text));
}

}  // namespace

bool DateOfText(std::string_view text, orval::Date* date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3] = {};
  // Start and length of year, month and day: "2024-03-09" gives 2024, 3 and 9. A sign or blank
  // inside a span is refused.
  const std::pair<size_t, size_t> spans[] = {{0, 4}, {5, 2}, {8, 2}};
  for (int i = 0; i < 3; ++i) {
    for (size_t k = spans[i].first; k < spans[i].first + spans[i].second; ++k) {
      if (text[k] < '0' || text[k] > '9') return false;
      parts[i] = parts[i] * 10 + (text[k] - '0');
    }
  }
  if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31) return false;
  *date = orval::Date{parts[0], static_cast<uint16_t>(parts[1]), static_cast<uint16_t>(parts[2])};
  return true;
}

orval::Status ResultColumn(sqlite3_context* context, orval::Cursor& cursor, const Column& column,
                           const orval::TextDecoder& decoder) {
  // The deletion mark belongs to the record, so it is answered before field number 0 could reach
  // GetValue.
  if (column.kind == ColumnKind::Deleted) {
    sqlite3_result_int(context, cursor.deleted() ? 1 : 0);
    return orval::Status();
  }
  orval::Value v;
  orval::Status s = cursor.GetValue(column.fieldNumber, &v);
  const std::string_view stored = cursor.FieldBytes(column.fieldNumber);
  // Not a failure to the caller: the stored text becomes the result and the status is ok, so one
  // unreadable field does not end the query.
  if (s.Is(orval::Code::ValueDoesNotFit)) {
    ResultStored(context, column, stored, decoder);
    return orval::Status();
  }
  if (!s.ok()) return s;
  // A logical field never given a value holds '?', which the engine reads as false.
  if (v.blank || (column.kind == ColumnKind::Logical && stored == "?")) {
    sqlite3_result_null(context);
    return orval::Status();
  }
  using T = orval::Value::Type;
  switch (v.type) {
    case T::Text: ResultText(context, decoder.ToUtf8(v.text)); break;
    case T::Integer:
    case T::Float:
      // The column's kind is asked before the value's type, so a field without decimals goes by
      // its stored digits even when the engine delivers a double.
      if (column.kind == ColumnKind::Integer)
        ResultInteger(context, stored, v.type == T::Integer ? static_cast<double>(v.integer) : v.number);
      else if (v.type == T::Integer)
        sqlite3_result_int64(context, v.integer);
      else
        sqlite3_result_double(context, v.number);
      break;
    case T::Boolean: sqlite3_result_int(context, v.boolean ? 1 : 0); break;
    case T::Date: ResultText(context, DateText(v.date)); break;
    case T::Blob:
      if (column.kind == ColumnKind::Text)
        ResultText(context, decoder.ToUtf8(v.text));
      else
        sqlite3_result_blob64(context, v.text.data(), v.text.size(), SQLITE_TRANSIENT);
      break;
    case T::Bytes: sqlite3_result_blob64(context, v.text.data(), v.text.size(), SQLITE_TRANSIENT); break;
    case T::LockInfo: ResultText(context, std::to_string(v.integer) + " " + decoder.ToUtf8(v.text)); break;
  }
  return orval::Status();
}

}  // namespace orvalsql
