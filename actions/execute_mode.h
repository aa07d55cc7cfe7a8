// The execute mode of the action dialog: the command template expanded for
// each row and started in a command window of its own, or collected into
// one batch file that runs after the last row.
#pragma once

#include <os2.h>

// What became of the current row.
enum class ExecuteStep {
  Next,      // started or written: the walk goes on
  Stay,      // refused or failed: the row stays current, the user decides
  Finished,  // the batch file ran (or was given up): the dialog ends
};

// The file picker behind button 518: 1 with the chosen file in result
// (260 bytes) when the user pressed OK. The program sets it; without it the
// button is disabled.
extern ULONG (*BrowseForCommandFile)(PCSZ initialPath, PSZ result);

// Sets the dialog's execute items to their start: no batch file, button 55
// with text 1142, the template empty.
void InitExecuteMode(HWND hwndDlg);
// FALSE, after a message, for a row a command template cannot carry: its
// path (or its extracted copy) holds a double quote or a line end, which
// would end a quoted argument or the batch file's line.
BOOL RowTakesTemplate(HWND hwndDlg, PCSZ pszPath, PCSZ pszExtracted);
// Shows the row ("path (extracted copy)" for an archive member) and its
// command.
void ShowExecuteRow(HWND hwndDlg, PCSZ pszPath, PCSZ pszExtracted);
// The command of the current row after a change of the template.
void UpdateCommandPreview(HWND hwndDlg, PCSZ pszPath, PCSZ pszExtracted);
// The batch check box changed.
void BatchSwitched(HWND hwndDlg, PCSZ pszPath, PCSZ pszExtracted);
// TRUE while the walk writes a batch file: every row then goes on by itself.
BOOL BatchWalk();
// Commands 55 and 56 on the current row; with the batch file ready, 55
// runs it.
ExecuteStep ExecuteCurrentRow(HWND hwndDlg, PCSZ pszPath, PCSZ pszExtracted);
// The walk has run out of rows. TRUE when the dialog stays open: the batch
// file is closed and button 55 (text 1134) runs it.
BOOL ExecuteWalkEnded(HWND hwndDlg);
// The dialog ends: a batch file still being written is given up.
void EndExecuteMode();
// Button 518: a picked file's name is appended to the template. The picker
// opens in the current row's folder.
void AddFileToTemplate(HWND hwndDlg, PCSZ pszPath);
