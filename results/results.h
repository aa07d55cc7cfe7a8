// The result list of the search dialog: two banks of seven list controls,
// one row per hit. The visible list holds placeholders only; the row texts
// live in a hidden row store and four hidden key lists, kept sorted on
// insertion, give every sort order without re-sorting.
#pragma once

#include <os2.h>

#include "search/search_types.h"

// Item offsets within a bank; add Bank and IDL_BANK0 (4200) for the id.
constexpr ULONG kBankVisible = 0;
constexpr ULONG kBankDateKeys = 1;
constexpr ULONG kBankTimeKeys = 2;
constexpr ULONG kBankSizeKeys = 3;
constexpr ULONG kBankNameKeys = 4;
constexpr ULONG kBankRowStore = 5;
constexpr ULONG kBankSpare = 6;
constexpr ULONG kBankLists = 7;
constexpr ULONG kBankFirstId = 4200;

// Sort columns: 1 date, 2 time, 3 size, 4 name, 5 arrival order.
constexpr int kSortDate = 1;
constexpr int kSortName = 4;
constexpr int kSortArrival = 5;
constexpr ULONG kSortButtonFirst = 4102;  // date; time, size and name follow
constexpr ULONG kSortButtonNone = 4106;   // no active button: arrival order

// A row text is read back with this limit, terminator included.
constexpr ULONG kRowTextSize = 0x125;
// Internal error codes of the result list.
constexpr ULONG kFatalKeyListError = 3908;  // a key list answered with an error
constexpr ULONG kFatalRowZero = 4006;       // a line resolved to row number 0
constexpr ULONG kFatalNoZipInPath = 17579;  // an archive row without ".zip\"

extern int Bank;  // 0 or 10: the bank that is shown

extern int SortColumn;         // 1 to 5
extern BYTE SortAscending[5];  // index 1 to 4: 1 ascending, 0 descending
extern BYTE fullsizeflg;       // show the exact size in place of number and unit
extern LONG cols[14];          // column geometry of the drawing, pixels
extern LONG cyChar, cxCaps, cyDesc;
extern LONG ResultRowHeight;    // from the first measure request
extern LONG ResultVisibleRows;  // rows that fit into the visible list

// The list of a bank: bank 0 or 10, offset kBank*.
HWND BankList(HWND hwndDialog, int bank, ULONG offset);
// A list's item count and an item's handle (a key list's row number).
LONG ListItemCount(HWND list);
LONG ListItemHandle(HWND list, LONG index);

// The fields of one row, formatted from a hit.
struct RowFields {
  CHAR date[11];     // "31/01/2024"
  CHAR time[6];      // "09:05"
  CHAR number[4];    // short size number, three characters
  CHAR unit[3];      // "B ", "KB", ... "TB"
  CHAR exact[27];    // "4,294,967,296"
  CHAR dateKey[9];   // "20240131"
  CHAR sizeKey[21];  // "0000004294967296"
};
void FormatRowFields(const HitRecord& record, RowFields& out);
// The row text "date\ttime\tnumber\tunit\texact\tline" (the line may carry
// its own tab and marker). Cut to kRowTextSize - 1 characters.
void ComposeRowText(const RowFields& fields, PCSZ line, PSZ out, ULONG cbOut);
// The decimal digits of high * 2^32 + low; with high <= 0 of low alone.
int SizeToStringL(PSZ text, ULONG low, LONG high);
// Digits with "," between groups of three counted from the right.
void GroupThousands(PCSZ digits, PSZ out, ULONG cbOut);

// Inserts one hit into the shown bank. Returns the visible list's new index,
// -3 when the list is full (usMaxRecs - 1 rows) or the control's errors.
SHORT FillListBoxes(PHitRecord record, PCSZ line, HWND hwndDialog, SHORT topIndex,
                    SHORT visibleRows, int sortColumn, BOOL ascending);

// The same insertion in steps of one list each: the dialog takes the next
// hit of a fast walk between two steps instead of letting its sender wait
// for all the sorted insertions of the hit before. Every step is given the
// same record and line. The visible list gets the row last, so a row shows
// only once all its keys are in.
struct RowInProgress {
  int stepsDone = 0;
  // The visible list's rows before this one, when the caller knows them
  // (it stores one row after the other): -1 lets the first step ask.
  LONG rowsKnown = -1;
  LONG rowsBefore = 0;  // rows of the visible list before this one
  LONG positions[4] = {};
  RowFields fields{};
};
// Runs the next step. TRUE when the row is done (stored or refused), with
// FillListBoxes' result in *result; topIndex, visibleRows, sortColumn and
// ascending serve the last step only.
BOOL FillListBoxesStep(RowInProgress& row, const HitRecord& record, PCSZ line, HWND hwndDialog,
                       SHORT topIndex, SHORT visibleRows, int sortColumn, BOOL ascending,
                       SHORT* result);

// Sort state as the sort buttons show it.
ULONG GetActiveSortButton();
int GetSortButtonDirection(ULONG buttonId);
// Row number (1-based) of a display line in the shown bank under the given
// order; 0 when there is none, -1 when a key list reports an error.
LONG ResolveRow(HWND hwndDialog, int bank, LONG displayIndex, int sortColumn, BOOL ascending);
// The row text of a display line under the current order; FALSE without one.
BOOL QueryRowText(HWND hwndDialog, LONG displayIndex, PSZ out, ULONG cbOut);
// Splits a row text in place at tabs; returns the number of fields (<= 7).
int SplitRowFields(PSZ text, PSZ fields[7]);

