// Comparisons of NUMERIC and FLOAT images. Index maintenance calls them for every key
// comparison, so images of the same layout are compared bytewise without converting them.
#include <cstring>

#include "engine/binding.h"
#include "fields/field_bytes.h"
#include "fields/field_compare.h"

namespace {

int16_t Sign(int v) { return static_cast<int16_t>(v < 0 ? -1 : v > 0 ? 1 : 0); }

// Sign, decimal point position (1-based, 0 without a point) and exponent of a number image;
// '+' counts as a blank and the scan ends at the exponent letter.
struct FloatLayout {
  bool negative = false;
  bool exponent = false;
  uint16_t point = 0;
};

FloatLayout ScanFloat(const uint8_t* s, uint16_t n) {
  FloatLayout layout;
  for (uint16_t i = 0; i < n; ++i) {
    const uint8_t c = s[i];
    if (c == '-') {
      layout.negative = true;
    } else if (c == '.') {
      layout.point = static_cast<uint16_t>(i + 1);
    } else if (c == 'E' || c == 'e') {
      layout.exponent = true;
      break;
    }
  }
  return layout;
}

double ImageValue(const uint8_t* s, uint16_t n) {
  char text[kMaxFieldText + 1];
  return EngineStrToFloat(FieldText(s, n, text));
}

// The bytewise shortcut: 2 when the images need a comparison by value.
constexpr int kByValue = 2;
int ByLayout(const uint8_t* a, const uint8_t* b, uint16_t n) {
  const FloatLayout la = ScanFloat(a, n);
  if (la.exponent) return kByValue;
  const FloatLayout lb = ScanFloat(b, n);
  if (lb.exponent || la.point != lb.point) return kByValue;
  if (la.negative && lb.negative) return kByValue;
  if (la.negative) return -1;
  if (lb.negative) return 1;
  return Sign(std::memcmp(a, b, n));
}

// A blank image (nothing right-aligned, or stars) holds no value: in keys it sorts just below
// zero, above every negative number; in filters it equals zero. Whatever bytes it holds, so that
// the key order stays a total order next to the bytewise shortcut.
int16_t FloatCompare(const uint8_t* a, const uint8_t* b, uint16_t n, bool filter) {
  const bool blankA = NumericBlank(a, n);
  const bool blankB = NumericBlank(b, n);
  if (blankA && blankB) return 0;
  if (!blankA && !blankB) {
    const int shortcut = ByLayout(a, b, n);
    if (shortcut != kByValue) return static_cast<int16_t>(shortcut);
  }
  const double x = blankA ? 0 : ImageValue(a, n);
  const double y = blankB ? 0 : ImageValue(b, n);
  if (!filter) {
    if (blankA) return y < 0 ? 1 : -1;
    if (blankB) return x < 0 ? -1 : 1;
  }
  if (x > y) return 1;
  if (x == y) return 0;
  return -1;
}

// Where the number of an integer image starts: the 1-based position of its first '-' or
// digit, or the position after a '+'; length + 1 when there is none.
struct IntegerLayout {
  bool negative = false;
  uint16_t stop = 0;
};

IntegerLayout ScanInteger(const uint8_t* s, uint16_t n) {
  IntegerLayout layout{false, static_cast<uint16_t>(n + 1)};
  for (uint16_t i = 0; i < n; ++i) {
    const uint8_t c = s[i];
    if (c == '-') {
      layout.negative = true;
      layout.stop = static_cast<uint16_t>(i + 1);
      break;
    }
    if (c == '+') {
      layout.stop = static_cast<uint16_t>(i + 2);
      break;
    }
    if (c >= '0' && c <= '9') {
      layout.stop = static_cast<uint16_t>(i + 1);
      break;
    }
  }
  return layout;
}

int16_t IntegerCompare(const uint8_t* a, const uint8_t* b, uint16_t n, bool filter) {
  if (NumericBlank(a, n) || NumericBlank(b, n)) return FloatCompare(a, b, n, filter);
  const IntegerLayout la = ScanInteger(a, n);
  const IntegerLayout lb = ScanInteger(b, n);
  const uint16_t i = la.stop;
  const uint16_t j = lb.stop;
  if (la.negative != lb.negative) return la.negative ? -1 : 1;
  if (la.negative) {
    // The magnitudes follow the '-' signs; the larger magnitude is the smaller number.
    const uint16_t lengthA = static_cast<uint16_t>(n - i);
    const uint16_t lengthB = static_cast<uint16_t>(n - j);
    const uint8_t* ma = a + i;
    const uint8_t* mb = b + j;
    const bool leadingZero = (lengthA > 0 && ma[0] == '0') || (lengthB > 0 && mb[0] == '0');
    if (leadingZero || i == j) {
      // Over the length after a's sign; b's image ends earlier when its sign stands further
      // right, and its missing tail reads as blanks.
      for (uint16_t k = 0; k < lengthA; ++k) {
        const uint8_t cb = k < lengthB ? mb[k] : ' ';
        if (cb != ma[k]) return cb < ma[k] ? -1 : 1;
      }
      return 0;
    }
    return i < j ? -1 : 1;
  }
  if (i != j && i <= n && j <= n && a[i - 1] != '0' && b[j - 1] != '0') return i < j ? 1 : -1;
  return Sign(std::memcmp(a, b, n));
}

}  // namespace

int16_t FLOATCOMPARE(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length) {
  return FloatCompare(a, b, length, false);
}

int16_t FILTFLOATCOMPARE(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length) {
  return FloatCompare(a, b, length, true);
}

int16_t IntegerTextCompare(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length) {
  return IntegerCompare(a, b, length, false);
}

int16_t IntegerTextFilterCompare(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length) {
  return IntegerCompare(a, b, length, true);
}
