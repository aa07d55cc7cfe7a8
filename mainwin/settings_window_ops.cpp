// What the settings file reads from the windows when it is written: where
// the main frame stands and how many names the file-name box lists.
#include "lang/layout/search_ids.h"
#include "mainwin/mainwin.h"
#include "settings/lang_state.h"
#include "settings/settings_window.h"

namespace {

bool QueryFramePos(LONG* x, LONG* y) {
  SWP swp{};
  if (!hwndFrame || !WinQueryWindowPos(hwndFrame, &swp)) return false;
  // A minimized or maximized frame keeps the place it had before.
  if (swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE)) return false;
  *x = swp.x;
  *y = swp.y;
  return true;
}

LONG QueryFileNameCount() {
  HWND box = hwndDlg ? WinWindowFromID(hwndDlg, IDC_FILENAME) : 0;
  if (!box) return -1;
  return SHORT1FROMMR(WinSendMsg(box, LM_QUERYITEMCOUNT, 0, 0));
}

}  // namespace

void ConnectSettingsWindow() { SettingsWindow = {QueryFramePos, QueryFileNameCount}; }
