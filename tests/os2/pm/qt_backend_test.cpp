// The Qt backend offscreen: dialogs and their controls, keys and mouse as
// PM messages, frames, drawing from other threads, window pictures.
#include "qt_backend.h"

#include <dialog.h>
#include <os2pm.h>
#include <templates.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "pm_fixture.h"

// Fontconfig keeps a cache for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

using Seq = std::vector<LoggedMsg>;

// These ids must stay clear of DID_OK and DID_CANCEL, which the two push buttons of the sample
// dialog use.
constexpr USHORT kText = 10, kCheck = 11, kRadio1 = 12, kRadio2 = 13, kGroup = 14;

// 150 x 80 dialog units: 300 x 160 pixels.
os2res::DlgTemplate SampleDialog(bool visible = true) {
  // One dialog unit is 2 pixels in both directions here, so a control at 5, 5 of 40 x 14 units
  // lands at 10, 10 with 80 x 28 pixels. The pixel positions in the tests below are worked out
  // from these numbers, so moving a control means changing them too.
  os2res::DlgTemplate t;
  t.frame.className = WC_FRAME;
  t.frame.text = "Sample";
  t.frame.style = FS_DLGBORDER | (visible ? WS_VISIBLE : 0);
  t.frame.frameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
  t.frame.x = 20;
  t.frame.y = 20;
  t.frame.cx = 150;
  t.frame.cy = 80;
  // The order of the children matters. The static text is no tab stop, which makes the check box
  // the first one, and tests expect the initial focus there.
  auto& c = t.frame.children;
  c.push_back(
      Control(WC_STATIC, "Hello there", SS_TEXT | DT_LEFT | DT_VCENTER, kText, 5, 66, 100, 12));
  c.push_back(
      Control(WC_BUTTON, "~Check", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, kCheck, 5, 45, 60, 12));
  // WS_GROUP on "One" and its absence on "Two" puts both radio buttons in one group, which ends at
  // the next control with WS_GROUP. Clicking one therefore clears the other and leaves the check
  // box alone.
  c.push_back(Control(WC_BUTTON, "One", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, kRadio1, 80, 45,
                      30, 12));
  c.push_back(Control(WC_BUTTON, "Two", BS_AUTORADIOBUTTON, kRadio2, 112, 45, 30, 12));
  c.push_back(Control(WC_STATIC, "Group", SS_GROUPBOX | WS_GROUP, kGroup, 75, 40, 72, 24));
  // BS_DEFAULT is what lets Enter on another control end the dialog with DID_OK.
  c.push_back(Control(WC_BUTTON, "OK", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP, DID_OK,
                      5, 5, 40, 14));
  c.push_back(Control(WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, DID_CANCEL, 50, 5, 40, 14));
  return t;
}

class QtTest : public PmTest {
 protected:
  // The name can be given only once creation has returned, when WM_INITDLG is already in the log.
  // The modal test nevertheless expects that entry under "dlg". Pending events are run before
  // returning so that a test starts with a settled window.
  HWND Dialog(PFNWP proc = RecordingDlgProc, PVOID params = nullptr, bool visible = true) {
    HWND dlg = pm::CreateDialogFromTemplate(HWND_DESKTOP, 0, proc, SampleDialog(visible), params);
    EXPECT_NE(dlg, 0u);
    Log().Name(dlg, "dlg");
    os2layer::ProcessPendingEvents();
    return dlg;
  }

  // The rows of a grabbed picture run from the top, so callers turn a PM height into h - y. In the
  // 300 x 160 dialog, x 220 at PM height 40 is row 120 and index 120 * 300 + 220 = 36220. The mask
  // drops the top byte, leaving the colour alone to compare.
  static uint32_t Pixel(const std::vector<uint32_t>& px, int width, int x, int y) {
    return px[static_cast<size_t>(y) * width + x] & 0xFFFFFF;
  }
};

// Checks each position and text from both sides, through the PM calls and on the Qt widget,
// because the two count y from opposite edges and could drift apart.
TEST_F(QtTest, DialogControlsSitWhereTheTemplatePutsThem) {
  HWND dlg = Dialog();
  QWidget* dw = pmqt::WidgetOf(dlg);
  ASSERT_NE(dw, nullptr);
  EXPECT_EQ(dw->size(), QSize(300, 160));
  EXPECT_EQ(dw->windowTitle(), "Sample");
  // Bottom-left origin: the OK button at y 5 du sits 10 px above the bottom.
  QWidget* ok = pmqt::WidgetOf(WinWindowFromID(dlg, DID_OK));
  ASSERT_NE(ok, nullptr);
  // Qt measures from the top, so 160 - 10 - 28 puts the upper edge at 122 and the button covers
  // rows 122 to 149.
  EXPECT_EQ(ok->geometry(), QRect(10, 160 - 10 - 28, 80, 28));
  SWP swp;
  WinQueryWindowPos(WinWindowFromID(dlg, DID_OK), &swp);
  EXPECT_EQ(swp.y, 10);
  // The focus starts on the first tab stop.
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, kCheck));
  char text[32];
  WinQueryDlgItemText(dlg, kText, sizeof text, text);
  EXPECT_STREQ(text, "Hello there");
  WinSetDlgItemText(dlg, kText, "Changed");
  EXPECT_EQ(static_cast<QLabel*>(pmqt::WidgetOf(WinWindowFromID(dlg, kText)))->text(), "Changed");
}

