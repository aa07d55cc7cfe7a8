/*
 * Finds a regular file in one host directory, trying the exact spelling before a case-blind scan,
 * and separately tests whether a name has an extension.
 */
#include "dirsearch.h"

#include <dirent.h>
#include <os2layer.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os2dos {
namespace {

bool Usable(const std::string& path, bool executable) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return !executable || access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindFileCaseBlind(const std::string& hostDir, std::string_view name, bool executable) {
  if (name.empty() || name.find('/') != std::string_view::npos) return {};
  // Keeps the root from producing "//name".
  std::string base = hostDir == "/" ? "" : hostDir;
  std::string exact = base + "/" + std::string(name);
  if (Usable(exact, executable)) return exact;
  DIR* dir = opendir(hostDir.c_str());
  if (!dir) return {};
  std::string found;
  while (dirent* entry = readdir(dir)) {
    // A match that is not usable does not end the scan; among several usable spellings, the first
    // that readdir returns wins.
    if (!os2layer::EqualCaseBlind(entry->d_name, name)) continue;
    std::string candidate = base + "/" + entry->d_name;
    if (Usable(candidate, executable)) {
      found = candidate;
      break;
    }
  }
  closedir(dir);
  return found;
}

bool HasExtension(std::string_view name) {
  size_t last = name.find_last_of("\\/:");
  std::string_view leaf = last == std::string_view::npos ? name : name.substr(last + 1);
  size_t dot = leaf.rfind('.');
  // ".profile" and "name." count as having no extension; "a.b" has one.
  return dot != std::string_view::npos && dot > 0 && dot + 1 < leaf.size();
}

}  // namespace os2dos
