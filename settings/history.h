// The two histories of recently used entries: file-name patterns (combo box
// 500) and search texts (combo box 501). The slots in the settings store
// hold the entries in the order they were entered; the boxes' drop-down
// lists show the same entries sorted, kept in step through HistoryList.
#pragma once

#include <os2.h>

// Enters a name; an existing entry moves to the newest slot, and with 16
// entries the oldest one leaves. Texts longer than 128 characters are cut
// to 128 (the box's limit). Returns the list index (the slot when there is no
// list), or -1 for a text of blanks only, which changes nothing.
LONG InsertFilename(LHANDLE hwndDlg, PCSZ text);
// The same for search texts (cut to 60 characters); slot 0 keeps " (none)".
// Returns 0 for a text of blanks only.
LONG InsertFiletext(LHANDLE hwndDlg, PCSZ text);

// Remove one entry from the slots (nothing when absent) or all of them.
void RemoveFilename(PCSZ text);
void RemoveFileText(PCSZ text);
void RemoveAllFilenames();
void RemoveAllFileText();

// 1 when every character is a blank, also for the empty text; else 0.
ULONG OnlySpaces(PCSZ text);
// 0 (after message 1102 to the owner) when a backslash follows a ';': only
// the first pattern of a list may carry a directory. Else 1.
ULONG CheckFilename(PCSZ text, LHANDLE hwndOwner);
