// The program's own temporary directory (DvxfndTmp\I<process id>, see
// search/instance_tempdir.h): claimed at start-up, when the directories of
// programs that no longer run are recovered and removed; emptied at
// start-up and at exit, and on that occasion any archive that an
// interrupted edit left in it is moved back home first.
#pragma once

#include <os2.h>

#include "search/instance_tempdir.h"

// The own directory into pszDir; FALSE (and an empty text) when there is
// none or it does not fit.
BOOL FixedTempDir(PSZ pszDir, ULONG cbDir);
// Claims the own directory, recovering the stale ones (RecoverStaleTempDir).
// Step 14 of the start-up; CreateTempDir reports a failure.
void ClaimTempDir();
// NameTempDir := the own directory, created when missing (a failure ends
// the program after its message).
void CreateTempDir(HWND hwndOwner);
// Empties the own directory, never another program's.
void Tidyup();
// A stale directory of a program that no longer runs: archives under edit
// go home, then it is emptied. FALSE when an archive could not go home.
BOOL RecoverStaleTempDir(PCSZ pszDir);
// Empties "X:\" + path (path without the drive and leading backslash) of
// entries matching pattern; depth 0 keeps the directory itself.
LONG deleterecursive(CHAR chDrive, PCSZ pszPattern, PSZ pszPath, ULONG depth);
// Moves an archive marked by "$ZIPNAME" in pszDir back to its home path.
APIRET DoMoveBack(PCSZ pszDir);

// The directory-change script SPCHDIR.CMD in the fixed directory.
PSZ GetCmdFileName();
void CreateCdirCmdFile();
