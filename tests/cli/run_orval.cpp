/*
 * Starts programs as child processes for the tests and returns their exit status and what they
 * wrote. The public functions put together arguments and an environment and hand them to Spawn,
 * which forks, redirects the standard streams and waits. Captured output goes to files in the
 * given temporary directory and is read after the child has ended, so a child cannot stall on a
 * full pipe. The file names are fixed: a later run in the same directory overwrites them, and two
 * runs at once would mix their output.
 */
#include "run_orval.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

// A file that does not exist gives an empty string, the same as an empty one.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct SpawnOptions {
  std::string outPath, errPath;
  bool closedPipe = false;
  bool ignoreSigpipe = false;
  bool unprivileged = false;
};

constexpr uid_t kNobody = 65534;

// Runs argv with env; the exit status, or -1 with *signal set when a signal ended it.
int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const SpawnOptions& o,
          int* signal = nullptr) {
  // The pointers refer to the caller's strings, which outlive the call; execve needs both lists to
  // end with a null pointer.
  std::vector<char*> a, e;
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  int pipeEnds[2] = {-1, -1};
  if (o.closedPipe && pipe(pipeEnds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    // The group is changed first, because after setuid the process would no longer have the right
    // to do it. When the tests do not run as root, the child simply keeps its user.
    if (o.unprivileged && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(126);
    int out = o.closedPipe ? pipeEnds[1] : open(o.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = open(o.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) _exit(127);
    if (o.closedPipe) close(pipeEnds[0]);
    // execve passes an ignored signal on as ignored, so the state is set here rather than left to
    // what the test process had.
    std::signal(SIGPIPE, o.ignoreSigpipe ? SIG_IGN : SIG_DFL);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(a[0], a.data(), e.data());
    // Reached only when execve failed. _exit leaves the buffers and exit handlers copied from the
    // test process alone.
    _exit(127);
  }
  if (o.closedPipe) {
    // With the read end closed here and in the child, nobody can read the pipe, so the program's
    // first write to standard output raises SIGPIPE, or fails with EPIPE when the signal is
    // ignored.
    close(pipeEnds[0]);
    close(pipeEnds[1]);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status) && signal) *signal = WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs argv with HOME at home and extraEnv added, as setup says.
OrvalRun Run(const std::vector<std::string>& argv, const testenv::TempDir& home, const OrvalSetup& setup,
             const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** p = environ; *p; ++p) {
    std::string v = *p;
    // A developer's own login or configuration must not change a result. The equals sign is part
    // of each prefix, so a variable whose name is merely longer is kept.
    for (const char* drop : {"HOME=", "ORVAL_CONFIG=", "XDG_CONFIG_HOME=", "ORVAL_USER=", "ORVAL_GROUP=",
                             "ORVAL_PASSWORD=", "ORVAL_ADMIN_PASSWORD=", "ORVAL_NEW_PASSWORD="})
      if (v.rfind(drop, 0) == 0) v.clear();
    if (!v.empty()) env.push_back(v);
  }
  env.push_back("HOME=" + home.path());
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  SpawnOptions o;
  o.outPath = setup.stdoutPath.empty() ? home.File(".orval-out") : setup.stdoutPath;
  o.errPath = home.File(".orval-err");
  o.closedPipe = setup.closedPipe;
  o.ignoreSigpipe = setup.ignoreSigpipe;
  o.unprivileged = setup.unprivileged;
  if (setup.unprivileged) {
    // The other user makes these files afresh.
    chmod(home.path().c_str(), 0777);
    // Files left by an earlier run belong to the test's user, and the other user might not be able
    // to write them. A path chosen by the caller is left alone.
    if (setup.stdoutPath.empty()) unlink(o.outPath.c_str());
    unlink(o.errPath.c_str());
  }
  OrvalRun r;
  r.status = Spawn(argv, env, o, &r.signal);
  // out stays empty when the output went to the caller's own file or into the closed pipe.
  if (setup.stdoutPath.empty() && !setup.closedPipe) r.out = ReadAll(o.outPath);
  r.err = ReadAll(o.errPath);
  return r;
}

std::vector<std::string> OrvalArgv(const std::vector<std::string>& args) {
  std::vector<std::string> argv{testenv::BuildDir() + "/bin/orval"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

// Accepts both line endings: "a\r\nb\n" gives "a" and "b", with no empty line at the end.
std::vector<std::string> OutputLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

OrvalRun RunOrval(const std::vector<std::string>& args, const testenv::TempDir& home,
                  const std::vector<std::string>& extraEnv) {
  return Run(OrvalArgv(args), home, OrvalSetup{}, extraEnv);
}

OrvalRun RunOrvalWith(const std::vector<std::string>& args, const testenv::TempDir& home, const OrvalSetup& setup) {
  return Run(OrvalArgv(args), home, setup, {});
}

OrvalRun RunProgram(const std::vector<std::string>& argv, const testenv::TempDir& home,
                    const std::vector<std::string>& extraEnv) {
  return Run(argv, home, OrvalSetup{}, extraEnv);
}

// The script text is run with -c and finds path in sys.argv[1]; its standard output is thrown
// away. Without python3 the result is -1 and err is left unchanged.
int RunPython(const std::string& script, const std::string& path, const testenv::TempDir& scratch, std::string* err) {
  const char* python = "/usr/bin/python3";
  if (access(python, X_OK) != 0) return -1;
  std::vector<std::string> env;
  for (char** p = environ; *p; ++p) env.push_back(*p);
  SpawnOptions o;
  o.outPath = "/dev/null";
  o.errPath = scratch.File(".python-err");
  int status = Spawn({python, "-c", script, path}, env, o);
  *err = ReadAll(o.errPath);
  return status;
}

// Unlike the orval runs, the script gets the whole environment of the test process. When python3
// is missing, -1 is returned before out and err are written.
int RunPythonFile(const std::string& scriptPath, const std::vector<std::string>& args, const testenv::TempDir& scratch,
                  std::string* out, std::string* err) {
  const char* python = "/usr/bin/python3";
  if (access(python, X_OK) != 0) return -1;
  std::vector<std::string> env;
  for (char** p = environ; *p; ++p) env.push_back(*p);
  std::vector<std::string> argv{python, scriptPath};
  argv.insert(argv.end(), args.begin(), args.end());
  SpawnOptions o;
  o.outPath = scratch.File(".python-out");
  o.errPath = scratch.File(".python-err");
  int status = Spawn(argv, env, o);
  *out = ReadAll(o.outPath);
  *err = ReadAll(o.errPath);
  return status;
}
