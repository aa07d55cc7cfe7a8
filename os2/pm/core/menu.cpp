/*
 * Keeps the items of each menu window in a process-wide table keyed by window handle and answers
 * the MM_* messages from it. MenuProc creates a window's state at WM_CREATE, drops it at
 * WM_DESTROY, and in between resolves an item id to a holder menu and a position, which may lie in
 * a submenu. Most changes end in a call of the change hook, so that a backend can follow. States
 * are shared pointers: code that has fetched one can finish with it even after the window's table
 * entry is gone.
 */
#include "menu.h"

#include <templates.h>

#include <map>
#include <mutex>

#include "window.h"

namespace pm {

namespace {

// The mutex guards the map and the hook only; the items inside a state are read and changed
// without it.
struct Menus {
  std::mutex m;
  std::map<HWND, std::shared_ptr<MenuState>> menus;
  std::function<void(HWND, bool)> hook;
};

// Allocated once and never freed, so menu windows that go during process exit still find the
// table.
Menus& AllMenus() {
  static Menus* m = new Menus;
  return *m;
}

// Returns the existing state if there is one, so filling a menu after its WM_CREATE adds to the
// same items.
std::shared_ptr<MenuState> Create(HWND hwnd) {
  std::lock_guard lock(AllMenus().m);
  auto& p = AllMenus().menus[hwnd];
  if (!p) p = std::make_shared<MenuState>();
  return p;
}

// The hook is copied under the lock and called after its release: the mutex is not recursive, and
// a hook that calls MenuOf or TopMenu would otherwise deadlock.
void Changed(HWND menu, bool structure) {
  std::function<void(HWND, bool)> hook;
  {
    std::lock_guard lock(AllMenus().m);
    hook = AllMenus().hook;
  }
  if (hook) hook(menu, structure);
}

HWND NewSubmenu(HWND owner, USHORT id) {
  return WinCreateWindow(HWND_OBJECT, WC_MENU, nullptr, 0, 0, 0, 0, 0, owner, HWND_BOTTOM, id,
                         nullptr, nullptr);
}

// MENUITEM has no field for the text; callers fetch that with MM_QUERYITEMTEXT.
MENUITEM ToMenuItem(const MenuEntry& e, size_t position) {
  MENUITEM mi{};
  mi.iPosition = static_cast<SHORT>(position);
  mi.afStyle = e.style;
  mi.afAttribute = e.attribute;
  mi.id = e.id;
  mi.hwndSubMenu = e.submenu;
  mi.hItem = e.handle;
  return mi;
}

// The pointer goes into the item vector: `keep` holds the state alive, but inserting or erasing an
// item makes the pointer invalid.
MenuEntry* EntryAt(HWND holder, size_t position, std::shared_ptr<MenuState>& keep) {
  keep = MenuOf(holder);
  if (!keep || position >= keep->items.size()) return nullptr;
  return &keep->items[position];
}

}  // namespace

std::shared_ptr<MenuState> MenuOf(HWND hwnd) {
  std::lock_guard lock(AllMenus().m);
  auto it = AllMenus().menus.find(hwnd);
  return it == AllMenus().menus.end() ? nullptr : it->second;
}

void SetMenuChangeHook(std::function<void(HWND, bool)> hook) {
  std::lock_guard lock(AllMenus().m);
  AllMenus().hook = std::move(hook);
}

// Looks through the whole of one level before descending, so an id in the menu itself wins over
// the same id in a submenu. Separators never match, whatever id they carry. On failure `holder`
// and `position` stay as they were.
bool FindMenuItem(HWND menu, USHORT id, bool submenus, HWND& holder, size_t& position) {
  auto st = MenuOf(menu);
  if (!st) return false;
  for (size_t i = 0; i < st->items.size(); ++i) {
    if (st->items[i].id == id && !(st->items[i].style & MIS_SEPARATOR)) {
      holder = menu;
      position = i;
      return true;
    }
  }
  if (!submenus) return false;
  for (const auto& e : st->items) {
    if (e.submenu && FindMenuItem(e.submenu, id, true, holder, position)) return true;
  }
  return false;
}

// Climbs only while the owner is a menu that lists this one as a submenu; a pop-up merely owned by
// a menu is its own top. The bound of 32 steps ends the climb should owners form a circle.
HWND TopMenu(HWND menu) {
  for (int depth = 0; depth < 32; ++depth) {
    HWND owner = WinQueryWindow(menu, QW_OWNER);
    auto st = MenuOf(owner);
    if (!st) return menu;
    bool holds = false;
    for (const auto& e : st->items) holds = holds || e.submenu == menu;
    if (!holds) return menu;
    menu = owner;
  }
  return menu;
}

void FillMenuFromTemplate(HWND menu, const std::vector<os2res::MenuItem>& items) {
  auto st = Create(menu);
  for (const auto& item : items) {
    MenuEntry e;
    e.text = item.text;
    e.id = static_cast<USHORT>(item.id);
    e.style = item.style;
    e.attribute = item.attribute;
    // Either sign suffices: an item with the style but no entries still gets an empty submenu
    // window, to be filled later by messages.
    if (!item.submenu.empty() || (item.style & MIS_SUBMENU)) {
      e.style |= MIS_SUBMENU;
      e.submenu = NewSubmenu(menu, e.id);
      if (e.submenu) FillMenuFromTemplate(e.submenu, item.submenu);
    }
    st->items.push_back(std::move(e));
  }
}

MRESULT MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      Create(hwnd);
      if (mp1) FillMenuFromTemplate(hwnd, *static_cast<std::vector<os2res::MenuItem>*>(mp1));
      return nullptr;
    case WM_DESTROY: {
      std::lock_guard lock(AllMenus().m);
      AllMenus().menus.erase(hwnd);
      return nullptr;
    }
    default:
      break;
  }
  // Before WM_CREATE and after WM_DESTROY there is no state, and messages take the default path.
  auto st = MenuOf(hwnd);
  if (!st) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  // This decoding fits messages that carry an id in mp1. MM_INSERTITEM passes a pointer there and
  // ignores both values; MM_SETITEM takes the id from its structure.
  USHORT id = SHORT1FROMMP(mp1);
  bool sub = SHORT2FROMMP(mp1) != 0;
  HWND holder = 0;
  size_t pos = 0;
  std::shared_ptr<MenuState> keep;
  switch (msg) {
    case MM_QUERYITEMCOUNT:
      return MRFROMSHORT(static_cast<SHORT>(st->items.size()));
    case MM_QUERYITEM: {
      auto* out = static_cast<MENUITEM*>(mp2);
      if (!out || !FindMenuItem(hwnd, id, sub, holder, pos)) return MRFROMLONG(FALSE);
      *out = ToMenuItem(*EntryAt(holder, pos, keep), pos);
      return MRFROMLONG(TRUE);
    }
    case MM_SETITEM: {
      auto* in = static_cast<MENUITEM*>(mp2);
      if (!in || !FindMenuItem(hwnd, in->id, sub, holder, pos)) return MRFROMLONG(FALSE);
      MenuEntry* e = EntryAt(holder, pos, keep);
      // Id, text and position stay; iPosition is not looked at.
      e->style = in->afStyle;
      e->attribute = in->afAttribute;
      e->submenu = in->hwndSubMenu;
      e->handle = in->hItem;
      Changed(holder, true);
      return MRFROMLONG(TRUE);
    }
    case MM_INSERTITEM: {
      auto* in = static_cast<MENUITEM*>(mp1);
      if (!in) return MRFROMSHORT(MIT_ERROR);
      MenuEntry e;
      e.id = in->id;
      e.style = in->afStyle;
      e.attribute = in->afAttribute;
      e.submenu = in->hwndSubMenu;
      e.handle = in->hItem;
      if (mp2) e.text = static_cast<const char*>(mp2);
      // A negative or too large position appends: with three items, -1 and 7 both give 3, while 1
      // inserts before the second item.
      size_t at = in->iPosition < 0 || static_cast<size_t>(in->iPosition) > st->items.size()
                      ? st->items.size()
                      : static_cast<size_t>(in->iPosition);
      // TopMenu climbs by owner, so the submenu must be owned by the menu that now lists it.
      if (e.submenu) WinSetOwner(e.submenu, hwnd);
      st->items.insert(st->items.begin() + static_cast<ptrdiff_t>(at), std::move(e));
      Changed(hwnd, true);
      return MRFROMSHORT(static_cast<SHORT>(at));
    }
    case MM_DELETEITEM:
    case MM_REMOVEITEM: {
      if (!FindMenuItem(hwnd, id, sub, holder, pos)) {
        return MRFROMSHORT(static_cast<SHORT>(st->items.size()));
      }
      auto hs = MenuOf(holder);
      // Read before the erase, which destroys the entry. The entry goes first, so no item names a
      // window already destroyed.
      HWND submenu = hs->items[pos].submenu;
      hs->items.erase(hs->items.begin() + static_cast<ptrdiff_t>(pos));
      // Deleting destroys the submenu; removing hands it back to the caller.
      if (submenu && msg == MM_DELETEITEM) WinDestroyWindow(submenu);
      Changed(holder, true);
      return MRFROMSHORT(static_cast<SHORT>(hs->items.size()));
    }
    case MM_SETITEMTEXT: {
      // Item texts are found in submenus as well.
      if (!FindMenuItem(hwnd, id, true, holder, pos)) return MRFROMLONG(FALSE);
      EntryAt(holder, pos, keep)->text = mp2 ? static_cast<const char*>(mp2) : "";
      Changed(holder, false);
      return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMTEXT: {
      LONG cch = SHORT2FROMMP(mp1);
      auto* buf = static_cast<PCHAR>(mp2);
      if (!FindMenuItem(hwnd, id, true, holder, pos)) {
        if (buf && cch > 0) *buf = '\0';
        return MRFROMSHORT(0);
      }
      return MRFROMSHORT(CopyTextOut(EntryAt(holder, pos, keep)->text, cch, buf));
    }
    case MM_QUERYITEMTEXTLENGTH:
      if (!FindMenuItem(hwnd, id, true, holder, pos)) return MRFROMSHORT(0);
      return MRFROMSHORT(static_cast<SHORT>(EntryAt(holder, pos, keep)->text.size()));
    case MM_SETITEMATTR: {
      if (!FindMenuItem(hwnd, id, sub, holder, pos)) return MRFROMLONG(FALSE);
      USHORT mask = SHORT1FROMMP(mp2), data = SHORT2FROMMP(mp2);
      MenuEntry* e = EntryAt(holder, pos, keep);
      // Only bits in the mask change: attribute 6 with mask 3 and data 1 gives (6 & ~3) | 1 = 5.
      e->attribute = static_cast<USHORT>((e->attribute & ~mask) | (data & mask));
      Changed(holder, false);
      return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMATTR:
      if (!FindMenuItem(hwnd, id, sub, holder, pos)) return MRFROMSHORT(0);
      return MRFROMSHORT(EntryAt(holder, pos, keep)->attribute & SHORT1FROMMP(mp2));
    case MM_SETITEMHANDLE:
      if (!FindMenuItem(hwnd, id, true, holder, pos)) return MRFROMLONG(FALSE);
      // The hook is not called for a new handle.
      EntryAt(holder, pos, keep)->handle = reinterpret_cast<uintptr_t>(mp2);
      return MRFROMLONG(TRUE);
    case MM_ITEMPOSITIONFROMID:
      // Searches this level only, since a position in a submenu would mean nothing to the caller,
      // who is not told the holder.
      if (!FindMenuItem(hwnd, id, false, holder, pos)) return MRFROMSHORT(MIT_NONE);
      return MRFROMSHORT(static_cast<SHORT>(pos));
    case MM_ITEMIDFROMPOSITION: {
      // Read as signed, so 0xFFFF becomes -1 and is refused.
      SHORT p = static_cast<SHORT>(SHORT1FROMMP(mp1));
      if (p < 0 || static_cast<size_t>(p) >= st->items.size()) return MRFROMSHORT(MIT_ERROR);
      return MRFROMSHORT(st->items[static_cast<size_t>(p)].id);
    }
    case MM_ISITEMVALID: {
      if (!FindMenuItem(hwnd, id, sub, holder, pos)) return MRFROMLONG(FALSE);
      return MRFROMLONG(!(EntryAt(holder, pos, keep)->attribute & MIA_DISABLED));
    }
    case MM_SETDEFAULTITEMID:
      st->defaultId = static_cast<SHORT>(id);
      Changed(hwnd, false);
      return MRFROMLONG(TRUE);
    case MM_QUERYDEFAULTITEMID:
      return MRFROMSHORT(st->defaultId);
    case MM_SELECTITEM:
    case MM_STARTMENUMODE:
      return MRFROMLONG(TRUE);
    case MM_ENDMENUMODE:
      Changed(hwnd, false);
      return MRFROMLONG(TRUE);
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_MENU);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pm
