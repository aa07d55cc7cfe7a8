// Accelerator tables and the frame's menu window.
#include "accel.h"

#include <os2layer.h>
#include <templates.h>

#include <cctype>

#include "thread_state.h"

namespace pm {

namespace {

struct AccelTables {
  std::mutex m;
  std::map<HACCEL, std::vector<os2res::AccelEntry>> tables;
  std::map<HWND, HACCEL> frames;
  HACCEL next = 0x30001;
};

AccelTables& Accels() {
  static AccelTables* t = new AccelTables;
  return *t;
}

}  // namespace

bool TranslateAccel(HWND hwnd, USHORT fs, USHORT ch, USHORT vk, HWND& frame, USHORT& cmd) {
  if (fs & KC_KEYUP) return false;
  std::lock_guard lock(Accels().m);
  // The accelerators of the nearest frame above the window apply.
  for (WindowPtr w = FindWindow(hwnd); w; w = FindWindow(w->parent)) {
    auto f = Accels().frames.find(w->hwnd);
    if (f == Accels().frames.end()) continue;
    auto t = Accels().tables.find(f->second);
    if (t == Accels().tables.end()) return false;
    for (const auto& e : t->second) {
      bool shift = fs & KC_SHIFT, ctrl = fs & KC_CTRL, alt = fs & KC_ALT;
      if (static_cast<bool>(e.fs & AF_SHIFT) != shift ||
          static_cast<bool>(e.fs & AF_CONTROL) != ctrl || static_cast<bool>(e.fs & AF_ALT) != alt)
        continue;
      bool hit = (e.fs & AF_VIRTUALKEY)
                     ? (fs & KC_VIRTUALKEY) && e.key == vk
                     : (fs & KC_CHAR || ctrl || alt) && std::toupper(e.key) == std::toupper(ch);
      if (hit) {
        frame = w->hwnd;
        cmd = e.cmd;
        return true;
      }
    }
    return false;
  }
  return false;
}

}  // namespace pm

using namespace pm;

extern "C" {

HACCEL WinLoadAccelTable(HAB, HMODULE hmod, ULONG idAccelTable) {
  os2layer::CheckPoint();
  std::vector<os2res::AccelEntry> entries;
  if (!os2res::LoadAccelTable(hmod, idAccelTable, entries)) return 0;
  std::lock_guard lock(Accels().m);
  HACCEL h = Accels().next++;
  Accels().tables[h] = std::move(entries);
  return h;
}

BOOL WinSetAccelTable(HAB, HACCEL haccel, HWND hwndFrame) {
  std::lock_guard lock(Accels().m);
  if (haccel && !Accels().tables.count(haccel)) return FALSE;
  if (haccel) {
    Accels().frames[hwndFrame] = haccel;
  } else {
    Accels().frames.erase(hwndFrame);
  }
  return TRUE;
}

HACCEL WinQueryAccelTable(HAB, HWND hwndFrame) {
  std::lock_guard lock(Accels().m);
  auto it = Accels().frames.find(hwndFrame);
  return it == Accels().frames.end() ? 0 : it->second;
}

BOOL WinDestroyAccelTable(HACCEL haccel) {
  std::lock_guard lock(Accels().m);
  return Accels().tables.erase(haccel) ? TRUE : FALSE;
}

// The menu window exists once a menu control class is registered (the
// controls supply WC_MENU); its control data is the decoded template.
HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu) {
  os2layer::CheckPoint();
  if (!FindClass(WC_MENU)) return 0;
  std::vector<os2res::MenuItem> items;
  if (!os2res::LoadMenuTemplate(hmod, idMenu, items)) return 0;
  // Only a program's frame gets a menu bar; for any other window (a dialog,
  // the desktop) the menu is a pop-up menu that it owns, shown with
  // WinPopupMenu.
  WindowPtr f = FindWindow(hwndFrame);
  if (!f || f->className != WC_FRAME || f->isDialog) {
    return WinCreateWindow(HWND_OBJECT, WC_MENU, nullptr, 0, 0, 0, 0, 0, f ? hwndFrame : 0,
                           HWND_BOTTOM, idMenu, &items, nullptr);
  }
  return WinCreateWindow(hwndFrame, WC_MENU, nullptr, WS_VISIBLE, 0, 0, 0, 0, hwndFrame, HWND_TOP,
                         FID_MENU, &items, nullptr);
}

}  // extern "C"
