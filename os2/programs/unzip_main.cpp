// unzip.exe on libzip, behind OS/2 paths; no host program runs.
//
//   unzip.exe -Z -l ARCHIVE        the long listing in the layout the program
//                                  reads (unzip_listing.h), a warning after
//                                  the entries, unzip's result codes
//   unzip.exe [-o] [-q] [-P PASSWORD] -d DIR ARCHIVE [MEMBER...]
//                                  extraction (unzip_extract.h); members are
//                                  exact names, never patterns or options
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "program_support.h"
#include "unzip_extract.h"

namespace {

constexpr const char* kProgram = "unzip";
constexpr int kSevereError = 3;
constexpr int kBadOptions = 10;

void WriteOut(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

int List(const std::string& archive) {
  std::string listing;
  int code = unzipadapter::List(archive, listing);
  WriteOut(listing);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // A file-size limit shows as a failed write, reported and cleaned up,
    // instead of ending the process half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args = programs::TailArguments(argc, argv);
    bool zipinfo = false;
    std::string directory, archive, password;
    std::vector<std::string> members;
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (archive.empty() && a.size() > 1 && a[0] == '-') {
        if (a == "-Z") {
          zipinfo = true;
        } else if (a == "-d" || a == "-P") {
          if (i + 1 >= args.size()) {
            programs::Complain(kProgram, "option " + a + " needs a value");
            return kBadOptions;
          }
          (a == "-d" ? directory : password) = args[++i];
        } else {
          if (a != "-l" && a != "-o" && a != "-q" && a != "-qq") {
            programs::Complain(kProgram, "unknown option " + a);
            return kBadOptions;
          }
        }
      } else if (archive.empty()) {
        archive = a;
      } else {
        members.push_back(a);
      }
    }
    if (archive.empty()) {
      programs::Complain(kProgram,
                         "usage: unzip -Z -l ARCHIVE | unzip [-d DIR] ARCHIVE [MEMBER...]");
      return kBadOptions;
    }
    if (zipinfo) return List(archive);
    unzipadapter::Request request;
    request.archive = archive;
    request.directory = directory;
    request.members = members;
    request.password = password;
    return unzipadapter::Extract(request);
  } catch (...) {
    programs::Complain(kProgram, "out of memory");
    return kSevereError;
  }
}
