// The outcome of a public API call: the engine's result code (orval::Code) with its constant
// name, a short message for people, and the file and the field the failure concerns when they
// are known. A Status must be looked at: dropping one is a compile error.
#pragma once
#include <cstdint>
#include <string>

#include "orval/codes.h"
#include "orval/export.h"

namespace orval {

class [[nodiscard]] ORVAL_PUBLIC Status {
 public:
  // Success.
  Status() = default;
  // A failure with the code's own message, or with the message given.
  explicit Status(Code code, std::string message = {}, std::string path = {}, std::string field = {});

  bool ok() const { return code_ == Code::Ok; }
  bool Is(Code code) const { return code_ == code; }
  Code code() const { return code_; }
  // The code's constant name ("ErrBadConfigValue"), "ResultOk" for success; a code the engine
  // does not know is named by its value ("0x1234").
  const std::string& name() const { return name_; }
  const std::string& message() const { return message_; }
  const std::string& path() const { return path_; }
  // The field whose value was refused (a value that does not fit it), or empty.
  const std::string& field() const { return field_; }
  // One line, the file first when there is one:
  // "/data/t.dbf: the table cannot be found (ErrTableNotFound 0x2728)".
  std::string ToString() const;

 private:
  Code code_ = Code::Ok;
  std::string name_ = "ResultOk";
  std::string message_;
  std::string path_;
  std::string field_;
};

// The engine's text for a result code; empty for a code it does not know.
ORVAL_PUBLIC std::string ResultMessage(Code code);

}  // namespace orval
