// The tree window (class "InstallBrowse"): paints the lines of list 207 with
// connector lines and "+"/"-" buttons, scrolls, and maps keys and clicks to
// lines. One line height, cyTreeLine, serves painting and the mouse alike.
#include <os2.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "browse_host.h"
#include "browse_int.h"

namespace {

constexpr PCSZ kTreeClass = "InstallBrowse";
constexpr PCSZ kTreeFont = "9.WarpSans";

// List box IDL_TREE holds the lines, the selection and the top index; this window paints from it
// and writes changes back to it.
HWND TreeList() { return WinWindowFromID(hwndBrowse, IDL_TREE); }
LONG TopIndex() { return SHORT1FROMMR(WinSendMsg(TreeList(), LM_QUERYTOPINDEX, 0, 0)); }
LONG TreeHeight() { return cTreeLines * cyTreeLine; }

// The highest top index leaves the last page full: 30 lines in 12 rows allow 0 to 18. With fewer
// lines than rows the limit is 0, which also keeps the clamp's bounds in order.
void SetTopIndex(LONG top) {
  LONG c = TreeLineCount(TreeList());
  top = std::clamp<LONG>(top, 0, std::max<LONG>(c - cTreeLines, 0));
  if (top != TopIndex()) WinSendMsg(TreeList(), LM_SETTOPINDEX, MPFROMSHORT(top), 0);
  WinInvalidateRect(hwndWindow, nullptr, FALSE);
}

// Counted in characters; painting multiplies by cxTreeChar to get pixels.
void SetHorzOffset(LONG chars) {
  chars = std::clamp<LONG>(chars, 0, kMaxHorzOffset);
  if (chars == cxHorzOffset) return;
  cxHorzOffset = chars;
  WinSendMsg(hwndHScroll, SBM_SETPOS, MPFROMSHORT(chars), 0);
  WinInvalidateRect(hwndWindow, nullptr, FALSE);
}

// Line k's rectangle: rows are stacked from the top of the tree down.
RECTL LineRect(LONG k, LONG cx) {
  // The y axis points up, so with 10 rows of 16 pixels row 0 covers y 144 to 160 and row 9 covers
  // 0 to 16.
  RECTL r{1, TreeHeight() - (k + 1) * cyTreeLine, cx - 1, TreeHeight() - k * cyTreeLine};
  return r;
}

void Line(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1) {
  POINTL a{x0, y0}, b{x1, y1};
  GpiMove(hps, &a);
  GpiLine(hps, &b);
}

// The connector of a line: an elbow (last child) or a tee at its own level,
// vertical bars in the columns of ancestors that have siblings below.
void DrawConnector(HPS hps, const TreeLine& line, const RECTL& r) {
  LONG off = cxHorzOffset * cxTreeChar;
  LONG yTop = r.yTop, yBottom = r.yBottom, yMid = (r.yTop + r.yBottom) / 2;
  GpiSetColor(hps, CLR_DARKGRAY);
  // digits holds one character per level, and a string shorter than the level ends the loop early.
  // In an ancestor's column '0' leaves a gap and a higher digit draws the bar.
  for (LONG p = 0; p <= line.level && p < static_cast<LONG>(line.digits.size()); ++p) {
    LONG x = p * cxTreeChar - off + 1 + cxTreeChar / 2;
    CHAR d = line.digits[static_cast<size_t>(p)];
    if (p < line.level) {
      if (d > '0') Line(hps, x, yTop, x, yBottom);
      continue;
    }
    Line(hps, x, yTop, x, d == '1' ? yMid : yBottom);
    // Stops where the "+" button starts, or runs on for one more column when the line has no
    // button.
    Line(hps, x, yMid, (p + 1) * cxTreeChar - off + (line.chSubdirs == 'D' ? 0 : cxTreeChar), yMid);
  }
}

// Also refreshes what depends on the scroll position: the row buttons and the vertical scroll bar.
// Other methods therefore change the list and invalidate the window instead of drawing.
void PaintTree(HWND hwnd) {
  RECTL rclPaint;
  HPS hps = WinBeginPaint(hwnd, 0, &rclPaint);
  RECTL rcl;
  WinQueryWindowRect(hwnd, &rcl);
  WinFillRect(hps, &rcl, CLR_WHITE);
  HWND hwndList = TreeList();
  LONG t = TopIndex(), c = TreeLineCount(hwndList);
  LONG sel = WinQueryLboxSelectedItem(hwndList);
  LONG shown = std::clamp<LONG>(c - t, 0, cTreeLines);
  LONG off = cxHorzOffset * cxTreeChar;
  for (LONG k = 0; k < shown; ++k) {
    TreeLine line;
    if (!ReadTreeLine(hwndList, t + k, &line)) continue;
    HWND hwndButton = WinWindowFromID(hwnd, IDB_TREEFIRST + k);
    if (line.chSubdirs == ' ') {
      // Whether a node has subdirectories is settled the first time it shows.
      line.chSubdirs = SubDirPresent(line.path.c_str(), "") ? 'D' : 'E';
      WriteTreeLine(hwndList, t + k, line);
      if (t + k == sel) WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(sel), MPFROMSHORT(TRUE));
    }
    RECTL r = LineRect(k, rcl.xRight);
    BOOL selected = t + k == sel;
    WinFillRect(hps, &r, selected ? CLR_DARKGRAY : CLR_WHITE);
    // Button k belongs to row k, not to a tree line, so each paint gives it the sign and indent of
    // the line now in that row.
    if (hwndButton != 0) {
      WinSetWindowText(hwndButton, line.chOpen == 'd' ? "-" : "+");
      WinSetWindowPos(hwndButton, HWND_TOP, (line.level + 1) * cxTreeChar - off,
                      TreeHeight() - (k + 1) * cyTreeLine + 2, cyTreeLine - 3, cyTreeLine - 3,
                      SWP_MOVE | SWP_SIZE);
      WinShowWindow(hwndButton, line.chSubdirs == 'D');
    }
    // Text starts three columns past the level to leave room for connector and button: at level 1,
    // with 8-pixel columns and no offset, x is 35.
    RECTL rt{(line.level + 3) * cxTreeChar - off + 3, r.yBottom, r.xRight, r.yTop};
    WinDrawText(hps, -1, line.text.c_str(), &rt, selected ? CLR_WHITE : CLR_BLACK,
                selected ? CLR_DARKGRAY : CLR_WHITE, DT_LEFT | DT_VCENTER);
    DrawConnector(hps, line, r);
  }
  // Rows past the end of the list would otherwise keep showing the button of a line that was there
  // before.
  for (LONG k = shown; k < cTreeLines; ++k)
    if (HWND b = WinWindowFromID(hwnd, IDB_TREEFIRST + k)) WinShowWindow(b, FALSE);
  WinSendMsg(hwndVScroll, SBM_SETSCROLLBAR, MPFROMSHORT(t),
             MPFROM2SHORT(0, std::max<LONG>(c - cTreeLines, 0)));
  WinSendMsg(hwndVScroll, SBM_SETTHUMBSIZE, MPFROM2SHORT(cTreeLines, c), 0);
  WinEndPaint(hps);
}

