// Menus and accelerators from a resource module, and the file dialog:
// pop-up menu commands reaching the owner, a conditional cascade's default
// item, the frame's menu bar following attribute changes, accelerator
// tables replaced at run time, OS/2 paths in and out of the file dialog.
#include <QAction>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <cstring>

#include "controls_fixture.h"
#include "demo_ids.h"
#include "qt_backend.h"

namespace {

// Looks through the widget's descendants first, then its own action list, since an action can be
// listed on a widget without being its child. Returns nullptr when nothing matches. An action
// without a "pmid" property reads as 0, so an id of 0 could match the wrong one.
QAction* ActionOf(QWidget* menu, int id) {
  for (QAction* a : menu->findChildren<QAction*>()) {
    if (a->property("pmid").toInt() == id) return a;
  }
  for (QAction* a : menu->actions()) {
    if (a->property("pmid").toInt() == id) return a;
  }
  return nullptr;
}

// Stores the low word of mp1, the command id, in the list the tests compare, and stops there;
// other messages get default processing.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) {
    Owner().commands.push_back(SHORT1FROMMP(mp1));
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

using MenuTest = DemoModuleTest;

TEST_F(MenuTest, PopupMenuCommandsReachTheOwner) {
  Dialog({});
  HWND menu = WinLoadMenu(dlg, hmod, MENU_POPUP);
  ASSERT_NE(menu, 0u);
  EXPECT_EQ(WinWindowFromID(dlg, FID_MENU), 0u);  // a pop-up menu, no menu bar
  EXPECT_EQ(pmqt::PopupMenuShown(menu), nullptr);
  // Drops what the setup recorded, so that front() below is the first message the pop-up itself
  // causes.
  Owner().Clear();
  ASSERT_TRUE(WinPopupMenu(dlg, dlg, menu, 30, 40, ID_OPEN,
                           PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD));
  QWidget* shown = pmqt::PopupMenuShown(menu);
  ASSERT_NE(shown, nullptr);
  ASSERT_FALSE(Owner().messages.empty());
  EXPECT_EQ(Owner().messages.front(), static_cast<ULONG>(WM_INITMENU));
  QAction* caseItem = ActionOf(shown, ID_CASE);
  ASSERT_NE(caseItem, nullptr);
  EXPECT_TRUE(caseItem->isChecked());
  QAction* open = ActionOf(shown, ID_OPEN);
  ASSERT_NE(open, nullptr);
  open->hover();
  open->trigger();
  Pump();
  EXPECT_EQ(Owner().commands, (std::vector<USHORT>{ID_OPEN}));
  EXPECT_EQ(std::count(Owner().messages.begin(), Owner().messages.end(), WM_MENUSELECT), 2);
}

TEST_F(MenuTest, ConditionalCascadeChoosesItsDefaultItem) {
  Dialog({});
  HWND menu = WinLoadMenu(dlg, hmod, MENU_POPUP);
  MENUITEM mi{};
  // TRUE in the high word extends the search into submenus; the answer fills mi, whose hwndSubMenu
  // is needed next.
  ASSERT_TRUE(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(ID_SENDTO, TRUE), &mi));
  ASSERT_NE(mi.hwndSubMenu, 0u);
  // Value and mask are the same bit, so the submenu's other style bits stay as they are.
  WinSetWindowBits(mi.hwndSubMenu, QWL_STYLE, MS_CONDITIONALCASCADE, MS_CONDITIONALCASCADE);
  WinSendMsg(mi.hwndSubMenu, MM_SETDEFAULTITEMID, MPFROMSHORT(ID_EDITOR), 0);
  ASSERT_TRUE(WinPopupMenu(dlg, dlg, menu, 30, 40, 0, PU_MOUSEBUTTON1));
  QWidget* shown = pmqt::PopupMenuShown(menu);
  ASSERT_NE(shown, nullptr);
  QAction* cascade = ActionOf(shown, ID_SENDTO);
  ASSERT_NE(cascade, nullptr);
  ASSERT_NE(cascade->menu(), nullptr);
  // The default item carries the check mark of a conditional cascade.
  QAction* editor = ActionOf(cascade->menu(), ID_EDITOR);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isChecked());
  EXPECT_FALSE(ActionOf(cascade->menu(), ID_VIEWER)->isChecked());
  Owner().Clear();
  // Triggers the cascade entry itself, not an item inside it; the owner must then receive the
  // default item's id.
  cascade->trigger();
  Pump();
  EXPECT_EQ(Owner().commands, (std::vector<USHORT>{ID_EDITOR}));
}

