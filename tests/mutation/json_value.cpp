/*
 * Parses JSON text by recursive descent, with one position that moves forward through the text.
 * Value looks at the first character after blanks and hands over to the method for that form;
 * arrays and objects call Value again for what they hold. A false result passes straight up
 * through the callers, and ParseJson then drops the partly filled value and returns nothing.
 */
#include "json_value.h"

#include <cstdint>
#include <cstdlib>

namespace mutation {
namespace {

class Reader {
 public:
  explicit Reader(const std::string& text) : s_(text) {}

  bool Value(JsonValue* v, int depth = 0) {
    // The outermost value has depth 0, so 65 nested levels pass and a deeper one fails, which
    // bounds the recursion on damaged output.
    if (depth > 64) return false;
    Blanks();
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '{') return Object(v, depth);
    if (c == '[') return Array(v, depth);
    if (c == '"') {
      v->kind = JsonValue::Kind::String;
      return String(&v->text);
    }
    if (Word("true") || Word("false")) {
      v->kind = JsonValue::Kind::Bool;
      // Four characters back from the end of "true" is its 't', but in "false" it is the 'a'.
      v->boolean = s_[at_ - 4] == 't';
      return true;
    }
    if (Word("null")) {
      v->kind = JsonValue::Kind::Null;
      return true;
    }
    return Number(v);
  }

  bool AtEnd() {
    Blanks();
    return at_ == s_.size();
  }

 private:
  void Blanks() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
  }

  bool Word(const char* word) {
    const std::string w(word);
    if (s_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }

  // Takes the run of number characters as it stands, without checking its grammar. An empty run
  // fails, and this is how a character that starts no value is refused.
  bool Number(JsonValue* v) {
    const size_t start = at_;
    while (at_ < s_.size() && std::string_view("+-0123456789.eE").find(s_[at_]) != std::string_view::npos) ++at_;
    if (at_ == start) return false;
    v->kind = JsonValue::Kind::Number;
    v->text = s_.substr(start, at_ - start);
    return true;
  }

  // Three bytes are enough, as four hex digits reach 0xFFFF at most. 0xE9, for instance, becomes
  // C3 A9.
  static void PutUtf8(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
      *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out += static_cast<char>(0xC0 | (cp >> 6));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out += static_cast<char>(0xE0 | (cp >> 12));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool String(std::string* out) {
    // The caller has already seen the opening quote.
    ++at_;
    while (at_ < s_.size()) {
      const char c = s_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (at_ >= s_.size()) return false;
      const char e = s_[at_++];
      switch (e) {
        case '"': *out += '"'; break;
        case '\\': *out += '\\'; break;
        case '/': *out += '/'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'u': {
          if (at_ + 4 > s_.size()) return false;
          char* end = nullptr;
          const std::string hex = s_.substr(at_, 4);
          const unsigned long cp = std::strtoul(hex.c_str(), &end, 16);
          // A character that is no hex digit stops strtoul early, as in "00g1", where end stands
          // after two characters.
          if (end != hex.c_str() + 4) return false;
          at_ += 4;
          PutUtf8(static_cast<uint32_t>(cp), out);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  bool Array(JsonValue* v, int depth) {
    v->kind = JsonValue::Kind::Array;
    ++at_;
    Blanks();
    // The empty array is settled here because the loop wants a value first and after each comma,
    // so "[1,]" fails.
    if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
    for (;;) {
      JsonValue item;
      if (!Value(&item, depth + 1)) return false;
      v->items.push_back(std::move(item));
      Blanks();
      if (at_ >= s_.size()) return false;
      const char c = s_[at_++];
      if (c == ']') return true;
      if (c != ',') return false;
    }
  }

  bool Object(JsonValue* v, int depth) {
    v->kind = JsonValue::Kind::Object;
    ++at_;
    Blanks();
    if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
    for (;;) {
      Blanks();
      std::string name;
      if (at_ >= s_.size() || s_[at_] != '"' || !String(&name)) return false;
      Blanks();
      if (at_ >= s_.size() || s_[at_++] != ':') return false;
      JsonValue member;
      if (!Value(&member, depth + 1)) return false;
      v->members.emplace_back(std::move(name), std::move(member));
      Blanks();
      if (at_ >= s_.size()) return false;
      const char c = s_[at_++];
      if (c == '}') return true;
      if (c != ',') return false;
    }
  }

  const std::string& s_;
  size_t at_ = 0;
};

}  // namespace

const JsonValue* JsonValue::Find(const std::string& name) const {
  // With duplicate names the first one written is found.
  for (const auto& [key, value] : members)
    if (key == name) return &value;
  return nullptr;
}

std::optional<JsonValue> ParseJson(const std::string& text) {
  Reader r(text);
  JsonValue v;
  if (!r.Value(&v) || !r.AtEnd()) return std::nullopt;
  return v;
}

}  // namespace mutation
