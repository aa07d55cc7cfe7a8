// The help manager's calls: instances are object windows of the class
// "#HelpInstance" whose procedure answers the HM_* messages; each holds its
// help file(s) loaded in memory, its window title and its help table.
#include <dlfcn.h>
#include <os2.h>
#include <os2layer.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "backend.h"
#include "help_key.h"
#include "help_viewer.h"
#include "templates.h"
#include "window.h"

namespace os2help {
namespace {

constexpr const char* kInstanceClass = "#HelpInstance";

struct TableEntry {
  USHORT appWindow = 0;
  USHORT extPanel = 0;
  std::vector<std::pair<USHORT, USHORT>> items;  // child window id -> panel id
};

struct Instance {
  std::shared_ptr<const HelpDocument> doc;
  std::string windowTitle;
  bool showPanelIds = false;
  std::vector<TableEntry> table;
  std::vector<HWND> apps;
  bool shown = false;
  HelpView view;
};

std::mutex& StateLock() {
  static std::mutex m;
  return m;
}
std::map<HWND, Instance>& Instances() {
  static auto* instances = new std::map<HWND, Instance>;
  return *instances;
}

Viewer* chosenViewer = nullptr;
bool viewerChosen = false;

// A viewer that shows nothing: the view is recorded by the manager alone.
class RecordingViewer : public Viewer {
 public:
  bool Show(const ViewerRequest&) override { return true; }
  void Close(HWND) override {}
};

std::string OwnDirectory() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&OwnDirectory), &info) && info.dli_fname) {
    std::string lib = info.dli_fname;
    size_t slash = lib.rfind('/');
    if (slash != std::string::npos) return lib.substr(0, slash);
  }
  return ".";
}

Viewer* ActiveViewer() {
  static RecordingViewer recorder;
  if (!viewerChosen) {
    viewerChosen = true;
    chosenViewer = nullptr;
    // The help window needs the display backend's toolkit running.
    if (pm::CurrentBackend()) {
      std::string path = OwnDirectory() + "/" + kQtViewerModule;
      if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        using Entry = void* (*)();
        if (auto entry = reinterpret_cast<Entry>(dlsym(module, kQtViewerEntry)))
          chosenViewer = static_cast<Viewer*>(entry());
      }
    }
  }
  return chosenViewer ? chosenViewer : &recorder;
}

// ---------------------------------------------------------------------------
// Help files

bool HasDirectory(std::string_view name) {
  return name.find_first_of("\\/:") != std::string_view::npos;
}

// The host path of one help file name; empty when it cannot be found.
std::string FindLibrary(std::string_view name) {
  std::string host;
  if (HasDirectory(name)) {
    if (os2layer::HostPathFromOs2(name, os2layer::Lookup::Existing, host) == NO_ERROR) return host;
    return {};
  }
  std::string helpPath;
  std::vector<std::string> dirs;
  if (os2layer::Os2EnvValue("HELP", helpPath)) {
    size_t start = 0;
    while (start <= helpPath.size()) {
      size_t end = helpPath.find(';', start);
      if (end == std::string::npos) end = helpPath.size();
      if (end > start) dirs.push_back(helpPath.substr(start, end - start));
      start = end + 1;
    }
  }
  dirs.push_back(".");
  for (std::string dir : dirs) {
    if (dir.back() != '\\') dir += '\\';
    if (os2layer::HostPathFromOs2(dir + std::string(name), os2layer::Lookup::Existing, host) ==
        NO_ERROR)
      return host;
  }
  return {};
}

// Loads the help file(s) named by a library list. The whole text is tried as
// one name first, so that a path with blanks still works; otherwise each
// blank-separated name is a file, and panels of later files do not replace
// those of earlier ones.
ULONG LoadLibraries(std::string_view names, std::shared_ptr<const HelpDocument>& out) {
  std::vector<std::string> hosts;
  if (std::string whole = FindLibrary(names); !whole.empty()) {
    hosts.push_back(whole);
  } else {
    size_t start = 0;
    while (start < names.size()) {
      size_t end = names.find(' ', start);
      if (end == std::string_view::npos) end = names.size();
      if (end > start) {
        std::string host = FindLibrary(names.substr(start, end - start));
        if (host.empty()) return HMERR_OPEN_LIB_FILE;
        hosts.push_back(host);
      }
      start = end + 1;
    }
  }
  if (hosts.empty()) return HMERR_OPEN_LIB_FILE;
  auto merged = std::make_shared<HelpDocument>();
  for (size_t i = 0; i < hosts.size(); ++i) {
    HelpDocument doc;
    std::string error;
    if (!LoadHelpFile(hosts[i], doc, error)) {
      FILE* probe = fopen(hosts[i].c_str(), "rb");
      if (!probe) return HMERR_OPEN_LIB_FILE;
      fclose(probe);
      return HMERR_READ_LIB_FILE;
    }
    if (i == 0) {
      *merged = std::move(doc);
      continue;
    }
    for (Panel& p : doc.panels)
      if (!merged->FindPanel(p.id)) merged->panels.push_back(std::move(p));
    merged->index.insert(merged->index.end(), doc.index.begin(), doc.index.end());
  }
  out = std::move(merged);
  return 0;
}

