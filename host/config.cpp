// The configuration held by the engine, and the services that read it by path.
#include "config.h"

#include <cstring>
#include <mutex>

#include "abi/ini_file.h"

namespace host {
namespace {

// The configuration services work with the short paths of the callers' fixed buffers.
constexpr size_t kMaxConfigPath = 81;

struct Entry {
  std::string section;
  ConfigEntry entry;
};

std::mutex g_mutex;
std::vector<Entry> g_entries;

std::string Unquote(std::string_view v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return std::string(v);
}

}  // namespace

Result LoadConfig(const std::string& path) {
  std::optional<std::string> text = ini::ReadFile(path);
  if (!text) return ErrCannotOpen;
  std::vector<Entry> entries;
  ini::ForEachEntry(*text, [&](std::string_view section, std::string_view key, std::string_view value) {
    entries.push_back({std::string(section), {std::string(key), Unquote(value)}});
  });
  std::lock_guard lock(g_mutex);
  g_entries = std::move(entries);
  return 0;
}

void ClearConfig() {
  std::lock_guard lock(g_mutex);
  g_entries.clear();
}

std::vector<ConfigEntry> ConfigSection(const std::string& section) {
  std::lock_guard lock(g_mutex);
  std::vector<ConfigEntry> found;
  for (const Entry& e : g_entries)
    if (ini::SameName(e.section, section)) found.push_back(e.entry);
  return found;
}

// Joins the parts given ("DRIVERS", "VELLO", "TABLE CREATE", "LEVEL") with "/"; the first null
// part ends the path.
Result EngineConfigPath(uint32_t config, char* buf, const char* p1, const char* p2, const char* p3, const char* p4,
                        uint16_t, uint16_t) {
  if (config != kConfigHandle || !buf) return ErrInvalidParameter;
  std::string path;
  for (const char* part : {p1, p2, p3, p4}) {
    if (!part) break;
    if (!path.empty()) path += '/';
    path += part;
  }
  if (path.size() > kMaxConfigPath) return ErrInvalidParameter;
  std::memcpy(buf, path.c_str(), path.size() + 1);
  return 0;
}

// The value at path (the last one when a key is given twice); ErrNotFound when absent, and
// ErrBufferTooSmall when it does not fit size bytes with its NUL.
Result EngineConfigRead(uint32_t config, const char* path, uint16_t size, char* buf) {
  if (config != kConfigHandle || !path || !buf || size == 0) return ErrInvalidParameter;
  std::string_view p(path, strnlen(path, kMaxConfigPath + 1));
  size_t slash = p.rfind('/');
  if (slash == std::string_view::npos) return ErrNotFound;
  std::string_view section = p.substr(0, slash), key = p.substr(slash + 1);
  std::lock_guard lock(g_mutex);
  const std::string* value = nullptr;
  for (const Entry& e : g_entries)
    if (ini::SameName(e.section, section) && ini::SameName(e.entry.key, key)) value = &e.entry.value;
  if (!value) return ErrNotFound;
  if (value->size() >= size) return ErrBufferTooSmall;
  std::memcpy(buf, value->c_str(), value->size() + 1);
  return 0;
}

}  // namespace host
