/*
 * Collects text in memory and hands it to a stdio stream in blocks. Put and Printf add to the held
 * text, Write passes it on and flushes the stream, and the first error number recorded makes later
 * calls return false without writing. Held text leaves only when a block is full or through Flush,
 * so a command has to end with a Flush, as FinishOutput makes, to get its last part out.
 */
#include "output.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "report.h"

namespace cli {
namespace {

constexpr size_t kBlockSize = 1 << 16;

}  // namespace

Output::Output(FILE* file, std::string path) : file_(file), path_(std::move(path)) {}

bool Output::Write(std::string_view bytes) {
  if (error_) return false;
  // Clears errno so that a value left by an earlier call is not taken for this write's reason.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0) {
    // A stream that failed without a reason still failed.
    error_ = errno ? errno : EIO;
    return false;
  }
  return true;
}

bool Output::Put(std::string_view text) {
  if (error_) return false;
  held_.append(text);
  if (held_.size() < kBlockSize) return true;
  const bool written = Write(held_);
  // Cleared even when the write failed: the text is not tried again.
  held_.clear();
  return written;
}

bool Output::Printf(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return Put("");
  // n leaves out the terminator: 511 characters fit the buffer, 512 take the second pass.
  if (static_cast<size_t>(n) < sizeof buffer) return Put(std::string_view(buffer, static_cast<size_t>(n)));
  std::string text(static_cast<size_t>(n) + 1, '\0');
  // The first pass used up args, so the list has to be started again.
  va_start(args, format);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  // Drops the terminator, for which the string was made one character longer.
  text.pop_back();
  return Put(text);
}

bool Output::Flush() {
  if (error_) return false;
  std::string held;
  held.swap(held_);
  if (held.empty()) {
    // With nothing held, the stream may still carry an earlier failure, which ferror shows.
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) error_ = errno ? errno : EIO;
    return !error_;
  }
  return Write(held);
}

bool Output::closedPipe() const { return error_ == EPIPE; }

orval::Status Output::failure() const { return error_ ? WriteFailure(path_, error_) : orval::Status(); }

orval::Status WriteFailure(const std::string& path, int error) {
  const std::string reason = std::strerror(error);
  if (path.empty()) return orval::Status(orval::Code::WriteFailed, "standard output could not be written: " + reason);
  return orval::Status(orval::Code::WriteFailed, "the output file could not be written: " + reason, path);
}

int FinishOutput(const char* command, Output& out) {
  if (out.Flush()) return kExitOk;
  if (!out.closedPipe()) ReportFailure(command, out.failure());
  return kExitFailed;
}

}  // namespace cli
