/*
 * Runs a child over two pipes: the constructor blocks on its first output line, the destructor
 * ends its input and reaps it.
 */
#include "held_table.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

HeldTable::HeldTable(const std::string& table, const testenv::TempDir& home) {
  int in[2], out[2];
  if (pipe(in) != 0) return;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  const std::string program = testenv::BuildDir() + "/bin/hold_table";
  const std::string homeEntry = "HOME=" + home.path();
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    // Left open here, this write end would keep the child's own input from ever ending.
    close(in[1]);
    close(out[0]);
    unsetenv("ORVAL_CONFIG");
    unsetenv("XDG_CONFIG_HOME");
    putenv(const_cast<char*>(homeEntry.c_str()));
    execl(program.c_str(), program.c_str(), table.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  // Otherwise the read below would never see end of file when the child exits without a line.
  close(out[1]);
  input_ = in[1];
  if (pid_ > 0) {
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    held_ = line == "held";
  }
  close(out[0]);
}

HeldTable::~HeldTable() {
  // Must precede the wait, since a child holding the table exits only at end of input.
  if (input_ >= 0) close(input_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}
