// The byte layouts of the callback blocks: little-endian words and NUL-terminated texts in
// fixed fields.
#include <cstring>

#include "orval/callbacks.h"

namespace orval {
namespace {

constexpr size_t kMessageAt = 8;
constexpr size_t kMessageSize = 128;
constexpr size_t kChoiceAt = 136;
constexpr size_t kChoiceStride = 160;
constexpr size_t kKeywordSize = 32;
constexpr size_t kHelpAt = 32;  // within a choice
constexpr size_t kHelpSize = 128;
constexpr size_t kProgressTextSize = 128;
constexpr size_t kCredentialSize = 32;
constexpr size_t kLoginUserAt = 0;
constexpr size_t kLoginGroupAt = 32;
constexpr size_t kLoginPasswordAt = 64;

uint16_t Word(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

void PutWord(std::span<uint8_t> b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A text field that lacks its NUL ends at the field's end.
std::string Text(std::span<const uint8_t> b, size_t at, size_t size) {
  const char* p = reinterpret_cast<const char*>(b.data() + at);
  return std::string(p, strnlen(p, size));
}

}  // namespace

bool InputRequest::Decode(std::span<const uint8_t> block, InputRequest* out) {
  if (block.size() != kInputRequestSize || !out) return false;
  out->requestId = Word(block, 0);
  out->choiceCount = Word(block, 2);
  out->selected = Word(block, 4);
  out->remember = Word(block, 6) != 0;
  out->message = Text(block, kMessageAt, kMessageSize);
  for (int i = 0; i < kMaxChoices; ++i) {
    size_t at = kChoiceAt + kChoiceStride * static_cast<size_t>(i);
    out->keywords[i] = Text(block, at, kKeywordSize);
    out->help[i] = Text(block, at + kHelpAt, kHelpSize);
  }
  return true;
}

void InputRequest::WriteAnswer(std::span<uint8_t> block) const {
  if (block.size() != kInputRequestSize) return;
  PutWord(block, 4, selected);
  PutWord(block, 6, remember ? 1 : 0);
}

bool Progress::Decode(std::span<const uint8_t> block, Progress* out) {
  if (block.size() != kProgressSize || !out) return false;
  out->percent = static_cast<int16_t>(Word(block, 0));
  out->text = Text(block, 2, kProgressTextSize);
  return true;
}

bool Login::Decode(std::span<const uint8_t> block, Login* out) {
  if (block.size() != kLoginSize || !out) return false;
  out->user = Text(block, kLoginUserAt, kCredentialSize);
  out->group = Text(block, kLoginGroupAt, kCredentialSize);
  out->password = Text(block, kLoginPasswordAt, kCredentialSize);
  return true;
}

bool Login::Write(std::span<uint8_t> block) const {
  if (block.size() != kLoginSize) return false;
  for (const std::string* s : {&user, &group, &password})
    if (s->size() >= kCredentialSize) return false;
  auto put = [&](size_t at, const std::string& s) {
    std::memset(block.data() + at, 0, kCredentialSize);
    std::memcpy(block.data() + at, s.data(), s.size());
  };
  put(kLoginUserAt, user);
  put(kLoginGroupAt, group);
  put(kLoginPasswordAt, password);
  return true;
}

}  // namespace orval
