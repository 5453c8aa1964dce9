/*
 * Builds JSON text in one string as the calls come in. A stack with one flag per open container
 * records whether that container has an item yet, which decides the commas and line breaks, while
 * the stack's depth gives the indentation. Keys and values pass through one common step before
 * they are written. Begin and End calls must pair up, and a key must be followed by its value.
 */
#include "json_writer.h"

#include <cstdio>

namespace cli {

void JsonWriter::Newline() {
  if (oneLine_) return;
  out_ += '\n';
  // Two spaces a level: inside two open containers an item is indented by 4.
  out_.append(2 * hasItems_.size(), ' ');
}

void JsonWriter::BeforeValue() {
  // A value stays on its key's line, since the key has already placed the comma and the line
  // break.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (hasItems_.empty()) return;
  if (hasItems_.back()) out_ += oneLine_ ? ", " : ",";
  hasItems_.back() = true;
  Newline();
}

void JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  hasItems_.push_back(false);
}

void JsonWriter::EndObject() {
  bool items = hasItems_.back();
  // Popping before Newline puts the closing brace at the parent's indentation; an object without
  // members stays {}.
  hasItems_.pop_back();
  if (items) Newline();
  out_ += '}';
  if (hasItems_.empty()) out_ += '\n';
}

void JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  hasItems_.push_back(false);
}

void JsonWriter::EndArray() {
  bool items = hasItems_.back();
  hasItems_.pop_back();
  if (items) Newline();
  out_ += ']';
  if (hasItems_.empty()) out_ += '\n';
}

void JsonWriter::Key(const std::string& name) {
  BeforeValue();
  Quoted(name);
  out_ += ": ";
  afterKey_ = true;
}

void JsonWriter::String(const std::string& value) {
  BeforeValue();
  Quoted(value);
}

void JsonWriter::Utf8String(const std::string& value) {
  BeforeValue();
  Quoted(value, true);
}

void JsonWriter::Int(int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::Number(const std::string& text) {
  BeforeValue();
  out_ += text;
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::StringMember(const std::string& name, const std::string& value) {
  Key(name);
  String(value);
}

void JsonWriter::Utf8StringMember(const std::string& name, const std::string& value) {
  Key(name);
  Utf8String(value);
}

void JsonWriter::IntMember(const std::string& name, int64_t value) {
  Key(name);
  Int(value);
}

void JsonWriter::BoolMember(const std::string& name, bool value) {
  Key(name);
  Bool(value);
}

void JsonWriter::Quoted(const std::string& s, bool utf8) {
  out_ += '"';
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && !utf8)) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04X", c);
          out_ += esc;
        } else {
          out_ += ch;
        }
    }
  }
  out_ += '"';
}

}  // namespace cli
