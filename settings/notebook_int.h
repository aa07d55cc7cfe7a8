// State shared by the notebook dialog and its three pages while the
// notebook is open (one notebook at a time, on the PM thread).
#pragma once

#include <os2.h>

#include "settings/notebook.h"
#include "settings/settings_store.h"

constexpr ULONG UM_PAGEINIT = 9024;  // to a page: initialisation after it is shown
constexpr ULONG kTabTextSize = 30;
constexpr int kPageCount = 3;
constexpr int kPageDrives = 0, kPagePrograms = 1, kPageOptions = 2;
// The four fields of page 2 in id order 910 to 913.
constexpr int kFieldCount = 4;

struct NotebookState {
  NotebookParams* params = nullptr;
  HWND hwndDialog = 0;
  HWND hwndBook = 0;
  HWND pages[kPageCount] = {};
  ULONG pageIds[kPageCount] = {};
  CHAR status[kTabTextSize] = "";
  CHAR tabs[kPageCount][kTabTextSize] = {};
  ULONG PanelID = 0;
  // DriveMap as it was when the notebook opened: Cancel puts it back,
  // since the check boxes of pages 1 and 3 change it at once.
  BYTE savedMap[kDriveMapSize] = {};
  // Page 2: per field changed and in error; FilenameError while any is.
  bool changed[kFieldCount] = {};
  bool error[kFieldCount] = {};
  bool FilenameError = false;
  bool closing = false;  // the pages are going: their fields check nothing
};
extern NotebookState Book;

// Page 1 → DriveMap entries 0 to 25.
void SetDriveMap(HWND hwndPage);
void ShowDriveMap(HWND hwndPage);
// The probe-diskette box of both pages shows entry 28.
void ShowProbeFloppy();
// Page 2 → the four strings (the temporary files go when that changes).
void GetFilePaths(HWND hwndPage);
// Page 3 → the options.
void GetOptions(HWND hwndPage);
void EnableBrowseButtons(HWND hwndPage, BOOL fEnable);
// Shows an error for item idItem of page 2: status line, alarm, focus,
// flash, error flags.
void GiveError(HWND hwndPage, ULONG idItem, PCSZ pszText);
// Checks one field of page 2 (910 to 913); false after GiveError.
bool CheckProgramField(HWND hwndPage, ULONG idItem);
// Checks every field of page 2 (all, or only those changed); false at the
// first refused one, which keeps its message and the focus.
bool CheckProgramsPage(HWND hwndPage, bool onlyChanged);
// Checks the two numbers of page 3; false (with the field focused and the
// notebook's status line naming the limits) when one is out of range.
bool CheckOptionsPage(HWND hwndPage);
// Reads a spin button's number; false when its text is not a number in
// [low, high].
bool QuerySpinValue(HWND hwndPage, ULONG idItem, LONG low, LONG high, LONG* pValue);
// Turns the notebook to page index and focuses item idItem on it.
void ShowPageItem(int index, ULONG idItem);
// The messages every page answers alike: UM_FOCUSITEM; Enter (the
// notebook's OK unless a push button of the page has the focus) and Tab
// past the page's last or first item (on to OK, back to Help); and a
// page's own OK or Cancel (Esc makes one), which go to the notebook. True
// with *pResult set when the message was one of them; any other command
// stays on the page.
bool PageMessage(HWND hwndPage, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* pResult);
// Registers the class of the drive icons of page 1.
void RegisterDriveIconClass(HAB hab);
