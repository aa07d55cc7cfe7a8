// Starting other programs for found files: the command template language
// and the launcher that opens a row with the desktop's associated program.
#pragma once

#include <os2.h>

// The launcher's program name; it receives the path to open as its
// argument string and runs on its own.
extern const char launchName[];

// Expands the command template for one path: %Q the whole path, %D its drive
// letter, %P its directory without drive and trailing backslash, %F the name
// without extension, %X the extension without its dot, %T the second text,
// %% a "%", %; a line feed when fBatch is set (else ";"); "%" before any
// other character gives that character, a "%" at the end ends the output.
// The output is always terminated. A command that does not fit cbOut - 1
// characters is not cut to fit: the output is left empty and FALSE returned,
// so that no caller runs a shortened command.
BOOL Translate(PCSZ pszPath, PCSZ pszSecond, PCSZ pszTemplate, PSZ pszOut, ULONG cbOut,
               BOOL fBatch);

// Command 80: opens each selected row of the shown list (the first one only
// while a search runs) with the launcher; an archive member opens as its
// extracted copy. A launcher that cannot start ends the loop with text 1068.
void OpenSelectedRows(HWND hwndDialog, BOOL fSearchRunning);
