// zip.exe: the host's Info-ZIP zip behind OS/2 paths, with its arguments and
// result codes unchanged (12: nothing to do).
//
// Drive paths become host paths; relative paths get '/' separators. With -d,
// -f and -u the names are member paths, never patterns: each is handed over
// as the stored name of the member it names ('\' and '/' alike) with
// wildcard characters escaped, so that "a[1]*.txt" deletes or freshens that
// member alone, and a member that is gone matches nothing.
#include <set>
#include <string>
#include <vector>

#include "host_spawn.h"
#include "program_support.h"
#include "zip_directory.h"

namespace {

constexpr const char* kProgram = "zip";
constexpr const char* kHostZip = "/usr/bin/zip";
constexpr int kZipParameterError = 16;
constexpr int kZipSystemError = 18;

const std::set<std::string> kOptionsWithValue = {"-b", "-n",  "-t",  "-tt", "-P",  "-Z", "-s",
                                                 "-O", "-sp", "-sb", "-la", "-lf", "-ds"};
const std::set<std::string> kOptionsWithPath = {"-b", "-O", "-lf"};

}  // namespace

int main(int argc, char** argv) {
  try {
    std::vector<std::string> args = programs::TailArguments(argc, argv);
    std::vector<std::string> hostArgs{kHostZip};
    std::string archive;
    size_t firstName = args.size();
    bool memberMode = false;  // names refer to members already in the archive
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a.size() > 1 && a[0] == '-') {
        if (a == "-d" || a == "-f" || a == "-u" || a == "-FS") memberMode = true;
        hostArgs.push_back(a);
        if (kOptionsWithValue.count(a) && i + 1 < args.size()) {
          ++i;
          hostArgs.push_back(kOptionsWithPath.count(a) ? programs::HostArgument(args[i], true)
                                                       : args[i]);
        }
        continue;
      }
      archive = a;
      firstName = i + 1;
      break;
    }
    if (archive.empty()) {
      programs::Complain(kProgram, "usage: zip [options] ARCHIVE [NAME...]");
      return kZipParameterError;
    }
    std::string hostArchive;
    if (programs::IsDrivePath(archive) || archive.find('\\') != std::string::npos) {
      if (programs::HostPathForOutput(archive, hostArchive) != NO_ERROR) {
        programs::Complain(kProgram, "cannot use the archive path " + archive);
        return kZipParameterError;
      }
    } else {
      hostArchive = archive;
    }
    hostArgs.push_back(hostArchive);

    std::vector<ziparchive::Entry> entries;
    std::string error;
    if (memberMode) ziparchive::ReadDirectory(hostArchive, entries, error);  // none: names as given
    bool patternsOnly = false;  // after -x or -i everything is a pattern
    for (size_t i = firstName; i < args.size(); ++i) {
      const std::string& name = args[i];
      if (name == "-x" || name == "-i") {
        patternsOnly = true;
        hostArgs.push_back(name);
        continue;
      }
      if (memberMode && !patternsOnly && !programs::IsDrivePath(name)) {
        // A member path, never a pattern: a member that is gone must not
        // make zip delete or freshen others whose names it would match.
        std::string key = ziparchive::DisplayName(name);
        std::string stored = programs::HostArgument(name, true);
        for (const auto& e : entries)
          if (ziparchive::DisplayName(e.storedName) == key) stored = e.storedName;
        hostArgs.push_back(ziparchive::EscapeWildcards(stored));
        continue;
      }
      hostArgs.push_back(programs::HostArgument(name, true));
    }
    pid_t pid = hostspawn::Spawn(hostArgs, {});
    if (pid < 0) {
      programs::Complain(kProgram, std::string("cannot start ") + kHostZip);
      return kZipSystemError;
    }
    return hostspawn::Wait(pid);
  } catch (...) {
    programs::Complain(kProgram, "out of memory");
    return kZipSystemError;
  }
}
