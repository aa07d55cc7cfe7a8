// Insertion of rows into the shown bank, resolution of a display line to its
// row in every order, and removal of rows.
#include <algorithm>
#include <cstring>

#include "results/results.h"
#include "search/zipextract.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"

int Bank = 0;
int SortColumn = kSortArrival;
BYTE SortAscending[5] = {1, 1, 1, 1, 1};

namespace {

// Row number the next row gets, and the key-list position of the previous
// insertion (the descending repaint decision compares against it).
ULONG nextRowNumber = 1;
LONG previousPosition = 0;

LONG ItemCount(HWND list) { return ListItemCount(list); }
LONG ItemHandle(HWND list, LONG index) { return ListItemHandle(list, index); }

void SetItemHandle(HWND list, LONG index, ULONG handle) {
  WinSendMsg(list, LM_SETITEMHANDLE, MPFROMSHORT(index), MPFROMLONG(handle));
}

LONG InsertSorted(HWND list, PCSZ key, ULONG handle) {
  LONG at = static_cast<SHORT>(SHORT1FROMMR(
      WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP((PVOID)key))));
  if (at >= 0) SetItemHandle(list, at, handle);
  return at;
}

// Removes the key of one row and renumbers the rows that arrived after it.
void RemoveKey(HWND list, LONG row) {
  for (LONG i = ItemCount(list) - 1; i >= 0; --i) {
    LONG handle = ItemHandle(list, i);
    if (handle == row) {
      WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(i), 0);
    } else if (handle > row) {
      SetItemHandle(list, i, static_cast<ULONG>(handle - 1));
    }
  }
}

// The repaint decision after an insertion at key-list position p; n rows
// were in the list before.
void DecideRepaint(HWND visible, LONG p, LONG n, LONG top, LONG rows, BOOL ascending) {
  bool repaint = false;
  if (ascending) {
    repaint = p < top + rows && p < static_cast<LONG>(nextRowNumber) - 1;
  } else {
    if (p > previousPosition) {
      LONG a = n - top;
      LONG b = std::min(rows, n);
      repaint = a - b <= p && p <= a;
    }
    previousPosition = p;
  }
  if (repaint) WinInvalidateRect(visible, nullptr, FALSE);
}

}  // namespace

LONG FindZipSeparator(PCSZ path) {
  static constexpr char kNeedle[] = ".zip\\";
  size_t n = std::strlen(path);
  for (size_t i = 0; i + 5 <= n; ++i) {
    bool match = true;
    for (size_t k = 0; k < 5 && match; ++k) {
      char c = path[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      match = c == kNeedle[k];
    }
    if (match) return static_cast<LONG>(i);
  }
  return -1;
}

LONG ListItemCount(HWND list) { return SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0)); }

LONG ListItemHandle(HWND list, LONG index) {
  return static_cast<LONG>(
      reinterpret_cast<uintptr_t>(WinSendMsg(list, LM_QUERYITEMHANDLE, MPFROMSHORT(index), 0)));
}

HWND BankList(HWND hwndDialog, int bank, ULONG offset) {
  // Every hit stores into seven lists of the bank, and the dialog's children
  // are searched one by one for an id: the handles of the dialog last asked
  // for are kept (per thread, as the clearing thread asks too). Window
  // handles are never reused, so a kept handle cannot name another window.
  struct Kept {
    HWND dialog = 0;
    HWND lists[2][kBankLists] = {};
  };
  thread_local Kept kept;
  bool known = (bank == 0 || bank == 10) && offset < kBankLists;
  if (!known) return WinWindowFromID(hwndDialog, kBankFirstId + static_cast<ULONG>(bank) + offset);
  if (kept.dialog != hwndDialog) kept = Kept{hwndDialog, {}};
  HWND& list = kept.lists[bank / 10][offset];
  // A list not found is asked for again: it may be created later.
  if (!list) list = WinWindowFromID(hwndDialog, kBankFirstId + static_cast<ULONG>(bank) + offset);
  return list;
}

BOOL FillListBoxesStep(RowInProgress& row, const HitRecord& record, PCSZ line, HWND hwndDialog,
                       SHORT topIndex, SHORT visibleRows, int sortColumn, BOOL ascending,
                       SHORT* result) {
  const int step = row.stepsDone++;
  if (step == 0) {
    // The row text into the row store.
    LONG n =
        row.rowsKnown >= 0 ? row.rowsKnown : ItemCount(BankList(hwndDialog, Bank, kBankVisible));
    if (n == 0) {
      nextRowNumber = 1;
      previousPosition = 0;
    }
    row.rowsBefore = n;
    if (n >= static_cast<LONG>(usMaxRecs) - 1) {
      *result = LIT_ERROR;
      return TRUE;
    }
    FormatRowFields(record, row.fields);
    CHAR text[kRowTextSize];
    ComposeRowText(row.fields, line, text, sizeof text);
    LONG stored = static_cast<SHORT>(
        SHORT1FROMMR(WinSendMsg(BankList(hwndDialog, Bank, kBankRowStore), LM_INSERTITEM,
                                MPFROMSHORT(LIT_END), MPFROMP(text))));
    *result = static_cast<SHORT>(stored);
    return stored < 0;
  }
  if (step <= 4) {
    // The key of one sorted order.
    const ULONG i = static_cast<ULONG>(step - 1);
    PCSZ keys[4] = {row.fields.dateKey, row.fields.time, row.fields.sizeKey, record.achName};
    row.positions[i] =
        InsertSorted(BankList(hwndDialog, Bank, kBankDateKeys + i), keys[i], nextRowNumber);
    *result = static_cast<SHORT>(row.positions[i]);
    return row.positions[i] < 0;
  }
  // The line of the visible list.
  HWND visible = BankList(hwndDialog, Bank, kBankVisible);
  *result = static_cast<SHORT>(
      SHORT1FROMMR(WinSendMsg(visible, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP((PVOID) " "))));
  if (sortColumn >= kSortDate && sortColumn <= kSortName)
    DecideRepaint(visible, row.positions[sortColumn - 1], row.rowsBefore, topIndex, visibleRows,
                  ascending);
  ++nextRowNumber;
  return TRUE;
}

