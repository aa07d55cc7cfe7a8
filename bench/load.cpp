// Bounded background load: keeps THREADS processors busy for at most
// SECONDS, then ends by itself, and at once when the script that started it
// dies, so that a benchmark killed on the way leaves nothing spinning. One
// process, so one kill ends it all.
//
//   bench_load THREADS SECONDS
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s THREADS SECONDS\n", argv[0]);
    return 2;
  }
  int threads = std::atoi(argv[1]);
  int seconds = std::atoi(argv[2]);
  if (threads < 1 || threads > 1024 || seconds < 1) return 2;
  // The parent may have gone before the request took hold.
  pid_t parent = getppid();
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) return 1;
  std::atomic<bool> stop{false};
  std::vector<std::thread> spinners;
  for (int i = 0; i < threads; ++i)
    spinners.emplace_back([&stop] {
      // Integer work that the compiler cannot drop, checking the flag now
      // and then only.
      volatile unsigned long sink = 0;
      while (!stop.load(std::memory_order_relaxed))
        for (unsigned long j = 0; j < 100000; ++j) sink = sink * 31 + j;
    });
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  stop = true;
  for (auto& t : spinners) t.join();
  return 0;
}
