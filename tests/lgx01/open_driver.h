// A language driver opened by name for the length of a test, and the list of every driver the
// library ships.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lgx01.h"

namespace lgxtest {

class OpenDriver {
 public:
  explicit OpenDriver(const std::string& name) { EXPECT_EQ(Lgx01Open(name.c_str(), &handle_), 0) << name; }
  ~OpenDriver() { Lgx01Close(handle_); }
  OpenDriver(const OpenDriver&) = delete;
  OpenDriver& operator=(const OpenDriver&) = delete;
  uint32_t handle() const { return handle_; }

 private:
  uint32_t handle_ = 0;
};

constexpr const char* kDefault = "VL437US0";
constexpr const char* kOem850 = "VL850ML0";
constexpr const char* kAnsi = "VL1252WE";

inline std::vector<Lgx01DriverInfo> Shipped() {
  std::vector<Lgx01DriverInfo> drivers(Lgx01DriverCount());
  for (uint16_t i = 0; i < drivers.size(); ++i) EXPECT_EQ(Lgx01DescribeDriver(i, &drivers[i]), 0);
  return drivers;
}

inline std::vector<std::string> ShippedNames() {
  std::vector<std::string> names;
  for (const Lgx01DriverInfo& d : Shipped()) names.push_back(d.name);
  return names;
}

inline Lgx01DriverInfo Describe(const std::string& name) {
  for (const Lgx01DriverInfo& d : Shipped())
    if (name == d.name) return d;
  ADD_FAILURE() << "no driver " << name;
  return {};
}

// Names a parameterised test after its driver.
inline std::string DriverParamName(const testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace lgxtest
