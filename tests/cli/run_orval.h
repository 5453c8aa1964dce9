// Runs the built orval program as a user would: its standard output and standard error
// apart, its exit status, and an environment without the configuration of whoever runs the
// tests.
#pragma once
#include <string>
#include <vector>

#include "test_env.h"

struct OrvalRun {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out, err;
};

// HOME is set to home, ORVAL_CONFIG and XDG_CONFIG_HOME are removed; extraEnv adds NAME=value
// entries.
OrvalRun RunOrval(const std::vector<std::string>& args, const testenv::TempDir& home,
                  const std::vector<std::string>& extraEnv = {});

// Runs any program (argv[0] its path) the same way, in the same environment as RunOrval.
OrvalRun RunProgram(const std::vector<std::string>& argv, const testenv::TempDir& home,
                    const std::vector<std::string>& extraEnv = {});

// Runs /usr/bin/python3 with a script and the file at path as its argument; its exit status
// (0 = the script passed), or -1 when there is no python3. *err receives what it wrote to
// standard error.
int RunPython(const std::string& script, const std::string& path, const testenv::TempDir& scratch, std::string* err);

// Runs /usr/bin/python3 on a script file with arguments; its exit status, or -1 when there is
// no python3. *out and *err receive what it wrote.
int RunPythonFile(const std::string& scriptPath, const std::vector<std::string>& args, const testenv::TempDir& scratch,
                  std::string* out, std::string* err);
