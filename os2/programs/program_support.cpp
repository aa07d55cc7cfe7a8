/*
 * Turns a program's command tail into arguments and OS/2 paths into host paths, and prints error
 * messages. Splitting is left to cmdsyntax, and drives and path lookup to os2layer; the code here
 * adds the fallbacks, for tails with unquoted blanks and for output paths whose directories are
 * missing. The quiet flag is state shared by the whole process.
 */
#include "program_support.h"

#include <unistd.h>

#include <cctype>
#include <string>

#include "cmd_syntax.h"

namespace programs {

std::string TailText(int argc, char** argv) { return os2layer::CommandTail(argc, argv); }

std::vector<std::string> TailArguments(int argc, char** argv) {
  return cmdsyntax::SplitArguments(TailText(argc, argv));
}

std::string TailAsOnePath(int argc, char** argv) {
  std::string tail = TailText(argc, argv);
  auto args = cmdsyntax::SplitArguments(tail);
  if (args.size() <= 1) return args.empty() ? std::string() : args[0];
  // Cut from the raw tail and not joined from the words, so inner runs of blanks survive: "  my
  // file.txt " gives "my  file.txt".
  size_t first = tail.find_first_not_of(" \t\r\n");
  size_t last = tail.find_last_not_of(" \t\r\n");
  return tail.substr(first, last - first + 1);
}

bool IsDrivePath(std::string_view text) {
  if (text.size() < 2 || text[1] != ':' || !std::isalpha(static_cast<unsigned char>(text[0])))
    return false;
  // A drive-relative form such as "C:foo" is refused here.
  if (text.size() > 2 && text[2] != '\\' && text[2] != '/') return false;
  return os2layer::FindDrive(text[0]) != nullptr;
}

APIRET HostPathExisting(std::string_view os2path, std::string& host) {
  return os2layer::HostPathFromOs2(os2path, os2layer::Lookup::Existing, host);
}

APIRET HostPathForOutput(std::string_view os2path, std::string& host) {
  APIRET rc = os2layer::HostPathFromOs2(os2path, os2layer::Lookup::Parent, host);
  if (rc != ERROR_PATH_NOT_FOUND) return rc;
  // Walk up to the deepest directory that exists and keep the rest as written.
  std::string absolute;
  rc = os2layer::AbsoluteOs2Path(os2path, absolute);
  if (rc != NO_ERROR) return rc;
  std::string rest;
  std::string head = absolute;
  // Each turn moves the last component from head to rest. If only C:\a exists, C:\a\b\c first
  // leaves rest "c", then "b/c", and the result is the host path of C:\a plus "/b/c".
  while (true) {
    size_t cut = head.find_last_of('\\');
    if (cut == std::string::npos || cut < 2) return ERROR_PATH_NOT_FOUND;
    std::string component = head.substr(cut + 1);
    rest = rest.empty() ? component : component + "/" + rest;
    head.erase(cut);
    // A bare "C:" needs its backslash back to name the root directory.
    std::string base = head.size() == 2 ? head + "\\" : head;
    if (os2layer::HostPathFromOs2(base, os2layer::Lookup::Existing, host) == NO_ERROR) {
      if (host.empty() || host.back() != '/') host += '/';
      host += rest;
      return NO_ERROR;
    }
  }
}

std::string HostArgument(std::string_view arg, bool relativeSlashes) {
  if (IsDrivePath(arg)) {
    std::string host;
    if (HostPathForOutput(arg, host) == NO_ERROR) return host;
    // A drive path that cannot be mapped is passed on as given, and no error is reported.
    return std::string(arg);
  }
  std::string out(arg);
  // Arguments starting with '-' are taken as switches and keep their backslashes.
  if (relativeSlashes && !out.empty() && out[0] != '-')
    for (char& c : out)
      if (c == '\\') c = '/';
  return out;
}

namespace {
bool Quiet = false;
}  // namespace

void SetQuiet(bool quiet) { Quiet = quiet; }

void Complain(std::string_view program, std::string_view message) {
  if (Quiet) return;
  std::string line = std::string(program) + ": " + std::string(message) + "\n";
  ssize_t ignored = write(2, line.data(), line.size());
  (void)ignored;
}

}  // namespace programs
