// A table another process holds exclusively: hold_table runs while the object lives.
#pragma once
#include <sys/types.h>

#include <string>

#include "test_env.h"

class HeldTable {
 public:
  // Starts hold_table on the table and waits until it holds it; held() tells whether it does.
  // home is its HOME, so that no configuration of whoever runs the tests is read.
  HeldTable(const std::string& table, const testenv::TempDir& home);
  ~HeldTable();
  HeldTable(const HeldTable&) = delete;
  HeldTable& operator=(const HeldTable&) = delete;
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;  // its standard input; closing it lets the table go
  bool held_ = false;
};
