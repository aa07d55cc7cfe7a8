// Menus without a toolkit: the items of a menu window (menu bar, pop-up
// menu or submenu), the MM_* messages and their searches through submenus.
// Submenus are menu windows of their own below HWND_OBJECT, owned by the
// menu that holds them, so they go when it goes.
#pragma once

#include <os2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace os2res {
struct MenuItem;
}

namespace pm {

struct MenuEntry {
  std::string text;
  USHORT id = 0;
  USHORT style = 0;      // MIS_*
  USHORT attribute = 0;  // MIA_*
  HWND submenu = 0;
  uintptr_t handle = 0;
};

struct MenuState {
  std::vector<MenuEntry> items;
  SHORT defaultId = MIT_NONE;  // of a conditional cascade menu
};

std::shared_ptr<MenuState> MenuOf(HWND hwnd);  // nullptr for windows that are no menus

// The backend hears of every change: `structure` when items came or went,
// otherwise only texts and attributes changed. Called with the menu whose
// items changed (a submenu or a top menu).
void SetMenuChangeHook(std::function<void(HWND menu, bool structure)> hook);

// The menu window and the position in it of the item id; with `submenus`
// the submenus are searched too, depth first.
bool FindMenuItem(HWND menu, USHORT id, bool submenus, HWND& holder, size_t& position);

// The top of a menu tree: the menu that is no submenu of another.
HWND TopMenu(HWND menu);

// Fills a menu window from a decoded template, creating its submenus.
void FillMenuFromTemplate(HWND menu, const std::vector<os2res::MenuItem>& items);

// The core's menu procedure: the MM_* messages; its control data at
// WM_CREATE is a decoded template (std::vector<os2res::MenuItem>).
MRESULT MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace pm
