// Handles, window classes, the window tree, window words and enumeration.
#include <os2layer.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

#include "thread_state.h"

namespace pm {

namespace {

// Keeps every window record, class and enumeration in one process-wide registry that the rest of
// the layer reaches by handle. A window starts in NewWindow, gets its place among its siblings
// from LinkChild, and leaves through UnlinkChild and EraseWindow, which are separate steps. Child
// lists run from the top of the z-order to the bottom, with the desktop and object roots keeping
// lists of their own because they have no record. One mutex guards the maps and lists; it is
// recursive because locked functions call FindWindow, which locks again. The route generation is
// atomic, so it can be read without that lock.
struct Registry {
  std::recursive_mutex lock;
  std::unordered_map<HWND, WindowPtr> windows;
  std::map<std::string, ClassInfo> classes;
  std::vector<HWND> desktopChildren;
  std::vector<HWND> objectChildren;
  HWND nextHandle = 0x80000001;
  std::map<HENUM, std::pair<std::vector<HWND>, size_t>> enums;
  HENUM nextEnum = 1;
  std::atomic<uint64_t> routeGeneration{1};
};

Registry& Reg() {
  static Registry* reg = new Registry;  // lives to the end: threads may outlast main
  return *reg;
}

// Call with the registry lock held and use the pointer only while holding it, since it refers to
// the live list. A parent of 0 means the desktop; an unknown handle gives null.
std::vector<HWND>* ChildListLocked(HWND parent) {
  Registry& r = Reg();
  if (parent == HWND_DESKTOP || parent == 0) return &r.desktopChildren;
  if (parent == HWND_OBJECT) return &r.objectChildren;
  auto it = r.windows.find(parent);
  return it == r.windows.end() ? nullptr : &it->second->children;
}

// Reserved word indices map to fields of the record.
bool ReservedWord(Window& w, LONG index, uint64_t& value) {
  switch (index) {
    case QWS_ID:
      value = w.id;
      return true;
    case QWL_STYLE:
      value = w.style;
      return true;
    case QWP_PFNWP:
      value = reinterpret_cast<uintptr_t>(w.proc);
      return true;
    case QWL_HMQ:
      // A window without a thread reports queue 0.
      value = w.thread ? HmqOf(*w.thread) : 0;
      return true;
    case QWL_HWNDFOCUSSAVE:
      value = w.focusSave;
      return true;
    case QWS_RESULT:
      value = w.dlgResult;
      return true;
    default:
      return false;
  }
}

// Decides which non-reserved indices a window has. Only the starting index is compared: with
// cbWindowData 8, index 7 passes and 8 fails. QWL_USER is also granted to system classes and to
// any window with extra bytes, whatever its offset.
bool WordAllowed(const Window& w, LONG index) {
  if (index < 0) return false;
  if (index == QWL_USER && (w.systemClass || w.cbWindowData > 0)) return true;
  return static_cast<ULONG>(index) < w.cbWindowData;
}

// Reserved indices write the record's own fields; the rest go into the words map under their exact
// index. QWL_HMQ has no case here, so it must pass WordAllowed like an ordinary index.
bool SetWord(HWND hwnd, LONG index, uint64_t value) {
  std::lock_guard lock(RegistryLock());
  WindowPtr w = FindWindow(hwnd);
  if (!w) return false;
  switch (index) {
    case QWS_ID:
      w->id = static_cast<USHORT>(value);
      return true;
    case QWL_STYLE:
      w->style = static_cast<ULONG>(value);
      return true;
    case QWP_PFNWP:
      w->proc = reinterpret_cast<PFNWP>(static_cast<uintptr_t>(value));
      // The window procedure changed, so anyone comparing route generations must see a new number.
      NoteRouteChange();
      return true;
    case QWL_HWNDFOCUSSAVE:
      w->focusSave = static_cast<HWND>(value);
      return true;
    case QWS_RESULT:
      w->dlgResult = static_cast<ULONG>(value);
      return true;
    default:
      break;
  }
  if (!WordAllowed(*w, index)) return false;
  w->words[index] = value;
  return true;
}

bool GetWord(HWND hwnd, LONG index, uint64_t& value) {
  std::lock_guard lock(RegistryLock());
  WindowPtr w = FindWindow(hwnd);
  value = 0;
  if (!w) return false;
  if (ReservedWord(*w, index, value)) return true;
  if (!WordAllowed(*w, index)) return false;
  auto it = w->words.find(index);
  // A permitted word that was never written reads as 0 and still counts as success.
  if (it != w->words.end()) value = it->second;
  return true;
}

}  // namespace

std::recursive_mutex& RegistryLock() { return Reg().lock; }

// The shared pointer keeps the record alive for the caller even if EraseWindow drops it from the
// map meanwhile.
WindowPtr FindWindow(HWND hwnd) {
  std::lock_guard lock(RegistryLock());
  auto it = Reg().windows.find(hwnd);
  return it == Reg().windows.end() ? nullptr : it->second;
}

// Takes no lock and no share in the record: the caller must hold RegistryLock for as long as it
// uses the pointer.
Window* FindWindowLocked(HWND hwnd) {
  auto it = Reg().windows.find(hwnd);
  return it == Reg().windows.end() ? nullptr : it->second.get();
}

bool IsRoot(HWND hwnd) { return hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT; }

// Returns a copy, so callers can walk it without the lock while windows are linked or unlinked; a
// handle in it may be gone by the time it is used.
std::vector<HWND> ChildrenOf(HWND parent) {
  std::lock_guard lock(RegistryLock());
  auto* list = ChildListLocked(parent);
  return list ? *list : std::vector<HWND>{};
}

// The record is findable at once but belongs to no child list until LinkChild is called.
WindowPtr NewWindow() {
  std::lock_guard lock(RegistryLock());
  auto w = std::make_shared<Window>();
  w->hwnd = Reg().nextHandle++;
  Reg().windows[w->hwnd] = w;
  return w;
}

// With children A, B and insertBehind A, the new child C gives A, C, B. An insertBehind of 0 puts
// it on top. Only the list changes; the child's parent field is not set here.
void LinkChild(HWND parent, HWND child, HWND insertBehind) {
  std::lock_guard lock(RegistryLock());
  auto* list = ChildListLocked(parent);
  if (!list) return;
  auto behind = std::find(list->begin(), list->end(), insertBehind);
  if (insertBehind == HWND_TOP || insertBehind == 0) {
    list->insert(list->begin(), child);
  } else if (behind != list->end()) {
    list->insert(behind + 1, child);
  } else {
    list->push_back(child);  // HWND_BOTTOM or an unknown sibling
  }
}

void UnlinkChild(HWND parent, HWND child) {
  std::lock_guard lock(RegistryLock());
  auto* list = ChildListLocked(parent);
  if (list) list->erase(std::remove(list->begin(), list->end(), child), list->end());
}

// Removes only the map entry. The handle stays in its parent's child list unless UnlinkChild takes
// it out.
void EraseWindow(HWND hwnd) {
  std::lock_guard lock(RegistryLock());
  Reg().windows.erase(hwnd);
  NoteRouteChange();
}

// The release here pairs with the acquire in RouteGeneration: a thread that reads the new number
// also sees the writes made before it was raised.
void NoteRouteChange() { Reg().routeGeneration.fetch_add(1, std::memory_order_release); }

uint64_t RouteGeneration() { return Reg().routeGeneration.load(std::memory_order_acquire); }

// The pointer outlives the lock because map nodes do not move when other classes are added.
// Registering the same name again overwrites the object it points to.
const ClassInfo* FindClass(const std::string& name) {
  std::lock_guard lock(RegistryLock());
  auto it = Reg().classes.find(name);
  return it == Reg().classes.end() ? nullptr : &it->second;
}

void RegisterSystemClass(const std::string& name, PFNWP proc, ULONG style, ULONG cbWindowData) {
  std::lock_guard lock(RegistryLock());
  Reg().classes[name] = ClassInfo{name, proc, style, cbWindowData, true};
}

DialogUnitScale& DialogUnits() {
  static DialogUnitScale scale;
  return scale;
}

// Returns the bytes copied, without the terminator. For "aé" (3 bytes) and cchMax 3, n starts at
// 2, where the second byte of "é" lies, so it drops to 1 and only "a" is copied.
LONG CopyTextOut(const std::string& text, LONG cchMax, PCHAR buffer) {
  if (!buffer || cchMax <= 0) return 0;
  size_t n = std::min(text.size(), static_cast<size_t>(cchMax - 1));
  // Cut before a continuation byte so that no character is split.
  if (n < text.size()) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<LONG>(n);
}

}  // namespace pm

