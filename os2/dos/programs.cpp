// Programs: name resolution, DosExecPgm, DosWaitChild and DosKillProcess.
// Children are started with posix_spawn (never through a host shell), each in
// a process group of its own so that a process tree can be ended together. A
// small reaper thread per child collects its end, so no child stays a zombie
// and waits for it go through the layer's one wait (killable, and serving
// sent messages on a thread with windows).
#include <dirent.h>
#include <os2.h>
#include <os2layer.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commandline.h"
#include "dirsearch.h"
#include "spawnattr.h"
#include "threads.h"

extern char** environ;

namespace os2dos {
namespace {

// Ended children of EXEC_ASYNC that nobody collected are forgotten beyond
// this many; EXEC_ASYNCRESULT children are kept until DosWaitChild.
constexpr size_t kUncollectedAsync = 64;
// How often a wait for a process tree looks whether the group is empty.
constexpr auto kTreePoll = std::chrono::milliseconds(20);

struct Child {
  pid_t pid = 0;
  ULONG mode = EXEC_SYNC;
  bool ended = false;
  RESULTCODES codes{};
};

// Guarded by SyncMutex.
std::map<pid_t, std::shared_ptr<Child>>& Children() {
  static auto* children = new std::map<pid_t, std::shared_ptr<Child>>;
  return *children;
}
std::deque<pid_t>& EndedAsync() {
  static auto* ended = new std::deque<pid_t>;
  return *ended;
}

RESULTCODES DecodeStatus(int status) {
  RESULTCODES codes{};
  if (WIFEXITED(status)) {
    codes.codeTerminate = TC_EXIT;
    codes.codeResult = static_cast<ULONG>(WEXITSTATUS(status));
    return codes;
  }
  int sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  switch (sig) {
    case SIGTERM:
    case SIGKILL:
    case SIGINT:
    case SIGHUP:
      codes.codeTerminate = TC_KILLPROCESS;
      break;
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
      codes.codeTerminate = TC_TRAP;
      break;
    default:
      codes.codeTerminate = TC_EXCEPTION;
      break;
  }
  codes.codeResult = static_cast<ULONG>(sig);  // the host signal that ended it
  return codes;
}

void Reap(std::shared_ptr<Child> child) {
  int status = 0;
  while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::lock_guard lock(SyncMutex());
  child->codes = DecodeStatus(status);
  child->ended = true;
  if (child->mode == EXEC_ASYNC || child->mode == EXEC_BACKGROUND) {
    auto& ended = EndedAsync();
    ended.push_back(child->pid);
    if (ended.size() > kUncollectedAsync) {
      Children().erase(ended.front());
      ended.pop_front();
    }
  }
  NotifyWaiters();
}

bool IsPathName(std::string_view name) { return name.find_first_of("\\/:") != name.npos; }

std::string Dirname(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Resolved(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
  return real ? std::string(real.get()) : path;
}

// The names under which a program may exist: as given, with ".exe" added,
// and for a name ending in ".exe" also without it (host programs have none).
std::vector<std::string> CandidateNames(std::string_view name) {
  std::vector<std::string> names{std::string(name)};
  if (!HasExtension(name)) {
    names.push_back(std::string(name) + ".exe");
  } else if (name.size() > 4 && os2layer::EqualCaseBlind(name.substr(name.size() - 4), ".exe")) {
    names.emplace_back(name.substr(0, name.size() - 4));
  }
  return names;
}

bool IsExecutableFile(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(host.c_str(), X_OK) == 0;
}

// An argument that names a path on a mapped drive ("X:" or "X:\...") becomes
// the host path; the parent need not exist (an output file), nor the path.
std::string HostArgument(const std::string& arg) {
  bool drivePath = arg.size() >= 2 && std::isalpha(static_cast<unsigned char>(arg[0])) &&
                   arg[1] == ':' && (arg.size() == 2 || arg[2] == '\\' || arg[2] == '/');
  if (!drivePath) return arg;
  const os2layer::DriveInfo* drive = os2layer::FindDrive(arg[0]);
  if (!drive) return arg;
  std::string host;
  if (os2layer::HostPathFromOs2(arg, os2layer::Lookup::Parent, host) == NO_ERROR) return host;
  host = drive->hostRoot == "/" ? "" : drive->hostRoot;
  std::string rest = arg.substr(2);
  for (char& c : rest)
    if (c == '\\') c = '/';
  if (rest.empty() || rest[0] != '/') rest.insert(rest.begin(), '/');
  return host + rest;
}

// Host directory of the current OS/2 directory, where children start.
std::string CurrentHostDir() {
  std::string absolute, host;
  if (os2layer::AbsoluteOs2Path(".", absolute) != NO_ERROR) return {};
  if (os2layer::HostPathFromOs2(absolute, os2layer::Lookup::Existing, host) != NO_ERROR) return {};
  return host;
}

std::vector<std::string> ChildEnvironment(PCSZ extra, const std::string* tail) {
  std::vector<std::string> env;
  std::string markerPrefix = std::string(kCommandTailVariable) + "=";
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, markerPrefix.c_str(), markerPrefix.size()) != 0) env.emplace_back(*e);
  for (PCSZ p = extra; p && *p; p += std::strlen(p) + 1) {
    std::string_view entry(p);
    size_t eq = entry.find('=');
    if (eq == 0 || eq == std::string_view::npos) continue;
    std::string prefix(entry.substr(0, eq + 1));
    std::erase_if(env,
                  [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; });
    env.emplace_back(entry);
  }
  if (tail) env.push_back(markerPrefix + *tail);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

APIRET Spawn(const std::string& host, bool layerProgram, const std::string& argv0,
             const std::string& tail, PCSZ extraEnv, pid_t& pid) {
  std::vector<std::string> args;
  if (layerProgram) {
    args = {argv0, tail};
  } else {
    args.push_back(host);
    for (const auto& arg : os2layer::SplitCommandTail(tail)) args.push_back(HostArgument(arg));
  }
  std::vector<std::string> env = ChildEnvironment(extraEnv, layerProgram ? &tail : nullptr);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  posix_spawnattr_t attr;
  os2dos::InitChildSpawnAttributes(attr, POSIX_SPAWN_SETPGROUP);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string cwd = CurrentHostDir();
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  int rc = posix_spawn(&pid, host.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? NO_ERROR : os2layer::ApiRetFromErrno(rc);
}

// True when no living process is left in the group. Zombies do not count: a
// host whose first process does not reap orphans keeps them around, and
// kill() would still find them.
bool GroupGone(pid_t pgid) {
  DIR* proc = opendir("/proc");
  if (!proc) return kill(-pgid, 0) != 0 && errno == ESRCH;
  bool alive = false;
  while (dirent* entry = readdir(proc)) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 1));
    char state = 0;
    long ppid = 0, pgrp = 0;
    if (fields >> state >> ppid >> pgrp && pgrp == pgid && state != 'Z' && state != 'X') {
      alive = true;
      break;
    }
  }
  closedir(proc);
  return !alive;
}