// ---------------------------------------------------------------------------
// Help tables

bool IsResourceId(const void* p, USHORT& id) {
  uint64_t v = reinterpret_cast<uintptr_t>(p);
  uint32_t low = static_cast<uint32_t>(v), high = static_cast<uint32_t>(v >> 32);
  // MAKEULONG(id, 0xFFFF) may arrive sign-extended through a LONG.
  if ((low >> 16) != 0xFFFF || (high != 0 && high != 0xFFFFFFFF)) return false;
  id = static_cast<USHORT>(low & 0xFFFF);
  return true;
}

// Subtable items are `words` USHORTs each: window id, panel id, extras. A
// table ends at an id of 0; kMaxItems bounds a table that lacks its end.
constexpr size_t kMaxItems = 4096;

std::vector<std::pair<USHORT, USHORT>> ReadSubTable(const USHORT* sub) {
  std::vector<std::pair<USHORT, USHORT>> items;
  if (!sub || sub[0] < 2) return items;
  USHORT words = sub[0];
  for (const USHORT* item = sub + 1; item[0] != 0 && items.size() < kMaxItems; item += words)
    items.emplace_back(item[0], item[1]);
  return items;
}

std::vector<TableEntry> ReadTable(const PHELPINIT init) {
  std::vector<TableEntry> table;
  USHORT resourceId = 0;
  if (!init->phtHelpTable) return table;
  if (IsResourceId(init->phtHelpTable, resourceId)) {
    std::vector<os2res::HelpTableEntry> entries;
    if (!os2res::LoadHelpTable(init->hmodHelpTableModule, resourceId, entries)) return table;
    for (const auto& e : entries) {
      TableEntry t{e.windowId, e.extendedHelpId, {}};
      std::vector<os2res::HelpSubItem> sub;
      if (os2res::LoadHelpSubTable(init->hmodHelpTableModule, e.subtableId, sub))
        for (const auto& item : sub) t.items.emplace_back(item.childId, item.helpId);
      table.push_back(std::move(t));
    }
    return table;
  }
  for (const HELPTABLE* e = init->phtHelpTable; e->idAppWindow != 0 && table.size() < kMaxItems;
       ++e)
    table.push_back({e->idAppWindow, e->idExtPanel, ReadSubTable(e->phstHelpSubTable)});
  return table;
}

// ---------------------------------------------------------------------------
// The instance window

MRESULT Result(ULONG code) { return MRFROMLONG(code); }

ULONG ShowView(HWND hwnd, HelpView view) {
  ViewerRequest request;
  {
    std::lock_guard lock(StateLock());
    auto it = Instances().find(hwnd);
    if (it == Instances().end()) return HMERR_INVALID_HELP_INSTANCE_HDL;
    Instance& inst = it->second;
    if (view.kind == ViewKind::Panel && !inst.doc->FindPanel(view.panel))
      return HMERR_PANEL_NOT_FOUND;
    request = {hwnd, inst.doc, inst.windowTitle, inst.showPanelIds, view};
  }
  // The viewer runs without the lock: it may send messages of its own.
  if (!ActiveViewer()->Show(request)) return HMERR_NO_HELP_WINDOW;
  std::lock_guard lock(StateLock());
  if (auto it = Instances().find(hwnd); it != Instances().end()) {
    it->second.shown = true;
    it->second.view = view;
  }
  return 0;
}

// The extended help panel of the active window (or of the first associated
// frame), from the help table.
ULONG ExtendedHelp(HWND hwnd) {
  USHORT panel = 0;
  {
    std::lock_guard lock(StateLock());
    auto it = Instances().find(hwnd);
    if (it == Instances().end()) return HMERR_INVALID_HELP_INSTANCE_HDL;
    std::vector<HWND> candidates{WinQueryActiveWindow(HWND_DESKTOP)};
    candidates.insert(candidates.end(), it->second.apps.begin(), it->second.apps.end());
    for (HWND w : candidates) {
      if (!w) continue;
      USHORT id = static_cast<USHORT>(WinQueryWindowUShort(w, QWS_ID));
      for (const TableEntry& e : it->second.table)
        if (e.appWindow == id && e.extPanel) panel = e.extPanel;
      if (panel) break;
    }
  }
  if (!panel) return HMERR_NO_EXT_HELP;
  return ShowView(hwnd, {ViewKind::Panel, panel});
}

