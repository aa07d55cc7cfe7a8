// The batch file of the execute mode: the translated commands of a walk,
// collected into DvxfndX.cmd in the program's temporary directory and run
// once, in one command window, after the last row.
#pragma once

#include <os2.h>

// The batch file's full path ("" when the temporary directory is too deep
// for it): the instance's own temporary directory, else NameTempDir.
PCSZ BatchFileName();
// Creates (or replaces) the batch file and keeps it open. 1 when created, 0
// after an error message (owner hwndOwner).
ULONG CreateBatchFile(HWND hwndOwner);
// Writes one translated command: each line feed in it starts a new line,
// and every line, the last one too, ends in CR LF. The text is written
// whole or the file is given up: 1 when written, 0 after an error message
// (also when no batch file is open).
ULONG WriteLineBatchFile(HWND hwndOwner, PCSZ pszCommand);
// Closes the batch file. 1 when closed, 0 after an error message (also when
// none is open).
ULONG CloseBatchFile(HWND hwndOwner);
// Closes an open batch file without a word, when the walk is given up.
void AbandonBatchFile();
// Runs the closed batch file in one command window, which closes when it
// has ended when fClose is set. 1 when the window started, 0 when not (the
// command window's start has said why).
ULONG ExecuteBatchFile(USHORT fClose);
// Shows that the batch file could not be written.
void BatchError(HWND hwndOwner);
