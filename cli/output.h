// Where a command's data go: standard output or an export file, written in blocks. The first
// write that fails stops all writing and keeps the system's reason, so that a command ends with
// exit 1 and says why (a full disk, an I/O error) instead of exiting 0 with nothing written. A
// reader that went away (a closed pipe) is no failure to report: the command ends quietly, as
// other programs end when SIGPIPE stops them.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "orval/status.h"

namespace cli {

class Output {
 public:
  // path: the export file's; none for standard output.
  explicit Output(FILE* file, std::string path = {});
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Adds text, written once a block is full; false once a write has failed (text is dropped).
  bool Put(std::string_view text);
  bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Writes what is held and flushes the stream; false when any write failed.
  bool Flush();
  bool failed() const { return error_ != 0; }
  // The reader of a pipe went away.
  bool closedPipe() const;
  // "standard output could not be written: No space left on device", with the file's path for
  // a file (Code::WriteFailed).
  orval::Status failure() const;

 private:
  bool Write(std::string_view bytes);

  FILE* file_;
  std::string path_;
  std::string held_;
  int error_ = 0;
};

// A write to the file at path (none: standard output) failed with the system's error.
orval::Status WriteFailure(const std::string& path, int error);

// How a command that wrote data ends: flushes out and returns kExitOk, or reports the failure
// (nothing for a closed pipe) and returns kExitFailed.
int FinishOutput(const char* command, Output& out);

}  // namespace cli
