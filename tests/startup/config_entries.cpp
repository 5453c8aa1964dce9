#include "config_entries.h"

#include <cstring>

ConfigEntries::ConfigEntries(std::initializer_list<std::pair<std::string, std::string>> entries) {
  for (const auto& [name, value] : entries) Add(name, value);
}

void ConfigEntries::Add(const std::string& name, const std::string& value) {
  FieldDesc d{};
  d.number = static_cast<uint16_t>(descs_.size() + 1);
  std::strncpy(d.name, name.c_str(), sizeof d.name - 1);
  d.offset = static_cast<uint16_t>(record_.size() - 1);
  d.length = static_cast<uint16_t>(value.size());
  descs_.push_back(d);
  // Values are not NUL-terminated: the descriptor's length is all the driver may read.
  record_.insert(record_.end() - 1, value.begin(), value.end());
}
