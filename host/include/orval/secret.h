// A password or another secret on its way to the driver: it owns its bytes and overwrites them
// when it is cleared, assigned again or destroyed, so that no copy outlives its use. It is
// moved, never copied, and nothing prints it.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "orval/export.h"

namespace orval {

class ORVAL_PUBLIC Secret {
 public:
  Secret() = default;
  explicit Secret(std::string_view text) { Assign(text); }
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() { Clear(); }

  void Assign(std::string_view text);
  void Clear();
  // The text, NUL-terminated; "" when empty. Valid until the Secret changes.
  const char* c_str() const { return bytes_.empty() ? "" : bytes_.data(); }
  size_t size() const { return bytes_.empty() ? 0 : bytes_.size() - 1; }
  bool empty() const { return size() == 0; }
  std::string_view view() const { return {c_str(), size()}; }

 private:
  std::vector<char> bytes_;  // the text and its NUL, or nothing
};

// Overwrites n bytes in a way the compiler keeps.
ORVAL_PUBLIC void WipeBytes(void* data, size_t n);

}  // namespace orval