void ToggleLine(HWND hwnd, LONG k) {
  LONG index = TopIndex() + k;
  TreeLine line;
  if (!ReadTreeLine(TreeList(), index, &line)) return;
  if (line.chOpen == 'D') {
    ExpandTreeLine(hwndBrowse, index);
    // Opening a line low in the window scrolls by one to make room for its children: with 16 rows
    // the limit is 10, so rows 11 to 15 do this.
    if (k > cTreeLines * 5 / 8) SetTopIndex(TopIndex() + 1);
    WinPostMsg(hwndBrowse, UM_DRAWPATHFRAME, 0, 0);
  } else {
    CollapseTreeLine(hwndBrowse, index);
  }
  SelectTreeLine(index);
  WinInvalidateRect(hwnd, nullptr, TRUE);
}

// A character selects the next line, cyclically after the selected one,
// whose last path component (the letter for a drive) begins with it.
void SelectByCharacter(CHAR ch) {
  HWND hwndList = TreeList();
  LONG c = TreeLineCount(hwndList);
  if (c == 0) return;
  LONG sel = WinQueryLboxSelectedItem(hwndList);
  LONG start = sel < 0 ? -1 : sel;
  CHAR want = static_cast<CHAR>(std::toupper(static_cast<unsigned char>(ch)));
  for (LONG step = 1; step <= c; ++step) {
    LONG i = (start + step) % c;
    if (i == sel) break;
    TreeLine line;
    if (!ReadTreeLine(hwndList, i, &line)) continue;
    size_t slash = line.path.rfind('\\');
    CHAR first = slash == std::string::npos ? line.path[0] : line.path[slash + 1];
    if (std::toupper(static_cast<unsigned char>(first)) == want) {
      SelectTreeLine(i);
      return;
    }
  }
}

