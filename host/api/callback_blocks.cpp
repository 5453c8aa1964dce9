// The typed views of the callback blocks, over the layouts of abi/callbacks.h: little-endian
// words and NUL-terminated texts in fixed fields.
#include <cstring>

#include "abi/callbacks.h"
#include "orval/callbacks.h"

namespace orval {
namespace {

// The decoders below accept a block only at these exact sizes, so a layout change in the ABI
// header stops the build here instead of making each decode fail at run time.
static_assert(kInputRequestSize == sizeof(InputRequestBlock) && kProgressSize == sizeof(ProgressBlock) &&
              kLoginSize == sizeof(LoginBlock) && InputRequest::kMaxChoices == kInputRequestChoices);
// The public enum values must equal the ABI's callback numbers, since the two sets are declared
// separately.
static_assert(static_cast<uint16_t>(CallbackKind::InputRequest) == kCallbackInputRequest &&
              static_cast<uint16_t>(CallbackKind::TableChanged) == kCallbackTableChanged &&
              static_cast<uint16_t>(CallbackKind::TableChangedAgain) == kCallbackTableChangedAgain &&
              static_cast<uint16_t>(CallbackKind::Progress) == kCallbackProgress &&
              static_cast<uint16_t>(CallbackKind::Login) == kCallbackLogin);
static_assert(kAnswerCancel == kCallbackAnswerAbort && kAnswerFilledIn == kCallbackAnswerFilledIn &&
              kAnswerDeclined == kCallbackAnswerDeclined);

constexpr size_t kRequestIdAt = offsetof(InputRequestBlock, requestId);
constexpr size_t kChoiceCountAt = offsetof(InputRequestBlock, choiceCount);
constexpr size_t kSelectedAt = offsetof(InputRequestBlock, selected);
constexpr size_t kRememberAt = offsetof(InputRequestBlock, remember);
constexpr size_t kMessageAt = offsetof(InputRequestBlock, message);
constexpr size_t kMessageSize = sizeof(InputRequestBlock::message);
constexpr size_t kChoiceAt = offsetof(InputRequestBlock, choices);
constexpr size_t kChoiceStride = sizeof(InputRequestChoice);
constexpr size_t kKeywordSize = sizeof(InputRequestChoice::keyword);
// Counted from the start of one choice, unlike the other offsets, so it is added to that choice's
// own position.
constexpr size_t kHelpAt = offsetof(InputRequestChoice, help);
constexpr size_t kHelpSize = sizeof(InputRequestChoice::help);
constexpr size_t kPercentAt = offsetof(ProgressBlock, percent);
constexpr size_t kProgressTextAt = offsetof(ProgressBlock, text);
constexpr size_t kProgressTextSize = sizeof(ProgressBlock::text);
// Taken from the user field but used for group and password as well, so the three fields must stay
// the same size.
constexpr size_t kCredentialSize = sizeof(LoginBlock::user);
constexpr size_t kLoginUserAt = offsetof(LoginBlock, user);
constexpr size_t kLoginGroupAt = offsetof(LoginBlock, group);
constexpr size_t kLoginPasswordAt = offsetof(LoginBlock, password);

// Low byte first: bytes 34 12 (hex) give 0x1234. The caller has to make sure that at + 1 lies
// inside the block.
uint16_t Word(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

void PutWord(std::span<uint8_t> b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A text field that lacks its NUL ends at the field's end.
std::string Text(std::span<const uint8_t> b, size_t at, size_t size) {
  // strnlen stops after size bytes, so a full field without a NUL gives a string of exactly size
  // characters and the next field is not read.
  const char* p = reinterpret_cast<const char*>(b.data() + at);
  return std::string(p, strnlen(p, size));
}

}  // namespace

// Returns false, leaving out untouched, when the size differs or out is null.
bool InputRequest::Decode(std::span<const uint8_t> block, InputRequest* out) {
  if (block.size() != kInputRequestSize || !out) return false;
  out->requestId = Word(block, kRequestIdAt);
  out->choiceCount = Word(block, kChoiceCountAt);
  out->selected = Word(block, kSelectedAt);
  out->remember = Word(block, kRememberAt) != 0;
  out->message = Text(block, kMessageAt, kMessageSize);
  // Every slot is decoded whatever choiceCount says; the count is passed on as the block holds it.
  for (int i = 0; i < kMaxChoices; ++i) {
    size_t at = kChoiceAt + kChoiceStride * static_cast<size_t>(i);
    out->keywords[i] = Text(block, at, kKeywordSize);
    out->help[i] = Text(block, at + kHelpAt, kHelpSize);
  }
  return true;
}

// Changes only the selected and remember words, leaving the rest of the request as it was. A block
// of another size is silently left alone.
void InputRequest::WriteAnswer(std::span<uint8_t> block) const {
  if (block.size() != kInputRequestSize) return;
  PutWord(block, kSelectedAt, selected);
  PutWord(block, kRememberAt, remember ? 1 : 0);
}

bool Progress::Decode(std::span<const uint8_t> block, Progress* out) {
  if (block.size() != kProgressSize || !out) return false;
  // The cast restores the sign: the word 0xFFFF becomes -1.
  out->percent = static_cast<int16_t>(Word(block, kPercentAt));
  out->text = Text(block, kProgressTextAt, kProgressTextSize);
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
  // All three lengths are checked before the first write, so a refusal leaves the block unchanged.
  // A text as long as its field is refused too, because the NUL needs the last byte.
  for (const std::string* s : {&user, &group, &password})
    if (s->size() >= kCredentialSize) return false;
  auto put = [&](size_t at, const std::string& s) {
    // Clearing the whole field first supplies the NUL and removes the tail of any longer text that
    // was there.
    std::memset(block.data() + at, 0, kCredentialSize);
    std::memcpy(block.data() + at, s.data(), s.size());
  };
  put(kLoginUserAt, user);
  put(kLoginGroupAt, group);
  put(kLoginPasswordAt, password);
  return true;
}

}  // namespace orval
