// Menus on screen: the frame's menu bar and pop-up menus (WinPopupMenu),
// drawn from the core's menu items. Opening a menu or submenu sends
// WM_INITMENU to the owner first, so that it can check and enable items;
// choosing an item sends WM_MENUSELECT and posts the command. A conditional
// cascade item chooses its submenu's default item.
#include <menu.h>
#include <thread_state.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <map>

#include "qt_backend.h"

namespace pmqt {

namespace {

// Keyed by the window handle of the popped-up menu. WinPopupMenu fills an entry and WM_DESTROY
// erases it, while the QMenu itself goes as soon as it has been hidden. The QPointer then turns
// null but the entry stays, so a lookup has to test both the iterator and the pointer.
std::map<HWND, QPointer<QMenu>>& Popups() {
  static std::map<HWND, QPointer<QMenu>> popups;
  return popups;
}

// MIS_HELP is tested first, so an item with both style bits set posts WM_HELP.
ULONG CommandMessage(USHORT style) {
  return (style & MIS_HELP) ? WM_HELP : (style & MIS_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND;
}

bool IsConditionalCascade(HWND submenu) {
  return WinQueryWindowULong(submenu, QWL_STYLE) & MS_CONDITIONALCASCADE;
}

// The select message is sent and the command posted, so the owner has handled WM_MENUSELECT before
// it can take the command from its queue. TRUE marks a choice; the hovered handler in Fill sends
// FALSE for a mere highlight.
void Choose(HWND holder, HWND owner, USHORT id, USHORT style) {
  WinSendMsg(owner, WM_MENUSELECT, MPFROM2SHORT(id, TRUE), MPFROMHWND(holder));
  WinPostMsg(owner, CommandMessage(style), MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

// Texts, check marks and enabling of the widget's actions from the items.
void UpdateActions(QWidget* menu, HWND hwndMenu) {
  auto st = pm::MenuOf(hwndMenu);
  if (!st) return;
  // Only a conditional cascade shows its default item with a check mark; for other menus MIT_NONE
  // switches that test off.
  SHORT defaultId = IsConditionalCascade(hwndMenu) ? st->defaultId : MIT_NONE;
  for (QAction* a : menu->actions()) {
    QVariant v = a->property("pmid");
    // Separators and foreign actions carry no pmid. The rest are matched to items by id, not by
    // position, so this never adds or removes an action; that takes Fill.
    if (!v.isValid() || a->isSeparator()) continue;
    USHORT id = static_cast<USHORT>(v.toInt());
    for (const auto& e : st->items) {
      if (e.id != id) continue;
      // Qt would show whatever follows a tab in the shortcut column, so the tab becomes a space.
      QString text = MnemonicText(e.text).replace('\t', ' ');
      if (a->text() != text) a->setText(text);
      a->setEnabled(!(e.attribute & MIA_DISABLED));
      bool checked = (e.attribute & MIA_CHECKED) || (defaultId != MIT_NONE && id == defaultId);
      // Checkable only while checked: a click on an unmarked action then cannot make Qt toggle a
      // mark on by itself. The mark needs a checkable action, hence this order.
      a->setCheckable(checked);
      a->setChecked(checked);
      QFont f = a->font();
      f.setBold(e.attribute & MIA_FRAMED);
      a->setFont(f);
      if (e.submenu && a->menu()) UpdateActions(a->menu(), e.submenu);
      break;
    }
  }
}

// Builds the widget's actions for the whole tree, submenus included. The handlers keep the owner
// and item style they were created with, so a change of either reaches them only through a new
// Fill.
void Fill(QWidget* menu, HWND hwndMenu, HWND owner) {
  auto st = pm::MenuOf(hwndMenu);
  if (!st) return;
  for (const auto& e : st->items) {
    if (e.style & MIS_SEPARATOR) {
      // A menu bar gets no separators.
      if (auto* m = qobject_cast<QMenu*>(menu)) m->addSeparator();
      continue;
    }
    QString text = MnemonicText(e.text).replace('\t', ' ');
    USHORT id = e.id;
    if (e.submenu) {
      HWND sub = e.submenu;
      auto* qsub = new QMenu(text, menu);
      qsub->setProperty("pmhwndmenu", static_cast<unsigned>(sub));
      Fill(qsub, sub, owner);
      // The owner handles WM_INITMENU before WinSendMsg returns, so UpdateActions reads the items
      // as the owner has just set them. The other way round the submenu would open with its
      // previous marks.
      QObject::connect(qsub, &QMenu::aboutToShow, qsub, [qsub, sub, owner, id] {
        WinSendMsg(owner, WM_INITMENU, MPFROMSHORT(id), MPFROMHWND(sub));
        UpdateActions(qsub, sub);
      });
      QAction* action = qsub->menuAction();
      action->setProperty("pmid", static_cast<int>(id));
      // Choosing the cascade item itself chooses the default item.
      QObject::connect(action, &QAction::triggered, qsub, [sub, owner] {
        // Looked up at the time of the click, so a default item set after Fill counts too.
        auto sst = pm::MenuOf(sub);
        if (!sst || !IsConditionalCascade(sub) || sst->defaultId == MIT_NONE) return;
        HWND holder;
        size_t pos;
        if (!pm::FindMenuItem(sub, static_cast<USHORT>(sst->defaultId), false, holder, pos)) return;
        // pos is used as an index into the submenu's own items, so the search above must not
        // return a position in a deeper menu.
        Choose(sub, owner, static_cast<USHORT>(sst->defaultId), sst->items[pos].style);
      });
      menu->addAction(action);
      continue;
    }
    auto* action = new QAction(text, menu);
    action->setProperty("pmid", static_cast<int>(id));
    USHORT style = e.style;
    QObject::connect(action, &QAction::triggered, menu,
                     [hwndMenu, owner, id, style] { Choose(hwndMenu, owner, id, style); });
    QObject::connect(action, &QAction::hovered, menu, [hwndMenu, owner, id] {
      WinSendMsg(owner, WM_MENUSELECT, MPFROM2SHORT(id, FALSE), MPFROMHWND(hwndMenu));
    });
    menu->addAction(action);
  }
  // The loop sets only texts and ids; enabling, check marks and fonts come from here.
  UpdateActions(menu, hwndMenu);
}

void Rebuild(QMenuBar* bar, HWND hwndMenu) {
  bar->clear();
  // clear() takes the pull-downs off the bar but does not delete them. They are collected before
  // Fill adds the new ones, which are children of the bar as well; deeper submenus go with their
  // parents.
  for (QMenu* m : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) m->deleteLater();
  Fill(bar, hwndMenu, WinQueryWindow(hwndMenu, QW_OWNER));
}

// Only the top menu has an entry or a bar, so a change in a submenu refreshes the whole tree from
// the top. An open pop-up is just updated, even for a structural change, since the next
// WinPopupMenu fills a new widget.
void MenuChanged(HWND menu, bool structure) {
  HWND top = pm::TopMenu(menu);
  QWidget* shown = nullptr;
  if (auto* bar = qobject_cast<QMenuBar*>(WidgetOf(top))) {
    if (structure) {
      // Later: the change may come from inside one of the bar's menus.
      QPointer<QMenuBar> guard(bar);
      QTimer::singleShot(0, bar, [guard, top] {
        if (guard) Rebuild(guard, top);
      });
      return;
    }
    shown = bar;
  } else {
    auto it = Popups().find(top);
    if (it != Popups().end() && it->second) shown = it->second;
  }
  if (shown) UpdateActions(shown, top);
}

QWidget* MakeMenu(pm::Window&, QWidget* parent, PVOID) {
  // A menu bar lives in a frame; pop-up menus and submenus have no widget
  // until they are shown.
  if (!parent) return nullptr;
  return new QMenuBar(parent);
}

MRESULT QtMenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The core runs first, so that the code below works on its updated state; its result is returned
  // unchanged.
  MRESULT r = pm::MenuProc(hwnd, msg, mp1, mp2);
  if (msg == WM_CREATE) {
    if (auto* bar = qobject_cast<QMenuBar*>(WidgetOf(hwnd))) {
      Fill(bar, hwnd, WinQueryWindow(hwnd, QW_OWNER));
    }
  } else if (msg == WM_DESTROY) {
    auto it = Popups().find(hwnd);
    if (it != Popups().end()) {
      if (it->second) it->second->deleteLater();
      Popups().erase(it);
    }
  } else if (msg == MM_SELECTITEM || msg == MM_STARTMENUMODE) {
    // On the menu bar: the item (for menu mode the first one usable) shows
    // its pull-down, as a press on it would.
    if (auto* bar = qobject_cast<QMenuBar*>(WidgetOf(hwnd))) {
      QAction* chosen = nullptr;
      for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->isEnabled() || !a->isVisible()) continue;
        // Menu mode takes the first action that passed the test above; MM_SELECTITEM goes on to
        // the matching id and opens nothing if that item is disabled.
        if (msg == MM_STARTMENUMODE || a->property("pmid").toInt() == SHORT1FROMMP(mp1)) {
          chosen = a;
          break;
        }
      }
      if (chosen) bar->setActiveAction(chosen);
    }
  } else if (msg == MM_ENDMENUMODE) {
    auto it = Popups().find(hwnd);
    // Hiding fires the aboutToHide handler of WinPopupMenu, which sends WM_MENUEND and discards
    // the widget.
    if (it != Popups().end() && it->second) it->second->hide();
  }
  return r;
}

}  // namespace

QWidget* PopupMenuShown(HWND menu) {
  auto it = Popups().find(menu);
  return it != Popups().end() && it->second && it->second->isVisible() ? it->second.data()
                                                                       : nullptr;
}

void RegisterMenus() {
  RegisterControl(WC_MENU, QtMenuProc, 0, MakeMenu);
  pm::SetMenuChangeHook(MenuChanged);
}

}  // namespace pmqt