// Movement keys are posted as scroll messages, so they share VScroll with the scroll bar and move
// the view, not the selection. A FALSE return hands the key to the default procedure.
BOOL TreeChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  USHORT fs = SHORT1FROMMP(mp1);
  if (fs & (KC_KEYUP | KC_INVALIDCHAR)) return FALSE;
  if (fs & KC_VIRTUALKEY) {
    USHORT vk = SHORT2FROMMP(mp2);
    BOOL ctrl = (fs & KC_CTRL) != 0;
    switch (vk) {
      case VK_UP:
        WinPostMsg(hwnd, WM_VSCROLL, 0, MPFROM2SHORT(0, SB_LINEUP));
        return TRUE;
      case VK_DOWN:
        WinPostMsg(hwnd, WM_VSCROLL, 0, MPFROM2SHORT(0, SB_LINEDOWN));
        return TRUE;
      case VK_PAGEUP:
        WinPostMsg(hwnd, WM_VSCROLL, 0,
                   ctrl ? MPFROM2SHORT(0, SB_SLIDERPOSITION) : MPFROM2SHORT(0, SB_PAGEUP));
        return TRUE;
      case VK_PAGEDOWN:
        // With Ctrl the position 32767 is requested, which SetTopIndex cuts to the last page.
        WinPostMsg(hwnd, WM_VSCROLL, 0,
                   ctrl ? MPFROM2SHORT(32767, SB_SLIDERPOSITION) : MPFROM2SHORT(0, SB_PAGEDOWN));
        return TRUE;
      case VK_F5:
        RefreshDrives("");
        return TRUE;
      default:
        break;
    }
  }
  // A virtual key not handled above can still carry a character and is tested here. Space, control
  // characters and codes from 0x80 start no search.
  if (fs & KC_CHAR) {
    USHORT ch = SHORT1FROMMP(mp2);
    if (ch > ' ' && ch < 0x80) {
      SelectByCharacter(static_cast<CHAR>(ch));
      return TRUE;
    }
  }
  return FALSE;
}

// Computes the wanted top line; values below 0 or past the last page are left to SetTopIndex to
// cut.
void VScroll(MPARAM mp2) {
  LONG t = TopIndex(), c = TreeLineCount(TreeList());
  LONG n = cTreeLines;
  switch (SHORT2FROMMP(mp2)) {
    case SB_LINEUP:
      t -= 1;
      break;
    case SB_LINEDOWN:
      if (t >= c - n) return;  // the last page shows already
      t += 1;
      break;
    case SB_PAGEUP:
      t -= n > 0 ? n : 1;
      break;
    case SB_PAGEDOWN:
      t += n;
      break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION:
      t = SHORT1FROMMP(mp2);
      break;
    default:
      return;
  }
  SetTopIndex(t);
}

