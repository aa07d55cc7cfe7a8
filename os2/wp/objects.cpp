// Desktop objects: handles for paths and for the object ids the program
// uses, opening folders in the desktop's file manager, the delete command
// (into the trash) and program objects (desktop launchers).
//
// The file manager is DELVIX_FILE_MANAGER when set: a program and its
// arguments separated by blanks, where the argument %d stands for the folder
// and %v for the view ("icons", "details" or "tree"; folders open in the
// file manager's own view otherwise). Without it, xdg-open shows the folder.
#include <os2.h>
#include <os2layer.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "desktop_dirs.h"
#include "launcher.h"
#include "trash.h"

namespace os2wp {
namespace {

// A file manager that fails at once (no handler, no display) is reported.
constexpr int kOpenGraceMs = 300;

enum class Kind { Path, Desktop, Trash, Program };

struct Object {
  Kind kind = Kind::Path;
  std::string host;  // the path's host path, the launcher file of a program
};

std::mutex& TableLock() {
  static std::mutex m;
  return m;
}
std::map<HOBJECT, Object>& Objects() {
  static auto* objects = new std::map<HOBJECT, Object>;
  return *objects;
}
std::map<std::string, HOBJECT>& ByKey() {
  static auto* keys = new std::map<std::string, HOBJECT>;
  return *keys;
}
HOBJECT nextHandle = 0x10000;

// One handle per object for as long as the process runs.
HOBJECT HandleFor(Kind kind, const std::string& host) {
  std::string key = std::to_string(static_cast<int>(kind)) + ":" + host;
  std::lock_guard lock(TableLock());
  if (auto it = ByKey().find(key); it != ByKey().end()) return it->second;
  HOBJECT h = nextHandle++;
  Objects()[h] = {kind, host};
  ByKey()[key] = h;
  return h;
}

bool Lookup(HOBJECT h, Object& out) {
  std::lock_guard lock(TableLock());
  auto it = Objects().find(h);
  if (it == Objects().end()) return false;
  out = it->second;
  return true;
}

void Forget(HOBJECT h) {
  std::lock_guard lock(TableLock());
  auto it = Objects().find(h);
  if (it == Objects().end()) return;
  ByKey().erase(std::to_string(static_cast<int>(it->second.kind)) + ":" + it->second.host);
  Objects().erase(it);
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "KEY=VALUE;KEY=VALUE" with keys in upper case. A value runs to the next
// ';'; a literal ';' is written "^;" (as setup strings escape it).
std::vector<std::pair<std::string, std::string>> ParseSetup(std::string_view setup) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string item;
  auto flush = [&] {
    size_t eq = item.find('=');
    if (eq != std::string::npos && eq > 0)
      out.emplace_back(Upper(item.substr(0, eq)), item.substr(eq + 1));
    item.clear();
  };
  for (size_t i = 0; i < setup.size(); ++i) {
    if (setup[i] == '^' && i + 1 < setup.size() && setup[i + 1] == ';') {
      item += ';';
      ++i;
    } else if (setup[i] == ';') {
      flush();
    } else {
      item += setup[i];
    }
  }
  flush();
  return out;
}

std::string ViewName(ULONG view) {
  switch (view) {
    case OPEN_DETAILS:
      return "details";
    case OPEN_TREE:
      return "tree";
    default:
      return "icons";
  }
}

std::vector<std::string> FileManagerCommand(const std::string& target, ULONG view) {
  const char* configured = getenv("DELVIX_FILE_MANAGER");
  if (!configured || !*configured) return {"xdg-open", target};
  std::vector<std::string> argv;
  bool placed = false;
  std::string text = configured;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(" \t", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      std::string word = text.substr(start, end - start);
      if (word == "%d") {
        word = target;
        placed = true;
      } else if (word == "%v") {
        word = ViewName(view);
      }
      argv.push_back(word);
    }
    start = end + 1;
  }
  if (!placed) argv.push_back(target);
  return argv;
}

BOOL Start(const std::vector<std::string>& argv) {
  return os2layer::StartDetachedProgram(argv, {}, kOpenGraceMs) == NO_ERROR ? TRUE : FALSE;
}

BOOL Open(const std::string& folder, ULONG view) { return Start(FileManagerCommand(folder, view)); }

// The root directory of a drive is never deleted, as on the desktop.
bool IsDriveRoot(const std::string& host) {
  for (const os2layer::DriveInfo& d : os2layer::DriveTable())
    if (d.hostRoot == host) return true;
  return false;
}

// The launcher file of a program object id, when one was created.
std::string LauncherOf(const std::string& id) {
  std::string path = ApplicationsDir() + "/" + LauncherFileName(id);
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? path : std::string();
}

HOBJECT CreateProgram(PCSZ title, PCSZ setup, ULONG flags) {
  ProgramObject program;
  program.title = title ? title : "";
  std::string objectId;
  for (auto& [key, value] : ParseSetup(setup ? setup : "")) {
    std::string host;
    if (key == "EXENAME") {
      if (os2layer::HostPathFromOs2(value, os2layer::Lookup::Parent, host) != NO_ERROR) return 0;
      program.executable = host;
    } else if (key == "PARAMETERS") {
      program.arguments = os2layer::SplitCommandTail(value);
    } else if (key == "STARTUPDIR") {
      if (os2layer::HostPathFromOs2(value, os2layer::Lookup::Existing, host) != NO_ERROR) return 0;
      program.workingDir = host;
    } else if (key == "ICONFILE") {
      if (os2layer::HostPathFromOs2(value, os2layer::Lookup::Existing, host) == NO_ERROR)
        program.icon = host;
    } else if (key == "PROGTYPE") {
      std::string type = Upper(value);
      program.terminal = type != "PM" && type != "PROG_PM";
    } else if (key == "OBJECTID") {
      objectId = value;
    }
  }
  if (program.executable.empty()) return 0;
  if (program.title.empty())
    program.title = program.executable.substr(program.executable.rfind('/') + 1);
  // Without a working directory the program starts in its own directory.
  if (program.workingDir.empty())
    program.workingDir = program.executable.substr(0, program.executable.rfind('/'));
  program.identity = objectId.empty() ? program.title : objectId;
  std::vector<std::string> written;
  if (WriteLaunchers(program, flags == CO_FAILIFEXISTS, &written) != 0) return 0;
  return HandleFor(Kind::Program, written.front());
}

}  // namespace
}  // namespace os2wp

