#include "orval/status.h"

#include <cstdio>

#include "abi/result_codes.h"

namespace orval {

Status::Status(uint16_t code, std::string message, std::string path)
    : code_(code), message_(std::move(message)), path_(std::move(path)) {
  if (const char* name = ResultCodeName(code)) {
    name_ = name;
  } else {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", code);
    name_ = hex;
  }
  if (message_.empty()) message_ = ResultMessage(code);
}

std::string Status::ToString() const {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%04X", code_);
  std::string line = name_ == hex ? name_ : name_ + " (" + hex + ")";
  if (!message_.empty()) line += ": " + message_;
  if (!path_.empty()) line += ": " + path_;
  return line;
}

}  // namespace orval
