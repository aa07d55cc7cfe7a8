// assocrun.exe PATH: opens a file with the desktop's associated application
// and returns at once (the application runs on its own, in a session of its
// own). The opener is $DELVIX_OPENER when set (a host program that receives
// the host path as its only argument), else xdg-open.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host_spawn.h"
#include "program_support.h"

namespace {
constexpr const char* kProgram = "assocrun";
}  // namespace

int main(int argc, char** argv) {
  try {
    std::string path = programs::TailAsOnePath(argc, argv);
    if (path.empty()) {
      programs::Complain(kProgram, "usage: assocrun PATH");
      return 1;
    }
    std::string host;
    if (programs::HostPathExisting(path, host) != NO_ERROR) {
      programs::Complain(kProgram, "file not found: " + path);
      return 2;
    }
    const char* configured = std::getenv("DELVIX_OPENER");
    std::string opener = hostspawn::FindOnPath(configured && *configured ? configured : "xdg-open");
    if (opener.empty()) {
      programs::Complain(kProgram, "no opener found (xdg-open is missing)");
      return 1;
    }
    int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    hostspawn::Options options;
    options.stdinFd = devnull;
    options.newSession = true;
    pid_t pid = hostspawn::Spawn({opener, host}, options);
    if (devnull >= 0) close(devnull);
    if (pid < 0) {
      programs::Complain(kProgram, "cannot start " + opener);
      return 1;
    }
    return 0;
  } catch (...) {
    programs::Complain(kProgram, "out of memory");
    return 1;
  }
}
