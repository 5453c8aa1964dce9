// A language driver opened by name for the length of a test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "lgx01.h"

namespace lgxtest {

class OpenDriver {
 public:
  explicit OpenDriver(const std::string& name) {
    EXPECT_EQ(Lgx01Open(name.c_str(), &handle_), 0) << name;
  }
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

}  // namespace lgxtest
