/*
 * Starts child processes with posix_spawnp and turns the way they end into one integer.
 * RunCaptured builds on the two functions before it: it puts the write ends of two pipes into a
 * copy of the caller's options, passes that to Spawn, drains the read ends until both streams
 * finish, and then lets Wait fetch the exit code. FindOnPath stands apart and starts nothing.
 */
#include "host_spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace hostspawn {

namespace {

// Ties destroy to init, so that every return from Spawn releases the action list.
struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
  posix_spawnattr_t attr;
  SpawnAttributes() { posix_spawnattr_init(&attr); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
};

}  // namespace

pid_t Spawn(const std::vector<std::string>& argv, const Options& options) {
  if (argv.empty()) {
    errno = EINVAL;
    return -1;
  }
  // The pointers borrow the caller's strings, so argv must stay unchanged until the spawn call
  // returns. The null pointer at the end marks the end of the vector.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  FileActions fa;
  const int fds[3] = {options.stdinFd, options.stdoutFd, options.stderrFd};
  // Descriptors 0, 1 and 2 without an entry are inherited: {-1, 5, -1} adds a single dup2 of 5
  // onto 1.
  for (int target = 0; target < 3; ++target)
    if (fds[target] >= 0 && fds[target] != target)
      posix_spawn_file_actions_adddup2(&fa.actions, fds[target], target);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa.actions, options.cwd.c_str());

  SpawnAttributes sa;
  // The child gets default signal handling whatever the caller ignores.
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&sa.attr, &all);
  // An empty mask unblocks signals the caller may have blocked, since a blocked mask would
  // otherwise be inherited.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&sa.attr, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (options.newSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&sa.attr, flags);

  pid_t pid = -1;
  // posix_spawnp returns the error number itself, so it is copied into errno to keep this
  // function's contract.
  int rc = posix_spawnp(&pid, args[0], &fa.actions, &sa.attr, args.data(), environ);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  // A signal handler in the caller can interrupt the wait, which is then repeated. Other failures,
  // such as no such child, give 127.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 127;
}

bool RunCaptured(const std::vector<std::string>& argv, const Options& options, Captured& result) {
  int outPipe[2], errPipe[2];
  // Close-on-exec keeps the original pipe ends out of the child; the copies dup2 makes on 1 and 2
  // lose the flag and survive.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return false;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return false;
  }
  Options o = options;
  o.stdoutFd = outPipe[1];
  o.stderrFd = errPipe[1];
  pid_t pid = Spawn(argv, o);
  // The closes below may change errno, so the value from Spawn is kept for the caller.
  int saved = errno;
  // The parent must drop its write ends, or the reads below would never see end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    errno = saved;
    return false;
  }
  // Both pipes are drained together so that neither can fill up and stall the child.
  pollfd pfd[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    if (poll(pfd, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // POLLHUP counts as readable because a closed writer can be reported without POLLIN; read
      // then returns 0.
      if (pfd[i].fd < 0 || !(pfd[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(pfd[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(pfd[i].fd);
        // poll ignores negative descriptors, so a finished stream no longer wakes the loop.
        pfd[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& p : pfd)
    if (p.fd >= 0) close(p.fd);
  result.code = Wait(pid);
  return true;
}

std::string FindOnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The bound includes dirs.size() so that an empty last entry is seen: "/bin:" yields "/bin" and
  // then ".".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    struct stat st;
    // Directories can pass the X_OK test too, hence the check for a regular file.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return "";
}

}  // namespace hostspawn
