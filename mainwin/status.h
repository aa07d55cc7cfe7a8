// Feedback on the search dialog: the elapsed-time text and the two alert
// flashes that point at a field.
#pragma once

#include <os2.h>

// Writes the elapsed time (tenths of a second) into control idItem of
// hwndDialog: "Time: 3 min 7 s", "Time: 42.6 s", "Time: 1 h 0 min".
void PrintTime(HWND hwndDialog, LONG tenths, ULONG idItem);
// The same text into a buffer (the language's label and unit words).
void FormatElapsedTime(LONG tenths, PSZ pszText, ULONG cbText);
void FlashFileNameField(HWND hwndField);
void FlashResultField(HWND hwndField);
