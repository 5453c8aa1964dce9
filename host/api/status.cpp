/*
 * Turns a result code into a readable status. The constructor fills in the code's name and, when
 * the caller gave none, a message; ToString joins path, message and code into one line.
 */
#include "orval/status.h"

#include <cstdio>

#include "abi/result_codes.h"

namespace orval {
namespace {

std::string Hex(Code code) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(code));
  return hex;
}

}  // namespace

Status::Status(Code code, std::string message, std::string path, std::string field)
    : code_(code), message_(std::move(message)), path_(std::move(path)), field_(std::move(field)) {
  const char* name = ResultCodeName(static_cast<Result>(code));
  // A code without a name takes its hex form, which ToString then prints once.
  name_ = name ? name : Hex(code);
  if (message_.empty()) message_ = ResultMessage(code);
}

std::string Status::ToString() const {
  const std::string hex = Hex(code_);
  const std::string tag = name_ == hex ? hex : name_ + " " + hex;
  std::string line = path_.empty() ? std::string() : path_ + ": ";
  line += message_.empty() ? tag : message_ + " (" + tag + ")";
  return line;
}

}  // namespace orval
