/*
 * Finds the user's home, data, configuration, desktop and menu directories and creates directory
 * trees on demand. An absolute environment value wins; otherwise the path is built on HomeDir(),
 * except that the desktop first tries user-dirs.dirs under ConfigHome(). An empty string is the
 * internal sign for "not set", which moves a lookup on to its next source.
 */
#include "desktop_dirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace os2wp {
namespace {

std::string AbsoluteEnv(const char* name) {
  const char* value = getenv(name);
  // Relative values are invalid by the base directory rules and are ignored.
  return value && value[0] == '/' ? std::string(value) : std::string();
}

// XDG_DESKTOP_DIR="$HOME/Desktop" from user-dirs.dirs; empty when absent.
std::string UserDirsDesktop() {
  std::ifstream in(ConfigHome() + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
    if (line.compare(0, kKey.size(), kKey) != 0) continue;
    std::string value = line.substr(kKey.size());
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
    value = value.substr(1, value.size() - 2);
    // With HomeDir() giving "/home/u", "$HOME/Desktop" becomes "/home/u/Desktop". Other relative
    // text fails the check below.
    if (value.compare(0, 5, "$HOME") == 0) value = HomeDir() + value.substr(5);
    if (value.empty() || value[0] != '/') return {};
    return value;
  }
  return {};
}

}  // namespace

std::string HomeDir() {
  if (std::string home = AbsoluteEnv("HOME"); !home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string DataHome() {
  std::string dir = AbsoluteEnv("XDG_DATA_HOME");
  return dir.empty() ? HomeDir() + "/.local/share" : dir;
}

std::string ConfigHome() {
  std::string dir = AbsoluteEnv("XDG_CONFIG_HOME");
  return dir.empty() ? HomeDir() + "/.config" : dir;
}

std::string DesktopDir() {
  if (std::string dir = AbsoluteEnv("XDG_DESKTOP_DIR"); !dir.empty()) return dir;
  if (std::string dir = UserDirsDesktop(); !dir.empty()) return dir;
  return HomeDir() + "/Desktop";
}

std::string ApplicationsDir() { return DataHome() + "/applications"; }

bool MakeDirs(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  // For "/a" the slash is at 0, which ends the recursion at the root. Parents get 0755; only the
  // last component gets the caller's mode.
  if (slash != std::string::npos && slash > 0 && !MakeDirs(path.substr(0, slash), 0755))
    return false;
  // EEXIST counts as success because another process may create the directory after the stat
  // above.
  return mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

}  // namespace os2wp
