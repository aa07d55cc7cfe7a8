// The settings notebook: a modal dialog with three pages (drive map,
// programs and temporary directory, options) that edits the settings store
// through a parameter block and stores the values only when OK is pressed.
#pragma once

#include <os2.h>

// Filled by the main window before the notebook opens; the notebook puts
// its own window handle into hwndNotebook.
struct NotebookParams {
  PSZ pszTempDir;  // NameTempDir, kSettingTextSize bytes
  PSZ pszEditor;   // szEditorName
  PSZ pszZip;      // szZipPath
  PSZ pszUnzip;    // szUnZipPath
  ULONG ulNoWarnings;
  ULONG ulNoErrors;
  const BYTE* pDrives;      // Drives, 26 entries
  const CHAR* pDriveTypes;  // DriveTypes, 26 letters
  BYTE* pDriveMap;          // DriveMap, 30 bytes
  USHORT usMaxRecs;
  BYTE bMediaTimer;  // DriveMap entry 29
  HMODULE hmodLang;
  HWND hwndNotebook;
};

// What the notebook needs of the program around it: the alert flash of a
// field in error and the removal of the old temporary files. Either may be
// missing (then nothing flashes or nothing is removed).
struct NotebookHostOps {
  void (*flashField)(HWND hwndField);
  void (*tidyup)();
};
extern NotebookHostOps NotebookHost;

constexpr ULONG UM_FOCUSITEM = 9999;  // to a page: focus its item mp1
constexpr USHORT kMaxRecsLimit = 32765;
constexpr USHORT kMediaSecondsLimit = 127;

// Runs dialog 398 modally (desktop parent, hwndOwner as owner).
ULONG ShowNotebook(HWND hwndOwner, NotebookParams* pParams);

MRESULT DD_DialogProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT DlgSettingsProcPage1(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT DlgSettingsProcPage2(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT DlgSettingsProcPage3(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// 0 when pszName opens as it stands, 1 when it was found along PATH (the
// layer's own programs included) or in the current directory, with the
// full name in pszFull (cbFull bytes), -1 when it is nowhere.
LONG IsInPath(PCSZ pszName, PSZ pszFull, ULONG cbFull);
// Whether pszPath names an existing directory.
BOOL IsDirectory(PCSZ pszPath);
// Centres a window on the desktop and shows it.
void CenterWindow(HWND hwnd);
