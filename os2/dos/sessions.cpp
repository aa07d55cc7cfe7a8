// DosStartSession and the start of independent host programs. A text-mode
// session is the desktop's terminal emulator running the program: the
// terminal is DELVIX_TERMINAL, $TERMINAL, x-terminal-emulator or xterm (the
// first that is set or found), started with an argument vector, never
// through a host shell. Terminals differ in their options; the few families
// that matter are told apart by the program's name, and any other terminal
// is given xterm's options (-T title, -geometry, -maximized, -e program).
#include <os2.h>
#include <os2layer.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "commandline.h"
#include "spawnattr.h"

extern char** environ;

namespace {

// How long a started terminal may take to fail at once (no display, bad
// options) before its start counts as done.
constexpr int kSessionGraceMs = 300;
// Nominal character cell for turning a session's pixel size into columns and rows.
constexpr int kCellWidth = 8, kCellHeight = 16;

std::atomic<ULONG> nextSessionId{1};

bool IsExecutable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A program name along the host PATH; a name with a slash is taken as it is.
std::string FindHostProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutable(name) ? name : std::string();
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    if (std::string candidate = dir + "/" + name; IsExecutable(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

std::string TerminalProgram() {
  // The layer's own setting is taken as it is (a missing program is an
  // error); the desktop's $TERMINAL only when it can be found.
  if (const char* value = getenv("DELVIX_TERMINAL"); value && *value) return FindHostProgram(value);
  if (const char* value = getenv("TERMINAL"); value && *value)
    if (std::string found = FindHostProgram(value); !found.empty()) return found;
  for (const char* name : {"x-terminal-emulator", "xterm"})
    if (std::string found = FindHostProgram(name); !found.empty()) return found;
  return {};
}

enum class TerminalFamily { Xterm, Gnome, Xfce, Konsole };

TerminalFamily FamilyOf(const std::string& terminal) {
  // x-terminal-emulator is a link to the chosen terminal: look at the target.
  char resolved[PATH_MAX];
  std::string real = realpath(terminal.c_str(), resolved) ? resolved : terminal;
  std::string base = real.substr(real.rfind('/') + 1);
  if (base.starts_with("gnome-terminal")) return TerminalFamily::Gnome;
  if (base.starts_with("xfce4-terminal")) return TerminalFamily::Xfce;
  if (base == "konsole") return TerminalFamily::Konsole;
  return TerminalFamily::Xterm;
}

struct Window {
  std::string title;
  bool maximized = false;
  int columns = 0, rows = 0;  // 0: the terminal's default
};

std::vector<std::string> TerminalCommand(const std::string& terminal, const Window& win,
                                         const std::vector<std::string>& program) {
  std::vector<std::string> cmd{terminal};
  std::string geometry =
      win.columns > 0 ? std::to_string(win.columns) + "x" + std::to_string(win.rows) : "";
  switch (FamilyOf(terminal)) {
    case TerminalFamily::Gnome:
    case TerminalFamily::Xfce: {
      bool gnome = FamilyOf(terminal) == TerminalFamily::Gnome;
      cmd.push_back("--title=" + win.title);
      if (!geometry.empty()) cmd.push_back("--geometry=" + geometry);
      if (win.maximized) cmd.push_back("--maximize");
      cmd.push_back(gnome ? "--" : "-x");
      break;
    }
    case TerminalFamily::Konsole:
      cmd.insert(cmd.end(), {"-p", "tabtitle=" + win.title});
      cmd.push_back("-e");
      break;
    case TerminalFamily::Xterm:
      cmd.insert(cmd.end(), {"-T", win.title});
      if (!geometry.empty()) cmd.insert(cmd.end(), {"-geometry", geometry});
      if (win.maximized) cmd.push_back("-maximized");
      cmd.push_back("-e");
      break;
  }
  cmd.insert(cmd.end(), program.begin(), program.end());
  return cmd;
}

std::vector<std::string> EnvironmentBlock(const BYTE* block) {
  std::vector<std::string> env;
  for (const char* p = reinterpret_cast<const char*>(block); p && *p; p += std::strlen(p) + 1)
    if (std::strchr(p + 1, '=')) env.emplace_back(p);
  return env;
}

APIRET StartSession(const STARTDATA& sd, PID* pid) {
  std::string name = sd.PgmName && *sd.PgmName ? sd.PgmName : "cmd.exe";
  std::string host;
  bool layerProgram = false;
  if (APIRET rc = os2layer::ResolveProgram(name, host, layerProgram)) return rc;
  std::string tail = sd.PgmInputs ? reinterpret_cast<const char*>(sd.PgmInputs) : "";
  std::vector<std::string> env = EnvironmentBlock(sd.Environment);

  // The program's argument vector, by the layer's convention for its own
  // programs (the raw tail as the one argument, and in the environment).
  std::vector<std::string> program{host};
  if (layerProgram) {
    program.push_back(tail);
    env.push_back(std::string(os2dos::kCommandTailVariable) + "=" + tail);
  } else {
    for (auto& arg : os2layer::SplitCommandTail(tail)) program.push_back(arg);
  }

  int child = 0;
  APIRET rc;
  if (sd.SessionType == SSF_TYPE_PM) {
    rc = os2layer::StartDetachedProgram(program, env, kSessionGraceMs, &child);
  } else {
    std::string terminal = TerminalProgram();
    if (terminal.empty()) return ERROR_SMG_START_FAILED;
    Window win;
    win.title = sd.PgmTitle && *sd.PgmTitle ? sd.PgmTitle : name;
    win.maximized = (sd.PgmControl & SSF_CONTROL_MAXIMIZE) != 0;
    if ((sd.PgmControl & SSF_CONTROL_SETPOS) && sd.InitXSize > 0 && sd.InitYSize > 0) {
      win.columns = std::max(20, sd.InitXSize / kCellWidth);
      win.rows = std::max(4, sd.InitYSize / kCellHeight);
    }
    rc = os2layer::StartDetachedProgram(TerminalCommand(terminal, win, program), env,
                                        kSessionGraceMs, &child);
  }
  if (rc == NO_ERROR && pid) *pid = static_cast<PID>(child);
  return rc;
}

}  // namespace

namespace os2layer {

APIRET StartDetachedProgram(const std::vector<std::string>& argv,
                            const std::vector<std::string>& extraEnv, int graceMs, int* pid) {
  if (argv.empty()) return ERROR_INVALID_PARAMETER;
  std::string program = FindHostProgram(argv[0]);
  if (program.empty()) return ERROR_FILE_NOT_FOUND;

  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const std::string& x : extraEnv) {
      size_t eq = x.find('=');
      if (eq != std::string::npos &&
          entry.substr(0, eq + 1) == std::string_view(x).substr(0, eq + 1))
        replaced = true;
    }
    if (!replaced) env.emplace_back(entry);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<std::string> args = argv;
  args[0] = program;
  std::vector<char*> argp, envp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Its own session: the program outlives this one and ignores its signals.
  posix_spawnattr_t attr;
  os2dos::InitChildSpawnAttributes(attr, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  int err = posix_spawn(&child, program.c_str(), nullptr, &attr, argp.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  if (err != 0) return err == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_SMG_START_FAILED;
  if (pid) *pid = child;

  // Slow machines (and tests that must see every failure) may wait longer.
  if (const char* grace = getenv("DELVIX_START_GRACE_MS"); grace && *grace)
    graceMs = std::clamp(atoi(grace), 0, 60000);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  while (true) {
    int status = 0;
    pid_t r = waitpid(child, &status, WNOHANG);
    if (r == child)
      return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? NO_ERROR : ERROR_SMG_START_FAILED;
    if (r < 0 && errno != EINTR) return NO_ERROR;  // collected elsewhere: it did start
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Still running: collect it whenever it ends, so that it leaves no zombie.
  try {
    std::thread([child] {
      int status;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;  // a killed thread unwinds through here
    // Without a thread the ended program stays a zombie until this one ends.
  }
  return NO_ERROR;
}

}  // namespace os2layer

extern "C" APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid) {
  os2layer::CheckPoint();
  if (!psd) return ERROR_INVALID_PARAMETER;
  try {
    PID pid = 0;
    APIRET rc = StartSession(*psd, &pid);
    if (rc != NO_ERROR) return rc;
    if (pidSession) *pidSession = nextSessionId++;
    if (ppid) *ppid = pid;
    return NO_ERROR;
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;  // a killed thread unwinds through here
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}
