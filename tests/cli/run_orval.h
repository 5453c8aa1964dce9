// Runs the built orval program as a user would: its standard output and standard error
// apart, its exit status, and an environment without the configuration of whoever runs the
// tests.
#pragma once
#include <string>
#include <vector>

#include "test_env.h"

struct OrvalRun {
  int status = -1;  // exit status; -1 when it did not exit normally
  int signal = 0;   // the signal that ended it, when one did
  std::string out, err;
};

// The lines of a program's output, without their line ends (a CR before the LF too).
std::vector<std::string> OutputLines(const std::string& text);

// HOME is set to home, ORVAL_CONFIG, XDG_CONFIG_HOME and the login variables are removed;
// extraEnv adds NAME=value entries.
OrvalRun RunOrval(const std::vector<std::string>& args, const testenv::TempDir& home,
                  const std::vector<std::string>& extraEnv = {});

// Runs any program (argv[0] its path) the same way, in the same environment as RunOrval.
OrvalRun RunProgram(const std::vector<std::string>& argv, const testenv::TempDir& home,
                    const std::vector<std::string>& extraEnv = {});

// Where the program's standard output goes, and as whom it runs.
struct OrvalSetup {
  std::string stdoutPath;      // a file (such as /dev/full) in place of the captured output
  bool closedPipe = false;     // a pipe whose reader has gone
  bool ignoreSigpipe = false;  // SIGPIPE ignored, as some parents leave it
  // Without the test's rights: as nobody when the tests run as root (who passes every
  // permission check), as the test's own user otherwise. home is then opened to every user.
  bool unprivileged = false;
};
OrvalRun RunOrvalWith(const std::vector<std::string>& args, const testenv::TempDir& home, const OrvalSetup& setup);

// Runs /usr/bin/python3 with a script and the file at path as its argument; its exit status
// (0 = the script passed), or -1 when there is no python3. *err receives what it wrote to
// standard error.
int RunPython(const std::string& script, const std::string& path, const testenv::TempDir& scratch, std::string* err);

// Runs /usr/bin/python3 on a script file with arguments; its exit status, or -1 when there is
// no python3. *out and *err receive what it wrote.
int RunPythonFile(const std::string& scriptPath, const std::vector<std::string>& args, const testenv::TempDir& scratch,
                  std::string* out, std::string* err);