// The background sample at x 295 lies just right of the group box, which ends at (75 + 72) * 2 =
// 294, so no control covers it.
TEST_F(QtTest, ScreenshotShowsTheDialogAndItsTexts) {
  HWND dlg = Dialog();
  std::filesystem::create_directories(DELVIX_TEST_SCRATCH);
  std::string png = std::string(DELVIX_TEST_SCRATCH) + "/pm_sample_dialog.png";
  ASSERT_TRUE(os2layer::SaveWindowPng(dlg, png));
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(300, 160));
  // The dialog background is pale grey; the static text leaves dark pixels
  // at the left of its own rectangle and none towards its right end.
  EXPECT_EQ(image.pixel(295, 80) & 0xFFFFFF, 0xCCCCCCu);
  SWP t;
  WinQueryWindowPos(WinWindowFromID(dlg, kText), &t);
  // Counts dark pixels between two columns within the rows of the static text. The rectangle comes
  // from PM and the image has its first row at the top: with y 132 and a height of 24 the rows are
  // 160 - 132 - 24 = 4 up to 27.
  auto darkIn = [&](int x0, int x1) {
    int n = 0;
    for (int y = 160 - t.y - t.cy; y < 160 - t.y; ++y) {
      for (int x = x0; x < x1; ++x) n += qGray(image.pixel(x, y)) < 100;
    }
    return n;
  };
  // The text box spans columns 10 to 209. Its left half must hold more than 20 dark pixels and its
  // last 40 columns none, which tells left alignment from centred or right-aligned text.
  EXPECT_GT(darkIn(t.x, t.x + t.cx / 2), 20);
  EXPECT_EQ(darkIn(t.x + t.cx - 40, t.x + t.cx), 0);
}

// Reaches ModalProc as the creation parameter. The dialog keeps only a pointer to it, so it has to
// outlive the dialog's message loop.
struct ModalParams {
  std::vector<std::function<void(HWND)>> actions;  // run on UM_TEST
};

// A dialog procedure that runs a test's actions from inside the dialog's own message handling.
// WM_INITDLG stores the parameter and posts UM_TEST, and UM_TEST calls the actions in order.
MRESULT ModalProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Log().Add(hwnd, msg);
  if (msg == WM_INITDLG) {
    WinSetWindowPtr(hwnd, QWL_USER, mp2);
    // Posted rather than run here, because the dialog is still being created: the actions need its
    // handle returned and its focus set.
    WinPostMsg(hwnd, UM_TEST, 0, 0);
    // FALSE tells the dialog manager that the focus was not moved, so it goes to the first tab
    // stop.
    return MRFROMLONG(FALSE);
  }
  if (msg == UM_TEST) {
    for (auto& a : static_cast<ModalParams*>(WinQueryWindowPtr(hwnd, QWL_USER))->actions) a(hwnd);
    return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Delivers a key press straight to the widget of a window, whether or not Qt considers it focused.
// The call is synchronous, so handlers have run when it returns. No release follows.
void SendKey(HWND target, int key) {
  QWidget* w = pmqt::WidgetOf(target);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// Each way of ending a dialog must arrive as exactly one WM_COMMAND and make WinProcessDlg return
// the matching id, even when it began as a key or as WM_CLOSE.
TEST_F(QtTest, ModalDialogEndsWithTheCommandOfItsInput) {
  struct Case {
    const char* name;
    std::function<void(HWND)> action;
    ULONG result;
  };
  const Case cases[] = {
      {"push button click", [](HWND d) { WinSendDlgItemMsg(d, DID_OK, BM_CLICK, 0, 0); }, DID_OK},
      {"escape on a focused button",
       [](HWND d) {
         // The focus is on the check box at this point, so Escape has to travel from a control up
         // to its dialog.
         SendKey(WinQueryFocus(HWND_DESKTOP), Qt::Key_Escape);
         (void)d;
       },
       DID_CANCEL},
      {"enter takes the default button",
       [](HWND d) {
         // The check box is no push button, so Enter cannot mean the focused control and must find
         // the one with BS_DEFAULT.
         WinSetFocus(HWND_DESKTOP, WinWindowFromID(d, kCheck));
         SendKey(WinWindowFromID(d, kCheck), Qt::Key_Return);
       },
       DID_OK},
      {"close", [](HWND d) { WinPostMsg(d, WM_CLOSE, 0, 0); }, DID_CANCEL},
      {"cancel button", [](HWND d) { WinSendDlgItemMsg(d, DID_CANCEL, BM_CLICK, 0, 0); },
       DID_CANCEL},
  };
  for (const Case& c : cases) {
    ModalParams params{{c.action}};
    // Has to come before the dialog is created, since WM_INITDLG is logged during creation and
    // belongs to the expected sequence.
    Log().Clear();
    HWND dlg = Dialog(ModalProc, &params);
    EXPECT_EQ(WinProcessDlg(dlg), c.result) << c.name;
    EXPECT_EQ(Log().Entries({WM_INITDLG, UM_TEST, WM_COMMAND}),
              (Seq{{"dlg", WM_INITDLG}, {"dlg", UM_TEST}, {"dlg", WM_COMMAND}}))
        << c.name;
    // Ending the modal loop hides the dialog but does not destroy it. Its widget can still be
    // asked here, and the caller has to destroy the window afterwards.
    EXPECT_FALSE(pmqt::WidgetOf(dlg)->isVisible()) << c.name;
    WinDestroyWindow(dlg);
  }
}

// F1 on any control is a help request: with no help manager to answer it,
// WM_HELP goes to the window with the focus and on to its dialog.
TEST_F(QtTest, F1BecomesWmHelpOfTheFocusWindow) {
  // WM_CLOSE is posted after the key so that the modal loop ends. Only ModalProc writes to the
  // log, so the single entry shows that the help request reached the dialog once.
  ModalParams params{{[](HWND d) {
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(d, kCheck));
    SendKey(WinWindowFromID(d, kCheck), Qt::Key_F1);
    WinPostMsg(d, WM_CLOSE, 0, 0);
  }}};
  Log().Clear();
  HWND dlg = Dialog(ModalProc, &params);
  EXPECT_EQ(WinProcessDlg(dlg), DID_CANCEL);
  EXPECT_EQ(Log().Entries({WM_HELP}), (Seq{{"dlg", WM_HELP}}));
}

// Clicks go through BM_CLICK, and the state is read back after each one, because the automatic
// styles change it without help from the owner.
TEST_F(QtTest, AutoButtonsFollowTheRulesOfTheirKind) {
  HWND dlg = Dialog();
  auto check = [&](USHORT id) { return WinQueryButtonCheckstate(dlg, id); };
  Log().Clear();
  WinSendDlgItemMsg(dlg, kCheck, BM_CLICK, 0, 0);
  EXPECT_EQ(check(kCheck), 1u);
  // One click gives the owner a single WM_CONTROL. A second one would mean that the automatic
  // change of state is reported as well.
  EXPECT_EQ(Log().Entries({WM_CONTROL}), (Seq{{"dlg", WM_CONTROL}}));
  WinSendDlgItemMsg(dlg, kCheck, BM_CLICK, 0, 0);
  EXPECT_EQ(check(kCheck), 0u);

  WinSendDlgItemMsg(dlg, kRadio1, BM_CLICK, 0, 0);
  EXPECT_EQ(check(kRadio1), 1u);
  WinSendDlgItemMsg(dlg, kRadio2, BM_CLICK, 0, 0);
  EXPECT_EQ(check(kRadio1), 0u);
  EXPECT_EQ(check(kRadio2), 1u);
  // The question is put to the first radio button but answered for the whole group: the index
  // counts from 0, so 1 means "Two" is checked.
  EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(dlg, kRadio1, BM_QUERYCHECKINDEX, 0, 0)), 1);
  EXPECT_EQ(check(kCheck), 0u);  // another group: untouched

  // BM_SETCHECK from another thread goes through the PM thread.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    (void)WinCheckButton(dlg, kCheck, 1);
    done = true;
  });
  // The PM thread must pump before it joins. The worker's call waits for this thread, so joining
  // first would leave each waiting for the other.
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(check(kCheck), 1u);
}

