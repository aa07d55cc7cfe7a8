// Owner drawing of the visible result lists, the column geometry it uses and
// the font metrics behind both.
#include <algorithm>
#include <cstring>

#include "results/results.h"
#include "search/messages.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"

// ResizeButtons sets this to 1 once the third column is at least 10 average characters wide;
// DrawResultItem then shows the exact size instead of number and unit.
BYTE fullsizeflg = 0;
// Entries 1 to 3 are the separators' x positions; the text bounds from entry 4 up follow the
// layout CalcColumns writes, so they go stale when a separator or cxChar changes.
LONG cols[14] = {};
LONG cyChar = 0, cxCaps = 0, cyDesc = 0;
// Zero or less means not measured yet.
LONG ResultRowHeight = 0;
LONG ResultVisibleRows = 0;

namespace {

constexpr USHORT kFontFixedPitch = 0x0001;  // fsType bit of a fixed-pitch font
constexpr LONG kRowWidth = 5400;
constexpr LONG kScrollStep = 16;  // pixels of horizontal scroll per path character
constexpr BYTE kColumnHidden = 0;

void DrawField(HPS hps, PCSZ text, LONG left, LONG right, const RECTL& row, LONG fore, LONG back,
               ULONG flags) {
  // SplitRowFields leaves null for fields a row lacks; they draw as blanks.
  if (!text) text = "";
  RECTL r{left, row.yBottom, right, row.yTop};
  if (r.xRight <= r.xLeft) return;
  WinDrawText(hps, -1, text, &r, fore, back, flags | DT_VCENTER);
}

}  // namespace

void GetFontDimensions(HPS hps) {
  FONTMETRICS fm{};
  // On failure the earlier metrics stay in force.
  if (!GpiQueryFontMetrics(hps, sizeof fm, &fm)) return;
  if (fm.lAveCharWidth > 0) cxChar = fm.lAveCharWidth;
  cxCaps = (fm.fsType & kFontFixedPitch) ? cxChar * 2 / 2 : cxChar * 3 / 2;
  cyChar = fm.lMaxBaselineExt < 12 ? 11 : fm.lMaxBaselineExt;
  cyDesc = fm.lMaxDescender;
}

// Positions are multiples of the average character width: with cxChar 8 they are 108, 160 and 224.
void SetDefaultColumnPositions() {
  const double width = static_cast<double>(cxChar);
  ColPos[0] = static_cast<LONG>(width * 13.5);
  ColPos[1] = static_cast<LONG>(width * 20);
  ColPos[2] = static_cast<LONG>(width * 28);
}

// Derives the text bounds from g[0] to g[3], keeping half a character clear of each separator.
// With cxChar 8, g[2] = 224 and g[3] = 320, the size column holds k = 12 characters; number and
// unit meet at 224 + 12 * 8 * 3.5 / 6 = 280.
void CalcColumns(LONG* g) {
  LONG half = cxChar / 2;
  g[4] = half;
  g[5] = g[1] - half;
  g[6] = g[1] + half;
  g[7] = g[2] - half;
  g[8] = g[2] + half;
  LONG k = cxChar > 0 ? (g[3] - g[2]) / cxChar : 0;
  g[9] = g[2] + static_cast<LONG>(static_cast<double>(k) * cxChar * 3.5 / 6);
  g[10] = g[9];
  g[11] = g[3] - half;
  g[12] = g[3] + half;
  g[13] = g[0] - half;
}

void RowColours(BOOL selected, PCSZ marker, LONG* fore, LONG* back) {
  bool marked = marker && marker[0];
  if (selected) {
    *back = CLR_DARKGRAY;
    *fore = marked ? CLR_YELLOW : CLR_WHITE;
  } else {
    *back = CLR_WHITE;
    *fore = !marked            ? CLR_BLACK
            : marker[0] == 'z' ? CLR_BLUE
            : marker[0] == 'h' ? CLR_RED
                               : CLR_BLACK;
  }
}

MRESULT MeasureResultItem(HWND hwndDialog, HWND hwndList) {
  (void)hwndDialog;
  // Measured once and then reused, so ResultVisibleRows keeps the list height seen at that moment.
  // The fallback of 12 also keeps the division below from dividing by zero.
  if (ResultRowHeight <= 0) {
    HPS hps = WinGetPS(hwndList);
    FONTMETRICS fm{};
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    ResultRowHeight = fm.lMaxBaselineExt > 0 ? fm.lMaxBaselineExt : 12;
    if (fm.lAveCharWidth > 0) cxChar = fm.lAveCharWidth;
    RECTL r{};
    WinQueryWindowRect(hwndList, &r);
    ResultVisibleRows = (r.yTop - r.yBottom) / ResultRowHeight;
  }
  return MRFROM2SHORT(ResultRowHeight, kRowWidth);
}

