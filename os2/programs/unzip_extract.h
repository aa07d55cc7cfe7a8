// Extraction for unzip.exe. A member that names one archive entry exactly is
// written by us below DIR (unzip streams its data with -p): '/' and '\' both
// separate directories, "..", "." and drive or root prefixes are dropped, and
// no symbolic link on the way is followed. Other member arguments are
// patterns and go to the host's unzip, which extracts below DIR itself.
#pragma once

#include <string>
#include <vector>

namespace unzipadapter {

struct Request {
  std::string archive;    // OS/2 path
  std::string directory;  // OS/2 path; empty: the current directory
  std::vector<std::string> members;
  std::vector<std::string> options;  // passed to the host's unzip for patterns
  std::string password;              // -P, empty when not given
};

// Returns unzip's result code (0 success, 1 warnings, 11 nothing matched, ...).
int Extract(const Request& request);

}  // namespace unzipadapter
