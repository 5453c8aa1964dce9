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

bool AllDigits(const std::string& s) {
  if (s.empty() || s.size() > 5) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// What follows a prefix of a spelling: the rest, without one separator after the prefix.
bool AfterPrefix(const std::string& s, const std::string& prefix, std::string* rest) {
  if (s.compare(0, prefix.size(), prefix) != 0) return false;
  *rest = s.substr(prefix.size());
  if (!rest->empty() && (rest->front() == '-' || rest->front() == '_' || rest->front() == ' ')) rest->erase(0, 1);
  return true;
}

// The system's name of a character set as people spell it: a code page number, alone or after
// "cp", "windows", "win", "ibm", "dos" or "oem"; "latin-1" (and the other Latin numbers);
// "utf_8". Any other name goes to the system as given.
std::string CharsetOfSpelling(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string rest;
  auto codePage = [](const std::string& digits, std::string* charset) {
    if (!AllDigits(digits) || std::stoul(digits) > 0xFFFF) return false;
    *charset = CharsetName(static_cast<uint16_t>(std::stoul(digits)));
    return true;
  };
  std::string charset;
  if (codePage(lower, &charset)) return charset;
  for (const char* prefix : {"windows", "win", "cp", "ibm", "dos", "oem"})
    if (AfterPrefix(lower, prefix, &rest) && codePage(rest, &charset)) return charset;
  if (AfterPrefix(lower, "latin", &rest) && AllDigits(rest)) return "LATIN" + rest;
  if (AfterPrefix(lower, "utf", &rest) && rest == "8") return "UTF-8";
  return name;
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
  // The system takes an empty name for the locale's character set, which the table's is not.
  if (name.empty() || !d->Init(CharsetOfSpelling(name)))
    return Status(Code::InvalidParameter, "unknown encoding '" + name + "'");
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
