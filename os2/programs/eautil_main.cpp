// EAUTIL: carries a file's extended attributes through a file of their own.
//
//   EAUTIL FILE EAFILE [/S] [/P]     split: write every attribute of FILE into
//                                    EAFILE (replacing it); without /P they are
//                                    then removed from FILE
//   EAUTIL FILE EAFILE /J [/O] [/P]  join: set every attribute of EAFILE on
//                                    FILE; /O overwrites attributes of the same
//                                    name (without it they are refused);
//                                    without /P EAFILE is deleted afterwards
//
// Result 0 on success; 1 with a message on a failure (also when the target's
// file system holds no extended attributes); 2 for a usage error.
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "ea_file.h"
#include "program_support.h"

namespace {

constexpr const char* kProgram = "EAUTIL";
constexpr int kFailed = 1;
constexpr int kUsage = 2;

struct Options {
  bool join = false, preserve = false, overwrite = false;
  std::string file, eaFile;
};

int Usage(const std::string& why) {
  programs::Complain(kProgram, why + "\nusage: EAUTIL FILE EAFILE [/S | /J] [/P] [/O]");
  return kUsage;
}

int Split(const Options& o) {
  std::string host, eaHost, error;
  if (programs::HostPathExisting(o.file, host) != NO_ERROR) {
    programs::Complain(kProgram, "file not found: " + o.file);
    return kFailed;
  }
  if (programs::HostPathForOutput(o.eaFile, eaHost) != NO_ERROR) {
    programs::Complain(kProgram, "cannot use the path " + o.eaFile);
    return kFailed;
  }
  std::vector<eafile::Attribute> attributes;
  if (!eafile::ReadAttributes(host, attributes, error) ||
      !eafile::SaveFile(eaHost, eafile::Encode(attributes), error) ||
      (!o.preserve && !eafile::RemoveAttributes(host, attributes, error))) {
    programs::Complain(kProgram, error);
    return kFailed;
  }
  return 0;
}

int Join(const Options& o) {
  std::string host, eaHost, data, error;
  if (programs::HostPathExisting(o.file, host) != NO_ERROR) {
    programs::Complain(kProgram, "file not found: " + o.file);
    return kFailed;
  }
  if (programs::HostPathExisting(o.eaFile, eaHost) != NO_ERROR) {
    programs::Complain(kProgram, "extended attribute file not found: " + o.eaFile);
    return kFailed;
  }
  std::vector<eafile::Attribute> attributes;
  if (!eafile::LoadFile(eaHost, data, error) || !eafile::Decode(data, attributes, error) ||
      !eafile::WriteAttributes(host, attributes, o.overwrite, error)) {
    programs::Complain(kProgram, o.eaFile + ": " + error);
    return kFailed;
  }
  if (!o.preserve && unlink(eaHost.c_str()) != 0) {
    programs::Complain(kProgram, "cannot delete " + o.eaFile);
    return kFailed;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Options o;
    for (const auto& a : programs::TailArguments(argc, argv)) {
      if (a.size() == 2 && a[0] == '/') {
        switch (std::toupper(static_cast<unsigned char>(a[1]))) {
          case 'S':
            o.join = false;
            continue;
          case 'J':
            o.join = true;
            continue;
          case 'P':
            o.preserve = true;
            continue;
          case 'O':
            o.overwrite = true;
            continue;
          default:
            return Usage("unknown option " + a);
        }
      }
      if (o.file.empty()) {
        o.file = a;
      } else if (o.eaFile.empty()) {
        o.eaFile = a;
      } else {
        return Usage("too many names: " + a);
      }
    }
    if (o.file.empty() || o.eaFile.empty()) return Usage("a file and an attribute file are needed");
    return o.join ? Join(o) : Split(o);
  } catch (...) {
    programs::Complain(kProgram, "out of memory");
    return kFailed;
  }
}