// What ClientProc saw, kept as raw parameters so that the tests can unpack the words they care
// about.
struct Painted {
  std::atomic<int> paints{0};
  std::vector<MPARAM> buttonDown;
  std::vector<USHORT> charFlags;
};
// ClientProc uses this without a null check, so a test must set it before it creates a window of
// the class. It points to a local of the test, which therefore destroys its frame before
// returning.
Painted* painted = nullptr;

// Logs each message before handling it, so the log also shows those left to the default procedure.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Log().Add(hwnd, msg);
  switch (msg) {
    case WM_PAINT: {
      ++painted->paints;
      RECTL r;
      // The pair of WinBeginPaint and WinEndPaint marks the area as painted. Without it the window
      // would stay invalid and WM_PAINT would keep coming. The fill covers only the rectangle that
      // needs painting.
      HPS hps = WinBeginPaint(hwnd, 0, &r);
      WinFillRect(hps, &r, CLR_PALEGRAY);
      WinEndPaint(hps);
      return nullptr;
    }
    case WM_BUTTON1DOWN:
      painted->buttonDown.push_back(mp1);
      // TRUE reports the message as handled, so no default processing follows.
      return MRFROMLONG(TRUE);
    case WM_CHAR:
      painted->charFlags.push_back(CHARMSG_FS(mp1));
      return MRFROMLONG(TRUE);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// MinSizeFrameProc calls through this pointer, so it must hold the previous procedure before the
// frame gets its next message.
PFNWP oldFrameProc = nullptr;
MRESULT MinSizeFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The previous procedure goes first because it fills in the tracking data. Setting the minimum
  // before that call could see it overwritten.
  MRESULT r = oldFrameProc(hwnd, msg, mp1, mp2);
  if (msg == WM_QUERYTRACKINFO) {
    auto* ti = static_cast<TRACKINFO*>(mp2);
    ti->ptlMinTrackSize = {250, 150};
  }
  return r;
}

