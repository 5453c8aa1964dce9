// A small streaming JSON writer: objects, arrays, strings and integers, with commas and
// indentation placed for the caller. Bytes of 0x80 and above are written as \u00XX, so the
// output is valid JSON whatever the character set of the texts; text known to be UTF-8 keeps
// its bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

class JsonWriter {
 public:
  // oneLine: the whole value on one line ({"a": 1, "b": [2, 3]}), as JSON lines want it.
  explicit JsonWriter(bool oneLine = false) : oneLine_(oneLine) {}
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next member of the current object.
  void Key(const std::string& name);
  void String(const std::string& value);
  // Text already in UTF-8: its bytes of 0x80 and above are written as they are.
  void Utf8String(const std::string& value);
  void Int(int64_t value);
  // A number already written as JSON number text ("-12.5", "1.5E+100").
  void Number(const std::string& text);
  void Null();
  void Bool(bool value);
  // A member of the current object: Key, then the value.
  void StringMember(const std::string& name, const std::string& value);
  void Utf8StringMember(const std::string& name, const std::string& value);
  void IntMember(const std::string& name, int64_t value);
  void BoolMember(const std::string& name, bool value);
  // The text written so far, ending with a newline once the outermost value is closed.
  const std::string& text() const { return out_; }

 private:
  void BeforeValue();
  void Newline();
  void Quoted(const std::string& s, bool utf8 = false);
  std::string out_;
  std::vector<bool> hasItems_;  // one entry per open object or array
  bool afterKey_ = false;
  bool oneLine_ = false;
};

}  // namespace cli
