#include "cmd_run.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "cmd_builtins.h"
#include "host_spawn.h"
#include "program_support.h"

namespace cmd {

namespace {

using cmdsyntax::Redirection;
using cmdsyntax::SimpleCommand;

// ---------------------------------------------------------------------------
// Children in process groups of their own (the layer starts its programs so)
// are remembered here for the termination handler.

constexpr int kMaxGroups = 64;
volatile sig_atomic_t gGroups[kMaxGroups];

void RememberGroup(pid_t pid) {
  for (auto& g : gGroups)
    if (g == 0) {
      g = pid;
      return;
    }
}

void ForgetGroup(pid_t pid) {
  for (auto& g : gGroups)
    if (g == pid) g = 0;
}

void ForwardTermination(int sig) {
  for (auto& g : gGroups)
    if (g > 0) kill(-static_cast<pid_t>(g), SIGTERM);
  signal(sig, SIG_DFL);
  raise(sig);
}

// ---------------------------------------------------------------------------
// Descriptors 0, 1 and 2 of the processor, replaced for one command and put
// back afterwards. Children inherit whatever they are at their start.

class StandardFds {
 public:
  StandardFds() = default;
  StandardFds(const StandardFds&) = delete;
  StandardFds& operator=(const StandardFds&) = delete;
  ~StandardFds() { Restore(); }