// Takes one frame through its life: subclassing, first paint, maximize and restore, input, and a
// close request. The steps share the window and the log, so the log is cleared before each part
// that counts entries.
TEST_F(QtTest, FrameWithClientPaintsTracksAndReportsMinMax) {
  Painted p;
  painted = &p;
  ASSERT_TRUE(WinRegisterClass(hab, "Client", ClientProc, 0, 0));
  ULONG fcf =
      FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_TASKLIST;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Client", "Frame", 0, 0, 1, &client);
  ASSERT_NE(frame, 0u);
  Log().Name(client, "client");
  // The frame is still hidden and has no size yet. Subclassing now makes the minimum size known
  // before the window is first placed and shown.
  oldFrameProc = WinSubclassWindow(frame, MinSizeFrameProc);
  WinSetWindowPos(frame, HWND_TOP, 50, 50, 400, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  EXPECT_TRUE(PumpUntil([&] { return p.paints > 0; }));
  QWidget* fw = pmqt::WidgetOf(frame);
  EXPECT_EQ(fw->minimumSize(), QSize(250, 150));
  // The client gets the full 400 x 300, so the title bar and the sizing border take nothing from
  // the frame's PM size.
  EXPECT_EQ(pmqt::WidgetOf(client)->size(), QSize(400, 300));

  Log().Clear();
  WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
  // Read before the restore below, which could add an entry of its own. The entry is under
  // "client", so the frame passes the message on to it.
  EXPECT_EQ(Log().Entries({WM_MINMAXFRAME}), (Seq{{"client", WM_MINMAXFRAME}}));
  WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_RESTORE);

  // Mouse and keys reach the client as PM messages, y counted from the bottom.
  QWidget* cw = pmqt::WidgetOf(client);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 20), QPointF(10, 20), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(cw, &press);
  ASSERT_EQ(p.buttonDown.size(), 1u);
  EXPECT_EQ(SHORT1FROMMP(p.buttonDown[0]), 10);
  // The height is read from the widget because the window has just been maximized and restored. At
  // a height of 300, Qt row 20 becomes 300 - 1 - 20 = 279.
  EXPECT_EQ(SHORT2FROMMP(p.buttonDown[0]), cw->height() - 1 - 20);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, "A");
  QApplication::sendEvent(cw, &down);
  QApplication::sendEvent(cw, &up);
  ASSERT_EQ(p.charFlags.size(), 2u);
  // Only three flags are compared, so others may be set freely. KC_KEYUP is in the mask to prove
  // that it is clear on the press.
  EXPECT_EQ(p.charFlags[0] & (KC_CHAR | KC_SHIFT | KC_KEYUP), KC_CHAR | KC_SHIFT);
  EXPECT_TRUE(p.charFlags[1] & KC_KEYUP);

  // The window manager's close: WM_SAVEAPPLICATION, then WM_CLOSE, whose
  // default processing ends the message loop.
  Log().Clear();
  // A QCloseEvent starts out accepted, so finding it not accepted below shows that the frame
  // ignored it on purpose.
  QCloseEvent close;
  QApplication::sendEvent(fw, &close);
  EXPECT_FALSE(close.isAccepted());  // the program decides
  QMSG q;
  while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
  EXPECT_EQ(Log().Entries({WM_SAVEAPPLICATION, WM_CLOSE}),
            (Seq{{"client", WM_SAVEAPPLICATION}, {"client", WM_CLOSE}}));
  // The message loop has ended but the frame still exists, so it is destroyed here, while p is
  // still alive for ClientProc.
  WinDestroyWindow(frame);
}

// The frame must make room for a menu created after it: the bar takes the top strip and the client
// the rest.
TEST_F(QtTest, MenuBarSitsAboveTheClientAndSendsCommands) {
  Painted p;
  painted = &p;
  ASSERT_TRUE(WinRegisterClass(hab, "Client", ClientProc, 0, 0));
  ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Client", "Menu", 0, 0, 1, &client);
  Log().Name(client, "client");
  std::vector<os2res::MenuItem> items(1);
  items[0].text = "~File";
  items[0].id = 100;
  items[0].style = MIS_TEXT | MIS_SUBMENU;
  // The fields are text, id, style, attribute and an empty submenu. The id 108 is what the search
  // for the action below relies on.
  items[0].submenu.push_back({"E~xit", 108, MIS_TEXT, 0, {}});
  HWND menu = WinCreateWindow(frame, WC_MENU, nullptr, WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP,
                              FID_MENU, &items, nullptr);
  ASSERT_NE(menu, 0u);
  // Sizing comes after the menu exists, so that the frame lays out the bar and the client
  // together.
  WinSetWindowPos(frame, HWND_TOP, 10, 10, 300, 200, SWP_SIZE | SWP_MOVE | SWP_SHOW);
  os2layer::ProcessPendingEvents();
  SWP m, c;
  WinQueryWindowPos(menu, &m);
  WinQueryWindowPos(client, &c);
  EXPECT_GT(m.cy, 0);
  // PM counts from the bottom, so a bar 20 high in a frame of 200 would sit at y 180, with a
  // client 180 high beneath it.
  EXPECT_EQ(m.y, 200 - m.cy);
  EXPECT_EQ(c.cy, 200 - m.cy);
  QAction* exit = nullptr;
  // The actions carry their PM id in the "pmid" property. Searching by it avoids depending on the
  // translated text or on how deeply the submenu nests.
  for (QAction* a : pmqt::WidgetOf(menu)->findChildren<QAction*>()) {
    if (a->property("pmid").toInt() == 108) exit = a;
  }
  ASSERT_NE(exit, nullptr);
  Log().Clear();
  exit->trigger();
  // The queue is emptied before the log is read, as the command may still be waiting in it.
  // WinPeekMsg returns when nothing is left, where WinGetMsg would block.
  QMSG q;
  while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
  EXPECT_EQ(Log().Entries({WM_COMMAND}), (Seq{{"client", WM_COMMAND}}));
  WinDestroyWindow(frame);
}

