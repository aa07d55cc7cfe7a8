// Starting the layer's programs from a test the way the program starts them:
// through DosExecPgm with an argument block, optionally with standard input
// taken from a host file.
#pragma once

#include <fcntl.h>
#include <os2.h>
#include <unistd.h>

#include <string>

namespace layertest {

// Runs "program tail" synchronously; the program's result code, or -1 when it
// could not be started.
inline int Run(const std::string& program, const std::string& tail,
               const std::string& stdinHost = "") {
  std::string block = program;
  block += '\0';
  block += tail;
  block += '\0';
  block += '\0';
  int savedIn = -1;
  if (!stdinHost.empty()) {
    int fd = open(stdinHost.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    savedIn = dup(0);
    dup2(fd, 0);
    close(fd);
  }
  char failed[CCHMAXPATH] = "";
  RESULTCODES res{};
  APIRET rc =
      DosExecPgm(failed, sizeof failed, EXEC_SYNC, block.c_str(), nullptr, &res, program.c_str());
  if (savedIn >= 0) {
    dup2(savedIn, 0);
    close(savedIn);
  }
  if (rc != NO_ERROR || res.codeTerminate != TC_EXIT) return -1;
  return static_cast<int>(res.codeResult);
}

// Makes C:\ the current directory, where the children then start.
inline bool StandOnC() {
  return DosSetDefaultDisk(3) == NO_ERROR && DosSetCurrentDir("C:\\") == NO_ERROR;
}

// cmd.exe /C with the command line as the program writes it.
inline int Cmd(const std::string& line, const std::string& stdinHost = "") {
  return Run("cmd.exe", " /C " + line, stdinHost);
}

}  // namespace layertest
