// The filter boxes' right-button menus and edit commands inside the whole
// program started offscreen: the clicks are real toolkit mouse events on the
// entry part and on the dropped list, so they pass through the combo box
// control on their way to the boxes' procedures. Also the environment names
// that box 529 offers from the start.
#include <os2pm.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "delvix_fixture.h"
#include "lang/lang_ids.h"
#include "lang/layout/search_ids.h"
#include "mainwin/mainwin.h"
#include "qt_backend.h"
#include "settings/history.h"
#include "settings/lang_state.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> results;  // "what" or "what FAILED: detail"

void Result(const std::string& what, bool ok, const std::string& detail = "") {
  results.push_back(ok ? what : what + " FAILED: " + detail);
}

bool Pump(const std::function<bool()>& pred, ULONG limitMs = 3000) {
  ULONG start = WinGetCurrentTime(hab);
  QMSG q;
  while (!pred()) {
    if (WinGetCurrentTime(hab) - start > limitMs) return false;
    if (!WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) {
      os2layer::ProcessPendingEvents();
      DosSleep(1);
      continue;
    }
    WinDispatchMsg(hab, &q);
  }
  return true;
}
void Settle() {
  Pump([] { return false; }, 100);
}

std::string TextOf(HWND hwnd) {
  CHAR text[200] = "";
  WinQueryWindowText(hwnd, sizeof text, text);
  return text;
}