// Drawing done outside WM_PAINT has to survive further paints of the widget and vanish only when
// the PM window itself is invalidated.
TEST_F(QtTest, DrawingFromAnotherThreadStaysUntilTheNextRepaint) {
  HWND dlg = Dialog();
  std::vector<uint32_t> picture(16 * 16, 0xFF0000FF);  // a blue square
  HBITMAP bmp = os2layer::CreateBitmapFromPixels(16, 16, picture.data());
  ASSERT_NE(bmp, 0u);
  std::atomic<bool> drawn{false};
  std::thread animation([&] {
    HAB wab = WinInitialize(0);
    HPS hps = WinGetPS(dlg);
    // A RECTL lists left, bottom, right, top. In a window 160 high, 20 to 60 from the bottom are
    // rows 100 to 139 of the grabbed picture.
    RECTL red{200, 20, 240, 60};
    WinFillRect(hps, &red, CLR_RED);
    RECTL dst{250, 20, 290, 60};  // stretched from 16 to 40 pixels
    WinDrawBitmap(hps, bmp, nullptr, reinterpret_cast<PPOINTL>(&dst), 0, 0, DBM_STRETCH);
    WinReleasePS(hps);
    WinTerminate(wab);
    drawn = true;
  });
  // Joins without pumping, so the worker's drawing must get by without an answer from the PM
  // thread, otherwise this line would hang.
  animation.join();
  os2layer::ProcessPendingEvents();
  int w, h;
  std::vector<uint32_t> px;
  ASSERT_TRUE(os2layer::GrabWindowPixels(dlg, w, h, px));
  EXPECT_EQ(Pixel(px, w, 220, h - 40), 0xFF0000u);
  // This point is close to the top right corner of the target. A bitmap left at 16 pixels would
  // end at x 265 and miss it, so blue here proves the stretching.
  EXPECT_EQ(Pixel(px, w, 289, h - 59), 0x0000FFu);
  EXPECT_EQ(Pixel(px, w, 245, h - 40), 0xCCCCCCu);  // between the two
  // A second grab (another paint of the widget) still shows it.
  ASSERT_TRUE(os2layer::GrabWindowPixels(dlg, w, h, px));
  EXPECT_EQ(Pixel(px, w, 220, h - 40), 0xFF0000u);
  // A repaint of the window paints it over.
  WinInvalidateRect(dlg, nullptr, FALSE);
  ASSERT_TRUE(os2layer::GrabWindowPixels(dlg, w, h, px));
  EXPECT_EQ(Pixel(px, w, 220, h - 40), 0xCCCCCCu);
  GpiDeleteBitmap(bmp);
}

// The presentation space belongs to the button, not the dialog, yet the picture of the whole
// dialog must show what was drawn through it.
TEST_F(QtTest, DrawingOnAControlLiesOverItUntilItRepaints) {
  HWND dlg = Dialog();
  HWND ok = WinWindowFromID(dlg, DID_OK);  // 80 x 28 pixels at (10, 10)
  HPS hps = WinGetPS(ok);
  ASSERT_NE(hps, 0u);
  // Coordinates count from the button's own bottom-left corner, leaving a 2 pixel rim. The probe
  // below is the middle of the button: x 10 + 40 = 50 and row 160 - 10 - 14 = 136.
  RECTL r{2, 2, 78, 26};
  WinFillRect(hps, &r, CLR_RED);
  WinReleasePS(hps);
  os2layer::ProcessPendingEvents();
  int w, h;
  std::vector<uint32_t> px;
  ASSERT_TRUE(os2layer::GrabWindowPixels(dlg, w, h, px));
  EXPECT_EQ(Pixel(px, w, 10 + 40, h - 10 - 14), 0xFF0000u);
  WinSetWindowText(ok, "Again");  // setting the text repaints the control
  ASSERT_TRUE(os2layer::GrabWindowPixels(dlg, w, h, px));
  // Only the absence of red is checked, because the colour of a button's face and label depends on
  // the widget style.
  EXPECT_NE(Pixel(px, w, 10 + 40, h - 10 - 14), 0xFF0000u);
}

// The animation's way of working: an object window on its own thread, with
// its own queue and timer, holding a presentation space of the dialog.
struct Animation {
  // The test sets dlg before the worker starts, and hps and step are then used by the worker
  // alone. Only finished is read by one thread while the other may write it, hence the atomic.
  HWND dlg = 0;
  HPS hps = 0;
  int step = 0;
  std::atomic<bool> finished{false};
};
Animation* animation = nullptr;

// Runs on the worker thread. WM_CREATE starts the timer, three ticks each draw a square, and the
// last one posts WM_CLOSE, whose default processing ends the worker's message loop.
MRESULT AnimationProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      // Fetched once and held across all ticks, so it must stay usable while the PM thread goes on
      // working with the dialog. WM_CLOSE gives it back.
      animation->hps = WinGetPS(animation->dlg);
      WinStartTimer(0, hwnd, 6, 10);
      return nullptr;
    case WM_TIMER: {
      // Steps 0, 1 and 2 draw at x 200, 220 and 240, each 10 wide, which leaves a gap of 10
      // between neighbours.
      RECTL r{200 + 20 * animation->step, 20, 210 + 20 * animation->step, 30};
      WinFillRect(animation->hps, &r, CLR_BLUE);
      // The step is raised before the comparison, so the third tick, with step 2, is the last to
      // draw.
      if (++animation->step == 3) {
        WinStopTimer(0, hwnd, 6);
        WinPostMsg(hwnd, WM_CLOSE, 0, 0);
      }
      return nullptr;
    }
    case WM_CLOSE:
      WinReleasePS(animation->hps);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

