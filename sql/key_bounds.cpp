#include "key_bounds.h"

#include <cctype>
#include <cmath>
#include <string>

#include "column_value.h"

namespace orvalsql {
namespace {

using orval::KeyBound;
using orval::KeyValue;

KeyRange Nothing() {
  KeyRange r;
  r.nothing = true;
  return r;
}

bool Ascii(std::string_view s) {
  for (char ch : s)
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  return true;
}

bool BelowBlank(std::string_view s) {
  for (char ch : s)
    if (static_cast<unsigned char>(ch) < ' ') return true;
  return false;
}

std::string AsciiUpper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// The text SQLite compares a TEXT column with: a number becomes its text (the column's affinity),
// NULL and BLOB values have none.
bool TextOperand(sqlite3_value* value, std::string* text) {
  const int type = sqlite3_value_type(value);
  if (type == SQLITE_NULL || type == SQLITE_BLOB) return false;
  const unsigned char* p = sqlite3_value_text(value);
  if (!p) return false;
  text->assign(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(value)));
  return true;
}

// A text bound that takes every key beginning with text, which holds every text on its side of
// it; cut to the key's length. False when text cannot be a bound in the order's keys.
bool PrefixBound(std::string_view text, uint16_t keyLength, const orval::TextDecoder& decoder, KeyBound* bound) {
  if (text.empty()) return false;
  std::string bytes;
  if (!decoder.FromUtf8(text, &bytes).ok()) return false;
  if (bytes.size() > keyLength) {
    bytes.resize(keyLength);
    std::string back;
    if (!decoder.FromUtf8(decoder.ToUtf8(bytes), &back).ok() || back != bytes) return false;
  }
  *bound = KeyBound{KeyValue::OfText(decoder.ToUtf8(bytes)), true, true};
  return true;
}

KeyRange TextRange(const KeyOrder& order, KeyConstraint constraint, sqlite3_value* value,
                   const orval::TextDecoder& decoder, const KeyCollation& collation) {
  KeyRange r;
  std::string text;
  const bool operand = TextOperand(value, &text);
  switch (constraint) {
    case KeyConstraint::Equal: {
      if (!operand) return Nothing();
      if (order.upper) {
        // Only an ASCII value is upper-cased here as the language driver upper-cases it.
        if (!Ascii(text)) return r;
        text = AsciiUpper(text);
      }
      std::string bytes;
      if (!decoder.FromUtf8(text, &bytes).ok() || bytes.size() > order.keyLength) return Nothing();
      // The column's text ends at the last character that is neither a blank nor a zero byte:
      // keys of the text padded with either are equal to it.
      KeyValue padded = KeyValue::OfText(text);
      r.high = KeyBound{padded, true, false};
      if (collation.byteOrder) padded.text.append(order.keyLength - bytes.size(), '\0');
      r.low = KeyBound{padded, true, false};
      return r;
    }
    case KeyConstraint::Low:
    case KeyConstraint::High: {
      if (sqlite3_value_type(value) == SQLITE_NULL) return Nothing();
      // A BLOB sorts after every text.
      if (!operand) return constraint == KeyConstraint::Low ? Nothing() : r;
      if (BelowBlank(text) || (!collation.textOrder && !Ascii(text))) return r;
      KeyBound bound;
      if (!PrefixBound(text, order.keyLength, decoder, &bound)) return r;
      (constraint == KeyConstraint::Low ? r.low : r.high) = bound;
      return r;
    }
    case KeyConstraint::Like:
    case KeyConstraint::Glob: {
      if (sqlite3_value_type(value) != SQLITE_TEXT) return r;
      KeyBound bound;
      if (!PrefixBound(PatternPrefix(text, constraint == KeyConstraint::Like, order.upper), order.keyLength, decoder,
                       &bound))
        return r;
      r.low = r.high = bound;
      return r;
    }
  }
  return r;
}

KeyRange NumberRange(KeyConstraint constraint, sqlite3_value* value) {
  KeyRange r;
  double n = 0;
  switch (sqlite3_value_numeric_type(value)) {
    case SQLITE_INTEGER: n = static_cast<double>(sqlite3_value_int64(value)); break;
    case SQLITE_FLOAT: n = sqlite3_value_double(value); break;
    case SQLITE_NULL: return Nothing();
    // A text or BLOB sorts after every number.
    default: return constraint == KeyConstraint::High ? r : Nothing();
  }
  if (std::isnan(n)) return Nothing();
  const bool low = constraint != KeyConstraint::High, high = constraint != KeyConstraint::Low;
  if (std::isinf(n)) {
    if ((n > 0 && low) || (n < 0 && high)) return Nothing();
    return r;
  }
  // Keys are decimal or double forms of the field's digits, which SQLite reads as doubles of
  // its own: a margin far above the rounding of either keeps every equal number in the range.
  const double margin = std::fabs(n) * 1e-9 + 1e-9;
  if (low) r.low = KeyBound{KeyValue::OfNumber(n - margin), true, false};
  if (high) r.high = KeyBound{KeyValue::OfNumber(n + margin), true, false};
  return r;
}

KeyRange DateRange(KeyConstraint constraint, sqlite3_value* value) {
  KeyRange r;
  if (sqlite3_value_type(value) == SQLITE_NULL) return Nothing();
  orval::Date date;
  std::string text;
  if (sqlite3_value_type(value) != SQLITE_TEXT || !TextOperand(value, &text) || !DateOfText(text, &date)) return r;
  const KeyBound bound{KeyValue::OfDate(date), true, false};
  if (constraint != KeyConstraint::High) r.low = bound;
  if (constraint != KeyConstraint::Low) r.high = bound;
  return r;
}

}  // namespace

void KeyRange::Narrow(KeyRange other) {
  nothing = nothing || other.nothing;
  if (other.low) low = other.low;
  if (other.high) high = other.high;
}

std::string PatternPrefix(std::string_view pattern, bool like, bool upperKey) {
  std::string prefix;
  for (char ch : pattern) {
    const auto byte = static_cast<unsigned char>(ch);
    if (like ? (ch == '%' || ch == '_') : (ch == '*' || ch == '?' || ch == '[')) break;
    if (byte < ' ' || byte >= 0x80) break;
    if (std::isalpha(byte)) {
      if (like && !upperKey) break;
      if (upperKey) ch = static_cast<char>(std::toupper(byte));
    }
    prefix += ch;
  }
  return prefix;
}

KeyRange RangeOf(const KeyOrder& order, KeyConstraint constraint, sqlite3_value* value,
                 const orval::TextDecoder& decoder, const KeyCollation& collation) {
  switch (order.letter) {
    case 'C': return TextRange(order, constraint, value, decoder, collation);
    case 'D': return DateRange(constraint, value);
    default: return NumberRange(constraint, value);
  }
}

}  // namespace orvalsql