std::vector<std::string> ListOf(HWND box) {
  std::vector<std::string> items;
  LONG n = SHORT1FROMMR(WinSendMsg(box, LM_QUERYITEMCOUNT, 0, 0));
  for (LONG i = 0; i < n; ++i) {
    CHAR text[200] = "";
    WinSendMsg(box, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
    items.push_back(text);
  }
  return items;
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

void RightPress(QWidget* w, QPoint at) {
  QPointF local(at), global(w->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::RightButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

void RightClickEntry(HWND box) {
  QWidget* edit = pmqt::WidgetOf(WinWindowFromID(box, CBID_EDIT));
  RightPress(edit, edit->rect().center());
  Settle();
}

QAbstractItemView* ListView(HWND box) {
  auto* combo = pmqt::WidgetOf(box)->findChild<QComboBox*>();
  return combo ? combo->view() : nullptr;
}

void RightClickLine(HWND box, int row) {
  QAbstractItemView* view = ListView(box);
  QRect r = view->visualRect(view->model()->index(row, 0));
  RightPress(view->viewport(), r.center());
  Settle();
}

// Chooses an item of a shown pop-up menu, as a user would.
bool Choose(HWND menu, USHORT id) {
  QWidget* shown = pmqt::PopupMenuShown(menu);
  if (!shown) return false;
  for (QAction* a : shown->actions()) {
    if (a->property("pmid").toInt() != id || !a->isEnabled()) continue;
    a->trigger();
    shown->hide();
    Settle();
    return true;
  }
  return false;
}

void CloseMenu(HWND menu) {
  if (QWidget* shown = pmqt::PopupMenuShown(menu)) shown->hide();
  Settle();
}

bool Enabled(HWND menu, USHORT id) { return WinIsMenuItemEnabled(menu, id); }

void Script() {
  HWND nameBox = WinWindowFromID(hwndDlg, IDC_FILENAME);
  HWND textBox = WinWindowFromID(hwndDlg, IDC_FILETEXT);
  HWND envBox = WinWindowFromID(hwndDlg, IDC_ENVNAME);

  // Box 529 offers the variables whose values are path lists, in the form
  // the program reads them: a host directory counts as a drive path.
  std::vector<std::string> env = ListOf(envBox);
  Result("path-list names in box 529", Has(env, "%DVXPATHS%") && Has(env, "%DVXHOSTDIR%") &&
                                           Has(env, "%LIBPATH%") && !Has(env, "%DVXPLAIN%") &&
                                           !Has(env, "%DVXONE%"));

  // The entry part of the name box: menu 5, its edit items set first.
  InsertFilename(hwndDlg, "*.txt");
  WinSetWindowText(nameBox, "*.txt");
  WinSendMsg(nameBox, EM_SETSEL, MPFROM2SHORT(5, 5), 0);
  WinOpenClipbrd(hab);
  WinEmptyClipbrd(hab);
  WinCloseClipbrd(hab);
  RightClickEntry(nameBox);
  Result("menu 5 over the entry part", pmqt::PopupMenuShown(hwndNamePopup) != nullptr);
  Result("no selection: copy and cut off, copy all on, empty clipboard: paste off",
         !Enabled(hwndNamePopup, IDM_E_COPY) && !Enabled(hwndNamePopup, IDM_E_CUT) &&
             Enabled(hwndNamePopup, IDM_E_COPYALL) && !Enabled(hwndNamePopup, IDM_E_PASTE));
  Result("the selection is restored",
         LONGFROMMR(WinSendMsg(nameBox, EM_QUERYSEL, 0, 0)) == static_cast<LONG>(MAKEULONG(5, 5)));
  Choose(hwndNamePopup, IDM_E_COPYALL);
  PCSZ clip = reinterpret_cast<PCSZ>(WinQueryClipbrdData(hab, CF_TEXT));
  Result("copy all puts the text on the clipboard", clip && std::strcmp(clip, "*.txt") == 0,
         clip ? clip : "(nothing)");

  // Cut a part and paste it back in front: the clipboard round trip.
  WinSetWindowText(nameBox, "abc.doc");
  WinSendMsg(nameBox, EM_SETSEL, MPFROM2SHORT(0, 3), 0);
  RightClickEntry(nameBox);
  Result("a selection: copy and cut on, paste on", Enabled(hwndNamePopup, IDM_E_COPY) &&
                                                       Enabled(hwndNamePopup, IDM_E_CUT) &&
                                                       Enabled(hwndNamePopup, IDM_E_PASTE));
  Choose(hwndNamePopup, IDM_E_CUT);
  Result("cut", TextOf(nameBox) == ".doc", TextOf(nameBox));
  WinSendMsg(nameBox, EM_SETSEL, MPFROM2SHORT(4, 4), 0);
  RightClickEntry(nameBox);
  Choose(hwndNamePopup, IDM_E_PASTE);
  Result("paste", TextOf(nameBox) == ".docabc", TextOf(nameBox));
  WinSetWindowText(nameBox, "");
  RightClickEntry(nameBox);
  Result("an empty entry: copy all off",
         pmqt::PopupMenuShown(hwndNamePopup) && !Enabled(hwndNamePopup, IDM_E_COPYALL));
  CloseMenu(hwndNamePopup);

  // Box 529: menu 5 over its entry, nothing over its list; a cut that takes
  // the "%" away brings box 500 back.
  WinShowWindow(nameBox, FALSE);
  WinShowWindow(envBox, TRUE);
  WinSetWindowText(envBox, "%DVXPATHS%");
  WinSendMsg(envBox, CBM_SHOWLIST, MPFROMSHORT(TRUE), 0);
  Settle();
  RightClickLine(envBox, 0);
  Result("no menu over the list of box 529",
         !pmqt::PopupMenuShown(hwndHistoryPopup) && !pmqt::PopupMenuShown(hwndNamePopup));
  WinSendMsg(envBox, CBM_SHOWLIST, MPFROMSHORT(FALSE), 0);
  WinSendMsg(envBox, EM_SETSEL, MPFROM2SHORT(0, 100), 0);
  RightClickEntry(envBox);
  bool cut = Choose(hwndNamePopup, IDM_E_CUT);
  Pump([&] { return !WinIsWindowVisible(envBox); }, 2000);
  Result("cut in box 529 switches back",
         cut && WinIsWindowVisible(nameBox) && !WinIsWindowVisible(envBox));

  // The text box's entry part has menu 7.
  RightClickEntry(textBox);
  Result("menu 7 over the text entry", pmqt::PopupMenuShown(hwndTextPopup) != nullptr);
  CloseMenu(hwndTextPopup);

  // The text box's list: " (none)" comes first and offers no menu; another
  // line is selected and offers menu 4, and the list stays open.
  InsertFiletext(hwndDlg, "alpha");
  InsertFiletext(hwndDlg, "beta");
  InsertFiletext(hwndDlg, "gamma");
  WinSendMsg(textBox, CBM_SHOWLIST, MPFROMSHORT(TRUE), 0);
  Settle();
  RightClickLine(textBox, 0);
  Result("no menu on the none line",
         !pmqt::PopupMenuShown(hwndHistoryPopup) && !pmqt::PopupMenuShown(hwndTextPopup));
  RightClickLine(textBox, 2);
  SHORT selected = static_cast<SHORT>(
      SHORT1FROMMR(WinSendMsg(textBox, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
  Result("the clicked line selected", selected == 2, std::to_string(selected));
  Result("menu 4 on it", pmqt::PopupMenuShown(hwndHistoryPopup) != nullptr);
  Result("the list stays open", WinSendMsg(textBox, CBM_ISLISTSHOWING, 0, 0) != nullptr);
  Choose(hwndHistoryPopup, IDM_H_REMOVE);
  std::vector<std::string> texts = ListOf(textBox);
  bool inHistory = false;
  for (ULONG i = 1; i < FileTextHistoryCount; ++i)
    inHistory |= std::strcmp(FileTextHistory[i], "beta") == 0;
  Result("remove this entry: gone from list and history",
         !Has(texts, "beta") && Has(texts, "alpha") && Has(texts, "gamma") && !inHistory);
  WinSendMsg(textBox, CBM_SHOWLIST, MPFROMSHORT(FALSE), 0);

  // A scrolled list: the line is counted from the first row in sight.
  for (int i = 0; i < 20; ++i) {
    CHAR name[8];
    std::snprintf(name, sizeof name, "n%02d", i);
    InsertFilename(hwndDlg, name);
  }
  WinSendMsg(nameBox, CBM_SHOWLIST, MPFROMSHORT(TRUE), 0);
  Settle();
  QAbstractItemView* view = ListView(nameBox);
  view->scrollTo(view->model()->index(6, 0), QAbstractItemView::PositionAtTop);
  Settle();
  int top = view->indexAt(QPoint(1, 1)).row();
  RightClickLine(nameBox, top + 1);
  selected = static_cast<SHORT>(
      SHORT1FROMMR(WinSendMsg(nameBox, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
  Result("scrolled list: the clicked line selected", top > 0 && selected == top + 1,
         std::to_string(top) + " " + std::to_string(selected));
  Result("and menu 4 on it", pmqt::PopupMenuShown(hwndHistoryPopup) != nullptr);
  CloseMenu(hwndHistoryPopup);
  WinSendMsg(nameBox, CBM_SHOWLIST, MPFROMSHORT(FALSE), 0);

  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_EXIT), 0);
}

class FilterPopupTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    ReleaseQueue();  // the program makes its own
    PlaceProgramDirectory();
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("DVXPATHS", "C:\\P1;C:\\P2", 1);
    setenv("DVXHOSTDIR", Host("c/DELVIX").c_str(), 1);
    setenv("DVXPLAIN", "hello", 1);
    setenv("DVXONE", "C", 1);
    results.clear();
    StartScript(Script);
  }
  void TearDown() override {
    StopScript();
    for (const char* name : {"DVXPATHS", "DVXHOSTDIR", "DVXPLAIN", "DVXONE"}) unsetenv(name);
    DelvixFixture::TearDown();
  }
};

TEST_F(FilterPopupTest, MenusEditCommandsAndEnvironmentNames) {
  ASSERT_EQ(RunDelvix(), 0);
  for (const std::string& r : results) EXPECT_EQ(r.find("FAILED"), std::string::npos) << r;
  EXPECT_EQ(results.size(), 19u);
}

}  // namespace
