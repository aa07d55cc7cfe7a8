// Archive members as files: splitting a row path into archive and member,
// writing an edited member back with zip's freshen, deleting and moving
// members, and the "$ZIPNAME" marker that names an archive's home while the
// archive sits in a temporary directory for writing back.
#pragma once

#include <os2.h>

// 1 with pszPath cut after ".zip" and the text after ".zip\" in pszMember
// (CCHMAXPATH bytes); 0 when the path holds no ".zip\" (any case).
ULONG SplitZipPath(PSZ pszPath, PSZ pszMember);
// pszPath := its file name and extension; pszDir := the drive and directory
// in front of it, ending in a backslash (CCHMAXPATH bytes each).
void GetZipNamePathName(PSZ pszPath, PSZ pszDir);

// Writes the archive's home path into pszDir + "$ZIPNAME" (pszDir ends in a
// backslash); 0, or -1 after a report to the dialog.
LONG CopyFileNameTo(HWND hwndDialog, PCSZ pszHomePath, PCSZ pszDir);
// Deletes pszDir + "$ZIPNAME"; 0, or -1 after a report.
LONG RemoveNameToFile(HWND hwndDialog, PCSZ pszDir);

// Runs zip -f on the archive for the exact member name, inside pszDir (the
// extraction directory, where the member's edited copy lies under its own
// relative path). 0 written back (zip's 0, or 12: nothing newer); -1 zip
// could not start or failed; -2 pszDir cannot be made current; -3 the
// previous current directory cannot be restored.
LONG FreshenFileinZip(HWND hwndDialog, PCSZ pszArchive, PCSZ pszMember, PCSZ pszDir);

// Deletes the row's member from its archive (zip -d with the exact name).
// 1 deleted; 0 after a message box (zip could not start or did not say 0).
ULONG DeleteFromArchieve(PSZ pszRowPath, PCSZ pszExtracted);
// Moves the member's extracted copy to pszTarget as MoveFile moves a file,
// then deletes the member from the archive. 0 when both are done; the move's
// code when it failed (reported by MoveFile); 1 when the member stayed in
// the archive (reported by DeleteFromArchieve), so that the row stays too.
APIRET MoveArchieveFile(PCSZ pszRowPath, PCSZ pszExtracted, PCSZ pszTarget, ULONG fLarge,
                        HWND hwndDialog);
// As MoveArchieveFile over an existing target (MoveFileReplacing).
APIRET MoveArchieveFileReplacing(PCSZ pszRowPath, PCSZ pszExtracted, PCSZ pszTarget,
                                 HWND hwndDialog);

// The action dialog's modes that act on archive member rows: copy, move,
// delete and execute (a command gets the member's extracted copy).
BOOL ArchiveMemberMode(CHAR mode);

// How the write-back tells the dialog: posts the text (UM_ERRORTEXT, or
// UM_WARNINGTEXT when fWarning is set) and waits on TrigErr until it was
// shown. A test may put a recorder in.
extern void (*ArchiveReport)(HWND hwndDialog, PCSZ pszText, BOOL fWarning);
