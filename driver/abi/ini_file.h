// A small reader for ini-style files ("[SECTION]" lines and "KEY=value" lines; ";" and "#"
// start comments). Section and key names compare without regard to ASCII letter case. Used for
// the WIN.INI stand-in of the engine binding and for the engine's own configuration.
#pragma once
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace ini {

inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

inline bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Calls visit(section, key, value) for every entry of the text, in order.
template <typename Visit>
void ForEachEntry(std::string_view text, Visit&& visit) {
  std::string_view section;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      section = Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    visit(section, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
}

inline std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The value of key in section of the file at path (the last one when given twice).
inline std::optional<std::string> Lookup(const std::string& path, std::string_view section, std::string_view key) {
  std::optional<std::string> text = ReadFile(path);
  if (!text) return std::nullopt;
  std::optional<std::string> found;
  ForEachEntry(*text, [&](std::string_view s, std::string_view k, std::string_view v) {
    if (SameName(s, section) && SameName(k, key)) found = std::string(v);
  });
  return found;
}

}  // namespace ini
