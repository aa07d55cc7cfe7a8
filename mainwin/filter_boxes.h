// The three filter boxes of the search dialog: the file-name box (500), the
// environment-name box (529) that takes its place while a "%" entry is
// typed, and the search-text box (501).
#pragma once

#include <os2.h>

// Subclasses the three boxes and their entry parts; called at dialog creation.
void SubclassFilterBoxes(HWND hwndDialog);
MRESULT FileNameBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EnvNameListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT FileTextBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
