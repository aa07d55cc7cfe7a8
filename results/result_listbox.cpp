// The visible result lists' own procedure: keys (select all, scrolling,
// type-ahead by name, scrolling the path column), and the mouse: the sort
// buttons follow the selection, a double click opens, the second button
// opens the result menu.
#include <algorithm>
#include <cstring>

#include "results/results.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"

LONG PathScroll = 0;

namespace {

constexpr USHORT kCmdOpen = 80;
constexpr USHORT kCmdDelete = 83;
constexpr USHORT kCmdRename = 85;
constexpr ULONG kSearchButton = 562;
constexpr ULONG kStopLabelText = 1004;
constexpr LONG kTypeAheadLine = 3;  // the hit becomes the fourth visible line
constexpr LONG kPathScrollFar = 1000;

// The result menu's commands, enabled for every row except rename (85),
// which needs a row that is no archive member.
constexpr USHORT kResultCommands[] = {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93};

PFNWP oldListProc = nullptr;
LONG typeAheadPos = -1;  // key-list position of the last type-ahead hit

BOOL IsSelected(HWND list, LONG line) {
  SHORT from = line == 0 ? LIT_FIRST : static_cast<SHORT>(line - 1);
  return static_cast<SHORT>(
             SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(from), 0))) == line;
}

BOOL SearchRunning(HWND hwndDialog) {
  CHAR text[64] = "";
  WinQueryDlgItemText(hwndDialog, kSearchButton, sizeof text, text);
  return std::strcmp(text, GetMsgString(kStopLabelText)) == 0;
}

// Selected rows, counted up to two: more make no difference.
LONG SelectedCount(HWND list) {
  LONG n = 0;
  SHORT at = LIT_FIRST;
  while (n < 2) {
    at = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(at), 0)));
    if (at < 0) break;
    ++n;
  }
  return n;
}

// Re-sorting carries one row over: with more selected the buttons wait.
void ButtonsFollowSelection(HWND hwndDialog, HWND list) {
  if (!SearchRunning(hwndDialog))
    EnableButttons(hwndDialog, kSortButtonFirst, kSortButtonFirst + 3, SelectedCount(list) < 2);
}

LONG RowsInSight(HWND list) {
  RECTL r{};
  WinQueryWindowRect(list, &r);
  return ResultRowHeight > 0 ? std::max<LONG>(1, (r.yTop - r.yBottom) / ResultRowHeight) : 1;
}

// The display line of a row under the current order.
LONG LineOfRow(HWND hwndDialog, LONG row) {
  ULONG button = GetActiveSortButton();
  if (button == kSortButtonNone) return row - 1;
  HWND keys = BankList(hwndDialog, Bank, kBankDateKeys + (button - kSortButtonFirst));
  LONG n = ListItemCount(keys);
  for (LONG i = 0; i < n; ++i)
    if (ListItemHandle(keys, i) == row) return GetSortButtonDirection(button) ? i : n - 1 - i;
  return -1;
}

void TypeAhead(HWND hwndDialog, HWND list, CHAR c) {
  HWND names = BankList(hwndDialog, Bank, kBankNameKeys);
  LONG rows = ListItemCount(names);
  if (rows == 0) return;
  CHAR key[2] = {c, '\0'};
  SHORT from = typeAheadPos >= 0 && typeAheadPos < rows ? static_cast<SHORT>(typeAheadPos)
                                                        : static_cast<SHORT>(LIT_FIRST);
  SHORT p = static_cast<SHORT>(SHORT1FROMMR(
      WinSendMsg(names, LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX, from), MPFROMP(key))));
  if (p < 0) return;
  typeAheadPos = p;
  // The hit's own line in whatever order the list shows.
  LONG line = LineOfRow(hwndDialog, ListItemHandle(names, p));
  if (line < 0) return;
  if (!IsSelected(list, line)) {
    // Selecting and deselecting moves the cursor and leaves the selection.
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(line), MPFROMLONG(TRUE));
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(line), MPFROMLONG(FALSE));
  } else {
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(line), MPFROMLONG(TRUE));
  }
  ScrollResultList(list, line - kTypeAheadLine);
}

// The path column's scroll: far right shows the end of the longest path in
// sight.
LONG FarRightScroll(HWND hwndDialog, HWND list) {
  LONG top = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, LM_QUERYTOPINDEX, 0, 0)));
  LONG end = std::min(ListItemCount(list), std::max<LONG>(top, 0) + RowsInSight(list));
  LONG longest = 0;
  for (LONG i = std::max<LONG>(top, 0); i < end; ++i) {
    CHAR text[kRowTextSize];
    PSZ f[7] = {};
    if (QueryRowText(hwndDialog, i, text, sizeof text) && SplitRowFields(text, f) >= 6)
      longest = std::max<LONG>(longest, static_cast<LONG>(std::strlen(f[5])));
  }
  LONG fits = cxChar > 0 ? (cols[0] - cols[12]) / cxChar : 0;
  return std::max<LONG>(0, longest - fits);
}