using namespace os2wp;

extern "C" {

HOBJECT WinQueryObject(PCSZ id) {
  os2layer::CheckPoint();
  if (!id || !*id) return 0;
  try {
    std::string name = id;
    if (name.front() == '<' && name.back() == '>') {
      std::string upper = Upper(name);
      if (upper == "<WP_DESKTOP>") return HandleFor(Kind::Desktop, DesktopDir());
      if (upper == "<XWP_TRASHCAN>" || upper == "<WP_TRASHCAN>")
        return HomeTrashUsable() ? HandleFor(Kind::Trash, HomeTrashDir()) : 0;
      std::string launcher = LauncherOf(name);
      return launcher.empty() ? 0 : HandleFor(Kind::Program, launcher);
    }
    std::string host;
    if (os2layer::HostPathFromOs2(name, os2layer::Lookup::Existing, host) != NO_ERROR) return 0;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return 0;
    return HandleFor(Kind::Path, host);
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;  // a killed thread unwinds through here
    return 0;
  }
}

BOOL WinOpenObject(HOBJECT h, ULONG view, BOOL fFlags) {
  (void)fFlags;  // a folder window of the file manager is always a new or raised one
  os2layer::CheckPoint();
  try {
    Object obj;
    if (!Lookup(h, obj)) return FALSE;
    switch (obj.kind) {
      case Kind::Path: {
        struct stat st;
        if (stat(obj.host.c_str(), &st) != 0) return FALSE;
        // A file opens with its associated program, whatever the view.
        return S_ISDIR(st.st_mode) ? Open(obj.host, view) : Start({"xdg-open", obj.host});
      }
      case Kind::Desktop:
        MakeDirs(obj.host, 0755);
        return Open(obj.host, view);
      case Kind::Trash:
        return Start({"xdg-open", "trash:///"});
      case Kind::Program:
        return FALSE;
    }
    return FALSE;
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;  // a killed thread unwinds through here
    return FALSE;
  }
}

BOOL WinSetObjectData(HOBJECT h, PCSZ setup) {
  os2layer::CheckPoint();
  if (!setup) return FALSE;
  try {
    Object obj;
    if (!Lookup(h, obj)) return FALSE;
    auto items = ParseSetup(setup);
    if (items.empty()) return FALSE;
    for (auto& [key, value] : items) {
      // Only the delete command is an action these objects know.
      if (key != "MENUITEMSELECTED" || value != std::to_string(WPMENUID_DELETE)) return FALSE;
      if (obj.kind != Kind::Path || IsDriveRoot(obj.host)) return FALSE;
      if (MoveToTrash(obj.host).error != 0) return FALSE;
      Forget(h);
    }
    return TRUE;
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;  // a killed thread unwinds through here
    return FALSE;
  }
}

HOBJECT WinCreateObject(PCSZ className, PCSZ title, PCSZ setup, PCSZ location, ULONG flags) {
  os2layer::CheckPoint();
  if (!className || !location) return 0;
  try {
    if (Upper(className) != "WPPROGRAM" || Upper(location) != "<WP_DESKTOP>") return 0;
    return CreateProgram(title, setup, flags);
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;  // a killed thread unwinds through here
    return 0;
  }
}

}  // extern "C"