void HScroll(HWND hwnd, MPARAM mp2) {
  RECTL rcl;
  WinQueryWindowRect(hwnd, &rcl);
  // Estimated characters per page: 400 pixels with 8-pixel columns give 41, so paging left moves
  // 40 and right 42. The lower bound of 1 avoids dividing by zero.
  LONG w = static_cast<LONG>(rcl.xRight / (1.2 * std::max<LONG>(cxTreeChar, 1)));
  LONG o = cxHorzOffset;
  switch (SHORT2FROMMP(mp2)) {
    case SB_LINELEFT:
      o -= 1;
      break;
    case SB_LINERIGHT:
      o += 1;
      break;
    case SB_PAGELEFT:
      o -= w - 1;
      break;
    case SB_PAGERIGHT:
      o += w + 1;
      break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION:
      o = SHORT1FROMMP(mp2);
      break;
    default:
      return;
  }
  SetHorzOffset(o);
}

// FALSE means that no line was hit, which keeps the right button from posting UM_POPUPMENU.
BOOL ClickLine(HWND hwnd, MPARAM mp1) {
  POINTL ptl{SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)};
  LONG index = MouseToLine(hwnd, cyTreeLine, ptl);
  if (index < 0) {
    DosBeep(111, 222);
    return FALSE;
  }
  SelectTreeLine(index);
  return TRUE;
}

}  // namespace

LONG MouseToLine(HWND hwnd, LONG cyLine, POINTL ptl) {
  // Line k covers the pixel rows from tree height - (k + 1) lines up to
  // tree height - k lines, exclusive, as LineRect paints it.
  RECTL rcl;
  WinQueryWindowRect(hwnd, &rcl);
  if (cyLine <= 0 || ptl.x < 0 || ptl.x >= rcl.xRight || ptl.y < 0 || ptl.y >= cTreeLines * cyLine)
    return -1;
  // The -1 makes the topmost pixel count as 0: with 10 rows of 16 pixels, y 159 and 144 give row
  // 0, and y 143 gives row 1.
  LONG k = (cTreeLines * cyLine - 1 - ptl.y) / cyLine;
  LONG index = TopIndex() + k;
  return index < TreeLineCount(TreeList()) ? index : -1;
}

// Clicks, typed characters, toggling, UM_SELECTLINE and FillUptoPath all end here, so the list,
// the path text and the file list change together. An index that cannot be read changes nothing.
void SelectTreeLine(LONG index) {
  HWND hwndList = TreeList();
  TreeLine line;
  if (!ReadTreeLine(hwndList, index, &line)) return;
  WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(index), MPFROMSHORT(TRUE));
  LONG t = TopIndex();
  if (index < t)
    SetTopIndex(index);
  else if (index >= t + cTreeLines)
    SetTopIndex(index - cTreeLines + 1);
  ShowPathText(hwndBrowse, line.path.c_str());
  FillFileListBox(hwndBrowse, line.path.c_str(), szPattern);
  WinInvalidateRect(hwndWindow, nullptr, TRUE);
}

