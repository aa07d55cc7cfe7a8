// The four sort buttons above the result list: their creation and placement
// over the columns, their arrows and colours, sorting by a click and the
// carry-over of the selection into the new order.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "results/results.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"

namespace {

// The button texts. The arrows of the platform's old code page (characters
// 30 and 31) mean nothing in UTF-8, so the buttons carry the real glyphs.
constexpr CHAR kArrowUp[] = "\xE2\x96\xB2";    // U+25B2
constexpr CHAR kArrowDown[] = "\xE2\x96\xBC";  // U+25BC
constexpr LONG kTextBlack = 0x000000;
constexpr LONG kTextWhite = 0xFFFFFF;
constexpr ULONG kFatalRowNotFound = 16702;
constexpr ULONG kButtonTextSize = 8;
constexpr LONG kButtonPadding = 8;

HWND SortButton(HWND hwndDialog, int i) {
  return WinWindowFromID(hwndDialog, kSortButtonFirst + static_cast<ULONG>(i));
}

void SetArrow(HWND hwndDialog, int i, bool up) {
  WinSetWindowText(SortButton(hwndDialog, i), up ? kArrowUp : kArrowDown);
}

void SetTextColour(HWND button, LONG rgb) {
  WinSetPresParam(button, PP_FOREGROUNDCOLOR, sizeof rgb, &rgb);
}

int ColumnOfButton(ULONG button) {
  return button == kSortButtonNone ? kSortArrival : static_cast<int>(button - 4101);
}

}  // namespace

BOOL ButtonShowsUpArrow(HWND hwndDialog, ULONG buttonId) {
  CHAR text[kButtonTextSize] = "";
  WinQueryWindowText(WinWindowFromID(hwndDialog, buttonId), sizeof text, text);
  return std::strncmp(text, kArrowDown, sizeof kArrowDown - 1) != 0;
}

LONG ResizeButtons(LONG sep1, LONG sep2, LONG sep3) {
  HWND list = BankList(hwndDlg, Bank, kBankVisible);
  SWP at{};
  WinQueryWindowPos(list, &at);
  // The toolkit's push button pads its text more than the system's did:
  // the arrow needs a few pixels beyond 1.2 lines.
  const LONG height =
      std::max(static_cast<LONG>(static_cast<double>(cyChar) * 1.2), cyChar + kButtonPadding);
  const LONG left[4] = {0, sep1, sep2, sep3};
  const LONG width[4] = {sep1, sep2 - sep1 + 1, sep3 - sep2 + 1, at.cx - sep3 + 1};
  for (int i = 0; i < 4; ++i) {
    // No button reaches past the list's right edge.
    LONG cx = std::max<LONG>(0, std::min(width[i], at.cx - left[i]));
    WinSetWindowPos(SortButton(hwndDlg, i), HWND_TOP, at.x + left[i], at.y + at.cy, cx, height,
                    SWP_MOVE | SWP_SIZE);
  }
  LONG sizeChars = cxChar > 0 ? (sep3 - sep2 + 1) / cxChar : 0;
  fullsizeflg = sizeChars >= 10 ? 1 : 0;
  return sizeChars;
}

void MakeSortButtons(HWND hwndDialog, LONG* geometry) {
  for (int i = 0; i < 4; ++i) {
    HWND b = SortButton(hwndDialog, i);
    if (!b)
      b = WinCreateWindow(hwndDialog, WC_BUTTON, kArrowUp,
                          WS_VISIBLE | BS_PUSHBUTTON | BS_NOPOINTERFOCUS, 0, 0, 10, 10, hwndDialog,
                          HWND_TOP, kSortButtonFirst + static_cast<ULONG>(i), nullptr, nullptr);
    SubclassSortButton(b, i);
    if (i < 3 && ColumnActive[i] == 0) WinShowWindow(b, FALSE);
  }
  ResizeButtons(geometry[1], geometry[2], geometry[3]);
  WhiteButttons(hwndDialog, kSortButtonFirst, kSortButtonFirst + 3);
}

LONG WhiteButttons(HWND hwndDialog, ULONG first, ULONG last) {
  LONG rc = 0;
  for (ULONG id = first; id <= last; ++id) {
    HWND b = WinWindowFromID(hwndDialog, id);
    LONG rgb = kTextWhite;
    if (!b || !WinSetPresParam(b, PP_FOREGROUNDCOLOR, sizeof rgb, &rgb)) rc = -1;
  }
  // No button is active: the list shows the rows as they came.
  if (first <= kSortButtonFirst && last >= kSortButtonFirst + 3) SortColumn = kSortArrival;
  return rc;
}

void EnableButttons(HWND hwndDialog, ULONG first, ULONG last, BOOL enable) {
  for (ULONG id = first; id <= last; ++id) WinEnableControl(hwndDialog, id, enable);
}

