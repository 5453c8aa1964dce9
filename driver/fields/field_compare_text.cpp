// Comparisons of LOGICAL and DATE images, and the choice of the filter variants.
#include <cstring>

#include "fields/field_bytes.h"
#include "fields/field_compare.h"

namespace {

constexpr char kNoDate[] = "99999999";
constexpr size_t kDateLength = 8;

// memcmp promises only the sign of its result; narrowing it directly to 16 bits could turn 65536
// into 0.
int16_t Sign(int v) { return static_cast<int16_t>(v < 0 ? -1 : v > 0 ? 1 : 0); }

size_t ImageLength(const uint8_t* s, uint16_t length) {
  return length ? length : std::strlen(reinterpret_cast<const char*>(s));
}

bool IsNoDateText(const uint8_t* s, size_t n) { return n == kDateLength && std::memcmp(s, kNoDate, n) == 0; }

int16_t Bytewise(const uint8_t* a, const uint8_t* b, uint16_t length) {
  if (length) return Sign(std::memcmp(a, b, length));
  return Sign(std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)));
}

}  // namespace

int16_t LogicalCompare(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length) {
  // An empty image has no first byte to read, and that byte alone decides the result.
  if (length == 0) return 0;
  const uint8_t x = a[0];
  const uint8_t y = b[0];
  if (x == y || (IsTrueLetter(x) && IsTrueLetter(y)) || (IsFalseLetter(x) && IsFalseLetter(y))) return 0;
  return x > y ? 1 : -1;
}

int16_t DateFilterCompare(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length) {
  const size_t na = ImageLength(a, length);
  const size_t nb = ImageLength(b, length);
  if (!IsNoDateText(a, na) && !IsNoDateText(b, nb)) return Bytewise(a, b, length);
  // Reached only when at least one side is "99999999". Against eight blanks it gives 0, and
  // against "20240131" it gives 1 or -1, depending on the side it stands on.
  const bool emptyA = IsNoDateText(a, na) || (na == kDateLength && AllBlank(a, na));
  const bool emptyB = IsNoDateText(b, nb) || (nb == kDateLength && AllBlank(b, nb));
  if (emptyA && emptyB) return 0;
  if (emptyA) return 1;
  if (emptyB) return -1;
  return Bytewise(a, b, length);
}

// Matches by function address, and null comes back as null. A new key comparison with its own
// filter form needs a line here, or filters will use the key form.
FieldCompareProc FilterVariant(FieldCompareProc keyCompare) {
  if (keyCompare == FLOATCOMPARE) return FILTFLOATCOMPARE;
  if (keyCompare == IntegerTextCompare) return IntegerTextFilterCompare;
  return keyCompare;
}
