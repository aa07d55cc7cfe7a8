// Dialog message flows without a toolkit: WM_INITDLG, posted messages, the
// modal loop's result, keys that end a dialog.
#include <dialog.h>
#include <templates.h>

#include "pm_fixture.h"

namespace {

using Seq = std::vector<LoggedMsg>;

constexpr USHORT kOkId = 1;
constexpr USHORT kOtherId = 20;

// A dialog with two items of the recorder class; the first is the default
// "button" only by id, since the core has no controls of its own.
os2res::DlgTemplate SmallDialog() {
  os2res::DlgTemplate t;
  t.frame.className = WC_FRAME;
  t.frame.text = "Small";
  t.frame.style = FS_DLGBORDER;
  t.frame.id = 100;
  t.frame.cx = 100;
  t.frame.cy = 50;
  for (USHORT id : {kOkId, kOtherId}) {
    os2res::DlgItem item;
    item.className = "Recorder";
    item.style = WS_VISIBLE | WS_TABSTOP;
    item.id = id;
    item.x = 5;
    item.y = static_cast<SHORT>(5 + id);
    item.cx = 40;
    item.cy = 12;
    t.frame.children.push_back(item);
  }
  return t;
}

struct InitParams {
  int magic = 0;
  ULONG postOnInit = 0;      // message the dialog posts to itself on WM_INITDLG
  std::vector<QMSG> inputs;  // posted to the dialog when UM_TEST arrives
};

InitParams* seenParams = nullptr;

MRESULT FlowDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Log().Add(hwnd, msg);
  switch (msg) {
    case WM_INITDLG: {
      seenParams = static_cast<InitParams*>(mp2);
      if (seenParams->postOnInit) WinPostMsg(hwnd, seenParams->postOnInit, 0, 0);
      return MRFROMLONG(FALSE);
    }
    case UM_TEST:
      for (const QMSG& q : seenParams->inputs) WinPostMsg(hwnd, q.msg, q.mp1, q.mp2);
      WinPostMsg(hwnd, UM_TEST2, 0, 0);  // ends the dialog if nothing else did
      return nullptr;
    case UM_TEST2:
      // Goes round the queue once more, so that what the inputs posted comes first.
      if (LONGFROMMP(mp1) == 0)
        WinPostMsg(hwnd, UM_TEST2, MPFROMLONG(1), 0);
      else
        WinDismissDlg(hwnd, 77);
      return nullptr;
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

QMSG Key(USHORT vk, USHORT extra = 0) {
  QMSG q{};
  q.msg = WM_CHAR;
  q.mp1 = MPFROM2SHORT(KC_VIRTUALKEY | extra, 1);
  q.mp2 = MPFROM2SHORT(0, vk);
  return q;
}

QMSG Char(char c) {
  QMSG q{};
  q.msg = WM_CHAR;
  q.mp1 = MPFROM2SHORT(KC_CHAR, 1);
  q.mp2 = MPFROM2SHORT(c, 0);
  return q;
}

QMSG Plain(ULONG msg) {
  QMSG q{};
  q.msg = msg;
  return q;
}

TEST_F(PmTest, InitDialogThenPostedMessageThenResult) {
  InitParams params;
  params.magic = 4711;
  params.postOnInit = UM_TEST;
  Log().Clear();
  HWND dlg = pm::CreateDialogFromTemplate(HWND_DESKTOP, 0, FlowDlgProc, SmallDialog(), &params);
  ASSERT_NE(dlg, 0u);
  Log().Name(dlg, "dlg");
  ASSERT_EQ(seenParams, &params);
  EXPECT_EQ(seenParams->magic, 4711);
  // Items are placed in dialog units (two pixels each) from the bottom left.
  SWP swp;
  ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(dlg, kOtherId), &swp));
  EXPECT_EQ(swp.x, 10);
  EXPECT_EQ(swp.y, 2 * (5 + kOtherId));
  EXPECT_EQ(swp.cx, 80);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, kOkId));

  EXPECT_EQ(WinProcessDlg(dlg), 77u);
  EXPECT_EQ(Log().Entries({WM_INITDLG, UM_TEST, UM_TEST2, WM_COMMAND}),
            (Seq{{"dlg", WM_INITDLG}, {"dlg", UM_TEST}, {"dlg", UM_TEST2}, {"dlg", UM_TEST2}}));
  EXPECT_FALSE(WinIsWindowVisible(dlg));  // dismissed, not destroyed
  EXPECT_TRUE(WinDestroyWindow(dlg));
}

