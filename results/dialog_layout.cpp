// The search dialog's layout over the whole client: the positions its
// controls had when it was loaded are recorded once, and every size change
// of the frame lays them out again from those: the rows above the result
// list move up, the drive area moves right and up, the name boxes widen and
// the result list takes the rest.
#include <algorithm>
#include <vector>

#include "drives/drives.h"
#include "results/results.h"
#include "settings/lang_state.h"
#include "settings/settings_store.h"

namespace {

// Controls that move up with the dialog's top edge.
constexpr ULONG PosMatrix[] = {501, 502, 2101, 2102, 2103, 2104, 2105, 500, 529, 525, 308,
                               310, 312, 314,  316,  309,  311,  313,  315, 317, 508, 511,
                               560, 509, 510,  512,  507,  561,  590,  563, 564, 521};
// Controls of the drive area, which keeps to the top right corner: the
// Search button and the drive buttons with their labels.
constexpr ULONG PosDriveMatrix[] = {637, 505, 636, 626, 627, 562, 2106, 2108};
constexpr ULONG kFirstDriveButton = 600;
constexpr ULONG kLastDriveButton = 625;
// Controls that widen with the dialog.
constexpr ULONG kWidening[] = {500, 529, 501, 502};

struct Recorded {
  HWND hwnd;
  SWP at;
  bool drive;  // moves right as well as up
};

struct Layout {
  HWND dialog = 0;
  SWP dialogAt{};
  std::vector<Recorded> controls;
  SWP lists[2]{};
};
Layout layout;

// A control that the dialog lacks is one of the panels that lie over it in
// the client, at the same coordinates.
HWND FindControl(HWND hwndDialog, ULONG id) {
  HWND w = WinWindowFromID(hwndDialog, id);
  if (w) return w;
  if (hwndDlg4 && WinQueryWindowUShort(hwndDlg4, QWS_ID) == id) return hwndDlg4;
  if (hwndDlg5 && WinQueryWindowUShort(hwndDlg5, QWS_ID) == id) return hwndDlg5;
  return WinWindowFromID(hwndClient, id);
}

void Record(HWND hwndDialog, ULONG id, bool drive) {
  HWND w = FindControl(hwndDialog, id);
  if (!w) return;
  for (const Recorded& r : layout.controls)
    if (r.hwnd == w) return;
  Recorded r{w, {}, drive};
  WinQueryWindowPos(w, &r.at);
  layout.controls.push_back(r);
}

bool Widens(HWND w) {
  for (ULONG id : kWidening)
    if (WinQueryWindowUShort(w, QWS_ID) == id && WinQueryWindow(w, QW_PARENT) == layout.dialog)
      return true;
  return false;
}

}  // namespace

void GetPositionWindows(HWND hwndDialog) {
  layout = Layout{};
  layout.dialog = hwndDialog;
  WinQueryWindowPos(hwndDialog, &layout.dialogAt);
  for (ULONG id : PosMatrix) Record(hwndDialog, id, false);
  for (ULONG id : PosDriveMatrix) Record(hwndDialog, id, true);
  for (ULONG id = kFirstDriveButton; id <= kLastDriveButton; ++id) Record(hwndDialog, id, true);
  for (int b = 0; b < 2; ++b) WinQueryWindowPos(BankList(hwndDialog, b * 10, 0), &layout.lists[b]);
}

void RepositionWindows(HWND hwndDialog, const BYTE* drives, LONG dy, LONG dx) {
  (void)drives;  // the drive buttons keep their grid and move as one
  if (layout.dialog != hwndDialog) return;
  for (const Recorded& r : layout.controls) {
    LONG x = r.at.x + (r.drive ? dx : 0);
    LONG y = r.at.y + dy;
    ULONG fl = SWP_MOVE;
    LONG cx = r.at.cx;
    if (Widens(r.hwnd)) {
      cx += dx;
      fl |= SWP_SIZE;
    }
    // The panels lie over the dialog and stay above it.
    if (r.drive && WinQueryWindow(r.hwnd, QW_PARENT) != hwndDialog) fl |= SWP_ZORDER;
    WinSetWindowPos(r.hwnd, HWND_TOP, x, y, cx, r.at.cy, fl);
  }
  for (int b = 0; b < 2; ++b) {
    const SWP& l = layout.lists[b];
    WinSetWindowPos(BankList(hwndDialog, b * 10, 0), 0, l.x, l.y, l.cx + dx, l.cy + dy,
                    SWP_MOVE | SWP_SIZE);
  }
  // The columns follow the list's new width; the name column takes it.
  RECTL r{};
  WinQueryWindowRect(BankList(hwndDialog, Bank, kBankVisible), &r);
  cols[0] = r.xRight - r.xLeft;
  CalcColumns(cols);
  ResizeButtons(cols[1], cols[2], cols[3]);
  RECTL rows{};
  WinQueryWindowRect(BankList(hwndDialog, Bank, kBankVisible), &rows);
  if (ResultRowHeight > 0) ResultVisibleRows = (rows.yTop - rows.yBottom) / ResultRowHeight;
  WinInvalidateRect(hwndDialog, nullptr, TRUE);
}

void RelayoutToClient(HWND hwndDialog) {
  if (layout.dialog != hwndDialog || !hwndClient) return;
  RECTL client{};
  WinQueryWindowRect(hwndClient, &client);
  const LONG clientCx = client.xRight - client.xLeft, clientCy = client.yTop - client.yBottom;
  // A frame lower than the dialog (a small screen, a large scale factor)
  // takes the height from the result list, down to a few rows; the
  // controls never overlap. Lower still, or narrower than the dialog, the
  // dialog keeps that size with its top at the client's top, so the fields
  // and the Search button stay in view and only the bottom is cut.
  const LONG rowHeight = ResultRowHeight > 0 ? ResultRowHeight : std::max<LONG>(cyChar, 1);
  const LONG listCy = layout.lists[0].cy;
  const LONG shrinkable = std::max<LONG>(0, listCy - std::min(listCy, 4 * rowHeight));
  LONG cx = std::max(clientCx, layout.dialogAt.cx);
  LONG cy = std::max(clientCy, layout.dialogAt.cy - shrinkable);
  WinSetWindowPos(hwndDialog, 0, 0, clientCy - cy, cx, cy, SWP_MOVE | SWP_SIZE);
  RepositionWindows(hwndDialog, Drives, cy - layout.dialogAt.cy, cx - layout.dialogAt.cx);
}
