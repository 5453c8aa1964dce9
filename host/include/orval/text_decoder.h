// Turns a table's text into UTF-8 and UTF-8 back into a table's text: from a code page by number
// (437, 850, 1250, 1252 ...) or from a character set by name: the system's names ("ISO-8859-2")
// and the spellings people type ("850", "cp850", "windows-1252", "latin-1", "utf-8"), through
// the system's converters. Single-byte code pages go through a table built once; others are
// converted text by text. Bytes the code page leaves undefined become U+FFFD. A decoder is used
// by one thread at a time.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "orval/export.h"
#include "orval/status.h"

namespace orval {

class ORVAL_PUBLIC TextDecoder {
 public:
  // Code::NotSupported when the system cannot convert the code page to UTF-8.
  static Status ForCodePage(uint16_t codePage, std::unique_ptr<TextDecoder>* out);
  // A code page number or a character set name; Code::InvalidParameter for a name the system
  // does not know, Code::ValueDoesNotFit for a number that is no code page (0, or past 65535).
  static Status ForName(const std::string& name, std::unique_ptr<TextDecoder>* out);
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;
  ~TextDecoder();

  std::string ToUtf8(std::string_view text) const;
  // The text in the code page; Code::ValueDoesNotFit when a character has no place in it or
  // utf8 is not valid UTF-8 (*text is then empty).
  Status FromUtf8(std::string_view utf8, std::string* text) const;
  // The character set converted from, as the system names it ("CP1250").
  const std::string& name() const { return name_; }
  // Whether every byte below 0x80 is a character, or starts one, on its own: so in every
  // character set a table's text can be in (its blanks and names are such bytes), also in the
  // multi-byte ones such as UTF-8 and GBK; not so in UTF-16 or UTF-32, whose characters all
  // take several bytes.
  bool bytewise() const { return bytewise_; }

 private:
  TextDecoder() = default;
  bool Init(const std::string& name);

  std::string name_;
  bool singleByte_ = false;
  bool bytewise_ = false;
  std::string table_[256];         // single-byte: the UTF-8 form of each byte
  mutable void* iconv_ = nullptr;  // the converter, for the other code pages
  mutable void* back_ = nullptr;   // from UTF-8, opened when first needed
};

}  // namespace orval