using namespace pmqt;

// Returns as soon as the menu is on screen; the choice arrives later as a posted command.
extern "C" BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y,
                             LONG idItem, ULONG fs) {
  if (!QApplication::instance() || !pm::MenuOf(hwndMenu)) return FALSE;
  if (hwndOwner) WinSetOwner(hwndMenu, hwndOwner);
  // Read back because a null hwndOwner keeps the owner the menu already has.
  HWND owner = WinQueryWindow(hwndMenu, QW_OWNER);
  if (auto it = Popups().find(hwndMenu); it != Popups().end() && it->second) {
    // A pop-up still open from an earlier call ends first, so its WM_MENUEND precedes the new
    // WM_INITMENU.
    it->second->hide();
    it->second->deleteLater();
  }
  // Sent before Fill, so items the owner adds or removes now are already in the new widget.
  WinSendMsg(owner, WM_INITMENU, MPFROMSHORT(WinQueryWindowUShort(hwndMenu, QWS_ID)),
             MPFROMHWND(hwndMenu));
  auto* menu = new QMenu;
  Fill(menu, hwndMenu, owner);
  Popups()[hwndMenu] = menu;
  QObject::connect(menu, &QMenu::aboutToHide, menu, [menu, hwndMenu, owner] {
    WinSendMsg(owner, WM_MENUEND, MPFROMSHORT(WinQueryWindowUShort(hwndMenu, QWS_ID)),
               MPFROMHWND(hwndMenu));
    // Deferred, because Qt is still busy hiding this very menu when the signal arrives.
    menu->deleteLater();
  });
  // The position is in the parent's coordinates, origin at its bottom left.
  POINTL pt{x, y};
  WinMapWindowPoints(hwndParent ? hwndParent : HWND_DESKTOP, HWND_DESKTOP, &pt, 1);
  LONG screenH = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // Qt counts y from the top: on a screen 768 high, PM y 100 becomes 668.
  QPoint at(pt.x, screenH - pt.y);
  QAction* select = nullptr;
  if (idItem >= 0 && (fs & (PU_SELECTITEM | PU_POSITIONONITEM))) {
    for (QAction* a : menu->actions()) {
      if (a->property("pmid").toInt() == idItem) select = a;
    }
  }
  // Moves the menu so that the item's centre meets the point: for (300, 400) and a centre at (60,
  // 35) inside the menu, at becomes (240, 365).
  if (select && (fs & PU_POSITIONONITEM)) at -= menu->actionGeometry(select).center();
  menu->popup(at, (fs & PU_SELECTITEM) ? select : nullptr);
  return TRUE;
}
