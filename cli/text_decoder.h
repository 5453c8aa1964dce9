// Turns a table's text into UTF-8: from a code page by number (437, 850, 1250, 1252 ...) or
// from a character set by name as --encoding gives it (the system's names, and the spellings
// people type: "850", "cp850", "windows-1252", "latin-1", "utf-8"), through the system's
// converters.
// Single-byte code pages go through a table built once; others are converted text by text.
// Bytes the code page leaves undefined become U+FFFD.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace cli {

class TextDecoder {
 public:
  // False with *error set when the system has no converter for the code page or name.
  static bool ForCodePage(uint16_t codePage, std::unique_ptr<TextDecoder>* out, std::string* error);
  static bool ForName(const std::string& name, std::unique_ptr<TextDecoder>* out, std::string* error);
  ~TextDecoder();

  std::string ToUtf8(std::string_view text) const;
  const std::string& name() const { return name_; }

 private:
  TextDecoder() = default;
  bool Init(const std::string& name, std::string* error);

  std::string name_;
  bool singleByte_ = false;
  std::string table_[256];      // single-byte: the UTF-8 form of each byte
  mutable void* iconv_ = nullptr;  // the converter, for the other code pages
};

}  // namespace cli