int InvertButton(HWND hwndDialog, ULONG buttonId) {
  const int i = static_cast<int>(buttonId - kSortButtonFirst);
  bool up = ButtonShowsUpArrow(hwndDialog, buttonId) != 0;
  // A second click on the active button reverses it; an inactive button
  // becomes active with the direction it showed.
  if (GetActiveSortButton() == buttonId) up = !up;
  SetArrow(hwndDialog, i, up);
  WhiteButttons(hwndDialog, kSortButtonFirst, kSortButtonFirst + 3);
  SetTextColour(SortButton(hwndDialog, i), kTextBlack);
  SortColumn = i + 1;
  SortAscending[i + 1] = up ? 1 : 0;
  return up ? 1 : 0;
}

// The key of a row for the key list of a column (1 to 4), built from the
// row's own fields as the insertion built it.
static void KeyOfRow(int column, PSZ fields[7], PSZ key, ULONG cbKey) {
  key[0] = '\0';
  switch (column) {
    case 1: {  // "dd/mm/yyyy" gives "yyyymmdd"
      PCSZ d = fields[0];
      if (std::strlen(d) >= 10) std::snprintf(key, cbKey, "%.4s%.2s%.2s", d + 6, d + 3, d);
      break;
    }
    case 2:
      std::snprintf(key, cbKey, "%s", fields[1]);
      break;
    case 3: {
      CHAR digits[24] = "";
      size_t n = 0;
      for (PCSZ p = fields[4]; *p && n + 1 < sizeof digits; ++p)
        if (*p >= '0' && *p <= '9') digits[n++] = *p;
      digits[n] = '\0';
      // Zero-padded to 16 digits, as the size key is.
      std::snprintf(key, cbKey, "%.*s%s", static_cast<int>(n < 16 ? 16 - n : 0), "0000000000000000",
                    digits);
      break;
    }
    default: {
      PCSZ slash = std::strrchr(fields[5], '\\');
      std::snprintf(key, cbKey, "%s", slash ? slash + 1 : fields[5]);
      break;
    }
  }
}

LONG RedoSelection(HWND hwndDialog, ULONG newButton) {
  HWND visible = BankList(hwndDialog, Bank, kBankVisible);
  LONG line = static_cast<SHORT>(
      SHORT1FROMMR(WinSendMsg(visible, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
  if (line < 0) return -1;
  WinSendMsg(visible, LM_SELECTITEM, MPFROMSHORT(line), MPFROMLONG(FALSE));

  const ULONG oldButton = GetActiveSortButton();
  LONG row = ResolveRow(hwndDialog, Bank, line, ColumnOfButton(oldButton),
                        GetSortButtonDirection(oldButton));
  if (row <= 0) return -1;  // nothing to carry over: the selection stays cleared
  CHAR text[kRowTextSize] = "";
  WinSendMsg(BankList(hwndDialog, Bank, kBankRowStore), LM_QUERYITEMTEXT,
             MPFROM2SHORT(row - 1, sizeof text), MPFROMP(text));
  PSZ fields[7] = {};
  if (SplitRowFields(text, fields) < 6) return -1;

  const int column = ColumnOfButton(newButton);
  HWND keys = BankList(hwndDialog, Bank, kBankDateKeys + static_cast<ULONG>(column - 1));
  const LONG rows = ListItemCount(keys);
  CHAR key[kRowTextSize];
  KeyOfRow(column, fields, key, sizeof key);
  // Rows with the same key stand together: the prefix search finds the
  // first of them and walks on until the row's own handle.
  LONG found = -1;
  SHORT from = LIT_FIRST;
  for (LONG tries = 0; key[0] && tries <= rows && found < 0; ++tries) {
    SHORT hit = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
        keys, LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX | LSS_CASESENSITIVE, from), MPFROMP(key))));
    if (hit < 0 || (from != LIT_FIRST && hit <= from)) break;  // wrapped round or none
    if (ListItemHandle(keys, hit) == row) found = hit;
    from = hit;
  }
  // A key that the row does not rebuild (an archive member's name key is
  // its whole line): the row is found by its handle.
  for (LONG i = 0; found < 0 && i < rows; ++i)
    if (ListItemHandle(keys, i) == row) found = i;
  if (found < 0) AbortErr(hwndDialog, kFatalRowNotFound);  // a key list lost a row

  // The direction the new button will have after the click.
  bool up = ButtonShowsUpArrow(hwndDialog, newButton) != 0;
  bool descending = newButton == oldButton ? up : !up;
  LONG newLine = descending ? rows - 1 - found : found;
  WinSendMsg(visible, LM_SELECTITEM, MPFROMSHORT(newLine), MPFROMLONG(TRUE));
  ScrollResultList(visible, newLine - 1);
  return newLine;
}

void SortByButton(HWND hwndDialog, ULONG buttonId) {
  if (buttonId < kSortButtonFirst || buttonId >= kSortButtonNone) return;
  RedoSelection(hwndDialog, buttonId);
  InvertButton(hwndDialog, buttonId);
  HWND visible = BankList(hwndDialog, Bank, kBankVisible);
  WinInvalidateRect(visible, nullptr, FALSE);
  WinSetFocus(HWND_DESKTOP, visible);
}

void ResetSortButtons(HWND hwndDialog) {
  for (int i = 0; i < 4; ++i) {
    SortAscending[i + 1] = 1;
    SetArrow(hwndDialog, i, true);
  }
  WhiteButttons(hwndDialog, kSortButtonFirst, kSortButtonFirst + 3);
}