TEST_F(QtTest, ObjectWindowThreadAnimatesOnTheDialog) {
  Animation a;
  animation = &a;
  // The dialog is made on the PM thread before the worker exists, because WM_CREATE of the object
  // window asks for its presentation space at once.
  a.dlg = Dialog();
  std::thread worker([&] {
    HAB wab = WinInitialize(0);
    // Messages and timers belong to a thread's queue, so the worker needs its own before it can
    // create a window. The clean-up runs in the opposite order.
    HMQ wmq = WinCreateMsgQueue(wab, 0);
    WinRegisterClass(wab, "Animation", AnimationProc, 0, 0);
    WinCreateWindow(HWND_OBJECT, "Animation", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 5, 0, 0);
    QMSG q;
    while (WinGetMsg(wab, &q, 0, 0, 0)) WinDispatchMsg(wab, &q);
    WinDestroyMsgQueue(wmq);
    WinTerminate(wab);
    a.finished = true;
  });
  // The PM thread keeps handling events while the worker draws, and joins only after the worker
  // has said it is done.
  EXPECT_TRUE(PumpUntil([&] { return a.finished.load(); }));
  worker.join();
  int w, h;
  std::vector<uint32_t> px;
  ASSERT_TRUE(os2layer::GrabWindowPixels(a.dlg, w, h, px));
  for (int step = 0; step < 3; ++step) {
    EXPECT_EQ(Pixel(px, w, 205 + 20 * step, h - 25), 0x0000FFu) << step;
  }
  // x 215 lies in the gap between the first square, which ends at 210, and the second, which
  // starts at 220.
  EXPECT_EQ(Pixel(px, w, 215, h - 25), 0xCCCCCCu);
}

TEST_F(QtTest, PmThreadWaitingWithoutTimersWakesForSendsAndPosts) {
  HWND dlg = Dialog();
  std::thread worker([&] {
    // Gives the PM thread time to fall asleep in WinGetMsg, as waking it from there is what the
    // test is about.
    DosSleep(30);
    WinSetDlgItemText(dlg, kText, "sent");  // crosses to the PM thread
    WinPostMsg(dlg, UM_TEST, 0, 0);
  });
  QMSG q;
  // Messages are taken but not dispatched. The text change is a send, handled inside the wait
  // rather than returned from it. The worker posts only after that send is complete, so UM_TEST
  // implies the text is set.
  do {
    ASSERT_TRUE(WinGetMsg(hab, &q, 0, 0, 0));
  } while (q.msg != UM_TEST);
  worker.join();
  char text[8];
  WinQueryDlgItemText(dlg, kText, sizeof text, text);
  EXPECT_STREQ(text, "sent");
}

// Posts from a worker at every pace (back to back, a little apart, after a
// sleep) all reach a PM thread that has no timer of its own to wake it: a
// wake-up lost between its last look at the queue and its sleep would leave
// a message waiting for the guard timer.
TEST_F(QtTest, PostsFromAnotherThreadNeverWaitForAWakeUp) {
  HWND dlg = Dialog();
  constexpr int kPosts = 300;
  constexpr ULONG kGuardTimer = 99;
  // Ends the wait after 5 seconds if a wake-up is lost, so that the test fails with a count
  // instead of hanging.
  WinStartTimer(hab, dlg, kGuardTimer, 5000);
  std::thread worker([&] {
    for (int i = 0; i < kPosts; ++i) {
      // The index picks the pace: i = 3 posts at once, i = 4 spins for 4 % 7 * 30 = 120
      // microseconds, i = 5 sleeps. Spinning is used because a sleep is too coarse for such short
      // gaps.
      if (i % 3 == 1) {
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(i % 7 * 30);
        while (std::chrono::steady_clock::now() < until) {
        }
      } else if (i % 3 == 2) {
        DosSleep(1);
      }
      WinPostMsg(dlg, UM_TEST, 0, 0);
    }
  });
  int received = 0;
  QMSG q;
  // The count is tested first, so that after the last post WinGetMsg is not called again to wait
  // for the guard timer.
  while (received < kPosts && WinGetMsg(hab, &q, 0, 0, 0)) {
    if (q.msg == UM_TEST) ++received;
    if (q.msg == WM_TIMER && SHORT1FROMMP(q.mp1) == kGuardTimer) break;
  }
  worker.join();
  WinStopTimer(hab, dlg, kGuardTimer);
  EXPECT_EQ(received, kPosts) << "a post waited for the guard timer";
}

// A stream of messages that never leaves the queue empty still lets the
// toolkit run its own events (painting, input, its timers).
TEST_F(QtTest, ToolkitEventsFlowWhileMessagesNeverStop) {
  HWND dlg = Dialog();
  bool fired = false;
  // The callback runs on this same thread, from within WinGetMsg, so a plain bool is enough.
  QTimer::singleShot(20, [&] { fired = true; });
  WinPostMsg(dlg, UM_TEST, 0, 0);
  // The time limit ends the loop if the timer never gets its turn, as the stream of messages alone
  // would keep it going.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  QMSG q;
  while (!fired && std::chrono::steady_clock::now() < until && WinGetMsg(hab, &q, 0, 0, 0)) {
    if (q.msg == UM_TEST) WinPostMsg(dlg, UM_TEST, 0, 0);  // the next one is always there
  }
  EXPECT_TRUE(fired);
}

