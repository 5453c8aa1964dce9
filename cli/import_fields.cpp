/*
 * Works out table fields for imported data: FieldNamesFor turns column headings into valid,
 * distinct field names, and InferField picks a type and width from all cells of one column.
 * ReadDate and ReadLogical double as the tests InferField applies to text, so a column is typed as
 * a date or logical only if each filled cell can be read that way. The functions share no state
 * and report unreadable text by returning false.
 */
#include "import_fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace cli {
namespace {

constexpr size_t kMaxName = 10;
constexpr size_t kMaxCharacterWidth = 254;
constexpr size_t kMaxNumberDigits = 15;  // what a double carries exactly

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Digits before and after the point of a plain decimal number, or false.
bool NumberShape(const std::string& s, size_t* whole, size_t* decimals, bool* negative) {
  size_t i = 0;
  *negative = false;
  // A plus sign is consumed too but leaves *negative false.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) *negative = s[i++] == '-';
  const size_t start = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  *whole = i - start;
  // A leading zero is refused when more digits follow, so a code such as "007" stays text and
  // keeps its zeros, while "0.5" passes with one whole digit.
  if (*whole == 0 || (*whole > 1 && s[start] == '0')) return false;
  *decimals = 0;
  if (i < s.size() && s[i] == '.') {
    const size_t point = ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    *decimals = i - point;
    // "5." is no number here: a point needs a digit after it.
    if (*decimals == 0) return false;
  }
  return i == s.size();
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte letter adds
// one to the width and not two.
size_t Characters(const std::string& utf8) {
  size_t n = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

bool SameFieldName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

std::vector<std::string> FieldNamesFor(const std::vector<std::string>& columns) {
  std::vector<std::string> names;
  for (size_t i = 0; i < columns.size(); ++i) {
    std::string name;
    for (char c : columns[i]) {
      const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (IsAsciiLetter(up) || IsDigit(up)) {
        name += up;
      } else if (name.empty() || name.back() != '_') {
        name += '_';  // a run of other characters, a UTF-8 sequence among them, is one "_"
      }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    // A name has to start with a letter: "2nd" becomes "F2ND", and a heading with no usable
    // character becomes "F".
    if (name.empty() || !IsAsciiLetter(name[0])) name = "F" + name;
    if (name.size() > kMaxName) name.resize(kMaxName);
    const std::string base = name;
    // Tries _2, _3 and so on until the name is free, cutting the base so that the suffix fits.
    // "Customer name" gives CUSTOMER_N; a later "Customer names" is cut to the same ten characters
    // and becomes CUSTOMER_2.
    for (int k = 2;
         std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameFieldName(n, name); }); ++k) {
      const std::string suffix = "_" + std::to_string(k);
      name = base.substr(0, std::min(base.size(), kMaxName - suffix.size())) + suffix;
    }
    names.push_back(name);
  }
  return names;
}

orval::FieldSpec InferField(const std::string& name, const ImportRows& rows, size_t column) {
  // Each type starts as possible and is ruled out for good by the first filled cell that does not
  // fit. Every row must have a cell at column.
  bool logical = true, date = true, number = true, any = false, negative = false;
  size_t whole = 0, decimals = 0, longest = 0;
  for (const std::vector<ImportCell>& row : rows.rows) {
    const ImportCell& c = row[column];
    if (c.empty()) continue;
    any = true;
    const bool text = c.kind == ImportCell::Kind::Text;
    bool b = false;
    orval::Date d;
    // In typed rows only a real Boolean counts, so the text "T" stays text; in untyped rows it may
    // be a logical value.
    logical = logical && (c.kind == ImportCell::Kind::Boolean || (text && !rows.typed && ReadLogical(c.text, &b)));
    date = date && text && ReadDate(c.text, &d);
    size_t w = 0, dec = 0;
    bool minus = false;
    const bool numeric = rows.typed ? c.kind == ImportCell::Kind::Number : text;
    number = number && numeric && NumberShape(c.text, &w, &dec, &minus);
    if (number) {
      // The maxima are taken separately, since the longest whole part and the most decimals may
      // come from different rows.
      whole = std::max(whole, w);
      decimals = std::max(decimals, dec);
      negative = negative || minus;
    }
    longest = std::max(longest, Characters(c.text));
  }
  // With no filled cell the flags are all still true, so this test has to come before them.
  if (!any) return orval::FieldSpec{name, 'C', 1, 0};
  if (logical) return orval::FieldSpec{name, 'L', 0, 0};
  if (date) return orval::FieldSpec{name, 'D', 0, 0};
  if (number && whole + decimals <= kMaxNumberDigits) {
    // Room for sign, whole digits, point and decimals: -12.5 and 100.25 give 1 + 3 + 3 = 7, with 2
    // decimals. A column needing more than 15 digits in total falls through to the text types
    // instead.
    const size_t width = (negative ? 1 : 0) + whole + (decimals ? decimals + 1 : 0);
    return orval::FieldSpec{name, 'N', static_cast<uint16_t>(std::max<size_t>(width, 1)),
                            static_cast<uint16_t>(decimals)};
  }
  if (longest > kMaxCharacterWidth) return orval::FieldSpec{name, 'M', 0, 0};
  // Bytes that are no UTF-8 characters count none: the text is refused when it is stored.
  return orval::FieldSpec{name, 'C', static_cast<uint16_t>(std::max<size_t>(longest, 1)), 0};
}

bool ReadDate(const std::string& s, orval::Date* date) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!IsDigit(s[i])) return false;
  // The digit check above guarantees that stoi can neither throw nor see a sign.
  const int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(5, 2)), d = std::stoi(s.substr(8, 2));
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The month is checked before it indexes kDays. That table allows 29 days in February, so the
  // last term refuses 2023-02-29 while 2024-02-29 passes.
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1] || (m == 2 && d == 29 && !leap)) return false;
  *date = orval::Date{y, static_cast<uint16_t>(m), static_cast<uint16_t>(d)};
  return true;
}

bool ReadLogical(const std::string& s, bool* value) {
  std::string up;
  for (char c : s) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (up == "T" || up == "TRUE")
    *value = true;
  else if (up == "F" || up == "FALSE")
    *value = false;
  else
    return false;
  return true;
}

// Two digits make one byte, in either case: "4a4F" gives 0x4A and 0x4F. An empty string succeeds
// with no bytes. After a false result *bytes may hold the bytes read so far.
bool ReadHex(const std::string& s, std::string* bytes) {
  if (s.size() % 2) return false;
  bytes->clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(s.data() + i, s.data() + i + 2, v, 16);
    // The end pointer matters: for "4G" from_chars succeeds after one digit, and only its stopping
    // short shows the bad character.
    if (ec != std::errc() || end != s.data() + i + 2) return false;
    bytes->push_back(static_cast<char>(v));
  }
  return true;
}

}  // namespace cli
