// The action dialog's one horizontal scroll bar (3333) that scrolls its
// path fields together: the current path (500), the destination (513), the
// new-name or command preview (540) and the pattern or template (541).
#pragma once

#include <os2.h>

// How many leading characters of text must be hidden so that the rest fits
// into the entry's width with room for three blanks, measured with the
// entry's font: 0 for an empty text, -1 when the entry is narrower than
// three blanks.
LONG CheckFit(HWND hwndEntry, PCSZ text);

// Sets the scroll bar for the texts the dialog of this mode shows now and
// scrolls the fields so that the end of the longest one is in view: copy
// and move go by the longer of path and destination, delete by the path,
// rename and execute by the path for 500, 541 and 540. Call it whenever the
// current row or the destination was put into the fields.
void SetHScrollParameters(HWND hwndDlg, CHAR mode);

// Scrolls every path field and the bar back to the first character.
void ResetHScroll(HWND hwndDlg);

// WM_HSCROLL from the bar: moves the fields; TRUE when the message came
// from the bar and was handled.
BOOL PathScrollMsg(HWND hwndDlg, MPARAM mp1, MPARAM mp2);
