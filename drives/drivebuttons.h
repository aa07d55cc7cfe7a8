// The drive buttons of the search dialog and the drive-group panel: which
// buttons are shown, enabled and checked, drive letters typed in front of
// the name pattern, and the automatic mapping of drives to search threads.
#pragma once

#include <os2.h>

constexpr ULONG kSavedMappingSize = 27;  // DriveMap entries 0 to 26
extern BYTE SavedMapping[kSavedMappingSize];

// Shows, labels and enables the 26 drive buttons of hwndSearch from drives.
void ShowHideDriveButtons(HWND hwndSearch, const BYTE* drives);
// With fEnable non-zero: buttons 600-625 of drives with a medium, 626, 627.
void DrivebuttonsEnable(HWND hwndSearch, ULONG fEnable);
// Enables each group box of the panel that has drives to act on.
void EnableValidButtons(HWND hwndPanel);
// Re-applies the ticked group boxes of the panel to the drive buttons.
void CheckNonClassicButtons(HWND hwndPanel);
// Drive letters in front of the pattern ("cd:*.txt", "*c:*.txt"): selects
// their buttons and removes them and the colon from pszText. 0 when the text
// names no drives, 1 when it did, -1 after the two-colon message.
LONG DrivesSpecified(PSZ pszText, HWND hwndSearch);
// With automatic mapping on, each selected drive gets its thread by its
// type (network 4, removable hard 3, hard 2, diskette and CD-ROM 1) and each
// clear one 0; returns 0. With it off nothing changes and the result is 1.
// Always saves the user's mapping first, for RestoreMapping.
ULONG CalculateDriveMapping(HWND hwndSearch);
void SaveMapping();
// Brings back the copy SaveMapping made, once; without one it does nothing.
void RestoreMapping();

// Window procedure of the drive-group panel (dialog 505).
MRESULT DlgProc4(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// How DrivesSpecified reports the two-colon error (message 1072). The
// program's message box unless a test replaces it.
using DriveErrorReportFn = void (*)(HWND hwndOwner, ULONG idMessage);
extern DriveErrorReportFn DriveErrorReport;
