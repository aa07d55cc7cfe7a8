// The environment as the program sees it: host variables whose values are
// host paths or path lists appear with OS/2 paths and ';' separators, and the
// SET statements of the boot drive's CONFIG.SYS add theirs.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "config.h"

namespace {

struct ConfigSys {
  std::vector<std::pair<std::string, std::string>> sets;  // SET NAME=VALUE
  std::string libpath;
};

std::string Trim(std::string s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  size_t b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

ConfigSys ReadConfigSys() {
  ConfigSys cfg;
  std::string host;
  std::string name = std::string(1, os2layer::BootDrive()) + ":\\CONFIG.SYS";
  if (os2layer::HostPathFromOs2(name, os2layer::Lookup::Existing, host) != NO_ERROR) return cfg;
  std::ifstream in(host, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    std::string upper = os2layer::UpperCase(line);
    if (upper.rfind("SET ", 0) == 0) {
      std::string rest = Trim(line.substr(4));
      size_t eq = rest.find('=');
      if (eq != std::string::npos && eq > 0)
        cfg.sets.emplace_back(os2layer::UpperCase(Trim(rest.substr(0, eq))), rest.substr(eq + 1));
    } else if (upper.rfind("LIBPATH", 0) == 0) {
      size_t eq = line.find('=');
      if (eq != std::string::npos && Trim(upper.substr(0, eq)) == "LIBPATH")
        cfg.libpath = line.substr(eq + 1);
    }
  }
  return cfg;
}

std::vector<std::string> SplitList(const std::string& list, char sep) {
  std::vector<std::string> parts;
  std::stringstream ss(list);
  for (std::string p; std::getline(ss, p, sep);)
    if (!Trim(p).empty()) parts.push_back(Trim(p));
  return parts;
}

// A host value that is an absolute path or a ':'-separated list of them
// becomes the same in OS/2 form; anything else stays as it is.
std::string Os2FormOfHostValue(const std::string& value) {
  if (value.empty() || value[0] != '/') return value;
  std::vector<std::string> parts = SplitList(value, ':');
  for (auto& p : parts)
    if (p[0] != '/') return value;
  std::string out;
  for (auto& p : parts) {
    std::string os2;
    if (os2layer::Os2PathFromHost(p, os2) != NO_ERROR) continue;
    if (!out.empty()) out += ';';
    out += os2;
  }
  return out.empty() ? value : out;
}

bool IsPathListName(const std::string& upperName) {
  for (const char* n : {"PATH", "DPATH", "LIBPATH", "HELP", "BOOKSHELF", "INCLUDE", "LIB"})
    if (upperName == n) return true;
  return false;
}

}  // namespace

namespace os2layer {

std::vector<std::string> ConfigLibPath() { return SplitList(ReadConfigSys().libpath, ';'); }

bool Os2EnvValue(std::string_view name, std::string& value) {
  std::string key(name);
  if (key.empty()) return false;
  std::string upper = UpperCase(key);
  const char* host = getenv(key.c_str());
  ConfigSys cfg = ReadConfigSys();
  const std::string* configured = nullptr;
  for (auto& [n, v] : cfg.sets)
    if (n == upper) configured = &v;
  if (!host && !configured) return false;
  if (!host) {
    value = *configured;
  } else if (!configured) {
    value = Os2FormOfHostValue(host);
  } else if (IsPathListName(upper)) {
    value = *configured;
    if (!value.empty() && value.back() != ';') value += ';';
    value += Os2FormOfHostValue(host);
  } else {
    value = Os2FormOfHostValue(host);
  }
  return true;
}

}  // namespace os2layer

extern "C" {

APIRET DosScanEnv(PCSZ pszName, PCSZ* ppszValue) {
  os2layer::CheckPoint();
  if (!pszName || !ppszValue) return ERROR_INVALID_PARAMETER;
  std::string value;
  if (!os2layer::Os2EnvValue(pszName, value)) return ERROR_ENVVAR_NOT_FOUND;
  // The answer stays valid for the life of the process, as callers keep it.
  static std::mutex m;
  static std::set<std::string> values;
  std::lock_guard lock(m);
  *ppszValue = values.insert(value).first->c_str();
  return NO_ERROR;
}

APIRET DosSearchPath(ULONG flag, PCSZ pszPathOrName, PCSZ pszFilename, PBYTE pBuf, ULONG cbBuf) {
  os2layer::CheckPoint();
  if (!pszPathOrName || !pszFilename || !*pszFilename || !pBuf) return ERROR_INVALID_PARAMETER;
  std::string list = pszPathOrName;
  if (flag & SEARCH_ENVIRONMENT) {
    if (!os2layer::Os2EnvValue(pszPathOrName, list)) return ERROR_ENVVAR_NOT_FOUND;
  }
  std::vector<std::string> dirs = SplitList(list, ';');
  if (flag & SEARCH_CUR_DIRECTORY) dirs.insert(dirs.begin(), ".");
  for (auto& dir : dirs) {
    std::string candidate = dir;
    if (candidate.back() != '\\' && candidate.back() != '/' && candidate.back() != ':')
      candidate += '\\';
    candidate += pszFilename;
    std::string host, abs;
    // Unreachable entries of the list (no medium, network errors) are passed over.
    if (os2layer::HostPathFromOs2(candidate, os2layer::Lookup::Existing, host) != NO_ERROR)
      continue;
    if (os2layer::Os2PathFromHost(host, abs) != NO_ERROR &&
        os2layer::AbsoluteOs2Path(candidate, abs) != NO_ERROR)
      continue;
    if (abs.size() + 1 > cbBuf) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(pBuf, abs.c_str(), abs.size() + 1);
    return NO_ERROR;
  }
  return ERROR_FILE_NOT_FOUND;
}

}  // extern "C"
