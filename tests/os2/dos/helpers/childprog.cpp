// A host program that the DosExecPgm tests start:
//   childprog exit N            ends with exit code N
//   childprog sleep MS [N]      sleeps, then ends with N (default 0)
//   childprog segv              ends by a segmentation fault
//   childprog args FILE ...     writes each further argument on a line of FILE
//   childprog env NAME FILE     writes the value of NAME (or "<unset>") to FILE
//   childprog tree FILE         starts a grandchild that sleeps, writes its pid
//                               to FILE, then sleeps itself
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  std::string what = argc > 1 ? argv[1] : "";
  if (what == "exit" && argc > 2) return std::atoi(argv[2]);
  if (what == "sleep" && argc > 2) {
    usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);
    return argc > 3 ? std::atoi(argv[3]) : 0;
  }
  if (what == "segv") {
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
  }
  if (what == "args" && argc > 2) {
    std::ofstream out(argv[2]);
    for (int i = 3; i < argc; ++i) out << argv[i] << '\n';
    return 0;
  }
  if (what == "env" && argc > 3) {
    const char* value = getenv(argv[2]);
    std::ofstream(argv[3]) << (value ? value : "<unset>");
    return 0;
  }
  if (what == "tree" && argc > 2) {
    pid_t grandchild = fork();
    if (grandchild == 0) {
      sleep(30);
      _exit(0);
    }
    std::ofstream(argv[2]) << grandchild;
    sleep(30);
    return 0;
  }
  return 100;
}
