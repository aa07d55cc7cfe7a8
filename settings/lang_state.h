// Process-wide state of the language resources, the message box and help,
// and the windows of the main program that a language switch re-labels.
// The main window and the search dialog set the window handles as they
// create their windows; until then they are 0 and the code that uses them
// skips those windows.
#pragma once

#include <os2.h>

extern HAB hab;
extern HWND hwndFrame;
extern HWND hwndClient;
extern HWND hwndMenu;  // the frame's FID_MENU
extern HWND hwndDlg;   // the search dialog
extern HWND hwndDlg3;  // the size dialog
extern HWND hwndDlg4;  // the drive-group panel
extern HWND hwndDlg5;  // the second panel (criteria)
// Pop-up menus that the search dialog loads from the language module.
extern HWND hwndResultPopup;   // menu 2
extern HWND hwndColumnPopup;   // menu 3
extern HWND hwndHistoryPopup;  // menu 4
extern HWND hwndNamePopup;     // menu 5
extern HWND hwndTextPopup;     // menu 7

// The loaded language module, its two-letter code and its module name
// ("Dvxfnd" + code).
extern HMODULE langhmod;
extern CHAR CurrentLang[3];
constexpr ULONG kLangFileNameSize = 16;
extern CHAR LangFileName[kLangFileNameSize];

// The message box that is up (0 when none), so that the main window can
// raise it above the others.
extern HWND MyMsgHwnd;

// Help instance and whether requests go to it.
extern HWND hwndHelpInstance;
extern BOOL fHelpEnabled;

// Boxes with fixed English texts (start-up, last-resort reports) go
// through this function; it is WinMessageBox unless a test replaces it.
using LangMessageBoxFn = ULONG (*)(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption,
                                   ULONG idWindow, ULONG flStyle);
extern LangMessageBoxFn LangMessageBox;

constexpr PCSZ kProgramTitle = "Delvix";
