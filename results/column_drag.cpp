// The column borders between the sort buttons: dragging one resizes the
// columns, and the buttons' menu hides or shows the date, time and size
// columns. The separators are kept in ColPos, which the settings file saves.
#include <algorithm>

#include "results/results.h"
#include "search/messages.h"
#include "settings/lang_state.h"
#include "settings/settings_store.h"

LONG DragLineX = -1;

namespace {

constexpr LONG kBorderGrip = 2;     // pixels either side of a border that grip it
constexpr LONG kMinNameChars = 10;  // the name column never gets narrower by a drag
constexpr USHORT kColumnItemFirst = 950;
constexpr USHORT kColumnItemName = 953;

PFNWP oldButtonProc[4] = {};

// Drag state: a border under the pointer, a drag in progress, the border's
// separator (1 to 3) and the last pointer x relative to the list.
BOOL OnCol = FALSE;
BOOL ColSelected = FALSE;
BOOL RightSide = FALSE;
LONG xPos = 0;
int dragSeparator = 0;

HWND ShownList() { return BankList(hwndDlg, Bank, kBankVisible); }

LONG ButtonWidth(HWND button) {
  SWP at{};
  WinQueryWindowPos(button, &at);
  return at.cx;
}

// The button's x in the list's coordinates.
LONG ButtonLeftInList(HWND button) {
  SWP b{}, l{};
  WinQueryWindowPos(button, &b);
  WinQueryWindowPos(ShownList(), &l);
  return b.x - l.x;
}

void SetPointer(bool sizing) {
  WinSetPointer(HWND_DESKTOP,
                WinQuerySysPointer(HWND_DESKTOP, sizing ? SPTR_SIZEWE : SPTR_ARROW, FALSE));
}

void Relayout() {
  for (int i = 0; i < 3; ++i) ColPos[i] = cols[i + 1];
  CalcColumns(cols);
  ResizeButtons(cols[1], cols[2], cols[3]);
  WinInvalidateRect(ShownList(), nullptr, FALSE);
}

MRESULT ColumnButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, int button) {
  try {
    const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    switch (msg) {
      case WM_MOUSEMOVE:
        if (ColSelected) {
          MoveLine(ButtonLeftInList(hwnd) + x, 0, dragSeparator > 1 ? cols[dragSeparator - 1] : 0);
          SetPointer(true);
          return MRFROMLONG(TRUE);
        }
        SelectLine(x, button, hwnd);
        if (OnCol) {
          SetPointer(true);
          return MRFROMLONG(TRUE);
        }
        break;
      case WM_BUTTON1DOWN:
        SelectLine(x, button, hwnd);
        if (OnCol) {
          Button1Down(hwnd, RightSide, x, ButtonLeftInList(hwnd) + x, button);
          return MRFROMLONG(TRUE);
        }
        break;
      case WM_BUTTON1UP:
        if (ColSelected) {
          EndColumnDrag(ButtonLeftInList(hwnd) + x);
          return MRFROMLONG(TRUE);
        }
        break;
      case WM_BUTTON2DOWN: {
        POINTL at{x, static_cast<SHORT>(SHORT2FROMMP(mp1))};
        SortButtonsPopUp(hwnd, at, button);
        return MRFROMLONG(TRUE);
      }
      default:
        break;
    }
  } catch (...) {
    return 0;
  }
  return oldButtonProc[button](hwnd, msg, mp1, mp2);
}

}  // namespace

MRESULT ButtonProc1(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return ColumnButtonProc(hwnd, msg, mp1, mp2, 0);
}
MRESULT ButtonProc2(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return ColumnButtonProc(hwnd, msg, mp1, mp2, 1);
}
MRESULT ButtonProc3(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return ColumnButtonProc(hwnd, msg, mp1, mp2, 2);
}
MRESULT ButtonProc4(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return ColumnButtonProc(hwnd, msg, mp1, mp2, 3);
}

void SubclassSortButton(HWND button, int i) {
  static const PFNWP procs[4] = {ButtonProc1, ButtonProc2, ButtonProc3, ButtonProc4};
  if (!button || i < 0 || i > 3) return;
  PFNWP old = WinSubclassWindow(button, procs[i]);
  // A second subclass of the same button keeps the first original.
  if (old != procs[i]) oldButtonProc[i] = old;
}

LONG SelectLine(LONG x, int button, HWND hwndButton) {
  OnCol = FALSE;
  RightSide = FALSE;
  // The date button's left edge and the name button's right edge are the
  // list's own edges: neither can be dragged.
  if (button >= 1 && x <= kBorderGrip) {
    OnCol = TRUE;
    dragSeparator = button;
  } else if (button <= 2 && x >= ButtonWidth(hwndButton) - kBorderGrip) {
    OnCol = TRUE;
    RightSide = TRUE;
    dragSeparator = button + 1;
  }
  // The border at the right of a hidden column is the border before it:
  // only that one moves, so a hidden column never gets a width by a drag.
  if (OnCol && ColumnActive[dragSeparator - 1] == 0) OnCol = FALSE;
  return OnCol ? dragSeparator - 1 : -1;
}