// Looks for ink inside and outside the columns each alignment allows. The ranges are generous, so
// they hold for different fonts.
TEST_F(QtTest, TextDrawingAlignsAndErases) {
  HWND dlg = Dialog();
  HPS hps = WinGetPS(dlg);
  struct Case {
    ULONG flags;
    int darkFrom, darkTo;  // columns (of the 100 px box at x 0) that may hold ink
  };
  // A free area of the dialog: right of the buttons, below the group box.
  constexpr int x0 = 190, y0 = 5;
  for (Case c : {Case{DT_LEFT, 0, 50}, Case{DT_RIGHT, 50, 100}, Case{DT_CENTER, 15, 85}}) {
    RECTL r{x0, y0, x0 + 100, y0 + 30};
    // The length -1 means the text ends at its zero. DT_ERASERECT clears the box first, without
    // which ink from the previous alignment would be counted too.
    WinDrawText(hps, -1, "Ab", &r, CLR_BLACK, CLR_WHITE, c.flags | DT_VCENTER | DT_ERASERECT);
    int w, h;
    std::vector<uint32_t> px;
    ASSERT_TRUE(os2layer::GrabWindowPixels(dlg, w, h, px));
    int inside = 0, outside = 0;
    // The box starts 5 pixels above the bottom and is 30 high, so in a window of 160 these are
    // rows 125 to 154.
    for (int y = h - y0 - 30; y < h - y0; ++y) {
      for (int x = 0; x < 100; ++x) {
        bool ink = qGray(Pixel(px, w, x0 + x, y)) < 100;
        (x >= c.darkFrom && x < c.darkTo ? inside : outside) += ink;
      }
    }
    EXPECT_GT(inside, 5) << c.flags;
    EXPECT_EQ(outside, 0) << c.flags;
    EXPECT_EQ(Pixel(px, w, x0 + 99, h - y0 - 1), 0xFFFFFFu) << "erased to white";
  }
  // The return value is the number of characters that fitted on the line. A wide box takes all 13.
  RECTL r{0, 0, 1000, 100};
  EXPECT_EQ(WinDrawText(hps, -1, "one two three", &r, CLR_BLACK, CLR_WHITE, DT_WORDBREAK), 13);
  r = {0, 0, 1, 100};  // too narrow: the first word alone
  // The 4 is "one" with the space after it, so a caller can go on with the rest at "two". At least
  // one word is taken even when it does not fit, which keeps such a loop moving.
  EXPECT_EQ(WinDrawText(hps, -1, "one two three", &r, CLR_BLACK, CLR_WHITE, DT_WORDBREAK), 4);
  WinReleasePS(hps);
}

TEST_F(QtTest, FontPresentationParameterSetsTheMetrics) {
  HWND dlg = Dialog();
  // Sets the font first and only then gets a presentation space, so that the space starts with the
  // new font. The length passed includes the closing zero.
  auto metrics = [&](const char* font) {
    WinSetPresParam(dlg, PP_FONTNAMESIZE, strlen(font) + 1, const_cast<char*>(font));
    HPS hps = WinGetPS(dlg);
    FONTMETRICS fm{};
    EXPECT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
    WinReleasePS(hps);
    return fm;
  };
  FONTMETRICS small = metrics("9.WarpSans");
  // The larger font has to be set last, because the check on the static text at the end expects 20
  // points.
  FONTMETRICS large = metrics("20.Helv.Bold");
  // The nominal size is in tenths of a point, so 9 points read as 90.
  EXPECT_EQ(small.sNominalPointSize, 90);
  EXPECT_GT(small.lMaxBaselineExt, 0);
  EXPECT_GT(small.lAveCharWidth, 0);
  EXPECT_GT(large.lMaxBaselineExt, small.lMaxBaselineExt);
  // Children inherit the font: the static text uses it too.
  EXPECT_EQ(pmqt::WidgetOf(WinWindowFromID(dlg, kText))->font().pointSize(), 20);
}

TEST_F(QtTest, MessageBoxReturnsTheButtonPressed) {
  struct Case {
    ULONG style;
    int key;
    ULONG result;
  };
  // Enter takes the default button, Yes unless MB_DEFBUTTON2 moves it to No. Escape gives Cancel,
  // or OK in a box that has nothing else. WinMessageBox blocks, so the key is queued beforehand,
  // and the focus is looked up only when the queued call runs.
  for (Case c : {Case{MB_YESNO | MB_WARNING, Qt::Key_Return, MBID_YES},
                 Case{MB_YESNO | MB_DEFBUTTON2, Qt::Key_Return, MBID_NO},
                 Case{MB_OKCANCEL, Qt::Key_Escape, MBID_CANCEL},
                 Case{MB_OK | MB_ERROR, Qt::Key_Escape, MBID_OK}}) {
    // The key arrives once the box runs its loop.
    QMetaObject::invokeMethod(
        qApp, [key = c.key] { SendKey(WinQueryFocus(HWND_DESKTOP), key); }, Qt::QueuedConnection);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "Question?", "Title", 0, c.style), c.result)
        << std::hex << c.style;
  }
}

