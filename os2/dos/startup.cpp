// A program of this platform sees its own path as an OS/2 path in argv[0],
// as the system's loader gives it. The C library hands the argument vector to
// the initialisers of shared libraries; replacing the pointer here changes
// what main receives.
#include <os2layer.h>

#include <string>

namespace {

__attribute__((constructor)) void ShowProgramPathAsOs2(int argc, char** argv, char**) {
  if (argc < 1 || !argv || !argv[0]) return;
  static std::string path = os2layer::ProgramOs2Path();
  if (!path.empty()) argv[0] = path.data();
}

}  // namespace
