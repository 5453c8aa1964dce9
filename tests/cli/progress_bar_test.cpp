// The progress bar of a long export: drawn on standard error when that is a terminal (here a
// pseudo-terminal), and wiped at the end.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "dbf_writer.h"
#include "run_orval.h"

namespace {

TEST(ProgressBar, LongExportToATerminalShowsIt) {
  testenv::TempDir home;
  DbfSpec spec;
  spec.fields = {{"N", 'N', 6}};
  // A record is the blank deletion flag and six digits, seven bytes and the ending null: 42
  // becomes five blanks and "42".
  char record[16];
  for (int i = 0; i < 30000; ++i) {
    std::snprintf(record, sizeof record, " %6d", i);
    spec.records.push_back(record);
  }
  WriteDbf(home.File("big.dbf"), spec);
  std::string orval = testenv::BuildDir() + "/bin/orval";
  std::string table = home.File("big.dbf"), csv = home.File("big.csv");
  std::string homeEnv = "HOME=" + home.path();

  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char* argv[] = {orval.data(), const_cast<char*>("export"), table.data(), const_cast<char*>("--csv"), csv.data(),
                    nullptr};
    // The program gets HOME and nothing else, so no setting of the caller's environment reaches
    // it.
    char* envp[] = {homeEnv.data(), nullptr};
    execve(argv[0], argv, envp);
    _exit(127);
  }
  std::string screen;
  char buf[4096];
  // The terminal is drained before waitpid, since a child blocked on a full terminal buffer would
  // never exit. On Linux the read fails once the child's side is closed, which ends the loop just
  // as a zero would.
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) screen.append(buf, static_cast<size_t>(n));
  close(master);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << screen;
  EXPECT_NE(screen.find("exporting ["), std::string::npos) << screen;
  EXPECT_NE(screen.find("] 100%"), std::string::npos) << screen;
  // A carriage return and the erase-to-end-of-line sequence, four bytes, must be the very last
  // output.
  EXPECT_EQ(screen.substr(screen.size() - 4), "\r\033[K") << screen;
}

}  // namespace
