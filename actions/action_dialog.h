// The action dialog: walks the chosen result rows one by one and hands
// each to copy, move, rename, delete or a command, with the user
// confirming, skipping or doing all remaining rows.
#pragma once

#include <os2.h>

// The dialog's creation data.
struct ActionRequest {
  CHAR mode;    // 'C' copy, 'M' move, 'R' rename, 'D' delete, 'd' delete to the trash,
                // 'X' execute a command
  int allRows;  // 0: the selected rows; else all rows in display order
};

// Runs the modal dialog for the rows of the search dialog's shown result
// list. The rows are taken when it opens: a hit that arrives while it runs
// is not acted on. The search dialog and the main menu are disabled
// meanwhile. Returns the dialog's result (1 done, 4 cancelled, 0 when there
// was no row to act on). While another action dialog is up, that one is
// brought to the front and 4 returned.
ULONG RunActionDialog(HWND hwndSearchDialog, CHAR mode, int allRows);
// The main menu's execute command: the dialog in mode 'X' over all rows,
// modeless and owned by the main frame, so that the program stays usable
// while the commands are prepared. 1 when it opened, 0 when there was no
// row, 4 when another action dialog is up (it is brought to the front).
ULONG OpenExecuteDialog(HWND hwndSearchDialog);

// The result list's file commands (83 delete, 84 move, 85 rename, 86 copy,
// 87 execute) on the selected rows; 83 deletes to the trash can when
// trashCan is set (the desktop has one) and Shift is up. FALSE for any other command.
BOOL RunResultCommand(HWND hwndSearchDialog, USHORT command, ULONG trashCan);

// The open action dialog, 0 when none is up.
HWND ActionDialogWindow();

// The help panel of the action dialog in this mode: 25 rename, 27 delete,
// 28 move, 29 copy, 30 execute (26, the dialog in general, otherwise).
ULONG ActionHelpPanel(CHAR mode);

MRESULT ActionDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The overwrite questions (334, 335): -1 cancel, 0 skip, 1 overwrite, plus
// 128 when "apply to all" was ticked.
MRESULT DlgBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The remove-mask and insert-mask entry fields of the rename dialog.
MRESULT MinMaskProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT MaxMaskProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Size of the result buffer BrowseForDirectory fills.
constexpr ULONG kBrowseResultSize = 260;
// The program's directory browser for the destination field (button 518):
// 1 with the chosen directory in result (kBrowseResultSize bytes) when the
// user pressed OK. The program sets it; without it the button is disabled.
extern ULONG (*BrowseForDirectory)(PCSZ initialPath, PSZ result);