SHORT FillListBoxes(PHitRecord record, PCSZ line, HWND hwndDialog, SHORT topIndex,
                    SHORT visibleRows, int sortColumn, BOOL ascending) {
  RowInProgress row;
  SHORT result = 0;
  while (!FillListBoxesStep(row, *record, line, hwndDialog, topIndex, visibleRows, sortColumn,
                            ascending, &result)) {
  }
  return result;
}

ULONG GetActiveSortButton() {
  if (SortColumn >= kSortDate && SortColumn <= kSortName)
    return kSortButtonFirst + static_cast<ULONG>(SortColumn - 1);
  return kSortButtonNone;
}

int GetSortButtonDirection(ULONG buttonId) {
  if (buttonId < kSortButtonFirst || buttonId >= kSortButtonNone) return 1;
  return SortAscending[buttonId - kSortButtonFirst + 1] ? 1 : 0;
}

LONG ResolveRow(HWND hwndDialog, int bank, LONG displayIndex, int sortColumn, BOOL ascending) {
  if (displayIndex < 0) return 0;
  if (sortColumn < kSortDate || sortColumn > kSortName) return displayIndex + 1;
  HWND keys = BankList(hwndDialog, bank, kBankDateKeys + static_cast<ULONG>(sortColumn - 1));
  LONG n = ItemCount(keys);
  LONG at = ascending ? displayIndex : n - 1 - displayIndex;
  if (at < 0 || at >= n) return 0;
  return ItemHandle(keys, at);
}

BOOL QueryRowText(HWND hwndDialog, LONG displayIndex, PSZ out, ULONG cbOut) {
  ULONG button = GetActiveSortButton();
  int column = button == kSortButtonNone ? kSortArrival : static_cast<int>(button - 4101);
  LONG row = ResolveRow(hwndDialog, Bank, displayIndex, column, GetSortButtonDirection(button));
  if (cbOut) out[0] = '\0';
  if (row <= 0 || cbOut == 0) return FALSE;
  ULONG limit = std::min<ULONG>(cbOut, kRowTextSize);
  WinSendMsg(BankList(hwndDialog, Bank, kBankRowStore), LM_QUERYITEMTEXT,
             MPFROM2SHORT(row - 1, limit), MPFROMP(out));
  return TRUE;
}

LONG GetArchiveFile(PCSZ rowPath, PSZ extractedOut) {
  extractedOut[0] = '\0';
  LONG at = FindZipSeparator(rowPath);
  if (at < 0) AbortErr(hwndDlg, kFatalNoZipInPath);
  CHAR archive[CCHMAXPATH];
  size_t archiveLength = static_cast<size_t>(at) + 4;  // through ".zip"
  if (archiveLength >= sizeof archive) return -1;      // no archive path is that long
  std::memcpy(archive, rowPath, archiveLength);
  archive[archiveLength] = '\0';
  PCSZ member = rowPath + archiveLength + 1;
  CHAR dirName[TMPDIRNAME_SIZE] = "";
  ExtractZipFile(archive, member, dirName);
  // Where the member came out: the temporary directory, the archive's own
  // directory and the member path with its unsafe parts dropped.
  if (!ExtractedMemberPath(dirName, member, extractedOut)) {
    extractedOut[0] = '\0';
    return -1;
  }
  return 0;
}

LONG GetRecordPathInfo(PSZ pathOut, PSZ extractedOut, LONG displayIndex) {
  CHAR row[kRowTextSize];
  pathOut[0] = '\0';
  extractedOut[0] = '\0';
  if (!QueryRowText(hwndDlg, displayIndex, row, sizeof row)) return -1;
  PSZ fields[7];
  int count = SplitRowFields(row, fields);
  if (count < 6) return -1;
  if (count == 7 && fields[6][0] == 'z') {
    GetArchiveFile(fields[5], extractedOut);
  }
  std::strncpy(pathOut, fields[5], CCHMAXPATH - 1);  // paths are cut at CCHMAXPATH
  pathOut[CCHMAXPATH - 1] = '\0';
  return 0;
}

USHORT DeleteResultItem(LONG displayIndex) {
  ULONG button = GetActiveSortButton();
  int column = button == kSortButtonNone ? kSortArrival : static_cast<int>(button - 4101);
  LONG row = ResolveRow(hwndDlg, Bank, displayIndex, column, GetSortButtonDirection(button));
  HWND visible = BankList(hwndDlg, Bank, kBankVisible);
  if (row > 0) {
    WinSendMsg(visible, LM_DELETEITEM, MPFROMSHORT(displayIndex), 0);
    WinSendMsg(BankList(hwndDlg, Bank, kBankRowStore), LM_DELETEITEM, MPFROMSHORT(row - 1), 0);
    for (ULONG i = 0; i < 4; ++i) RemoveKey(BankList(hwndDlg, Bank, kBankDateKeys + i), row);
    if (nextRowNumber > 1) --nextRowNumber;
    WinInvalidateRect(visible, nullptr, FALSE);
  }
  return static_cast<USHORT>(ItemCount(visible));
}