// The help hook for F1: the panel of the window with the focus, from the
// table of the instance its frame is associated with. Going up the parents
// from the focus window to its top-level window, the first window the
// table has an entry for decides: the subtable item of the nearest window
// on the way (an entry field inside a combo box takes the combo box's
// panel), else that window's extended help. Nothing found (a message box,
// say, that the table does not name): the window's own WM_HELP handling
// takes the request.
bool HelpForFocus(HWND focus) {
  HWND instance = WinQueryHelpInstance(focus);
  if (!instance) return false;
  std::vector<USHORT> chain;  // window ids from the focus window up
  for (HWND w = focus; w && w != HWND_DESKTOP && w != HWND_OBJECT && chain.size() < kMaxItems;) {
    chain.push_back(static_cast<USHORT>(WinQueryWindowUShort(w, QWS_ID)));
    w = WinQueryWindow(w, QW_PARENT);
  }
  USHORT panel = 0;
  {
    std::lock_guard lock(StateLock());
    auto it = Instances().find(instance);
    if (it == Instances().end()) return false;
    for (size_t level = 0; level < chain.size() && !panel; ++level) {
      auto entry = std::find_if(it->second.table.begin(), it->second.table.end(),
                                [&](const TableEntry& e) { return e.appWindow == chain[level]; });
      if (entry == it->second.table.end()) continue;
      for (size_t below = 0; below < level && !panel; ++below)
        for (const auto& [child, childPanel] : entry->items)
          if (child == chain[below]) {
            panel = childPanel;
            break;
          }
      if (!panel) panel = entry->extPanel;
      if (!panel) break;  // the window's entry names no help: the program decides
    }
  }
  return panel && ShowView(instance, {ViewKind::Panel, panel}) == 0;
}

MRESULT HelpInstanceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    switch (msg) {
      case HM_DISPLAY_HELP:
        if (SHORT1FROMMP(mp2) != HM_RESOURCEID) return Result(HMERR_PANEL_NOT_FOUND);
        return Result(ShowView(hwnd, {ViewKind::Panel, SHORT1FROMMP(mp1)}));
      case HM_HELP_CONTENTS:
        return Result(ShowView(hwnd, {ViewKind::Contents, 0}));
      case HM_HELP_INDEX:
        return Result(ShowView(hwnd, {ViewKind::Index, 0}));
      case HM_EXT_HELP:
        return Result(ExtendedHelp(hwnd));
      case HM_DISMISS_WINDOW: {
        ActiveViewer()->Close(hwnd);
        std::lock_guard lock(StateLock());
        if (auto it = Instances().find(hwnd); it != Instances().end()) it->second.shown = false;
        return Result(0);
      }
      case HM_SET_HELP_WINDOW_TITLE: {
        const char* title = static_cast<const char*>(PVOIDFROMMP(mp1));
        std::lock_guard lock(StateLock());
        auto it = Instances().find(hwnd);
        if (it == Instances().end()) return Result(HMERR_INVALID_HELP_INSTANCE_HDL);
        it->second.windowTitle = title ? title : "";
        return Result(0);
      }
      case HM_SET_SHOW_PANEL_ID: {
        std::lock_guard lock(StateLock());
        auto it = Instances().find(hwnd);
        if (it == Instances().end()) return Result(HMERR_INVALID_HELP_INSTANCE_HDL);
        ULONG mode = LONGFROMMP(mp1);
        if (mode == CMIC_TOGGLE_PANEL_ID)
          it->second.showPanelIds = !it->second.showPanelIds;
        else
          it->second.showPanelIds = mode == CMIC_SHOW_PANEL_ID;
        return Result(0);
      }
      case HM_SET_HELP_LIBRARY_NAME: {
        const char* names = static_cast<const char*>(PVOIDFROMMP(mp1));
        if (!names) return Result(HMERR_INVALID_PARAMETER);
        std::shared_ptr<const HelpDocument> doc;
        if (ULONG rc = LoadLibraries(names, doc)) return Result(rc);
        std::lock_guard lock(StateLock());
        auto it = Instances().find(hwnd);
        if (it == Instances().end()) return Result(HMERR_INVALID_HELP_INSTANCE_HDL);
        it->second.doc = std::move(doc);
        return Result(0);
      }
      default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;  // a killed thread unwinds through here
    return Result(HMERR_INVALID_PARAMETER);
  }
}

void RegisterInstanceClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    pm::RegisterSystemClass(kInstanceClass, HelpInstanceProc, 0, 0);
    pm::SetHelpHook(HelpForFocus);
  });
}

}  // namespace

void SetViewer(Viewer* viewer) {
  chosenViewer = viewer;
  viewerChosen = viewer != nullptr;
}

bool CurrentView(HWND instance, HelpView& view) {
  std::lock_guard lock(StateLock());
  auto it = Instances().find(instance);
  if (it == Instances().end() || !it->second.shown) return false;
  view = it->second.view;
  return true;
}

}  // namespace os2help

using namespace os2help;

extern "C" {

HWND WinCreateHelpInstance(HAB hab, PHELPINIT init) {
  (void)hab;
  os2layer::CheckPoint();
  if (!init) return 0;
  try {
    init->ulReturnCode = 0;
    if (!init->pszHelpLibraryName || !*init->pszHelpLibraryName) {
      init->ulReturnCode = HMERR_OPEN_LIB_FILE;
      return 0;
    }
    Instance inst;
    if (ULONG rc = LoadLibraries(init->pszHelpLibraryName, inst.doc)) {
      init->ulReturnCode = rc;
      return 0;
    }
    inst.windowTitle = init->pszHelpWindowTitle ? init->pszHelpWindowTitle : inst.doc->title;
    inst.showPanelIds = init->fShowPanelId == CMIC_SHOW_PANEL_ID;
    inst.table = ReadTable(init);
    RegisterInstanceClass();
    HWND hwnd = WinCreateWindow(HWND_OBJECT, kInstanceClass, inst.windowTitle.c_str(), 0, 0, 0, 0,
                                0, 0, HWND_TOP, 0, nullptr, nullptr);
    if (!hwnd) {
      init->ulReturnCode = HMERR_INVALID_HELP_INSTANCE_HDL;
      return 0;
    }
    std::lock_guard lock(StateLock());
    Instances()[hwnd] = std::move(inst);
    return hwnd;
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;  // a killed thread unwinds through here
    init->ulReturnCode = HMERR_INVALID_PARAMETER;
    return 0;
  }
}

BOOL WinDestroyHelpInstance(HWND hwnd) {
  os2layer::CheckPoint();
  try {
    {
      std::lock_guard lock(StateLock());
      if (!Instances().count(hwnd)) return FALSE;
    }
    ActiveViewer()->Close(hwnd);
    {
      std::lock_guard lock(StateLock());
      Instances().erase(hwnd);
    }
    WinDestroyWindow(hwnd);
    return TRUE;
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;  // a killed thread unwinds through here
    return FALSE;
  }
}

BOOL WinAssociateHelpInstance(HWND hwndHelp, HWND hwndApp) {
  os2layer::CheckPoint();
  try {
    std::lock_guard lock(StateLock());
    if (hwndHelp == 0) {
      // Ends the frame's association, whichever instance it had.
      for (auto& [h, inst] : Instances()) std::erase(inst.apps, hwndApp);
      return TRUE;
    }
    auto it = Instances().find(hwndHelp);
    if (it == Instances().end()) return FALSE;
    if (hwndApp == 0) {
      it->second.apps.clear();
      return TRUE;
    }
    if (!WinIsWindow(0, hwndApp)) return FALSE;
    for (auto& [h, inst] : Instances()) std::erase(inst.apps, hwndApp);
    it->second.apps.push_back(hwndApp);
    return TRUE;
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;  // a killed thread unwinds through here
    return FALSE;
  }
}

HWND WinQueryHelpInstance(HWND hwndApp) {
  os2layer::CheckPoint();
  try {
    // The window itself, then its owners and parents up to the desktop.
    for (HWND w = hwndApp; w && w != HWND_DESKTOP && w != HWND_OBJECT;) {
      {
        std::lock_guard lock(StateLock());
        for (const auto& [h, inst] : Instances())
          if (std::find(inst.apps.begin(), inst.apps.end(), w) != inst.apps.end()) return h;
      }
      HWND up = WinQueryWindow(w, QW_OWNER);
      if (!up) up = WinQueryWindow(w, QW_PARENT);
      w = up;
    }
    return 0;
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;  // a killed thread unwinds through here
    return 0;
  }
}

}  // extern "C"
