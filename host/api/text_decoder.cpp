#include "orval/text_decoder.h"

#include <errno.h>
#include <iconv.h>

#include <cctype>

namespace orval {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

iconv_t Handle(void* h) { return static_cast<iconv_t>(h); }

// The system's name of a code page's character set.
std::string CharsetName(uint16_t codePage) {
  switch (codePage) {
    case 10000: return "MACINTOSH";
    case 20866: return "KOI8-R";
    case 65001: return "UTF-8";
  }
  return "CP" + std::to_string(codePage);
}

}  // namespace

TextDecoder::~TextDecoder() {
  if (iconv_) iconv_close(Handle(iconv_));
}

Status TextDecoder::ForCodePage(uint16_t codePage, std::unique_ptr<TextDecoder>* out) {
  std::unique_ptr<TextDecoder> d(new TextDecoder());
  if (!d->Init(CharsetName(codePage)))
    return Status(Code::NotSupported, "code page " + std::to_string(codePage) + " cannot be converted to UTF-8");
  *out = std::move(d);
  return Status();
}

Status TextDecoder::ForName(const std::string& name, std::unique_ptr<TextDecoder>* out) {
  std::unique_ptr<TextDecoder> d(new TextDecoder());
  // A bare number names a code page.
  bool digits = !name.empty() && name.size() <= 5;
  for (char c : name) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  const unsigned long number = digits ? std::stoul(name) : 0;
  if (digits && number > UINT16_MAX) return Status(Code::InvalidParameter, "no code page " + name);
  std::string charset = digits ? CharsetName(static_cast<uint16_t>(number)) : name;
  if (!d->Init(charset)) return Status(Code::InvalidParameter, "unknown encoding '" + name + "'");
  *out = std::move(d);
  return Status();
}

bool TextDecoder::Init(const std::string& name) {
  iconv_t h = iconv_open("UTF-8", name.c_str());
  if (h == reinterpret_cast<iconv_t>(-1)) return false;
  name_ = name;
  iconv_ = h;
  // A code page is single-byte when no byte starts a sequence that needs more bytes.
  singleByte_ = true;
  for (int b = 0; b < 256 && singleByte_; ++b) {
    iconv(h, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(b);
    char buf[8];
    char* ip = &in;
    char* op = buf;
    size_t il = 1, ol = sizeof buf;
    if (iconv(h, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
      if (errno == EINVAL) singleByte_ = false;
      table_[b] = kReplacement;
    } else {
      table_[b].assign(buf, static_cast<size_t>(op - buf));
    }
  }
  iconv(h, nullptr, nullptr, nullptr, nullptr);
  return true;
}

std::string TextDecoder::ToUtf8(std::string_view text) const {
  std::string out;
  if (singleByte_) {
    out.reserve(text.size());
    for (unsigned char c : text) {
      if (c < 0x80 && table_[c].size() == 1 && table_[c][0] == static_cast<char>(c))
        out += static_cast<char>(c);
      else
        out += table_[c];
    }
    return out;
  }
  iconv_t h = Handle(iconv_);
  iconv(h, nullptr, nullptr, nullptr, nullptr);
  char* ip = const_cast<char*>(text.data());
  size_t il = text.size();
  char buf[1024];
  while (il > 0) {
    char* op = buf;
    size_t ol = sizeof buf;
    size_t r = iconv(h, &ip, &il, &op, &ol);
    out.append(buf, static_cast<size_t>(op - buf));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // An undefined or cut sequence: one replacement for its first byte, then go on.
      out += kReplacement;
      ++ip;
      --il;
      iconv(h, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace orval
