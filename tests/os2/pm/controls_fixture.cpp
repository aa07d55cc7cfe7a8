/*
 * Runs dialogs for control tests and keeps what their owner procedure receives. SetUp makes the
 * queue, Dialog builds a window from items, and Pump delivers pending work to RecordingOwnerProc,
 * which fills the one record behind Owner(). That record is static and outlives a test, so SetUp
 * and TearDown both reset it, hook included.
 */
#include "controls_fixture.h"

OwnerRecord& Owner() {
  static OwnerRecord r;
  return r;
}

MRESULT RecordingOwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  OwnerRecord& o = Owner();
  o.messages.push_back(msg);
  if (msg == WM_CONTROL) o.controls.push_back({SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)});
  if (msg == WM_COMMAND) o.commands.push_back(SHORT1FROMMP(mp1));
  // Copied by value, since the sender's structure need not outlive the message.
  if (msg == WM_DRAWITEM) o.draws.push_back(*static_cast<OWNERITEM*>(mp2));
  // Recording comes first, so messages that the hook answers are in the record too.
  if (o.hook) {
    bool handled = false;
    MRESULT r = o.hook(hwnd, msg, mp1, mp2, handled);
    if (handled) return r;
  }
  if (msg == WM_COMMAND) return nullptr;  // the tests' dialogs stay open
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void ControlsTest::SetUp() {
  LayerFixture::SetUp();
  Owner() = OwnerRecord{};
  hab = WinInitialize(0);
  ASSERT_NE(hab, 0u);
  hmq = WinCreateMsgQueue(hab, 0);
  ASSERT_NE(hmq, 0u);
}

void ControlsTest::TearDown() {
  if (dlg && WinIsWindow(hab, dlg)) WinDestroyWindow(dlg);
  // Handles what the destruction left pending while the queue still exists, and before the record
  // is reset.
  Pump();
  Owner() = OwnerRecord{};
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  LayerFixture::TearDown();
}

HWND ControlsTest::Dialog(std::vector<os2res::DlgItem> items) {
  os2res::DlgTemplate t;
  t.frame.className = WC_FRAME;
  t.frame.text = "Test";
  t.frame.style = FS_DLGBORDER | WS_VISIBLE;
  t.frame.frameFlags = FCF_TITLEBAR | FCF_DLGBORDER;
  t.frame.x = 10;
  t.frame.y = 10;
  t.frame.cx = 200;
  t.frame.cy = 150;
  t.frame.children = std::move(items);
  dlg = pm::CreateDialogFromTemplate(HWND_DESKTOP, 0, RecordingOwnerProc, t, nullptr);
  EXPECT_NE(dlg, 0u);
  Pump();
  return dlg;
}

void ControlsTest::Pump() {
  os2layer::ProcessPendingEvents();
  QMSG q;
  while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
  os2layer::ProcessPendingEvents();
}

// Fontconfig keeps a cache for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
