/*
 * Turns typed text into a value on a record, choosing the setter by the field's letter.
 * SplitAssignment cuts an argument into name and value; SetTypedValue then handles the lock field
 * and empty text itself and passes other text on. The number, date and logical setters check the
 * form before they touch the record. Refusals found here are built by Refused, while those the
 * record returns go through Named, so both quote the text as it was typed.
 */
#include "value_input.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace cli {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts keep bytes above 0x7F from reaching tolower as negative numbers, which it does not
  // accept.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The path is left empty, since the table is not known here; SetAssignments fills it in.
orval::Status Refused(const orval::Field& field, std::string_view text, const std::string& why) {
  return orval::Status(orval::Code::ValueDoesNotFit, "\"" + std::string(text) + "\" for " + field.name + ": " + why, {},
                       field.name);
}

// A refusal of the record's names the value as it was typed; the record's message names the
// field.
orval::Status Named(const orval::Field& field, std::string_view text, const orval::Status& s) {
  if (s.ok()) return s;
  return orval::Status(s.code(), "\"" + std::string(text) + "\" for " + s.message(), s.path(), field.name);
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The form is checked by hand because strtod alone would also take "1e5", "0x10" or "inf". "-.5"
// and "5." pass, "." and "1.2.3" do not. With two decimals in the field, "12.500" is accepted and
// "12.505" refused.
orval::Status SetNumber(orval::Record* record, const orval::Field& field, std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
  const size_t point = digits.find('.');
  // Without a point, find gives npos and substr takes the whole text.
  std::string_view whole = digits.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
  const bool wellFormed = (whole.empty() || AllDigits(whole)) && (fraction.empty() || AllDigits(fraction)) &&
                          !(whole.empty() && fraction.empty());
  if (!wellFormed) return Refused(field, text, "not a number");
  // Digits the field cannot keep are refused rather than rounded away; zeros are kept anyway.
  if (fraction.size() > field.decimals && fraction.find_first_not_of('0', field.decimals) != std::string_view::npos)
    return Refused(field, text,
                   "too many digits after the point (the field has " + std::to_string(field.decimals) + ")");
  // strtod needs a terminated string, which a string_view does not promise.
  const std::string copy(text);
  // strtod sets errno on a range error but does not clear it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  const double value = std::strtod(copy.c_str(), nullptr);
  if (errno == ERANGE) return Refused(field, text, "too many digits");
  return Named(field, text, record->SetNumber(field.number, value));
}

orval::Status SetDate(orval::Record* record, const orval::Field& field, std::string_view text) {
  // The length is tested first, which keeps the fixed positions after it in range. Only the form
  // is checked: "2024-13-45" passes and goes on to the record's SetDate.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !AllDigits(text.substr(0, 4)) ||
      !AllDigits(text.substr(5, 2)) || !AllDigits(text.substr(8, 2)))
    return Refused(field, text, "not a date (YYYY-MM-DD)");
  orval::Date d;
  d.year = std::atoi(std::string(text.substr(0, 4)).c_str());
  d.month = static_cast<uint16_t>(std::atoi(std::string(text.substr(5, 2)).c_str()));
  d.day = static_cast<uint16_t>(std::atoi(std::string(text.substr(8, 2)).c_str()));
  return Named(field, text, record->SetDate(field.number, d));
}

orval::Status SetLogical(orval::Record* record, const orval::Field& field, std::string_view text) {
  for (std::string_view yes : {"T", "Y", "true"})
    if (EqualsIgnoringCase(text, yes)) return Named(field, text, record->SetLogical(field.number, true));
  for (std::string_view no : {"F", "N", "false"})
    if (EqualsIgnoringCase(text, no)) return Named(field, text, record->SetLogical(field.number, false));
  return Refused(field, text, "not a logical value (T, F, Y, N, true or false)");
}

orval::Status SetBlob(orval::Record* record, const orval::Field& field, std::string_view text) {
  std::string value(text);
  // A leading @ always means a path, whichever of the three blob letters the field has.
  if (!text.empty() && text[0] == '@') {
    const std::string path(text.substr(1));
    // Binary mode keeps the file's bytes as they are, without line end translation.
    std::ifstream in(path, std::ios::binary);
    if (!in)
      return orval::Status(orval::Code::CannotOpen,
                           field.name + ": the file " + path + " cannot be read: " + std::strerror(errno), {},
                           field.name);
    value.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad())
      return orval::Status(orval::Code::ReadFailed, field.name + ": the file " + path + " cannot be read", {},
                           field.name);
  }
  const orval::Status s =
      field.letter == 'M' ? record->SetMemoText(field.number, value) : record->SetMemo(field.number, value);
  return Named(field, text, s);
}

}  // namespace

orval::Status SetTypedValue(orval::Record* record, const orval::Field& field, std::string_view text) {
  // Comes before the test for empty text, so the lock field cannot be blanked either.
  if (field.letter == '_') return Refused(field, text, "the lock field is written by the driver");
  // Empty text is handled ahead of the switch, so it blanks the field whatever its type and the
  // setters below get at least one character.
  if (text.empty()) return Named(field, text, record->SetBlank(field.number));
  switch (field.letter) {
    case 'C': return Named(field, text, record->SetText(field.number, text));
    case 'N':
    case 'F': return SetNumber(record, field, text);
    case 'D': return SetDate(record, field, text);
    case 'L': return SetLogical(record, field, text);
    case 'M':
    case 'G':
    case 'B': return SetBlob(record, field, text);
    default: return Refused(field, text, "a field of this type cannot be written");
  }
}

bool SplitAssignment(std::string_view argument, std::string* field, std::string* value) {
  const size_t equals = argument.find('=');
  // "A=B=C" gives A and "B=C", and "A=" gives an empty value, which SetTypedValue turns into a
  // blank. On false the outputs are untouched.
  if (equals == std::string_view::npos || equals == 0) return false;
  *field = std::string(argument.substr(0, equals));
  *value = std::string(argument.substr(equals + 1));
  return true;
}

}  // namespace cli