LONG GetRecordPathInfo(PSZ pathOut, PSZ extractedOut, LONG displayIndex);
LONG GetArchiveFile(PCSZ rowPath, PSZ extractedOut);
// Where ".zip\" stands in the path, without regard to case; -1 when absent.
LONG FindZipSeparator(PCSZ path);
USHORT DeleteResultItem(LONG displayIndex);
// Thread procedure: empties the hidden bank, then sends UM_CLEARDONE.
void ClearResultWindows(void* hwndDialog);
void PutItemToClipBoard(PCSZ text);

// Column geometry and font metrics of the drawing.
void CalcColumns(LONG* geometry);
void GetFontDimensions(HPS hps);
void SetDefaultColumnPositions();
// Owner drawing of the visible lists, forwarded by the dialog.
MRESULT MeasureResultItem(HWND hwndDialog, HWND hwndList);
MRESULT DrawResultItem(HWND hwndDialog, POWNERITEM item);
// The colours of a row: foreground and background.
void RowColours(BOOL selected, PCSZ marker, LONG* fore, LONG* back);

// Sort buttons 4102 to 4105 above the visible list: the column headings.
// Their text colour (black for the active one) and arrow (up: ascending)
// show SortColumn and SortAscending, and every change sets both.
void MakeSortButtons(HWND hwndDialog, LONG* geometry);
// Places the buttons over the columns; sets fullsizeflg and returns the
// size column's width in characters.
LONG ResizeButtons(LONG sep1, LONG sep2, LONG sep3);
// White text (inactive) for a range of buttons; 0, or -1 when a colour
// could not be set. Over all four the order becomes arrival order.
LONG WhiteButttons(HWND hwndDialog, ULONG first, ULONG last);
void EnableButttons(HWND hwndDialog, ULONG first, ULONG last, BOOL enable);
// Activates a button, or reverses the active one; 1 for ascending.
int InvertButton(HWND hwndDialog, ULONG buttonId);
BOOL ButtonShowsUpArrow(HWND hwndDialog, ULONG buttonId);
// Carries the first selected row over to the order of newButton; its new
// line, or -1 without one.
LONG RedoSelection(HWND hwndDialog, ULONG newButton);
// Commands 4102 to 4105: sort by that column, a second time the other way.
void SortByButton(HWND hwndDialog, ULONG buttonId);
// Every button ascending and inactive, as at a start.
void ResetSortButtons(HWND hwndDialog);

// Column borders between the buttons and the column menu (950 to 953).
MRESULT ButtonProc1(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ButtonProc2(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ButtonProc3(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ButtonProc4(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void SubclassSortButton(HWND button, int i);
// Whether x (relative to button 0 to 3) is on a draggable border; the
// border's index - 1, or -1.
LONG SelectLine(LONG x, int button, HWND hwndButton);
void Button1Down(HWND hwndButton, BOOL rightSide, LONG x1, LONG x2, int button);
void MoveLine(LONG x, LONG offset, LONG limit);
// Ends a drag at x (list coordinates): the separator and those right of it
// move, ColPos follows, UM_COLUMNSCHANGED goes to the dialog.
void EndColumnDrag(LONG x);
// A whole drag of separator 1 to 3 to x, as the mouse would make it.
BOOL DragSeparator(int separator, LONG x);
void SortButtonsPopUp(HWND hwndButton, POINTL at, int button);
// Hides or shows column 0 to 2 (date, time, size).
void EnableCol(int n, LONG* geometry);
// Items 950 to 952 of the column menu.
void ColumnMenuCommand(USHORT id);
extern LONG DragLineX;  // x of the border being dragged, -1 without a drag

// The visible lists' subclass: keys, type-ahead, select all and the mouse.
MRESULT ResultListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void SubclassResultLists(HWND hwndDialog);
void SelectAll(int select);
// The type-ahead position and the path column's scroll, for a new list.
void ResetListKeys();
// Sets the top line, no further down than a full last page allows.
void ScrollResultList(HWND list, LONG top);
extern LONG PathScroll;  // characters the path column is scrolled by the keys

// The dialog's layout: recorded once after loading, then redone for each
// size of the client.
void GetPositionWindows(HWND hwndDialog);
void RepositionWindows(HWND hwndDialog, const BYTE* drives, LONG dy, LONG dx);
void RelayoutToClient(HWND hwndDialog);

// Export (item 107 of the main menu). The header is written when Ctrl or
// Shift is held at a menu selection, or Shift with the Ctrl+E shortcut.
void ExportAll(HWND hwndDialog, USHORT commandSource);
void ExportResults(HWND hwndDialog, BOOL header);
// Writes the export to path: mode 0 a new file, 2 append, 3 replace (a new
// file renamed over the old one once complete). FALSE when the file could
// not be opened (reported); TRUE otherwise, also after a reported failure.
BOOL ExportToFile(HWND hwndDialog, PCSZ path, LONG mode, BOOL header);
LONG WriteSearchParameters(HFILE hf);
APIRET WriteToFile(PCSZ text, HFILE hf);
// The choice of the file, the question for an existing one (2 append, 3
// replace, else choose again) and the error box: the dialogs unless a test
// replaces them.
struct ExportHooks {
  BOOL (*chooseFile)(PSZ path, ULONG cbPath);
  LONG (*askExisting)(PCSZ path, ULONG size);
  void (*error)(PCSZ text);
};
extern ExportHooks ExportReport;
