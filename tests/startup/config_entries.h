// Builds the configuration list XDRVINIT takes: 52-byte descriptors naming each entry and a
// value record holding the texts.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "abi/field_desc.h"

class ConfigEntries {
 public:
  ConfigEntries() = default;
  ConfigEntries(std::initializer_list<std::pair<std::string, std::string>> entries);
  void Add(const std::string& name, const std::string& value);
  uint16_t count() const { return static_cast<uint16_t>(descs_.size()); }
  const FieldDesc* fields() const { return descs_.data(); }
  const uint8_t* record() const { return record_.data(); }

 private:
  std::vector<FieldDesc> descs_;
  // One spare byte keeps the record non-null when every value is empty.
  std::vector<uint8_t> record_{0};
};