using namespace pm;

extern "C" {

BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) {
  os2layer::CheckPoint();
  if (!pszClassName || !*pszClassName) return FALSE;
  std::lock_guard lock(RegistryLock());
  auto& classes = Reg().classes;
  auto it = classes.find(pszClassName);
  if (it != classes.end() && it->second.system) return FALSE;  // the layer's classes stay
  // A program class registered twice takes the later definition.
  classes[pszClassName] = ClassInfo{pszClassName, pfnWndProc, flStyle, cbWindowData, false};
  return TRUE;
}

// A window being destroyed no longer counts, although FindWindow still returns it until it is
// erased.
BOOL WinIsWindow(HAB, HWND hwnd) {
  WindowPtr w = FindWindow(hwnd);
  return w && !w->destroying;
}

HWND WinQueryDesktopWindow(HAB, HDC) { return HWND_DESKTOP; }
HWND WinQueryObjectWindow(HWND) { return HWND_OBJECT; }

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
  std::lock_guard lock(RegistryLock());
  if (IsRoot(hwnd)) {
    auto* list = ChildListLocked(hwnd);
    if (cmd == QW_TOP) return list->empty() ? 0 : list->front();
    if (cmd == QW_BOTTOM) return list->empty() ? 0 : list->back();
    // Roots have no parent, owner or siblings, so walks up the tree get 0 here.
    return 0;
  }
  WindowPtr w = FindWindow(hwnd);
  if (!w) return 0;
  switch (cmd) {
    case QW_PARENT:
      return w->parent;
    case QW_OWNER:
      return w->owner;
    case QW_FRAMEOWNER:
      return w->owner;
    case QW_TOP:
      return w->children.empty() ? 0 : w->children.front();
    case QW_BOTTOM:
      return w->children.empty() ? 0 : w->children.back();
    case QW_NEXT:
    case QW_PREV: {
      auto* list = ChildListLocked(w->parent);
      if (!list) return 0;
      auto it = std::find(list->begin(), list->end(), hwnd);
      if (it == list->end()) return 0;
      // Next means one step lower in the z-order, previous one step higher; either end gives 0.
      if (cmd == QW_NEXT) return (it + 1) == list->end() ? 0 : *(it + 1);
      return it == list->begin() ? 0 : *(it - 1);
    }
    default:
      return 0;
  }
}

