/*
 * Formats a field's value as plain text or as a JSON literal, and quotes strings for JSON and CSV.
 * ValueText chooses the form by the value's own type; the field's letter decides only whether a
 * blob is text or hexadecimal, and its width and decimals shape numbers. ValueJson writes numbers
 * and logicals bare and sends the rest through ValueText and JsonQuote. CSV quoting is a separate
 * step.
 */
#include "value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace cli {
namespace {

// The shortest exponent form that reads back as d: 1e300, 1.5e-7.
std::string ExponentText(double d) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string s(buf, ec == std::errc() ? end : buf);
  const size_t e = s.find('e');
  if (e == std::string::npos) return s;
  // to_chars writes a sign and at least two exponent digits. "1e+300" loses its plus, "1.5e-07"
  // becomes "1.5e-7", and the last digit is kept, so "1e+00" ends as "1e0".
  size_t digits = e + 1;
  if (digits < s.size() && s[digits] == '+') s.erase(digits, 1);
  if (digits < s.size() && s[digits] == '-') ++digits;
  while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
  return s;
}

// Every digit the value has and at least the field's decimals; a number whose digits do not
// fit the field (one stored in exponent form) in the exponent form.
std::string NumberText(double d, const orval::Field& field) {
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  if (ec != std::errc()) return ExponentText(d);
  std::string s(buf, end);
  // The width is compared with the value's own digits, before zeros are added below.
  if (s.size() > field.width) return ExponentText(d);
  if (field.decimals == 0) return s;
  size_t dot = s.find('.');
  // For 2.5 and three decimals, have is 1 and two zeros follow: "2.500". A whole 7 with two
  // decimals gets its point first: "7.00".
  size_t have = dot == std::string::npos ? 0 : s.size() - dot - 1;
  if (dot == std::string::npos) s += '.';
  if (have < field.decimals) s.append(field.decimals - have, '0');
  return s;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  // The unsigned type keeps the shift from giving a negative index for bytes from 0x80.
  for (unsigned char c : bytes) {
    s += kDigits[c >> 4];
    s += kDigits[c & 15];
  }
  return s;
}

std::string DateText(const orval::Date& d) {
  // The fixed layout below has room for four year digits and no sign, so other years go through
  // snprintf.
  if (d.year < 0 || d.year > 9999) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year), d.month % 100u, d.day % 100u);
    return buf;
  }
  char s[10];
  // The remainders hold month and day to two digits, whatever the record contained.
  unsigned y = static_cast<unsigned>(d.year), m = d.month % 100u, day = d.day % 100u;
  s[0] = static_cast<char>('0' + y / 1000);
  s[1] = static_cast<char>('0' + y / 100 % 10);
  s[2] = static_cast<char>('0' + y / 10 % 10);
  s[3] = static_cast<char>('0' + y % 10);
  s[4] = '-';
  s[5] = static_cast<char>('0' + m / 10);
  s[6] = static_cast<char>('0' + m % 10);
  s[7] = '-';
  s[8] = static_cast<char>('0' + day / 10);
  s[9] = static_cast<char>('0' + day % 10);
  // The array has no terminator, so the length is passed.
  return std::string(s, sizeof s);
}

}  // namespace

std::string ValueText(const orval::Field& field, const orval::Value& v, const orval::TextDecoder& decoder) {
  if (v.blank) return "";
  using T = orval::Value::Type;
  switch (v.type) {
    case T::Text: return decoder.ToUtf8(v.text);
    case T::Integer: return std::to_string(v.integer);
    case T::Float: return NumberText(v.number, field);
    case T::Boolean: return v.boolean ? "T" : "F";
    case T::Date: return DateText(v.date);
    case T::Blob: return field.letter == 'M' ? decoder.ToUtf8(v.text) : Hex(v.text);
    case T::Bytes: return Hex(v.text);
    case T::LockInfo: return std::to_string(v.integer) + " " + decoder.ToUtf8(v.text);
  }
  return "";
}

std::string ValueJson(const orval::Field& field, const orval::Value& v, const orval::TextDecoder& decoder) {
  // Text has no null: a blank one is empty.
  if (v.blank) return field.letter == 'C' || field.letter == 'M' ? "\"\"" : "null";
  using T = orval::Value::Type;
  switch (v.type) {
    case T::Integer: return std::to_string(v.integer);
    // JSON has no literal for infinity or NaN.
    case T::Float: return std::isfinite(v.number) ? NumberText(v.number, field) : "null";
    case T::Boolean: return v.boolean ? "true" : "false";
    default: return JsonQuote(ValueText(field, v, decoder));
  }
}

std::string JsonQuote(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    // As a signed char, a UTF-8 byte from 0x80 would be negative, pass the test for control
    // characters and be escaped.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04X", c);
          out += esc;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string CsvQuote(std::string_view s) {
  // The test for empty text comes first because front and back need a character.
  bool quote = !s.empty() && (s.front() == ' ' || s.back() == ' ');
  for (char c : s) quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
  if (!quote) return std::string(s);
  std::string out = "\"";
  for (char c : s) {
    // A quote is written twice: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace cli