  // Makes newFd the descriptor fd; newFd stays owned by the caller.
  void Replace(int fd, int newFd) {
    if (fd < 0 || fd > 2) return;
    if (saved_[fd] < 0) saved_[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    dup2(newFd, fd);
  }

  void Restore() {
    for (int fd = 0; fd < 3; ++fd) {
      if (saved_[fd] < 0) continue;
      dup2(saved_[fd], fd);
      close(saved_[fd]);
      saved_[fd] = -1;
    }
  }

 private:
  int saved_[3] = {-1, -1, -1};
};

bool IsNullDevice(const std::string& name) {
  std::string upper = os2layer::UpperCase(name);
  return upper == "NUL" || upper == "NUL:" || upper == "\\DEV\\NUL";
}

bool ApplyRedirections(const std::vector<Redirection>& redirections, StandardFds& fds) {
  for (const auto& r : redirections) {
    if (r.kind == Redirection::Kind::Duplicate) {
      fds.Replace(r.fd, r.sourceFd);
      continue;
    }
    std::string host;
    if (IsNullDevice(r.target)) {
      host = "/dev/null";
    } else {
      APIRET rc = r.kind == Redirection::Kind::Input
                      ? programs::HostPathExisting(r.target, host)
                      : os2layer::HostPathFromOs2(r.target, os2layer::Lookup::Parent, host);
      if (rc != NO_ERROR) {
        ErrLine(ErrorText(rc) + " " + r.target);
        return false;
      }
    }
    int flags = O_CLOEXEC;
    if (r.kind == Redirection::Kind::Input)
      flags |= O_RDONLY;
    else if (r.kind == Redirection::Kind::Append)
      flags |= O_WRONLY | O_CREAT | O_APPEND;
    else
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
    int fd = open(host.c_str(), flags, 0666);
    if (fd < 0) {
      ErrLine(ErrorText(os2layer::ApiRetFromErrno(errno)) + " " + r.target);
      return false;
    }
    fds.Replace(r.fd, fd);
    close(fd);
  }
  return true;
}

// ---------------------------------------------------------------------------
// What a command name stands for.

enum class Kind { Builtin, Batch, Layer, Host, Missing };

struct Target {
  Kind kind = Kind::Missing;
  Builtin builtin = nullptr;
  std::string hostPath;
  APIRET rc = ERROR_FILE_NOT_FOUND;
};

bool EndsWithCmd(const std::string& name) {
  return name.size() > 4 && os2layer::EqualCaseBlind(name.substr(name.size() - 4), ".cmd");
}

bool HasPath(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

// A batch file: the name as a path, or looked up in the current directory
// and then along PATH, with ".cmd" added when the name has no extension.
bool FindBatch(const std::string& name, std::string& host) {
  std::vector<std::string> names{name};
  if (!EndsWithCmd(name)) {
    if (name.find('.', name.find_last_of("\\/:") + 1) != std::string::npos) return false;
    names = {name + ".cmd"};
  }
  for (const auto& n : names) {
    if (HasPath(n)) {
      if (programs::HostPathExisting(n, host) == NO_ERROR) return true;
      continue;
    }
    std::vector<std::string> dirs{CurrentDirectory()};
    std::string path;
    if (os2layer::Os2EnvValue("PATH", path)) {
      size_t start = 0;
      while (start <= path.size()) {
        size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) dirs.push_back(path.substr(start, end - start));
        start = end + 1;
      }
    }
    for (auto dir : dirs) {
      if (dir.back() != '\\') dir += '\\';
      if (programs::HostPathExisting(dir + n, host) == NO_ERROR) return true;
    }
  }
  return false;
}

Target Resolve(const std::string& name) {
  Target t;
  if ((t.builtin = FindBuiltin(name))) {
    t.kind = Kind::Builtin;
    return t;
  }
  if (EndsWithCmd(name) && FindBatch(name, t.hostPath)) {
    t.kind = Kind::Batch;
    return t;
  }
  bool layer = false;
  t.rc = os2layer::ResolveProgram(name, t.hostPath, layer);
  if (t.rc == NO_ERROR) {
    t.kind = layer ? Kind::Layer : Kind::Host;
    return t;
  }
  if (FindBatch(name, t.hostPath)) t.kind = Kind::Batch;
  return t;
}

// ---------------------------------------------------------------------------
// Starting and waiting for programs

struct Running {
  pid_t pid = -1;
  bool layer = false;
  int code = 0;  // when no process runs: the result already known
};

int CodeFrom(const RESULTCODES& r) {
  if (r.codeTerminate == TC_EXIT) return static_cast<int>(r.codeResult & 0xFF);
  return 128 + static_cast<int>(r.codeResult & 0x7F);  // a signal ended it
}

Running StartLayer(const SimpleCommand& c) {
  Running r;
  r.layer = true;
  std::string tail;
  for (size_t i = 1; i < c.rawArgs.size(); ++i) {
    if (i > 1) tail += ' ';
    tail += c.rawArgs[i];
  }
  std::string block = c.args[0];
  block += '\0';
  block += tail;
  block += '\0';
  block += '\0';
  char failed[CCHMAXPATH] = "";
  RESULTCODES res{};
  APIRET rc = DosExecPgm(failed, sizeof failed, EXEC_ASYNCRESULT, block.c_str(), nullptr, &res,
                         c.args[0].c_str());
  if (rc != NO_ERROR) {
    ErrLine(ErrorText(rc) + " " + c.args[0]);
    r.code = kCommandFailed;
    return r;
  }
  r.pid = static_cast<pid_t>(res.codeTerminate);
  RememberGroup(r.pid);
  return r;
}

Running StartHost(const std::string& host, const SimpleCommand& c) {
  Running r;
  std::vector<std::string> argv{host};
  for (size_t i = 1; i < c.args.size(); ++i)
    argv.push_back(programs::HostArgument(c.args[i], false));
  r.pid = hostspawn::Spawn(argv, {});
  if (r.pid < 0) {
    ErrLine(ErrorText(os2layer::ApiRetFromErrno(errno)) + " " + c.args[0]);
    r.code = kCommandFailed;
  }
  return r;
}

int Finish(Running& r) {
  if (r.pid < 0) return r.code;
  int code;
  if (r.layer) {
    RESULTCODES res{};
    PID ended = 0;
    APIRET rc = DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &ended, static_cast<PID>(r.pid));
    ForgetGroup(r.pid);
    code = rc == NO_ERROR ? CodeFrom(res) : kCommandFailed;
  } else {
    code = hostspawn::Wait(r.pid);
  }
  r.pid = -1;
  r.code = code;
  return code;
}

// Runs one stage with the descriptors as they are now. Externals are only
// started; built-ins and batch files run to their end here.
Running RunStage(Session& session, SimpleCommand command) {
  Running r;
  UnglueCommandName(command);
  if (command.args.empty()) return r;  // only redirections: they were applied
  Target t = Resolve(command.args[0]);
  switch (t.kind) {
    case Kind::Builtin:
      r.code = t.builtin(session, command);
      return r;
    case Kind::Batch:
      r.code = session.RunBatch(t.hostPath, command.rawArgs);
      return r;
    case Kind::Layer:
      return StartLayer(command);
    case Kind::Host:
      return StartHost(t.hostPath, command);
    case Kind::Missing:
      break;
  }
  ErrLine("SYS1041: The name " + command.args[0] +
          " is not recognized as an internal or external command, operable program or batch "
          "file.");
  r.code = kNotFound;
  return r;
}

// Becomes the program of an external command; returns (and the command is
// then run as usual) when it is no external program or the exec failed.
void ExecInPlace(SimpleCommand command) {
  UnglueCommandName(command);
  if (command.args.empty()) return;
  Target t = Resolve(command.args[0]);
  if (t.kind != Kind::Layer && t.kind != Kind::Host) return;
  std::fflush(stdout);
  if (t.kind == Kind::Layer) {
    std::string tail;
    for (size_t i = 1; i < command.rawArgs.size(); ++i) {
      if (i > 1) tail += ' ';
      tail += command.rawArgs[i];
    }
    os2layer::ExecProgramInPlace(command.args[0], command.args[0], tail);
    InstallSignalForwarding();  // the exec failed: the processor goes on
    return;
  }
  // A host program gets the argument vector StartHost would give it.
  std::vector<std::string> args{t.hostPath};
  for (size_t i = 1; i < command.args.size(); ++i)
    args.push_back(programs::HostArgument(command.args[i], false));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(t.hostPath.c_str(), argv.data());
  InstallSignalForwarding();  // the exec failed: the processor goes on
}

bool IsInProcess(const SimpleCommand& c) {
  if (c.args.empty()) return true;
  SimpleCommand copy = c;
  UnglueCommandName(copy);
  Target t = Resolve(copy.args[0]);
  return t.kind == Kind::Builtin || t.kind == Kind::Batch || t.kind == Kind::Missing;
}

}  // namespace

void InstallSignalForwarding() {
  signal(SIGPIPE, SIG_IGN);  // a built-in writing into a closed pipe gets EPIPE
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) signal(sig, ForwardTermination);
}