// Searches direct children only, topmost first, so the upper one wins when two share an id. The id
// is compared as 16 bits.
HWND WinWindowFromID(HWND hwndParent, ULONG id) {
  std::lock_guard lock(RegistryLock());
  auto* list = ChildListLocked(hwndParent);
  if (!list) return 0;
  for (HWND child : *list) {
    WindowPtr w = FindWindow(child);
    if (w && !w->destroying && w->id == static_cast<USHORT>(id)) return child;
  }
  return 0;
}

BOOL WinIsChild(HWND hwnd, HWND hwndParent) {
  std::lock_guard lock(RegistryLock());
  // Climbs the parent chain, so descendants at any depth match, but a window is not its own child.
  // The climb ends at a handle without a record, such as a root.
  for (WindowPtr w = FindWindow(hwnd); w; w = FindWindow(w->parent)) {
    if (w->parent == hwndParent) return TRUE;
  }
  return FALSE;
}

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
  std::lock_guard lock(RegistryLock());
  WindowPtr w = FindWindow(hwnd);
  if (!w) return FALSE;
  // The desktop as owner is stored as no owner.
  w->owner = hwndNewOwner == HWND_DESKTOP ? 0 : hwndNewOwner;
  return TRUE;
}

LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch) {
  WindowPtr w = FindWindow(hwnd);
  return w ? CopyTextOut(w->className, cchMax, pch) : 0;
}

HAB WinQueryAnchorBlock(HWND hwnd) {
  WindowPtr w = FindWindow(hwnd);
  return w && w->thread ? HabOf(*w->thread) : 0;
}

// Works on a snapshot: windows linked later do not appear. The entry stays until WinEndEnumWindows
// removes it. Handles start at 1, so 0 means failure.
HENUM WinBeginEnumWindows(HWND hwnd) {
  std::lock_guard lock(RegistryLock());
  auto* list = ChildListLocked(hwnd);
  if (!list) return 0;
  HENUM h = Reg().nextEnum++;
  Reg().enums[h] = {*list, 0};
  return h;
}

HWND WinGetNextWindow(HENUM henum) {
  std::lock_guard lock(RegistryLock());
  auto it = Reg().enums.find(henum);
  if (it == Reg().enums.end()) return 0;
  auto& [list, pos] = it->second;
  while (pos < list.size()) {
    HWND h = list[pos++];
    if (FindWindow(h)) return h;  // windows destroyed since the start are skipped
  }
  return 0;
}

BOOL WinEndEnumWindows(HENUM henum) {
  std::lock_guard lock(RegistryLock());
  return Reg().enums.erase(henum) ? TRUE : FALSE;
}

// A result of 0 may be the stored value or a failed lookup; the two look alike to the caller.
ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
  uint64_t v;
  return GetWord(hwnd, index, v) ? static_cast<ULONG>(v) : 0;
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) { return SetWord(hwnd, index, ul); }

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
  uint64_t v;
  return GetWord(hwnd, index, v) ? static_cast<USHORT>(v) : 0;
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) { return SetWord(hwnd, index, us); }

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
  uint64_t v;
  return GetWord(hwnd, index, v) ? reinterpret_cast<PVOID>(static_cast<uintptr_t>(v)) : nullptr;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
  return SetWord(hwnd, index, reinterpret_cast<uintptr_t>(p));
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
  std::lock_guard lock(RegistryLock());
  WindowPtr w = FindWindow(hwnd);
  if (!w || !pfnwp) return nullptr;
  // Read and replaced under one lock, so two threads subclassing at once each get the procedure
  // they displaced and can pass messages on to it.
  PFNWP old = w->proc;
  w->proc = pfnwp;
  NoteRouteChange();
  return old;
}

}  // extern "C"
