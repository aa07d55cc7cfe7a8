// Opening the folder that holds a found file in the desktop's file manager.
#pragma once

#include <os2.h>

// The folder of a row's path: cut at its last backslash (a drive root keeps
// it, "C:\"); an archive member's path is cut at its ".zip\" first, so the
// archive's folder is taken. Empty without a backslash. pszOut holds
// CCHMAXPATH bytes.
void RowFolder(PCSZ pszPath, PSZ pszOut);

// Commands 89, 90, 91: opens the folder of each selected row of the shown
// list (the first one only while a search runs) in view 1 (contents), 102
// (details) or 101 (tree), and raises the window that appeared. A folder
// without a desktop object is passed over.
void OpenSelectedFolders(HWND hwndDialog, ULONG ulView, BOOL fSearchRunning);
