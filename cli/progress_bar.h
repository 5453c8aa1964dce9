// A progress bar on standard error for long operations, drawn only when standard error is a
// terminal, redrawn when the shown percentage changes and wiped at the end.
#pragma once
#include <cstdint>
#include <string>

namespace cli {

class ProgressBar {
 public:
  // total 0 draws nothing.
  ProgressBar(std::string label, uint64_t total);
  ~ProgressBar();
  void Update(uint64_t done);

 private:
  std::string label_;
  uint64_t total_;
  bool shown_;
  int percent_ = -1;
};

}  // namespace cli
