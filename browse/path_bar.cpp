// The path bar (250): the selected path as segments "» C: ▸ DIR ▸ SUB", cut
// from the front with "«" when it is wider than the bar; the segment under
// the pointer is boxed, and a click on one goes to that level of the tree.
#include <os2.h>

#include <cstring>
#include <vector>

#include "browse_int.h"

namespace {

constexpr PCSZ kStart = "\xC2\xBB ";           // "» "
constexpr PCSZ kSeparator = " \xE2\x96\xB8 ";  // " ▸ "
constexpr PCSZ kDropped = "\xC2\xAB ";         // "« "
constexpr PCSZ kPathBarClass = "BrowsePathBar";
constexpr LONG kBarBackground = 0x00ABAB;  // teal

LONG TextWidth(HPS hps, const std::string& s) {
  POINTL aptl[TXTBOX_COUNT];
  if (!GpiQueryTextBox(hps, static_cast<LONG>(s.size()), s.c_str(), TXTBOX_COUNT, aptl)) return 0;
  return aptl[TXTBOX_CONCAT].x;
}

std::vector<std::string> Segments(PCSZ pszPath) {
  std::vector<std::string> segs;
  std::string path = pszPath;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('\\', start);
    segs.push_back(
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return segs;
}

std::string Join(const std::vector<std::string>& segs, size_t from) {
  std::string s;
  for (size_t i = from; i < segs.size(); ++i) {
    if (i > from) s += kSeparator;
    s += segs[i];
  }
  return s;
}

constexpr LONG kMaxSegments = 100;
RECTL aSegments[kMaxSegments];
LONG cSegments = 0;
LONG iHover = -1;    // the segment under the pointer, -1 for none
LONG iPressed = -1;  // the segment button 1 went down on

// The segment under x of the bar's text as it stands, -1 when none is.
LONG SegmentAt(HWND hwndBar, LONG x) {
  cSegments = SetButtonList(hwndBar, aSegments, kMaxSegments);
  for (LONG i = 0; i < cSegments; ++i)
    if (x >= aSegments[i].xLeft && x < aSegments[i].xRight) return i;
  return -1;
}

void GoToLevel(LONG level) {
  HWND hwndList = WinWindowFromID(hwndBrowse, IDL_TREE);
  LONG sel = WinQueryLboxSelectedItem(hwndList);
  if (sel < 0) return;
  LONG index = GetPreviousLineSameLevel(hwndBrowse, IDL_TREE, level, sel);
  if (index >= 0) SelectTreeLine(index);
}

}  // namespace

std::string FormatPathText(PCSZ pszPath, HWND hwndBar, LONG* pcDropped) {
  std::vector<std::string> segs = Segments(pszPath);
  RECTL rcl;
  WinQueryWindowRect(hwndBar, &rcl);
  HPS hps = WinGetPS(hwndBar);
  std::string text = kStart + Join(segs, 0);
  size_t dropped = 0;
  // Segments leave from the front until the rest fits; the last one stays.
  while (TextWidth(hps, text) > rcl.xRight - 2 && dropped + 1 < segs.size()) {
    ++dropped;
    text = kDropped + Join(segs, dropped);
  }
  WinReleasePS(hps);
  if (pcDropped != nullptr) *pcDropped = static_cast<LONG>(dropped);
  return text;
}

void ShowPathText(HWND hwndDlg, PCSZ pszPath) {
  HWND hwndBar = WinWindowFromID(hwndDlg, IDT_PATHBAR);
  std::string text = FormatPathText(pszPath, hwndBar, &cDroppedSegments);
  WinSetWindowText(hwndBar, text.c_str());
}

LONG SetButtonList(HWND hwndBar, RECTL* prcl, LONG cMax) {
  CHAR sz[kBrowsePathSize * 2];
  WinQueryWindowText(hwndBar, sizeof sz, sz);
  std::string text = sz;
  RECTL rcl;
  WinQueryWindowRect(hwndBar, &rcl);
  HPS hps = WinGetPS(hwndBar);
  // Each segment runs from where the text before it ends to where its own
  // text ends; the separators belong to the segment before them.
  LONG count = 0, left = 1;
  size_t pos = 0;
  while (count < cMax) {
    size_t next = text.find(kSeparator, pos);
    LONG right = TextWidth(hps, text.substr(0, next)) + 3;
    prcl[count++] = RECTL{left, rcl.yBottom + 1, right, rcl.yTop - 1};
    if (next == std::string::npos) break;
    left = right + 1;
    pos = next + std::strlen(kSeparator);
  }
  if (count > 0) prcl[count - 1].xRight += 1;
  WinReleasePS(hps);
  return count;
}

namespace {

void PaintBar(HWND hwnd) {
  RECTL rclPaint, rcl;
  HPS hps = WinBeginPaint(hwnd, 0, &rclPaint);
  GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
  WinQueryWindowRect(hwnd, &rcl);
  WinFillRect(hps, &rcl, kBarBackground);
  cSegments = SetButtonList(hwnd, aSegments, kMaxSegments);
  if (iPressed >= 0 && iPressed < cSegments) {
    WinFillRect(hps, &aSegments[iPressed], 0x00C000);  // pressed: black on green
  }
  CHAR sz[kBrowsePathSize * 2];
  WinQueryWindowText(hwnd, sizeof sz, sz);
  RECTL rclText{rcl.xLeft + 2, rcl.yBottom, rcl.xRight - 2, rcl.yTop};
  WinDrawText(hps, -1, sz, &rclText, 0x000000, kBarBackground, DT_LEFT | DT_VCENTER);
  if (iHover >= 0 && iHover < cSegments) {
    // A white box with rounded corners around the segment under the pointer.
    GpiSetColor(hps, 0xFFFFFF);
    POINTL a{aSegments[iHover].xLeft, aSegments[iHover].yBottom};
    POINTL b{aSegments[iHover].xRight - 1, aSegments[iHover].yTop - 1};
    GpiMove(hps, &a);
    GpiBox(hps, DRO_OUTLINE, &b, 5, 5);
  }
  WinDrawBorder(hps, &rcl, 1, 1, 0x000000, kBarBackground, 0);
  WinEndPaint(hps);
}

MRESULT PathBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PAINT:
      PaintBar(hwnd);
      return nullptr;
    case WM_MOUSEMOVE: {
      LONG i = SegmentAt(hwnd, SHORT1FROMMP(mp1));
      if (i != iHover) {
        iHover = i;
        WinInvalidateRect(hwnd, nullptr, FALSE);
      }
      break;
    }
    case WM_BUTTON1DOWN:
      iPressed = SegmentAt(hwnd, SHORT1FROMMP(mp1));
      WinSetCapture(HWND_DESKTOP, hwnd);
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return MRFROMLONG(TRUE);
    case WM_BUTTON1UP: {
      if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
      LONG i = SegmentAt(hwnd, SHORT1FROMMP(mp1));
      POINTL ptl{SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)};
      RECTL rcl;
      WinQueryWindowRect(hwnd, &rcl);
      iPressed = -1;
      WinInvalidateRect(hwnd, nullptr, FALSE);
      // Released outside the bar: nothing but the bar's own look comes back.
      if (i >= 0 && ptl.y >= rcl.yBottom && ptl.y < rcl.yTop) GoToLevel(cDroppedSegments + i);
      return MRFROMLONG(TRUE);
    }
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void RegisterPathBar(HAB hab) {
  WinRegisterClass(hab, kPathBarClass, PathBarProc, CS_SIZEREDRAW, 0);
}