TEST_F(MenuTest, FrameMenuBarAndReplaceableAccelerators) {
  ASSERT_TRUE(WinRegisterClass(hab, "DemoClient", ClientProc, 0, 0));
  ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_MENU | FCF_ACCELTABLE;
  HWND client = 0;
  HWND frame =
      WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "DemoClient", "Demo", 0, hmod, RES_MAIN, &client);
  ASSERT_NE(frame, 0u);
  WinSetWindowPos(frame, HWND_TOP, 10, 10, 300, 200, SWP_SIZE | SWP_MOVE | SWP_SHOW);
  Pump();
  HWND bar = WinWindowFromID(frame, FID_MENU);
  ASSERT_NE(bar, 0u);
  char text[32];
  WinSendMsg(bar, MM_QUERYITEMTEXT, MPFROM2SHORT(ID_NEW, sizeof text), text);
  EXPECT_STREQ(text, "~New\tCtrl+N");
  // Attribute changes show on the bar's menus at once.
  QAction* quit = ActionOf(pmqt::WidgetOf(bar), ID_QUIT);
  ASSERT_NE(quit, nullptr);
  WinCheckMenuItem(bar, ID_QUIT, TRUE);
  WinEnableMenuItem(bar, ID_NEW, FALSE);
  EXPECT_TRUE(quit->isChecked());
  EXPECT_FALSE(ActionOf(pmqt::WidgetOf(bar), ID_NEW)->isEnabled());

  // The key goes to the client's widget, not the frame's, so the frame's table has to apply to
  // keys its client receives. Pump runs before the next step so that the command is recorded under
  // the table then in force.
  auto ctrlN = [&] {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier);
    QApplication::sendEvent(pmqt::WidgetOf(client), &key);
    Pump();
  };
  ctrlN();
  HACCEL old = WinQueryAccelTable(hab, frame);
  ASSERT_NE(old, 0u);
  // The old table is destroyed while the frame still has it; no key is sent until the new one is
  // set.
  EXPECT_TRUE(WinDestroyAccelTable(old));
  HACCEL other = WinLoadAccelTable(hab, hmod, ACCEL_OTHER);
  ASSERT_NE(other, 0u);
  ASSERT_TRUE(WinSetAccelTable(hab, other, frame));
  EXPECT_EQ(WinQueryAccelTable(hab, frame), other);
  ctrlN();
  // One entry per key press, in order: ID_NEW from the first table, although that menu item is
  // disabled by now, then ID_OTHER from its replacement.
  EXPECT_EQ(Owner().commands, (std::vector<USHORT>{ID_NEW, ID_OTHER}));
  WinDestroyWindow(frame);
}

struct DialogAnswer {
  const char* choose;  // a file name in the dialog's directory, or nullptr to cancel
  bool sawInit = false;
};
// Carries the current case to FileHook, whose fixed signature has no room for it; must point to a
// live DialogAnswer while WinFileDlg runs.
DialogAnswer* answer = nullptr;

MRESULT FileHook(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    answer->sawInit = static_cast<FILEDLG*>(mp2)->cbSize == sizeof(FILEDLG);
    const char* choose = answer->choose;
    // The zero timer fires only once an event loop runs, when the dialog is up and modal. The name
    // is captured by value, so the callback doesn't depend on the global.
    QTimer::singleShot(0, [choose] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      if (choose) {
        d->selectFile(QString::fromUtf8(choose));
        // QFileDialog makes accept() protected; calling through QDialog compiles, and virtual
        // dispatch still runs QFileDialog's version.
        static_cast<QDialog*>(d)->accept();
      } else {
        static_cast<QDialog*>(d)->reject();
      }
    });
  }
  return WinDefFileDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(MenuTest, FileDialogTakesAndGivesOs2Paths) {
  MakeFile("c/DOCS/a.txt", "a");
  MakeFile("c/DOCS/b.txt", "b");
  struct Case {
    ULONG fl;
    const char* initial;
    const char* choose;
    bool shown;
    LONG result;
    const char* expected;
  } cases[] = {
      {FDS_OPEN_DIALOG | FDS_CENTER, "C:\\DOCS\\*.txt", "b.txt", true, DID_OK, "C:\\DOCS\\b.txt"},
      {FDS_SAVEAS_DIALOG, "C:\\DOCS\\new.txt", "new.txt", true, DID_OK, "C:\\DOCS\\new.txt"},
      {FDS_OPEN_DIALOG, "C:\\DOCS\\", nullptr, true, DID_CANCEL, "C:\\DOCS\\"},
      {FDS_OPEN_DIALOG, "C:\\NOWHERE\\*.*", nullptr, false, DID_CANCEL, "C:\\NOWHERE\\*.*"},
  };
  for (const auto& c : cases) {
    DialogAnswer a{c.choose};
    answer = &a;
    FILEDLG fd{};
    fd.cbSize = sizeof fd;
    fd.fl = c.fl;
    fd.pszTitle = const_cast<PSZ>("Pick a file");
    fd.pfnDlgProc = FileHook;
    // szFullFile is both input and output: "C:\DOCS\*.txt" goes in and, after choosing b.txt,
    // "C:\DOCS\b.txt" comes out. Cancelled or failed calls must leave it unchanged.
    std::strcpy(fd.szFullFile, c.initial);
    HWND h = WinFileDlg(HWND_DESKTOP, 0, &fd);
    EXPECT_EQ(h != 0, c.shown) << c.initial;
    EXPECT_EQ(a.sawInit, c.shown);
    EXPECT_EQ(fd.lReturn, c.result) << c.initial;
    EXPECT_STREQ(fd.szFullFile, c.expected);
    // For C:\NOWHERE no dialog opens: the handle is 0, the hook never sees WM_INITDLG, and lSRC
    // gives the reason.
    if (!c.shown) {
      EXPECT_EQ(fd.lSRC, FDS_ERR_INVALID_PATHFILE);
    }
  }
  answer = nullptr;
}

}  // namespace
