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

// A code page number as people spell it, alone or after "cp", "windows", "win", "ibm", "dos" or
// "oem": *number is the number, past every code page (0xFFFFFFFF) when it has more digits
// than any has.
bool CodePageSpelling(const std::string& name, uint32_t* number) {
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto digits = [number](const std::string& s) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
    *number = s.size() > 9 ? 0xFFFFFFFF : static_cast<uint32_t>(std::stoul(s));
    return true;
  };
  if (digits(lower)) return true;
  std::string rest;
  for (const char* prefix : {"windows", "win", "cp", "ibm", "dos", "oem"})
    if (AfterPrefix(lower, prefix, &rest) && digits(rest)) return true;
  return false;
}

// The system's name of a character set as people spell it: a code page number, alone or after
// "cp", "windows", "win", "ibm", "dos" or "oem"; "latin-1" (and the other Latin numbers);
// "utf_8". Any other name goes to the system as given.
std::string CharsetOfSpelling(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string rest;
  uint32_t number = 0;
  if (CodePageSpelling(name, &number) && number >= 1 && number <= 0xFFFF)
    return CharsetName(static_cast<uint16_t>(number));
  if (AfterPrefix(lower, "latin", &rest) && AllDigits(rest)) return "LATIN" + rest;
  if (AfterPrefix(lower, "utf", &rest) && rest == "8") return "UTF-8";
  return name;
}

// Converts text with h, appending to out. At a sequence h cannot convert, fault(offset of what
// is left) decides: true goes on after the sequence's first byte, false stops the conversion,
// which then answers false. When strict, a round in which h put other characters in place of
// some counts as such a sequence.
template <typename Fault>
bool Run(iconv_t h, std::string_view text, bool strict, std::string* out, Fault&& fault) {
  iconv(h, nullptr, nullptr, nullptr, nullptr);
  char* ip = const_cast<char*>(text.data());
  size_t il = text.size();
  char buf[1024];
  while (il > 0) {
    char* op = buf;
    size_t ol = sizeof buf;
    const size_t r = iconv(h, &ip, &il, &op, &ol);
    out->append(buf, static_cast<size_t>(op - buf));
    const bool stopped = r == static_cast<size_t>(-1);
    if (stopped ? errno == E2BIG : !(strict && r > 0)) continue;
    if (!fault(text.size() - il)) return false;
    if (stopped) {
      ++ip;
      --il;
    }
    iconv(h, nullptr, nullptr, nullptr, nullptr);
  }
  // What the converter still holds back (a shift state) ends the text.
  char* op = buf;
  size_t ol = sizeof buf;
  iconv(h, nullptr, nullptr, &op, &ol);
  out->append(buf, static_cast<size_t>(op - buf));
  return true;
}

}  // namespace

TextDecoder::~TextDecoder() {
  if (iconv_) iconv_close(Handle(iconv_));
  if (back_) iconv_close(Handle(back_));
}

Status TextDecoder::ForCodePage(uint16_t codePage, std::unique_ptr<TextDecoder>* out) {
  std::unique_ptr<TextDecoder> d(new TextDecoder());
  if (!d->Init(CharsetName(codePage)))
    return Status(Code::NotSupported, "code page " + std::to_string(codePage) + " cannot be converted to UTF-8");
  *out = std::move(d);
  return Status();
}

Status TextDecoder::ForName(const std::string& name, std::unique_ptr<TextDecoder>* out) {
  uint32_t number = 0;
  if (CodePageSpelling(name, &number) && (number < 1 || number > 0xFFFF))
    return Status(Code::ValueDoesNotFit, "'" + name + "' is no code page number (1 to 65535)");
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
  // A code page is single-byte when no byte starts a sequence that needs more bytes; it reads
  // bytes when no byte below 0x80 does.
  singleByte_ = true;
  bytewise_ = true;
  for (int b = 0; b < 256 && singleByte_; ++b) {
    iconv(h, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(b);
    char buf[8];
    char* ip = &in;
    char* op = buf;
    size_t il = 1, ol = sizeof buf;
    if (iconv(h, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
      if (errno == EINVAL) {
        singleByte_ = false;
        bytewise_ = b >= 0x80;
      }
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
  Run(Handle(iconv_), text, false, &out, [&out](size_t) {
    // An undefined or cut sequence: one replacement for its first byte, then go on.
    out += kReplacement;
    return true;
  });
  return out;
}

// Without transliteration: a character the code page lacks is refused, never replaced.
Status TextDecoder::FromUtf8(std::string_view utf8, std::string* text) const {
  text->clear();
  if (!back_) {
    iconv_t h = iconv_open(name_.c_str(), "UTF-8");
    if (h == reinterpret_cast<iconv_t>(-1)) return Status(Code::NotSupported, "no conversion from UTF-8 to " + name_);
    back_ = h;
  }
  size_t at = 0;
  const bool whole = Run(Handle(back_), utf8, true, text, [&at](size_t offset) {
    at = offset;
    return false;
  });
  if (whole) return Status();
  text->clear();
  return Status(Code::ValueDoesNotFit,
                "the text has a character " + name_ + " cannot hold, at byte " + std::to_string(at));
}

}  // namespace orval
