// The controls whose logic needs no toolkit: registered by the core so that
// list boxes and menus work headless; a backend replaces the procedures
// with its own, which hand the messages back to these.
#include "core_controls.h"

#include <mutex>

#include "listbox.h"
#include "menu.h"
#include "window.h"

namespace pm {

void RegisterCoreControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!FindClass(WC_LISTBOX)) RegisterSystemClass(WC_LISTBOX, ListBoxProc, 0, 0);
    if (!FindClass(WC_MENU)) RegisterSystemClass(WC_MENU, MenuProc, 0, 0);
  });
}

}  // namespace pm

extern "C" BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask) {
  if (!WinIsWindow(0, hwnd)) return FALSE;
  ULONG value = WinQueryWindowULong(hwnd, index);
  return WinSetWindowULong(hwnd, index, (value & ~flMask) | (flData & flMask));
}
