// SETBOOT: restarts the emulated system, never the host. A restart request is
// recorded as one line in the prefix's "restart.log" (time, switch, drive);
// whoever runs the emulated system acts on it. The host is never restarted,
// shut down or signalled.
//
//   SETBOOT /IBD:X   restart from drive X
//   SETBOOT /B       restart from the boot drive
//   SETBOOT /Q       show the boot drive
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "program_support.h"

namespace {

constexpr const char* kProgram = "SETBOOT";
constexpr const char* kLogName = "restart.log";

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

int Record(const std::string& what, char drive) {
  std::string path = os2layer::PrefixDir() + "/" + kLogName;
  std::ofstream log(path, std::ios::app | std::ios::binary);
  std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  log << stamp << " " << what << " restart from drive " << drive << ":\n";
  log.flush();
  if (!log) {
    programs::Complain(kProgram, "cannot record the restart in " + path);
    return 1;
  }
  std::printf("The system restarts from drive %c: (recorded, the host is left alone).\n", drive);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    auto args = programs::TailArguments(argc, argv);
    if (args.empty()) {
      programs::Complain(kProgram, "usage: SETBOOT /IBD:X | /B | /Q");
      return 1;
    }
    for (auto arg : args) {
      while (!arg.empty() && arg.back() == '"') arg.pop_back();
      std::string option = Upper(arg);
      if (option.rfind("/IBD:", 0) == 0 && option.size() >= 6) {
        char drive = option[5];
        if (!os2layer::FindDrive(drive)) {
          programs::Complain(kProgram, std::string("drive ") + drive + ": does not exist");
          return 1;
        }
        return Record(option.substr(0, 6), drive);
      }
      if (option == "/B") return Record("/B", os2layer::BootDrive());
      if (option == "/Q") {
        std::printf("The boot drive is %c:.\n", os2layer::BootDrive());
        return 0;
      }
      programs::Complain(kProgram, "unknown option " + arg);
      return 1;
    }
    return 0;
  } catch (...) {
    programs::Complain(kProgram, "out of memory");
    return 1;
  }
}
