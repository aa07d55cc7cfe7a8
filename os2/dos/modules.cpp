// Modules: DosLoadModule finds NAME.dll in the program's directory, then along
// the LIBPATH of CONFIG.SYS, and loads it with dlopen. A module file loaded
// twice keeps one handle and counts its loads. Handle 0 is the program.
//
// Return codes: a module file that is found nowhere gives 2 (file not found),
// as OS/2 does; a module that loads but needs another shared object that is
// missing gives 126 with that object's name in the caller's buffer; a file
// that is not a loadable module gives 11; a module that needs a symbol nobody
// provides gives 127.
#include <dlfcn.h>
#include <link.h>
#include <os2.h>
#include <os2layer.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "dirsearch.h"
#include "threads.h"

namespace os2dos {
namespace {

struct Module {
  std::string hostPath;  // resolved, no symbolic links
  void* native = nullptr;
  ULONG loads = 0;
};

struct Modules {
  std::mutex mutex;
  std::map<HMODULE, Module> byHandle;
};

Modules& Mods() {
  static auto* modules = new Modules;
  return *modules;
}

// Copies text into the caller's failure buffer, cut to fit with its NUL.
void ReportName(PSZ buffer, ULONG size, std::string_view text) {
  if (!buffer || size == 0) return;
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// The path with symbolic links resolved, so that one file has one name.
std::string Resolved(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
  return real ? std::string(real.get()) : path;
}

bool IsPathName(std::string_view name) { return name.find_first_of("\\/:") != name.npos; }

APIRET LocateModule(std::string_view name, std::string& host) {
  std::string file(name);
  if (!HasExtension(file)) file += ".dll";
  if (IsPathName(name)) {
    APIRET rc = os2layer::HostPathFromOs2(file, os2layer::Lookup::Existing, host);
    return rc == ERROR_PATH_NOT_FOUND ? rc : (rc == NO_ERROR ? rc : ERROR_FILE_NOT_FOUND);
  }
  host = FindFileCaseBlind(os2layer::ProgramHostDir(), file);
  if (!host.empty()) return NO_ERROR;
  for (const std::string& dir : os2layer::ConfigLibPath()) {
    std::string hostDir;
    if (os2layer::HostPathFromOs2(dir, os2layer::Lookup::Existing, hostDir) != NO_ERROR) continue;
    host = FindFileCaseBlind(hostDir, file);
    if (!host.empty()) return NO_ERROR;
  }
  return ERROR_FILE_NOT_FOUND;
}

// Turns dlopen's message into a return code and the name to report.
APIRET LoadFailure(const char* message, std::string& failing) {
  std::string text = message ? message : "";
  const std::string missing = ": cannot open shared object file";
  if (size_t at = text.find(missing); at != std::string::npos) {
    failing = text.substr(0, at);
    return ERROR_MOD_NOT_FOUND;
  }
  if (text.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
  return ERROR_BAD_FORMAT;
}

HMODULE FindLoaded(const Modules& mods, const std::string& hostPath) {
  for (const auto& [handle, mod] : mods.byHandle)
    if (mod.hostPath == hostPath) return handle;
  return 0;
}

HMODULE FreeHandle(const Modules& mods) {
  HMODULE handle = 1;
  for (const auto& entry : mods.byHandle) {
    if (entry.first != handle) break;
    ++handle;
  }
  return handle;
}

void* ProgramHandle() {
  static void* self = dlopen(nullptr, RTLD_LAZY);
  return self;
}

// True when sym lies in the module itself, not in one it depends on.
bool DefinedIn(void* native, void* sym) {
  link_map* own = nullptr;
  if (dlinfo(native, RTLD_DI_LINKMAP, &own) != 0 || !own) return false;
  Dl_info info;
  link_map* where = nullptr;
  if (!dladdr1(sym, &info, reinterpret_cast<void**>(&where), RTLD_DL_LINKMAP)) return false;
  return where == own;
}

std::string Stem(std::string_view name) {
  size_t slash = name.find_last_of("\\/:");
  if (slash != name.npos) name = name.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != name.npos && os2layer::EqualCaseBlind(name.substr(dot), ".dll"))
    name = name.substr(0, dot);
  return std::string(name);
}

}  // namespace
}  // namespace os2dos

namespace os2layer {

void* ModuleNativeHandle(HMODULE hmod) {
  if (hmod == 0) return os2dos::ProgramHandle();
  auto& mods = os2dos::Mods();
  std::lock_guard lock(mods.mutex);
  auto it = mods.byHandle.find(hmod);
  return it == mods.byHandle.end() ? nullptr : it->second.native;
}

}  // namespace os2layer

extern "C" {

APIRET DosLoadModule(PSZ pszName, ULONG cbName, PCSZ pszModname, PHMODULE phmod) {
  os2layer::CheckPoint();
  if (!pszModname || !*pszModname || !phmod) return ERROR_INVALID_PARAMETER;
  try {
    std::string host;
    APIRET rc = os2dos::LocateModule(pszModname, host);
    if (rc != NO_ERROR) {
      os2dos::ReportName(pszName, cbName, pszModname);
      return rc;
    }
    host = os2dos::Resolved(host);

    auto& mods = os2dos::Mods();
    {
      std::lock_guard lock(mods.mutex);
      if (HMODULE known = os2dos::FindLoaded(mods, host)) {
        ++mods.byHandle[known].loads;
        *phmod = known;
        return NO_ERROR;
      }
    }
    // Not under the lock: the module's initialisation may load modules itself.
    void* native = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    os2layer::CheckPoint();
    if (!native) {
      std::string failing = pszModname;
      rc = os2dos::LoadFailure(dlerror(), failing);
      os2dos::ReportName(pszName, cbName, failing);
      return rc;
    }
    std::lock_guard lock(mods.mutex);
    if (HMODULE known = os2dos::FindLoaded(mods, host)) {
      dlclose(native);  // another thread loaded it meanwhile; the library counts both
      ++mods.byHandle[known].loads;
      *phmod = known;
      return NO_ERROR;
    }
    HMODULE handle = os2dos::FreeHandle(mods);
    mods.byHandle[handle] = os2dos::Module{host, native, 1};
    *phmod = handle;
    return NO_ERROR;
  } catch (const os2dos::ThreadKilled&) {
    throw;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN* ppfn) {
  os2layer::CheckPoint();
  if (!ppfn) return ERROR_INVALID_PARAMETER;
  // Shared objects export by name only.
  if (ordinal != 0) return ERROR_INVALID_ORDINAL;
  if (!pszName || !*pszName) return ERROR_INVALID_PARAMETER;
  void* native = os2layer::ModuleNativeHandle(hmod);
  if (!native) return ERROR_INVALID_HANDLE;
  dlerror();
  void* sym = dlsym(native, pszName);
  if (!sym || (hmod != 0 && !os2dos::DefinedIn(native, sym))) return ERROR_PROC_NOT_FOUND;
  *ppfn = reinterpret_cast<PFN>(sym);
  return NO_ERROR;
}

APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch) {
  os2layer::CheckPoint();
  if (!pch) return ERROR_INVALID_PARAMETER;
  try {
    std::string os2;
    if (hmod == 0) {
      os2 = os2layer::ProgramOs2Path();
    } else {
      std::string host;
      {
        auto& mods = os2dos::Mods();
        std::lock_guard lock(mods.mutex);
        auto it = mods.byHandle.find(hmod);
        if (it == mods.byHandle.end()) return ERROR_INVALID_HANDLE;
        host = it->second.hostPath;
      }
      APIRET rc = os2layer::Os2PathFromHost(host, os2);
      if (rc != NO_ERROR) return rc;
    }
    // The name is refused, not cut, when it does not fit with its NUL.
    if (os2.size() + 1 > cbName) return ERROR_INSUFFICIENT_BUFFER;
    std::memcpy(pch, os2.c_str(), os2.size() + 1);
    return NO_ERROR;
  } catch (const os2dos::ThreadKilled&) {
    throw;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

APIRET DosQueryModuleHandle(PCSZ pszModname, PHMODULE phmod) {
  os2layer::CheckPoint();
  if (!pszModname || !*pszModname || !phmod) return ERROR_INVALID_PARAMETER;
  try {
    std::string_view name(pszModname);
    std::string host;
    if (os2dos::IsPathName(name)) {
      std::string file(name);
      if (!os2dos::HasExtension(file)) file += ".dll";
      if (os2layer::HostPathFromOs2(file, os2layer::Lookup::Existing, host) != NO_ERROR)
        return ERROR_MOD_NOT_FOUND;
      host = os2dos::Resolved(host);
    }
    std::string stem = os2dos::Stem(name);
    auto& mods = os2dos::Mods();
    std::lock_guard lock(mods.mutex);
    for (const auto& [handle, mod] : mods.byHandle) {
      bool match = host.empty() ? os2layer::EqualCaseBlind(os2dos::Stem(mod.hostPath), stem)
                                : mod.hostPath == host;
      if (match) {
        *phmod = handle;
        return NO_ERROR;
      }
    }
    return ERROR_MOD_NOT_FOUND;
  } catch (const os2dos::ThreadKilled&) {
    throw;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

APIRET DosFreeModule(HMODULE hmod) {
  os2layer::CheckPoint();
  void* native = nullptr;
  {
    auto& mods = os2dos::Mods();
    std::lock_guard lock(mods.mutex);
    auto it = mods.byHandle.find(hmod);
    if (it == mods.byHandle.end()) return ERROR_INVALID_HANDLE;
    if (--it->second.loads > 0) return NO_ERROR;
    native = it->second.native;
    mods.byHandle.erase(it);
  }
  dlclose(native);
  return NO_ERROR;
}

}  // extern "C"
