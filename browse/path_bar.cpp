// The path bar (static 250): the selected path as segments "» C: ▸ DIR ▸
// SUB", cut from the front with "«" when it is wider than the bar; a click
// on a segment goes to that level of the tree.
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

// The level a click at x goes to: the segment under it, counted from the
// first segment shown, plus the segments dropped from the front.
LONG SegmentAt(HWND hwndBar, LONG x) {
  CHAR sz[kBrowsePathSize * 2];
  WinQueryWindowText(hwndBar, sizeof sz, sz);
  std::string text = sz;
  HPS hps = WinGetPS(hwndBar);
  LONG level = -1;
  size_t pos = 0;
  for (LONG seg = 0;; ++seg) {
    size_t next = text.find(kSeparator, pos);
    std::string upto = text.substr(0, next);
    if (x < TextWidth(hps, upto) + 2 || next == std::string::npos) {
      level = cDroppedSegments + seg;
      break;
    }
    pos = next + std::strlen(kSeparator);
  }
  WinReleasePS(hps);
  return level;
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

namespace {

MRESULT PathBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PAINT: {
      // Black on teal in a thin black frame, whatever the control's own look.
      RECTL rclPaint, rcl;
      HPS hps = WinBeginPaint(hwnd, 0, &rclPaint);
      GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
      WinQueryWindowRect(hwnd, &rcl);
      WinFillRect(hps, &rcl, kBarBackground);
      CHAR sz[kBrowsePathSize * 2];
      WinQueryWindowText(hwnd, sizeof sz, sz);
      RECTL rclText{rcl.xLeft + 2, rcl.yBottom, rcl.xRight - 2, rcl.yTop};
      WinDrawText(hps, -1, sz, &rclText, 0x000000, kBarBackground, DT_LEFT | DT_VCENTER);
      WinDrawBorder(hps, &rcl, 1, 1, 0x000000, kBarBackground, 0);
      WinEndPaint(hps);
      return nullptr;
    }
    case WM_BUTTON1DOWN:
      return MRFROMLONG(TRUE);
    case WM_BUTTON1UP: {
      LONG level = SegmentAt(hwnd, SHORT1FROMMP(mp1));
      if (level >= 0) GoToLevel(level);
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