// The steps build on each other: the font is set before it is measured, and the row height and
// count must be known before the buttons are made, one for each row.
void CreateTreeWindow(HWND hwndDlg) {
  HAB hab = WinQueryAnchorBlock(hwndDlg);
  WinRegisterClass(hab, kTreeClass, BrowseTreeProc, CS_SIZEREDRAW, 0);
  SWP swp;
  WinQueryWindowPos(WinWindowFromID(hwndDlg, IDL_TREE), &swp);
  ULONG fcf = FCF_VERTSCROLL | FCF_HORZSCROLL;
  hwndTreeFrame = WinCreateStdWindow(hwndDlg, 0, &fcf, kTreeClass, "", 0, 0, 0, &hwndWindow);
  if (hwndTreeFrame == 0) return;
  WinSetWindowPos(hwndTreeFrame, HWND_TOP, swp.x - 1, swp.y - 1, swp.cx + 2, swp.cy + 2,
                  SWP_MOVE | SWP_SIZE | SWP_SHOW);
  hwndVScroll = WinWindowFromID(hwndTreeFrame, FID_VERTSCROLL);
  hwndHScroll = WinWindowFromID(hwndTreeFrame, FID_HORZSCROLL);
  WinSetPresParam(hwndWindow, PP_FONTNAMESIZE, std::strlen(kTreeFont) + 1,
                  const_cast<PSZ>(kTreeFont));
  FONTMETRICS fm{};
  HPS hps = WinGetPS(hwndWindow);
  GpiQueryFontMetrics(hps, sizeof fm, &fm);
  WinReleasePS(hps);
  LONG cxHost = 0, cyHost = 0;
  BrowseHostFont(&cxHost, &cyHost);
  cxTreeChar = cxHost > 0 ? cxHost : std::max<LONG>(fm.lAveCharWidth, 6);
  // At least 12, so a button, 3 pixels smaller than the row, is no less than 9 pixels high.
  cyTreeLine = std::max<LONG>(fm.lMaxBaselineExt, 12);
  RECTL rcl;
  WinQueryWindowRect(hwndWindow, &rcl);
  cTreeLines = std::max<LONG>(rcl.yTop / cyTreeLine, 1);
  for (LONG k = 0; k < cTreeLines; ++k) {
    // Created without WS_VISIBLE; PaintTree shows the ones it needs. BS_NOPOINTERFOCUS leaves the
    // keyboard focus in the tree after a click. Consecutive ids let WM_COMMAND recover the row.
    WinCreateWindow(hwndWindow, WC_BUTTON, "", BS_PUSHBUTTON | BS_NOPOINTERFOCUS, 3,
                    TreeHeight() - (k + 1) * cyTreeLine + 2, cyTreeLine - 3, cyTreeLine - 3,
                    hwndWindow, HWND_TOP, IDB_TREEFIRST + k, nullptr, nullptr);
  }
  cxHorzOffset = 0;
  WinSendMsg(hwndHScroll, SBM_SETSCROLLBAR, MPFROMSHORT(0), MPFROM2SHORT(0, kMaxHorzOffset));
  WinSendMsg(hwndHScroll, SBM_SETTHUMBSIZE,
             MPFROM2SHORT(rcl.xRight / std::max<LONG>(cxTreeChar, 1), kMaxHorzOffset), 0);
  WinSetFocus(HWND_DESKTOP, hwndWindow);
}

MRESULT BrowseTreeProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PAINT:
      PaintTree(hwnd);
      return nullptr;
    case WM_COMMAND: {
      LONG k = SHORT1FROMMP(mp1) - IDB_TREEFIRST;
      if (k >= 0 && k < cTreeLines) ToggleLine(hwnd, k);
      return nullptr;
    }
    case WM_VSCROLL:
      VScroll(mp2);
      return nullptr;
    case WM_HSCROLL:
      HScroll(hwnd, mp2);
      return nullptr;
    case WM_CHAR:
      if (TreeChar(hwnd, mp1, mp2)) return MRFROMLONG(TRUE);
      break;
    case WM_BUTTON1DOWN:
      WinSetFocus(HWND_DESKTOP, hwnd);
      ClickLine(hwnd, mp1);
      return MRFROMLONG(TRUE);
    case WM_BUTTON2DOWN:
      // The line is selected first, so the menu message is handled with the line under the pointer
      // already selected.
      if (ClickLine(hwnd, mp1)) WinPostMsg(hwndBrowse, UM_POPUPMENU, mp1, 0);
      return MRFROMLONG(TRUE);
    case UM_SELECTLINE:
      // mp2 is a flag, and with zero there the message does nothing; mp1 carries the line's index.
      if (SHORT1FROMMP(mp2)) SelectTreeLine(SHORT1FROMMP(mp1));
      return nullptr;
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
