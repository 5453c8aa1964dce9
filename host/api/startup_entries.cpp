/*
 * Keeps names and values as given and, after each accepted Set, rebuilds from them the descriptors
 * and the packed record.
 */
#include "startup_entries.h"

#include <cstring>

#include "abi/ini_file.h"

namespace orval::detail {

bool StartupEntries::Set(const std::string& name, const std::string& value) {
  if (name.empty() || name.size() >= sizeof(FieldDesc::name)) return false;
  // total becomes the size with the new value in place of an old one. Offsets and lengths have 16
  // bits, so more than 65535 bytes are refused before anything changes.
  size_t found = names_.size(), total = value.size();
  for (size_t i = 0; i < names_.size(); ++i) {
    if (ini::SameName(names_[i], name))
      found = i;
    else
      total += values_[i].size();
  }
  if (total > UINT16_MAX) return false;
  if (found == names_.size()) {
    names_.push_back(name);
    values_.push_back(value);
  } else {
    values_[found] = value;
  }
  Rebuild();
  return true;
}

// Values are stored one after another without terminators: a descriptor's length is all the
// driver may read.
void StartupEntries::Rebuild() {
  descs_.clear();
  record_.clear();
  for (size_t i = 0; i < names_.size(); ++i) {
    FieldDesc d{};
    d.number = static_cast<uint16_t>(i + 1);
    std::memcpy(d.name, names_[i].data(), names_[i].size());
    // Values ab and cde get offsets 0 and 2.
    d.offset = static_cast<uint16_t>(record_.size());
    d.length = static_cast<uint16_t>(values_[i].size());
    descs_.push_back(d);
    record_.insert(record_.end(), values_[i].begin(), values_[i].end());
  }
  record_.push_back(0);
}

}  // namespace orval::detail
