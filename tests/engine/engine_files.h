// Small helpers of the engine tests for files made and read outside the engine.
#pragma once
#include <fstream>
#include <iterator>
#include <string>

#include "services.h"

namespace enginetest {

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A handle that closes itself.
struct Handle {
  uint16_t h = 0;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h) host::EngineFileClose(h);
  }
  void Close() {
    ASSERT_EQ(host::EngineFileClose(h), 0);
    h = 0;
  }
};

}  // namespace enginetest