BOOL ListKey(HWND list, USHORT fs, USHORT ch, USHORT vk) {
  HWND dialog = WinQueryWindow(list, QW_OWNER);
  const bool ctrl = fs & KC_CTRL;
  if (ctrl && ch == '\\') {
    SelectAll(0);
    return TRUE;
  }
  if (ctrl && ch == '/') {
    SelectAll(1);
    return TRUE;
  }
  if (fs & KC_VIRTUALKEY) {
    switch (vk) {
      case VK_DELETE:
        // Taken here: passed on, the key would reach the search dialog,
        // which posts the same command, and a second dialog would follow.
        WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(kCmdDelete), 0);
        return TRUE;
      case VK_PAGEUP:
      case VK_PAGEDOWN:
        if (!ctrl) return FALSE;
        ScrollResultList(list, vk == VK_PAGEUP ? 0 : ListItemCount(list));
        return TRUE;
      case VK_LEFT:
        PathScroll = ctrl ? 0 : std::max<LONG>(0, PathScroll - 1);
        WinInvalidateRect(list, nullptr, FALSE);
        return TRUE;
      case VK_RIGHT:
        PathScroll =
            ctrl ? FarRightScroll(dialog, list) : std::min<LONG>(PathScroll + 1, kPathScrollFar);
        WinInvalidateRect(list, nullptr, FALSE);
        return TRUE;
      default:
        break;
    }
  }
  if ((fs & KC_CHAR) && !ctrl && ch > ' ' && ch < 0x80) {
    TypeAhead(dialog, list, static_cast<CHAR>(ch));
    WinInvalidateRect(list, nullptr, FALSE);
    return TRUE;
  }
  return FALSE;
}

void ShowResultMenu(HWND hwndDialog, HWND list, LONG x, LONG y) {
  LONG count = ListItemCount(list);
  if (count == 0 || !hwndResultPopup) return;
  RECTL r{};
  WinQueryWindowRect(list, &r);
  LONG top = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, LM_QUERYTOPINDEX, 0, 0)));
  LONG rowHeight = ResultRowHeight > 0 ? ResultRowHeight : std::max<LONG>(cyChar, 1);
  LONG line = std::max<LONG>(top, 0) + (r.yTop - 1 - y) / rowHeight;
  if (line < 0 || line >= count) return;
  if (!IsSelected(list, line)) {
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMLONG(FALSE));
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(line), MPFROMLONG(TRUE));
  }
  // An archive member cannot be renamed in place; the marker tells.
  CHAR text[kRowTextSize];
  PSZ f[7] = {};
  bool member = QueryRowText(hwndDialog, line, text, sizeof text) && SplitRowFields(text, f) == 7 &&
                f[6][0] == 'z';
  for (USHORT id : kResultCommands)
    WinEnableMenuItem(hwndResultPopup, id, !(id == kCmdRename && member));
  POINTL at{x, y};
  WinMapWindowPoints(list, HWND_DESKTOP, &at, 1);
  WinPopupMenu(HWND_DESKTOP, hwndDialog, hwndResultPopup, at.x, at.y, 0,
               PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_KEYBOARD);
}

}  // namespace

void SelectAll(int select) {
  HWND list = BankList(hwndDlg, Bank, kBankVisible);
  if (!select) {
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMLONG(FALSE));
    return;
  }
  LONG n = ListItemCount(list);
  for (LONG i = 0; i < n; ++i) WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(i), MPFROMLONG(TRUE));
}

void ResetListKeys() {
  // A new list's type-ahead begins at its first row, its paths at their
  // first character.
  typeAheadPos = -1;
  PathScroll = 0;
}

void ScrollResultList(HWND list, LONG top) {
  // The list stays full: its last page never scrolls up past the bottom.
  top = std::min(top, ListItemCount(list) - RowsInSight(list));
  WinSendMsg(list, LM_SETTOPINDEX, MPFROMSHORT(std::max<LONG>(0, top)), 0);
}

MRESULT ResultListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    HWND dialog = WinQueryWindow(hwnd, QW_OWNER);
    switch (msg) {
      case WM_CHAR: {
        if (CHARMSG_FS(mp1) & KC_KEYUP) break;
        MRESULT r = MRFROMLONG(TRUE);
        if (!ListKey(hwnd, CHARMSG_FS(mp1), CHARMSG_CHR(mp2), CHARMSG_VKEY(mp2)))
          r = oldListProc(hwnd, msg, mp1, mp2);
        ButtonsFollowSelection(dialog, hwnd);  // keys select too
        return r;
      }
      case WM_BUTTON1UP: {
        MRESULT r = oldListProc(hwnd, msg, mp1, mp2);
        ButtonsFollowSelection(dialog, hwnd);
        return r;
      }
      case WM_BUTTON1DBLCLK:
        WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(kCmdOpen), 0);
        return MRFROMLONG(TRUE);
      case WM_BUTTON2DOWN:
        ShowResultMenu(dialog, hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                       static_cast<SHORT>(SHORT2FROMMP(mp1)));
        return MRFROMLONG(TRUE);
      default:
        break;
    }
  } catch (...) {
    return 0;
  }
  return oldListProc ? oldListProc(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void SubclassResultLists(HWND hwndDialog) {
  for (int bank : {0, 10}) {
    HWND list = BankList(hwndDialog, bank, kBankVisible);
    if (!list) continue;
    PFNWP old = WinSubclassWindow(list, ResultListBoxProc);
    if (old != ResultListBoxProc) oldListProc = old;
  }
}
