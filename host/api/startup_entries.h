// The configuration list XDRVINIT takes: one 52-byte descriptor per entry, naming it and
// locating its value in one value record.
#pragma once
#include <string>
#include <vector>

#include "abi/field_desc.h"

namespace orval::detail {

class StartupEntries {
 public:
  // Sets an entry; a name given again (ASCII case aside) replaces the earlier value. False,
  // changing nothing, when the name does not fit a descriptor or the values would pass the
  // 64 KB a descriptor can locate.
  bool Set(const std::string& name, const std::string& value);
  uint16_t count() const { return static_cast<uint16_t>(descs_.size()); }
  const FieldDesc* fields() const { return descs_.data(); }
  // Never null, also without entries.
  const uint8_t* record() const { return record_.data(); }

 private:
  void Rebuild();
  std::vector<std::string> names_, values_;
  std::vector<FieldDesc> descs_;
  std::vector<uint8_t> record_{0};
};

}  // namespace orval::detail