// Here the PM thread sits in DosSleep and not in a message loop, so the sleep itself has to serve
// the sends that the worker is waiting on.
TEST_F(QtTest, WorkerSendsWhileThePmThreadSleeps) {
  HWND dlg = Dialog();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    WinSetDlgItemText(dlg, kText, "from worker");
    WinShowWindow(WinWindowFromID(dlg, DID_CANCEL), FALSE);
    done = true;
  });
  // Waits for at most 100 * 20 ms = 2 seconds and stops early once the worker is done.
  for (int i = 0; i < 100 && !done; ++i) DosSleep(20);
  worker.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(static_cast<QLabel*>(pmqt::WidgetOf(WinWindowFromID(dlg, kText)))->text(),
            "from worker");
  EXPECT_FALSE(WinIsWindowVisible(WinWindowFromID(dlg, DID_CANCEL)));
}

}  // namespace

namespace {

// Top-level windows placed on screen: client rectangles (Qt coordinates)
// with a frame of 1 pixel and a title bar of 20, on screens of several
// sizes; the first start's bottom-left corner, positions saved on a larger
// or another screen, windows larger than the screen.
TEST(Placement, FitsFramesOnTheScreen) {
  // In the order left, top, right, bottom: 20 pixels of title bar above and 1 pixel on the other
  // sides.
  const QMargins frame(1, 20, 1, 1);
  struct Case {
    const char* what;
    // All three are in screen coordinates, and client excludes the frame, so the frame's margins
    // are kept free as well. On a 1024 x 768 screen, an 800 x 543 client goes no further right
    // than 1024 - 1 - 800 = 223 and no lower than 768 - 1 - 543 = 224.
    QRect avail, client, expected;
    // Only a resizable window is shrunk to fit: on 800 x 500 it gets 800 - 2 = 798 by 500 - 21 =
    // 479. Others keep their size and show their top left corner, with the title bar in reach.
    bool resizable = false;
  } cases[] = {
      {"inside stays", {0, 0, 1600, 1000}, {100, 100, 800, 543}, {100, 100, 800, 543}},
      {"first start at the bottom left",
       {0, 0, 1600, 1000},
       {0, 457, 800, 543},
       {1, 456, 800, 543}},
      {"saved on a wider screen", {0, 0, 1024, 768}, {1500, 200, 800, 543}, {223, 200, 800, 543}},
      {"saved below a smaller screen", {0, 0, 1024, 768}, {10, 900, 800, 543}, {10, 224, 800, 543}},
      {"above the top", {0, 0, 1600, 1000}, {300, -200, 800, 543}, {300, 20, 800, 543}},
      {"another screen gone to the left",
       {0, 0, 1600, 1000},
       {-1700, 50, 800, 543},
       {1, 50, 800, 543}},
      {"a second screen's own area",
       {1600, 0, 1280, 1024},
       {1700, 900, 800, 543},
       {1700, 480, 800, 543}},
      {"larger than a scaled screen: top left",
       {0, 0, 800, 500},
       {0, -43, 800, 543},
       {1, 20, 800, 543}},
      {"larger and resizable: the screen's size",
       {0, 0, 800, 500},
       {0, -43, 800, 543},
       {1, 20, 798, 479},
       true},
      {"a panel at the top", {0, 30, 1600, 970}, {0, 0, 800, 543}, {1, 50, 800, 543}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pmqt::FitOnScreen(c.client, frame, c.avail, c.resizable), c.expected) << c.what;
}

// A frame the program places off the screen shows on it, and its record
// says where.
TEST_F(QtTest, FramePlacedOffScreenComesBackOnIt) {
  ASSERT_TRUE(WinRegisterClass(hab, "Client", WinDefWindowProc, 0, 0));
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Client", "Far", 0, 0, 1, &client);
  ASSERT_NE(frame, 0u);
  LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // Beyond the right edge and below the bottom, so both directions need correcting when the frame
  // is shown.
  WinSetWindowPos(frame, HWND_TOP, cxScreen + 500, -400, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  os2layer::ProcessPendingEvents();
  QWidget* fw = pmqt::WidgetOf(frame);
  QRect screen(0, 0, cxScreen, cyScreen);
  EXPECT_TRUE(screen.contains(fw->geometry())) << fw->geometry().x() << "," << fw->geometry().y();
  SWP swp{};
  WinQueryWindowPos(frame, &swp);
  EXPECT_EQ(swp.x, fw->geometry().x());
  // QRect::bottom() is the last row inside the rectangle, hence the extra 1. On a screen 800 high,
  // a bottom of 778 leaves 800 - 778 - 1 = 21 rows below the window.
  EXPECT_EQ(swp.y, cyScreen - fw->geometry().bottom() - 1);
  EXPECT_EQ(swp.cx, 300);
  // A hidden frame goes where the program puts it.
  WinShowWindow(frame, FALSE);
  // SWP_MOVE alone ignores the zero size. The position must stay as given, because fitting to the
  // screen applies to visible frames.
  WinSetWindowPos(frame, 0, -1000, -1000, 0, 0, SWP_MOVE);
  WinQueryWindowPos(frame, &swp);
  EXPECT_EQ(swp.x, -1000);
  WinDestroyWindow(frame);
}

}  // namespace