MRESULT DrawResultItem(HWND hwndDialog, POWNERITEM item) {
  HWND shown = BankList(hwndDialog, Bank, kBankVisible);
  if (item->hwnd != shown) return MRFROMLONG(TRUE);  // the hidden bank paints nothing

  ULONG button = GetActiveSortButton();
  int column = button == kSortButtonNone ? kSortArrival : static_cast<int>(button - 4101);
  // The visible line is translated through the current sort order into a row number counted from
  // 1, hence row - 1 when the row store is asked.
  LONG row = ResolveRow(hwndDialog, Bank, item->idItem, column, GetSortButtonDirection(button));
  if (row == -1) AbortErr(hwndDialog, kFatalKeyListError);
  if (row == 0) AbortErr(hwndDialog, kFatalRowZero);
  CHAR text[kRowTextSize] = "";
  WinSendMsg(BankList(hwndDialog, Bank, kBankRowStore), LM_QUERYITEMTEXT,
             MPFROM2SHORT(row - 1, sizeof text), MPFROMP(text));
  PSZ f[7] = {};
  // The split cuts text in place and f points into it, so text must outlive the drawing below.
  if (text[0]) SplitRowFields(text, f);

  LONG fore = CLR_BLACK, back = CLR_WHITE;
  RowColours(item->fsState != 0, f[6], &fore, &back);
  GpiSetBackMix(item->hps, BM_OVERPAINT);

  const RECTL& r = item->rclItem;
  PCSZ path = f[5] ? f[5] : "";
  // Only the path scrolls; the other columns stay put. An xLeft of -48 with PathScroll 2 skips 3 +
  // 2 = 5 characters.
  LONG skip = std::max<LONG>(0, -(r.xLeft / kScrollStep)) + PathScroll;
  if (skip > 0) path += std::min<size_t>(static_cast<size_t>(skip), std::strlen(path));

  // The date's erase rectangle paints the whole row's background; with the
  // date column hidden the row is filled here instead.
  if (ColumnActive[0] != kColumnHidden) {
    // This must precede the other fields, which it would otherwise wipe out.
    DrawField(item->hps, f[0], cols[4], r.xRight, r, fore, back, DT_LEFT | DT_ERASERECT);
  } else {
    WinFillRect(item->hps, &r, back);
  }
  if (ColumnActive[1] != kColumnHidden)
    DrawField(item->hps, f[1], cols[6], cols[7], r, fore, back, DT_LEFT);
  if (ColumnActive[2] != kColumnHidden) {
    if (fullsizeflg) {
      DrawField(item->hps, f[4], cols[8], cols[11], r, fore, back, DT_RIGHT);
    } else {
      // The number ends where the unit begins, so units line up from row to row.
      DrawField(item->hps, f[2], cols[8], cols[9], r, fore, back, DT_RIGHT);
      DrawField(item->hps, f[3], cols[10], r.xRight, r, fore, back, DT_LEFT);
    }
  }
  DrawField(item->hps, path, cols[12], r.xRight, r, fore, back, DT_LEFT);

  // The separators run on below the last row, to 2 pixels above the
  // list's bottom.
  bool last = item->idItem + 1 >=
              static_cast<LONG>(SHORT1FROMMR(WinSendMsg(item->hwnd, LM_QUERYITEMCOUNT, 0, 0)));
  // y grows upwards: a last row with its bottom at 140 draws its lines down to 2.
  LONG bottom = last ? std::min<LONG>(r.yBottom, 2) : r.yBottom;
  GpiSetColor(item->hps, CLR_DARKGRAY);
  // Drawn after the texts, whose background would otherwise cover the lines.
  for (int i = 1; i <= 3; ++i) {
    POINTL from{cols[i], bottom}, to{cols[i], r.yTop};
    GpiMove(item->hps, &from);
    GpiLine(item->hps, &to);
  }
  // The border being dragged, over the rows.
  if (DragLineX >= 0) {
    GpiSetColor(item->hps, CLR_RED);
    POINTL from{DragLineX, bottom}, to{DragLineX, r.yTop};
    GpiMove(item->hps, &from);
    GpiLine(item->hps, &to);
  }
  // Cleared, equal states tell the list box that the highlight is already painted, so it does not
  // invert the row itself.
  item->fsState = 0;
  item->fsStateOld = 0;
  WinPostMsg(item->hwnd, UM_ROWDRAWN, 0, 0);
  return MRFROMLONG(TRUE);
}
