// The outcome of a public API call: the engine's result code with its constant name, a short
// message for people, and the file the failure concerns when one is known.
#pragma once
#include <cstdint>
#include <string>

#include "orval/export.h"

namespace orval {

class ORVAL_PUBLIC Status {
 public:
  // Success.
  Status() = default;
  // A failure with the code's own message, or with the message given.
  explicit Status(uint16_t code, std::string message = {}, std::string path = {});

  bool ok() const { return code_ == 0; }
  uint16_t code() const { return code_; }
  // The code's constant name ("ErrBadConfigValue"), "ResultOk" for 0; a code the engine does
  // not know is named by its value ("0x1234").
  const std::string& name() const { return name_; }
  const std::string& message() const { return message_; }
  const std::string& path() const { return path_; }
  // One line: "ErrBadConfigValue (0x3106): a configuration value is not valid: /path".
  std::string ToString() const;

 private:
  uint16_t code_ = 0;
  std::string name_ = "ResultOk";
  std::string message_;
  std::string path_;
};

// The engine's text for a result code; empty for a code it does not know.
ORVAL_PUBLIC std::string ResultMessage(uint16_t code);

}  // namespace orval