int RunPipeline(Session& session, const cmdsyntax::Pipeline& pipeline, bool mayExec) {
  const auto& stages = pipeline.stages;
  if (stages.size() == 1) {
    StandardFds fds;
    if (!ApplyRedirections(stages[0].redirections, fds)) return kCommandFailed;
    if (mayExec) ExecInPlace(stages[0]);  // returns when the program must be started
    Running r = RunStage(session, stages[0]);
    return Finish(r);
  }

  // Externals start first, all at once; then the in-process stages run in
  // order. A built-in reads no input, so when its stage ends the processor
  // closes that pipe and the writer before it sees the reader gone.
  size_t n = stages.size();
  std::vector<int> readEnds(n, -1), writeEnds(n, -1);  // input of stage i, output of stage i
  for (size_t i = 0; i + 1 < n; ++i) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) {
      ErrLine("The pipe cannot be created.");
      for (int fd : readEnds)
        if (fd >= 0) close(fd);
      for (int fd : writeEnds)
        if (fd >= 0) close(fd);
      return kCommandFailed;
    }
    writeEnds[i] = p[1];
    readEnds[i + 1] = p[0];
  }
  std::vector<Running> running(n);
  std::vector<bool> inProcess(n);
  for (size_t i = 0; i < n; ++i) inProcess[i] = IsInProcess(stages[i]);
  // Between two in-process stages nothing would read the pipe while the first
  // writes; its output goes nowhere instead, as the second ignores it anyway.
  for (size_t i = 0; i + 1 < n; ++i) {
    if (!inProcess[i] || !inProcess[i + 1]) continue;
    close(writeEnds[i]);
    close(readEnds[i + 1]);
    readEnds[i + 1] = -1;
    writeEnds[i] = open("/dev/null", O_WRONLY | O_CLOEXEC);
  }
  auto runOne = [&](size_t i) {
    StandardFds fds;
    if (readEnds[i] >= 0) fds.Replace(0, readEnds[i]);
    if (writeEnds[i] >= 0) fds.Replace(1, writeEnds[i]);
    if (ApplyRedirections(stages[i].redirections, fds)) {
      running[i] = RunStage(session, stages[i]);
    } else {
      running[i].code = kCommandFailed;
    }
  };
  for (size_t i = 0; i < n; ++i) {
    if (inProcess[i]) continue;
    runOne(i);
    // The child holds its ends now; ours go so that end-of-file arrives.
    if (readEnds[i] >= 0) close(readEnds[i]), readEnds[i] = -1;
    if (writeEnds[i] >= 0) close(writeEnds[i]), writeEnds[i] = -1;
  }
  for (size_t i = 0; i < n; ++i) {
    if (!inProcess[i]) continue;
    runOne(i);
    if (readEnds[i] >= 0) close(readEnds[i]), readEnds[i] = -1;
    if (writeEnds[i] >= 0) close(writeEnds[i]), writeEnds[i] = -1;
  }
  int code = 0;
  for (auto& r : running) code = Finish(r);
  return code;
}

}  // namespace cmd
