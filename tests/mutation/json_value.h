// A small JSON reader for what orval writes: objects (their members in the order written),
// arrays, strings, numbers as their text, true, false and null. Enough to check an output
// against the file it came from; a text that is not JSON reads as nothing.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mutation {

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;  // String: the UTF-8 text; Number: the number as written
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  // The member of that name, or null.
  const JsonValue* Find(const std::string& name) const;
};

// The one value the text holds, blanks around it allowed.
std::optional<JsonValue> ParseJson(const std::string& text);

}  // namespace mutation
