#include "run_orval.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& outPath,
          const std::string& errPath) {
  std::vector<char*> a, e;
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(a[0], a.data(), e.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

OrvalRun RunOrval(const std::vector<std::string>& args, const testenv::TempDir& home,
                  const std::vector<std::string>& extraEnv) {
  std::vector<std::string> argv{testenv::BuildDir() + "/bin/orval"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, home, extraEnv);
}

OrvalRun RunProgram(const std::vector<std::string>& argv, const testenv::TempDir& home,
                    const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** p = environ; *p; ++p) {
    std::string v = *p;
    for (const char* drop : {"HOME=", "ORVAL_CONFIG=", "XDG_CONFIG_HOME="})
      if (v.rfind(drop, 0) == 0) v.clear();
    if (!v.empty()) env.push_back(v);
  }
  env.push_back("HOME=" + home.path());
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  OrvalRun r;
  std::string outPath = home.File(".orval-out"), errPath = home.File(".orval-err");
  r.status = Spawn(argv, env, outPath, errPath);
  r.out = ReadAll(outPath);
  r.err = ReadAll(errPath);
  return r;
}

int RunPython(const std::string& script, const std::string& path, const testenv::TempDir& scratch, std::string* err) {
  const char* python = "/usr/bin/python3";
  if (access(python, X_OK) != 0) return -1;
  std::vector<std::string> env;
  for (char** p = environ; *p; ++p) env.push_back(*p);
  std::string errPath = scratch.File(".python-err");
  int status = Spawn({python, "-c", script, path}, env, "/dev/null", errPath);
  *err = ReadAll(errPath);
  return status;
}

int RunPythonFile(const std::string& scriptPath, const std::vector<std::string>& args, const testenv::TempDir& scratch,
                  std::string* out, std::string* err) {
  const char* python = "/usr/bin/python3";
  if (access(python, X_OK) != 0) return -1;
  std::vector<std::string> env;
  for (char** p = environ; *p; ++p) env.push_back(*p);
  std::vector<std::string> argv{python, scriptPath};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string outPath = scratch.File(".python-out"), errPath = scratch.File(".python-err");
  int status = Spawn(argv, env, outPath, errPath);
  *out = ReadAll(outPath);
  *err = ReadAll(errPath);
  return status;
}
