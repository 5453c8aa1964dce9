/*
 * Turns a running count into a bar that overwrites one terminal line.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace cli {
namespace {

constexpr int kBarWidth = 40;
// Shorter runs end before a bar would help.
constexpr uint64_t kWorthShowing = 20000;

}  // namespace

ProgressBar::ProgressBar(std::string label, uint64_t total)
    : label_(std::move(label)), total_(total), shown_(total >= kWorthShowing && isatty(STDERR_FILENO)) {}

ProgressBar::~ProgressBar() {
  // percent_ stays -1 until a bar is drawn, so an unused bar wipes nothing.
  if (shown_ && percent_ >= 0) std::fputs("\r\033[K", stderr);
}

void ProgressBar::Update(uint64_t done) {
  if (!shown_) return;
  // A count past the total is held at 100. A shown bar has a total of at least 20000, so the
  // divisor is not zero.
  int percent = static_cast<int>((done > total_ ? total_ : done) * 100 / total_);
  if (percent == percent_) return;
  percent_ = percent;
  // At 50 percent, 40 * 50 / 100 gives 20 "#", and resize adds 20 dots.
  std::string bar(kBarWidth * percent / 100, '#');
  bar.resize(kBarWidth, '.');
  std::fprintf(stderr, "\r%s [%s] %3d%%", label_.c_str(), bar.c_str(), percent);
  std::fflush(stderr);
}

}  // namespace cli
