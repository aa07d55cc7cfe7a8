// Starting host programs with an argument vector (posix_spawn, never a shell).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace hostspawn {

struct Options {
  std::string cwd;   // host directory to start in; empty: the caller's
  int stdinFd = -1;  // descriptors given to the child as 0, 1, 2; -1: inherited
  int stdoutFd = -1;
  int stderrFd = -1;
  bool newSession = false;  // detach from the caller's session (launchers)
};

// Starts argv[0] (a path, or a name looked up along the host PATH). Returns
// the process id, or -1 with errno set.
pid_t Spawn(const std::vector<std::string>& argv, const Options& options);

// Waits for the child; its exit code, or 128 + the signal that ended it.
int Wait(pid_t pid);

// Runs a program to its end with both outputs collected.
struct Captured {
  int code = -1;
  std::string out;
  std::string err;
};
bool RunCaptured(const std::vector<std::string>& argv, const Options& options, Captured& result);

// Finds a program along the host PATH; empty when there is none.
std::string FindOnPath(const std::string& name);

}  // namespace hostspawn
