// A stand-in for a terminal emulator or file manager in the tests: appends
// its arguments (one per line, after "argv:"), the layer's command tail
// variable and its working directory to $RECORDER_LOG, then exits with
// $RECORDER_EXIT (0 when unset).
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
  const char* log = getenv("RECORDER_LOG");
  if (log) {
    std::ofstream out(log, std::ios::app);
    out << "argv:\n";
    for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    const char* tail = getenv("DELVIX_COMMAND_TAIL");
    out << "tail:" << (tail ? tail : "(unset)") << '\n';
    out << "end\n";
  }
  const char* code = getenv("RECORDER_EXIT");
  return code ? atoi(code) : 0;
}
