// The search dialog by keyboard, inside the whole program started
// offscreen: keys go to the window as the window system delivers them, so
// a toolkit pop-up that took the keyboard would take them. Typing into the
// text box while its list shows, the "%" switch, Esc; the empty-name flash
// as it reaches the screen; the menu bar by F10 and Alt; mnemonics.
#include <os2pm.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "delvix_fixture.h"
#include "lang/layout/search_ids.h"
#include "mainwin/mainwin.h"
#include "qt_backend.h"
#include "settings/lang_state.h"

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
void Settle(ULONG ms = 100) {
  Pump([] { return false; }, ms);
}

std::string TextOf(HWND hwnd) {
  CHAR text[200] = "";
  WinQueryWindowText(hwnd, sizeof text, text);
  return text;
}

QWindow* Window() { return pmqt::WidgetOf(hwndFrame)->window()->windowHandle(); }

void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(Window(), key, mods);
  Settle(30);
}
void Type(const char* text) {
  for (const char* c = text; *c; ++c) QTest::keyClick(Window(), *c);
  Settle(30);
}

bool Showing(HWND box) { return WinSendMsg(box, CBM_ISLISTSHOWING, 0, 0) != nullptr; }

bool HasRed(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) return true;
    }
  return false;
}

void FocusEntry(HWND box) {
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(box, CBID_EDIT));
  Settle(30);
}

PFNWP dialogProc = nullptr;
ULONG* localPressed = nullptr;  // counts the Local button's commands meanwhile

MRESULT CountingDialog(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == IDB_DRIVES_LOCAL && localPressed) ++*localPressed;
  return dialogProc(hwnd, msg, mp1, mp2);
}

void Script() {
  dialogProc = WinSubclassWindow(hwndDlg, CountingDialog);
  HWND nameBox = WinWindowFromID(hwndDlg, IDC_FILENAME);
  HWND envBox = WinWindowFromID(hwndDlg, IDC_ENVNAME);
  HWND textBox = WinWindowFromID(hwndDlg, IDC_FILETEXT);
  pmqt::WidgetOf(hwndFrame)->activateWindow();
  Settle();

  // Each key opens the text box's list; the keys go on into the entry.
  FocusEntry(textBox);
  Type("abc");
  Result("typed text shows", TextOf(textBox) == "abc", TextOf(textBox));
  Result("the list shows", Showing(textBox));
  Result("no pop-up holds the keyboard", QApplication::activePopupWidget() == nullptr);
  Key(Qt::Key_Backspace);
  Result("backspace", TextOf(textBox) == "ab", TextOf(textBox));
  Key(Qt::Key_Escape);
  Result("Esc closes the list", !Showing(textBox));
  Key(Qt::Key_Down, Qt::AltModifier);
  Result("Alt+Down opens it", Showing(textBox));
  Key(Qt::Key_Escape);
  WinSetWindowText(textBox, "");

  // "%" in the name box switches to box 529, which takes the next keys.
  FocusEntry(nameBox);
  Type("%");
  Pump([&] { return WinIsWindowVisible(envBox); }, 1000);
  Settle();
  Type("HOME%");
  Result("typing goes on after %", TextOf(envBox) == "%HOME%", TextOf(envBox));
  // Taking the "%" away brings box 500 back.
  WinSendMsg(envBox, EM_SETSEL, MPFROM2SHORT(0, 100), 0);
  Key(Qt::Key_Backspace);
  Result("box 500 back without the %",
         Pump([&] { return WinIsWindowVisible(nameBox) && !WinIsWindowVisible(envBox); }, 1000));

  // Search with an empty name: the field flashes red, and a picture taken
  // while the program waits shows it; later the field is as it was.
  WinSetWindowText(nameBox, "");
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_SEARCH), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
  Settle(20);
  QImage flash = pmqt::WidgetOf(nameBox)->grab().toImage();
  flash.save(QString::fromStdString(DELVIX_SCREENSHOT_DIR "/flash.png"));
  Result("the flash reaches the screen", HasRed(flash));
  Settle(600);
  Result("and ends", !HasRed(pmqt::WidgetOf(nameBox)->grab().toImage()));

  // The menu bar: F10, and Alt with a menu's letter.
  FocusEntry(textBox);
  Key(Qt::Key_F10);
  Result("F10 opens the menu bar", QApplication::activePopupWidget() != nullptr);
  if (QWidget* p = QApplication::activePopupWidget()) p->close();
  Settle();
  Key(Qt::Key_O, Qt::AltModifier);
  QWidget* options = QApplication::activePopupWidget();
  Result("Alt+O opens Options", options && options->property("pmhwndmenu").isValid());
  Settle();
  Result("no list opens behind the menu", !Showing(textBox));
  if (options) options->close();
  Settle();
  Result("the letter stays out of the entry", TextOf(textBox).empty(), TextOf(textBox));

  // Dialog mnemonics: Alt with a letter no menu claims presses the button
  // ("~Local"); the plain letter does where the focus takes no text.
  ULONG commands = 0;
  localPressed = &commands;
  Key(Qt::Key_L, Qt::AltModifier);
  localPressed = nullptr;
  Result("Alt+L presses Local", commands == 1, std::to_string(commands));
  (void)WinCheckButton(hwndDlg4, IDC_GRP_LOCAL, 0);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg, IDC_FILES));
  Settle(30);
  Key(Qt::Key_H);
  Result("h on a check box ticks Local hard disks",
         WinQueryButtonCheckstate(hwndDlg4, IDC_GRP_LOCAL) != 0);

  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_EXIT), 0);
}

class KeyboardTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    ReleaseQueue();  // the program makes its own
    PlaceProgramDirectory();
    fs::create_directories(DELVIX_SCREENSHOT_DIR);
    setenv("LANG", "en_US.UTF-8", 1);
    results.clear();
    StartScript(Script);
  }
  void TearDown() override {
    StopScript();
    DelvixFixture::TearDown();
  }
};

TEST_F(KeyboardTest, TypingFlashMenusAndMnemonics) {
  ASSERT_EQ(RunDelvix(), 0);
  for (const std::string& r : results) EXPECT_EQ(r.find("FAILED"), std::string::npos) << r;
  EXPECT_EQ(results.size(), 16u);
}

}  // namespace
