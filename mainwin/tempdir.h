// The program's temporary directory below the program directory: created at
// start-up, emptied at start-up and at exit, and on that occasion any
// archive that an interrupted edit left in it is moved back home first.
#pragma once

#include <os2.h>

constexpr PCSZ kTempDirName = "DvxfndTmp";
constexpr PCSZ kZipMarkerName = "$ZIPNAME";

// ProgramLocationPath + "DvxfndTmp" into pszDir; FALSE (and an empty
// text) when it does not fit.
BOOL FixedTempDir(PSZ pszDir, ULONG cbDir);
// NameTempDir := the fixed directory, created when missing (a failure ends
// the program after its message).
void CreateTempDir(HWND hwndOwner);
void Tidyup();
// Empties "X:\" + path (path without the drive and leading backslash) of
// entries matching pattern; depth 0 keeps the directory itself.
LONG deleterecursive(CHAR chDrive, PCSZ pszPattern, PSZ pszPath, ULONG depth);
// Moves an archive marked by "$ZIPNAME" in pszDir back to its home path.
APIRET DoMoveBack(PCSZ pszDir);

// The directory-change script SPCHDIR.CMD in the fixed directory.
PSZ GetCmdFileName();
void CreateCdirCmdFile();
