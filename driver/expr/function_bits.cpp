// The bit functions over 32-bit integers (BITAND, BITOR, BITXOR, the shifts, BITSET) and the
// hexadecimal texts of numbers (HTOI, ITOH).
#include <cstring>

#include "expr/eval_context.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"
#include "lgx01.h"

namespace {

constexpr int32_t kBits = 32;
constexpr size_t kMaxHexText = 60;  // HTOI reads no further

struct Pair {
  int32_t a;
  int32_t b;
};

Pair PopPair() {
  const int32_t b = ToLong(Pop());
  return Pair{ToLong(Pop()), b};
}

int HexDigit(unsigned c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

}  // namespace

void FnBitAnd(int) {
  const Pair p = PopPair();
  Push(MakeInteger(p.a & p.b));
}

void FnBitOr(int) {
  const Pair p = PopPair();
  Push(MakeInteger(p.a | p.b));
}

void FnBitXor(int) {
  const Pair p = PopPair();
  Push(MakeInteger(p.a ^ p.b));
}

void FnBitLShift(int) {
  const Pair p = PopPair();
  const bool inRange = p.b >= 0 && p.b < kBits;
  Push(MakeInteger(inRange ? static_cast<int32_t>(static_cast<uint32_t>(p.a) << p.b) : 0));
}

// The sign bit is copied in from the left.
void FnBitRShift(int) {
  const Pair p = PopPair();
  Push(MakeInteger(p.b >= 0 && p.b < kBits ? p.a >> p.b : 0));
}

// A bit number above 31 tests bit 31; a negative one names no bit and answers false.
void FnBitSet(int) {
  const Pair p = PopPair();
  const int32_t bit = p.b > kBits - 1 ? kBits - 1 : p.b;
  Push(MakeLogical(bit >= 0 && ((static_cast<uint32_t>(p.a) >> bit) & 1) != 0));
}

// The first 60 characters without their leading and trailing blanks, upper-cased, as a
// hexadecimal number; any other character gives 0 and ExprMathDomain.
void FnHtoi(int) {
  const TextView s = ToText(Pop());
  size_t from = 0, to = s.length < kMaxHexText ? s.length : kMaxHexText;
  while (from < to && s.text[from] == ' ') ++from;
  while (to > from && s.text[to - 1] == ' ') --to;
  long double value = 0;
  for (size_t i = from; i < to; ++i) {
    const int digit = HexDigit(lgx01::ToUpper(g_eval.langDriver, static_cast<unsigned char>(s.text[i])));
    if (digit < 0) {
      Warn(ExprMathDomain);
      return Push(MakeFloat(0));
    }
    value = value * 16 + digit;
  }
  Push(MakeFloat(value));
}

// The upper-case hexadecimal digits of n's 32 bits, padded with 0 on the left to the width.
void FnItoh(int argCount) {
  const int32_t width = argCount == 2 ? ToLong(Pop()) : 0;
  uint32_t n = static_cast<uint32_t>(ToLong(Pop()));
  char digits[8];
  int count = 0;
  do {
    digits[count++] = "0123456789ABCDEF"[n & 15];
    n >>= 4;
  } while (n != 0);
  if (width > static_cast<int32_t>(kMaxStringLength)) RaiseExprError(ExprStringTooLong);
  const size_t length = width > count ? static_cast<size_t>(width) : static_cast<size_t>(count);
  char* text = PushNewText(length);
  std::memset(text, '0', length - count);
  for (int i = 0; i < count; ++i) text[length - 1 - i] = digits[i];
}