void Button1Down(HWND hwndButton, BOOL rightSide, LONG x1, LONG x2, int button) {
  (void)rightSide;
  (void)x1;
  (void)button;
  WinSetCapture(HWND_DESKTOP, hwndButton);
  ColSelected = TRUE;
  xPos = cols[dragSeparator];
  DragLineX = xPos;
  (void)x2;
  WinInvalidateRect(ShownList(), nullptr, FALSE);
}

LONG MaxSeparatorX(int separator) {
  // Every separator right of the dragged one moves with it, so the name
  // column loses what the drag adds: it keeps kMinNameChars characters.
  LONG room = cols[0] - cols[3] - kMinNameChars * cxChar;
  return cols[separator] + std::max<LONG>(0, room);
}

void MoveLine(LONG x, LONG offset, LONG limit) {
  x += offset;
  // The line stops at the previous separator and where the name column
  // would become too narrow.
  if (x <= limit) x = limit;
  x = std::min(x, MaxSeparatorX(dragSeparator));
  if (x == xPos) return;
  xPos = x;
  DragLineX = x;
  WinInvalidateRect(ShownList(), nullptr, FALSE);
}

void EndColumnDrag(LONG x) {
  MoveLine(x, 0, dragSeparator > 1 ? cols[dragSeparator - 1] : 0);
  WinSetCapture(HWND_DESKTOP, 0);
  ColSelected = FALSE;
  DragLineX = -1;
  LONG delta = xPos - cols[dragSeparator];
  for (int j = dragSeparator; j <= 3; ++j) cols[j] += delta;
  Relayout();
  WinPostMsg(hwndDlg, UM_COLUMNSCHANGED, 0, 0);
}

BOOL DragSeparator(int separator, LONG x) {
  if (separator < 1 || separator > 3) return FALSE;
  dragSeparator = separator;
  ColSelected = TRUE;
  xPos = cols[separator];
  EndColumnDrag(x);
  return TRUE;
}

void SortButtonsPopUp(HWND hwndButton, POINTL at, int button) {
  if (!hwndColumnPopup) return;
  for (USHORT id = kColumnItemFirst; id <= kColumnItemName; ++id)
    WinSendMsg(hwndColumnPopup, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
               MPFROM2SHORT(MIA_FRAMED, id == kColumnItemFirst + button ? MIA_FRAMED : 0));
  for (int i = 0; i < 3; ++i)
    (void)WinCheckMenuItem(hwndColumnPopup, static_cast<USHORT>(kColumnItemFirst + i),
                           ColumnActive[i] != 0);
  WinEnableMenuItem(hwndColumnPopup, kColumnItemName, FALSE);
  WinMapWindowPoints(hwndButton, HWND_DESKTOP, &at, 1);
  WinPopupMenu(HWND_DESKTOP, hwndDlg, hwndColumnPopup, at.x, at.y, 0,
               PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_KEYBOARD);
}

void EnableCol(int n, LONG* g) {
  if (n < 0 || n > 2) return;
  ColumnActive[n] = static_cast<BYTE>(~ColumnActive[n]);
  const double c = static_cast<double>(cxChar);
  HWND button = WinWindowFromID(hwndDlg, kSortButtonFirst + static_cast<ULONG>(n));
  if (ColumnActive[n]) {
    if (hwndColumnPopup)
      (void)WinCheckMenuItem(hwndColumnPopup, static_cast<USHORT>(kColumnItemFirst + n), TRUE);
    WinShowWindow(button, TRUE);
    if (n == 0) {
      for (int j = 1; j <= 3; ++j) g[j] += static_cast<LONG>(13.5 * c);
    } else if (n == 1) {
      LONG w = static_cast<LONG>(20 * c - 13.5 * c);
      g[2] += w;
      g[3] += w;
    } else {
      g[3] += static_cast<LONG>(28 * c - 20 * c);
    }
  } else {
    if (hwndColumnPopup)
      (void)WinCheckMenuItem(hwndColumnPopup, static_cast<USHORT>(kColumnItemFirst + n), FALSE);
    WinShowWindow(button, FALSE);
    if (n == 0) {
      LONG w = g[1];
      g[1] = 0;
      g[2] -= w;
      g[3] -= w;
    } else if (n == 1) {
      LONG w = g[2] - g[1];
      g[2] -= w;
      g[3] -= w;
    } else {
      g[3] = g[2];
    }
  }
  if (g != cols)
    for (int j = 0; j < 4; ++j) cols[j] = g[j];
  Relayout();
  for (int i = 0; i < 4; ++i)
    WinInvalidateRect(WinWindowFromID(hwndDlg, kSortButtonFirst + static_cast<ULONG>(i)), nullptr,
                      FALSE);
}

void ColumnMenuCommand(USHORT id) {
  if (id < kColumnItemFirst || id >= kColumnItemName) return;
  for (int i = 0; i < 3; ++i) cols[i + 1] = ColPos[i];
  EnableCol(id - kColumnItemFirst, cols);
}
