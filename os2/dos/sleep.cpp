// DosSleep and DosBeep. Both wait through the layer's one wait, so a sleeping
// thread that owns windows keeps serving messages other threads send to it,
// and a killed thread ends while it sleeps.
#include <fcntl.h>
#include <os2.h>
#include <os2layer.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "threads.h"

extern char** environ;

namespace os2dos {
namespace {

void SleepFor(ULONG ms) {
  auto deadline = DeadlineAfter(ms);
  std::unique_lock lock(SyncMutex());
  WaitUntil(
      lock, [] { return false; }, deadline, false);
}

bool Quiet() {
  const char* quiet = getenv("DELVIX_QUIET");
  return quiet && std::strcmp(quiet, "1") == 0;
}

// First of the host's sound players that reads a WAV stream from its input.
std::string FindPlayer(std::vector<std::string>& args) {
  const char* path = getenv("PATH");
  if (!path) return {};
  static const std::vector<std::vector<std::string>> players = {
      {"paplay", "--raw", "--rate=22050", "--format=s16le", "--channels=1"},
      {"aplay", "-q", "-t", "raw", "-r", "22050", "-f", "S16_LE", "-c", "1"},
  };
  for (const auto& player : players) {
    std::stringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
      if (dir.empty()) continue;
      std::string candidate = dir + "/" + player[0];
      if (access(candidate.c_str(), X_OK) == 0) {
        args = player;
        return candidate;
      }
    }
  }
  return {};
}

// A sound needs a sound server or a sound device on the host.
bool HostHasSound() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  struct stat st;
  if (runtime && stat((std::string(runtime) + "/pulse/native").c_str(), &st) == 0) return true;
  if (runtime && stat((std::string(runtime) + "/pipewire-0").c_str(), &st) == 0) return true;
  return stat("/dev/snd", &st) == 0;
}

// Plays a sine tone through a host player fed on a pipe; false when there is
// no player or it could not start. Returns once the player has ended.
bool PlayTone(ULONG frequency, ULONG duration) {
  if (!HostHasSound()) return false;
  std::vector<std::string> args;
  std::string player = FindPlayer(args);
  if (player.empty()) return false;

  constexpr int kRate = 22050;
  size_t samples = static_cast<size_t>(kRate) * duration / 1000;
  std::vector<int16_t> pcm(samples);
  for (size_t i = 0; i < samples; ++i)
    pcm[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * frequency * i / kRate));

  // A socket pair instead of a pipe: MSG_NOSIGNAL keeps a player that dies
  // early from ending us with SIGPIPE.
  int pipeFds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeFds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, player.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[0]);
  if (rc != 0) {
    close(pipeFds[1]);
    return false;
  }
  const char* bytes = reinterpret_cast<const char*>(pcm.data());
  size_t left = pcm.size() * sizeof(int16_t);
  while (left > 0) {
    ssize_t n = send(pipeFds[1], bytes, left, MSG_NOSIGNAL);
    if (n <= 0) break;
    bytes += n;
    left -= static_cast<size_t>(n);
  }
  close(pipeFds[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace
}  // namespace os2dos

extern "C" {

APIRET DosSleep(ULONG msec) {
  os2layer::CheckPoint();
  if (msec == 0) {
    os2dos::ServePendingMessages();
    sched_yield();
    return NO_ERROR;
  }
  os2dos::SleepFor(msec);
  return NO_ERROR;
}

APIRET DosBeep(ULONG frequency, ULONG duration) {
  os2layer::CheckPoint();
  if (frequency < 0x25 || frequency > 0x7FFF) return ERROR_INVALID_PARAMETER;
  if (os2dos::Quiet()) return NO_ERROR;
  auto start = std::chrono::steady_clock::now();
  bool played = false;
  try {
    played = os2dos::PlayTone(frequency, duration);
  } catch (const os2dos::ThreadKilled&) {
    throw;
  } catch (...) {
    played = false;
  }
  os2layer::CheckPoint();
  // Without sound the beep still takes its time, as callers pace on it.
  if (!played) {
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    if (spent.count() < duration) os2dos::SleepFor(duration - static_cast<ULONG>(spent.count()));
  }
  return NO_ERROR;
}

}  // extern "C"