MRESULT DismissOnInitDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    WinDismissDlg(hwnd, 42);
    return MRFROMLONG(FALSE);
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// A dialog that finds nothing to do ends in WM_INITDLG: the modal loop must
// not start, show it or wait for input; a second run of the same window
// then waits as usual.
TEST_F(PmTest, DismissalDuringInitEndsTheModalLoopAtOnce) {
  HWND dlg =
      pm::CreateDialogFromTemplate(HWND_DESKTOP, 0, DismissOnInitDlgProc, SmallDialog(), nullptr);
  ASSERT_NE(dlg, 0u);
  EXPECT_EQ(WinProcessDlg(dlg), 42u);
  EXPECT_FALSE(WinIsWindowVisible(dlg));
  WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
  EXPECT_EQ(WinProcessDlg(dlg), static_cast<ULONG>(DID_CANCEL));
  EXPECT_TRUE(WinDestroyWindow(dlg));
}

TEST_F(PmTest, KeysAndCloseEndTheDialogWithTheirCommand) {
  struct Case {
    const char* name;
    std::vector<QMSG> inputs;
    ULONG result;
    size_t commands;
  };
  const Case cases[] = {
      {"escape", {Key(VK_ESC)}, DID_CANCEL, 1},
      {"close", {Plain(WM_CLOSE)}, DID_CANCEL, 1},
      {"escape key-up is ignored", {Key(VK_ESC, KC_KEYUP)}, 77, 0},
      {"enter without a default button", {Key(VK_ENTER)}, 77, 0},
      {"a character", {Char('x')}, 77, 0},
  };
  for (const Case& c : cases) {
    InitParams params;
    params.postOnInit = UM_TEST;
    params.inputs = c.inputs;
    Log().Clear();
    HWND dlg = pm::CreateDialogFromTemplate(HWND_DESKTOP, 0, FlowDlgProc, SmallDialog(), &params);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(WinProcessDlg(dlg), c.result) << c.name;
    EXPECT_EQ(Log().Entries({WM_COMMAND}).size(), c.commands) << c.name;
    WinDestroyWindow(dlg);
  }
}

TEST_F(PmTest, QuitDuringAModalLoopEndsItAndReachesTheOuterLoop) {
  InitParams params;
  HWND dlg = pm::CreateDialogFromTemplate(HWND_DESKTOP, 0, FlowDlgProc, SmallDialog(), &params);
  ASSERT_NE(dlg, 0u);
  WinPostQueueMsg(hmq, WM_QUIT, 0, 0);
  EXPECT_EQ(WinProcessDlg(dlg), static_cast<ULONG>(DID_ERROR));
  QMSG q;
  EXPECT_FALSE(WinGetMsg(hab, &q, 0, 0, 0));
  EXPECT_EQ(q.msg, static_cast<ULONG>(WM_QUIT));
}

TEST_F(PmTest, TabMovesTheFocusThroughTabStops) {
  InitParams params;
  HWND dlg = pm::CreateDialogFromTemplate(HWND_DESKTOP, 0, FlowDlgProc, SmallDialog(), &params);
  HWND ok = WinWindowFromID(dlg, kOkId), other = WinWindowFromID(dlg, kOtherId);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), ok);
  QMSG tab = Key(VK_TAB);
  WinSendMsg(dlg, WM_CHAR, tab.mp1, tab.mp2);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), other);
  WinSendMsg(dlg, WM_CHAR, tab.mp1, tab.mp2);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), ok);  // wraps around
  EXPECT_EQ(WinEnumDlgItem(dlg, ok, EDI_PREVTABITEM), other);
}

TEST_F(PmTest, DialogItemTextAndShorts) {
  InitParams params;
  HWND dlg = pm::CreateDialogFromTemplate(HWND_DESKTOP, 0, FlowDlgProc, SmallDialog(), &params);
  EXPECT_TRUE(WinSetDlgItemShort(dlg, kOtherId, static_cast<USHORT>(-12), TRUE));
  char text[8];
  EXPECT_EQ(WinQueryDlgItemText(dlg, kOtherId, sizeof text, text), 3u);
  EXPECT_STREQ(text, "-12");
  SHORT v = 0;
  EXPECT_TRUE(WinQueryDlgItemShort(dlg, kOtherId, &v, TRUE));
  EXPECT_EQ(v, -12);
  EXPECT_FALSE(WinQueryDlgItemShort(dlg, kOtherId, &v, FALSE));  // negative when unsigned
  EXPECT_FALSE(WinSetDlgItemText(dlg, 999, "x"));
  EXPECT_EQ(WinQueryDlgItemText(dlg, 999, sizeof text, text), 0u);
  EXPECT_STREQ(text, "");
}

}  // namespace
