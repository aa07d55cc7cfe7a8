// The environment as the program sees it: host variables whose values are
// host paths or path lists appear with OS/2 paths and ';' separators, and the
// SET statements of the boot drive's CONFIG.SYS add theirs.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "config.h"
#include "dirsearch.h"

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

// The environment block in the program's view: the host's variables in
// their order, then the CONFIG.SYS SET variables the host does not have.
std::string EnvironmentBlock() {
  std::string block;
  std::set<std::string> seen;
  auto add = [&](const std::string& name) {
    std::string upper = os2layer::UpperCase(name);
    if (name.empty() || !seen.insert(upper).second) return;
    std::string value;
    if (!os2layer::Os2EnvValue(name, value)) return;
    block += name;
    block += '=';
    block += value;
    block += '\0';
  };
  for (char** env = environ; env && *env; ++env) {
    const char* equals = std::strchr(*env, '=');
    if (equals) add(std::string(*env, static_cast<size_t>(equals - *env)));
  }
  for (const auto& set : ReadConfigSys().sets) add(set.first);
  block += '\0';
  return block;
}

// The program path and an empty tail, as the process block carries them.
std::string CommandBlock() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string os2;
  if (n > 0) {
    exe[n] = '\0';
    if (os2layer::Os2PathFromHost(exe, os2) != NO_ERROR) os2.clear();
  }
  return os2 + '\0' + '\0';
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

APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib) {
  os2layer::CheckPoint();
  if (pptib) {
    thread_local TIB2 tib2{};
    thread_local TIB tib{};
    tib2.tib2_ultid = os2layer::CurrentTid();
    tib.tib_ptib2 = &tib2;
    tib.tib_ordinal = tib2.tib2_ultid;
    *pptib = &tib;
  }
  if (pppib) {
    // Blocks handed out stay valid for the life of the process; a call
    // after the host environment changed gets a new one.
    static std::mutex m;
    static std::deque<std::string> blocks;
    static std::string command = CommandBlock();
    static PIB pib{};
    std::lock_guard lock(m);
    std::string env = EnvironmentBlock();
    if (blocks.empty() || blocks.back() != env) blocks.push_back(std::move(env));
    pib.pib_ulpid = static_cast<ULONG>(getpid());
    pib.pib_ulppid = static_cast<ULONG>(getppid());
    pib.pib_pchcmd = command.data();
    pib.pib_pchenv = blocks.back().data();
    pib.pib_ultype = 3;  // a Presentation Manager process
    *pppib = &pib;
  }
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
  // A search along PATH finds the layer's own programs (zip.exe, e.exe, ...)
  // before the listed directories, as starting a program by name does.
  if ((flag & SEARCH_ENVIRONMENT) && os2layer::EqualCaseBlind(pszPathOrName, "PATH") &&
      std::strpbrk(pszFilename, "\\/:") == nullptr) {
    std::string host = os2dos::FindFileCaseBlind(os2layer::LayerProgramDir(), pszFilename, true);
    std::string abs;
    if (!host.empty() && (flag & SEARCH_CUR_DIRECTORY)) {
      std::string here;
      // The current directory still comes first.
      if (os2layer::HostPathFromOs2(std::string(".\\") + pszFilename, os2layer::Lookup::Existing,
                                    here) == NO_ERROR)
        host.clear();
    }
    if (!host.empty()) {
      // A program directory that no drive holds is named by the bare file
      // name, which starting the program resolves the same way.
      if (os2layer::Os2PathFromHost(host, abs) != NO_ERROR) abs = host.substr(host.rfind('/') + 1);
      if (abs.size() + 1 > cbBuf) return ERROR_BUFFER_OVERFLOW;
      std::memcpy(pBuf, abs.c_str(), abs.size() + 1);
      return NO_ERROR;
    }
  }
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
