// Runs one command with its output discarded and prints what it cost:
// "WALL_NS CPU_NS MAXRSS_KB EXIT" (wall clock from start to exit, user plus
// system time of the command and every thread and child it waited for, its
// peak resident set, and its exit code, 128 + N after signal N).
//
//   bench_measure COMMAND [ARGS...]
//
// One process per run keeps the benchmark scripts' own forks out of the
// figures; wait4 gives the command's resource use alone.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <ctime>

extern char** environ;

namespace {

long long Nanoseconds(const timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }
long long Nanoseconds(const timeval& t) { return t.tv_sec * 1000000000LL + t.tv_usec * 1000LL; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s COMMAND [ARGS...]\n", argv[0]);
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[1], &actions, nullptr, argv + 1, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "%s: cannot start %s\n", argv[0], argv[1]);
    return 2;
  }
  int status = 0;
  rusage use{};
  if (wait4(pid, &status, 0, &use) != pid) return 2;
  clock_gettime(CLOCK_MONOTONIC, &end);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%lld %lld %ld %d\n", Nanoseconds(end) - Nanoseconds(start),
              Nanoseconds(use.ru_utime) + Nanoseconds(use.ru_stime), use.ru_maxrss, code);
  return 0;
}
