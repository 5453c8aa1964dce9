// REPLICATE, SPACE and CENTER: strings made of repeats and fill characters. Their lengths are
// worked out in 64 bits, so that a huge count fails as too long instead of wrapping.
#include <cstring>

#include "expr/eval_context.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"

namespace {

constexpr int32_t kDefaultCenterWidth = 80;

// A result of `length` characters; beyond the longest string it fails with ExprStringTooLong.
char* PushSized(int64_t length) {
  if (length > static_cast<int64_t>(kMaxStringLength)) RaiseExprError(ExprStringTooLong);
  return PushNewText(static_cast<size_t>(length));
}

}  // namespace

void FnReplicate(int) {
  const int32_t n = ToLong(Pop());
  const TextView s = ToText(Pop());
  if (n < 0) {
    Warn(ExprArgRange);
    return PushText("", 0);
  }
  char* text = PushSized(int64_t{s.length} * n);
  for (int64_t i = 0; s.length > 0 && i < n; ++i) std::memcpy(text + i * s.length, s.text, s.length);
}

void FnSpace(int) {
  const int32_t n = ToLong(Pop());
  if (n < 0) {
    Warn(ExprArgRange);
    return PushText("", 0);
  }
  std::memset(PushSized(n), ' ', static_cast<size_t>(n));
}

// s in the middle of `width` fill characters, or the middle `width` characters of s when it is
// longer.
void FnCenter(int argCount) {
  char fill = ' ';
  if (argCount == 3) {
    const TextView c = ToText(Pop());
    if (c.length > 0) fill = c.text[0];
  }
  const int32_t width = argCount >= 2 ? ToLong(Pop()) : kDefaultCenterWidth;
  const TextView s = ToText(Pop());
  if (width < 0) {
    Warn(ExprMathDomain);
    return PushText("", 0);
  }
  char* text = PushSized(width);
  if (s.length >= width) {
    std::memcpy(text, s.text + (s.length - width) / 2, static_cast<size_t>(width));
    return;
  }
  const int32_t before = (width - s.length) / 2;
  std::memset(text, fill, static_cast<size_t>(width));
  std::memcpy(text + before, s.text, s.length);
}