// Waits with SyncMutex held until the child (and for a tree its whole
// process group) has ended; false on timeout (only with DCWW_NOWAIT).
bool WaitForChild(std::unique_lock<std::mutex>& lock, Child& child, bool tree, bool wait) {
  auto ended = [&] { return child.ended; };
  if (!wait) return ended() && (!tree || GroupGone(child.pid));
  WaitUntil(lock, ended, std::nullopt);
  while (tree && !GroupGone(child.pid))
    WaitUntil(
        lock, [] { return false; }, std::chrono::steady_clock::now() + kTreePoll);
  return true;
}

void Forget(pid_t pid) {
  Children().erase(pid);
  std::erase(EndedAsync(), pid);
}

}  // namespace
}  // namespace os2dos

namespace os2layer {

APIRET ResolveProgram(std::string_view name, std::string& hostPath, bool& isLayerProgram) {
  isLayerProgram = false;
  if (name.empty()) return ERROR_FILE_NOT_FOUND;
  try {
    std::string layerDir = os2dos::Resolved(LayerProgramDir());
    auto found = [&](const std::string& host) {
      hostPath = host;
      isLayerProgram = os2dos::Resolved(os2dos::Dirname(host)) == layerDir;
      return NO_ERROR;
    };
    if (os2dos::IsPathName(name)) {
      APIRET first = ERROR_FILE_NOT_FOUND;
      for (const std::string& candidate : os2dos::CandidateNames(name)) {
        std::string host;
        APIRET rc = HostPathFromOs2(candidate, Lookup::Existing, host);
        if (rc == NO_ERROR && os2dos::IsExecutableFile(host)) return found(host);
        if (rc == NO_ERROR) rc = ERROR_ACCESS_DENIED;
        if (first == ERROR_FILE_NOT_FOUND) first = rc;
      }
      return first;
    }
    std::vector<std::string> dirs{LayerProgramDir()};
    std::string path;
    if (Os2EnvValue("PATH", path)) {
      std::stringstream list(path);
      for (std::string dir; std::getline(list, dir, ';');) {
        std::string host;
        if (!dir.empty() && HostPathFromOs2(dir, Lookup::Existing, host) == NO_ERROR)
          dirs.push_back(host);
      }
    }
    std::vector<std::string> names = os2dos::CandidateNames(name);
    for (const std::string& dir : dirs)
      for (const std::string& candidate : names) {
        std::string host = os2dos::FindFileCaseBlind(dir, candidate, true);
        if (!host.empty()) return found(host);
      }
    return ERROR_FILE_NOT_FOUND;
  } catch (const os2dos::ThreadKilled&) {
    throw;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

APIRET ExecProgramInPlace(std::string_view name, const std::string& argv0,
                          const std::string& tail) {
  try {
    std::string host;
    bool layerProgram = false;
    APIRET rc = ResolveProgram(name, host, layerProgram);
    if (rc != NO_ERROR) return rc;
    std::vector<std::string> args;
    if (layerProgram) {
      args = {argv0, tail};
    } else {
      args.push_back(host);
      for (const auto& arg : SplitCommandTail(tail)) args.push_back(os2dos::HostArgument(arg));
    }
    std::vector<std::string> env =
        os2dos::ChildEnvironment(nullptr, layerProgram ? &tail : nullptr);
    std::vector<char*> argv = os2dos::Pointers(args);
    std::vector<char*> envp = os2dos::Pointers(env);
    std::string cwd = os2dos::CurrentHostDir();
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) return ApiRetFromErrno(errno);
    // What a spawned child would get: no blocked signals, default actions.
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD}) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(host.c_str(), argv.data(), envp.data());
    return ApiRetFromErrno(errno);
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace os2layer

extern "C" {

APIRET DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv,
                  PRESULTCODES pRes, PCSZ pName) {
  os2layer::CheckPoint();
  if (!pRes || !pName || !*pName) return ERROR_INVALID_PARAMETER;
  if (execFlag != EXEC_SYNC && execFlag != EXEC_ASYNC && execFlag != EXEC_ASYNCRESULT &&
      execFlag != EXEC_BACKGROUND)
    return ERROR_INVALID_FUNCTION;
  auto reportFailure = [&](APIRET rc) {
    if (pObjname && cbObjname > 0) {
      size_t n = std::min(std::strlen(pName), static_cast<size_t>(cbObjname - 1));
      std::memcpy(pObjname, pName, n);
      pObjname[n] = '\0';
    }
    return rc;
  };
  try {
    std::string host;
    bool layerProgram = false;
    APIRET rc = os2layer::ResolveProgram(pName, host, layerProgram);
    if (rc != NO_ERROR) return reportFailure(rc);

    std::string argv0 = pName, tail;
    if (pArg && *pArg) {
      argv0 = pArg;
      tail = pArg + argv0.size() + 1;
    }
    auto child = std::make_shared<os2dos::Child>();
    child->mode = execFlag;
    rc = os2dos::Spawn(host, layerProgram, argv0, tail, pEnv, child->pid);
    if (rc != NO_ERROR) return reportFailure(rc);
    {
      // Registered before its reaper starts, so the end is always recorded.
      std::lock_guard lock(os2dos::SyncMutex());
      os2dos::Children()[child->pid] = child;
    }
    std::thread(os2dos::Reap, child).detach();

    if (execFlag != EXEC_SYNC) {
      pRes->codeTerminate = static_cast<ULONG>(child->pid);
      pRes->codeResult = 0;
      return NO_ERROR;
    }
    std::unique_lock lock(os2dos::SyncMutex());
    os2dos::WaitForChild(lock, *child, false, true);
    *pRes = child->codes;
    os2dos::Forget(child->pid);
    return NO_ERROR;
  } catch (const os2dos::ThreadKilled&) {
    throw;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

APIRET DosWaitChild(ULONG action, ULONG option, PRESULTCODES pres, PPID ppid, PID pid) {
  os2layer::CheckPoint();
  if (action > DCWA_PROCESSTREE || option > DCWW_NOWAIT) return ERROR_INVALID_PARAMETER;
  bool tree = action == DCWA_PROCESSTREE;
  bool wait = option == DCWW_WAIT;
  std::unique_lock lock(os2dos::SyncMutex());
  auto& children = os2dos::Children();
  std::shared_ptr<os2dos::Child> child;
  if (pid != 0) {
    auto it = children.find(static_cast<pid_t>(pid));
    if (it == children.end() || it->second->mode == EXEC_SYNC) return ERROR_INVALID_PROCID;
    child = it->second;
    if (!os2dos::WaitForChild(lock, *child, tree, wait)) return ERROR_CHILD_NOT_COMPLETE;
  } else {
    // Any child that DosWaitChild may collect: the first to have ended.
    auto endedOne = [&]() -> std::shared_ptr<os2dos::Child> {
      for (auto& [p, c] : children)
        if (c->mode != EXEC_SYNC && c->ended) return c;
      return nullptr;
    };
    auto anyCollectable = [&] {
      for (auto& [p, c] : children)
        if (c->mode != EXEC_SYNC) return true;
      return false;
    };
    if (!anyCollectable()) return ERROR_WAIT_NO_CHILDREN;
    if (!wait && !endedOne()) return ERROR_CHILD_NOT_COMPLETE;
    os2dos::WaitUntil(
        lock, [&] { return endedOne() != nullptr; }, std::nullopt);
    child = endedOne();
    if (!os2dos::WaitForChild(lock, *child, tree, wait)) return ERROR_CHILD_NOT_COMPLETE;
  }
  if (pres) *pres = child->codes;
  if (ppid) *ppid = static_cast<PID>(child->pid);
  os2dos::Forget(child->pid);
  return NO_ERROR;
}

APIRET DosKillProcess(ULONG action, PID pid) {
  os2layer::CheckPoint();
  if (action > DKP_PROCESS) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(os2dos::SyncMutex());
  auto& children = os2dos::Children();
  auto it = children.find(static_cast<pid_t>(pid));
  if (it == children.end() || it->second->ended) return ERROR_INVALID_PROCID;
  // Each child leads a process group of its own: the tree is that group.
  pid_t target = action == DKP_PROCESSTREE ? -it->second->pid : it->second->pid;
  if (kill(target, SIGTERM) != 0) return ERROR_INVALID_PROCID;
  return NO_ERROR;
}

}  // extern "C"
