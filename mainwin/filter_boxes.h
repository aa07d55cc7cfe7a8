// The three filter boxes of the search dialog: the file-name box (500), the
// environment-name box (529) that takes its place while a "%" entry is
// typed, and the search-text box (501).
#pragma once

#include <os2.h>

// Subclasses the three boxes and their entry parts; called at dialog creation.
void SubclassFilterBoxes(HWND hwndDialog);
// Lets the two histories keep the lists of boxes 500 and 501 in step; from
// then on the settings reader fills them.
void ConnectHistoryLists();
MRESULT FileNameBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EnvNameListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT FileTextBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Sets the edit items of a pop-up menu for an entry (or a combo box's entry
// part) before it is shown: copy and cut need a selection, copy all a text,
// paste a text on the clipboard. Items are found in submenus too.
void EnableCopyPopUpMenuItems(HWND hwndEntry, HWND hwndMenu);
