// Acting on found files: the operations that change the file system (copy,
// move, rename, delete) and the small path tests the action dialog relies on.
// Every operation takes full OS/2 paths of at most CCHMAXPATH - 1 characters
// and returns an OS/2 return code (0 for success, -1 when the user cancelled).
#pragma once

#include <os2.h>

// The dialog command that goes on with the walk after a row is done.
constexpr USHORT kCmdDoAll = 56;

// How the operations report a failure. The program's message boxes unless a
// test replaces them.
struct ActionReportHooks {
  void (*moveFailed)(PCSZ pszOld, APIRET rc);     // text 1069 with the error
  void (*deleteFailed)(PCSZ pszPath, APIRET rc);  // text 1045 with the error
};
extern ActionReportHooks ActionReports;

// Moves a file, across drives by copy, check and delete. The new path must
// not exist. Reports a failure; with fDoAll set posts command 56 to the
// dialog after a success. fLarge has no effect.
APIRET MoveFile(PCSZ pszOld, PCSZ pszNew, ULONG fLarge, ULONG fDoAll, HWND hwndDialog);
// Gives a file a new name (or directory on the same drive).
APIRET RenameFile(PCSZ pszOld, PCSZ pszNew, ULONG fDoAll, HWND hwndDialog);
// Moves over an existing target: the old target is set aside under a free
// name in its directory and deleted only after the move succeeded; a failed
// move puts it back.
APIRET MoveFileReplacing(PCSZ pszOld, PCSZ pszNew, ULONG fDoAll, HWND hwndDialog);
// 0 gone; 2 no desktop object for the path (nothing done); 1 the file still
// exists afterwards; else the OS/2 code. With fTrash the file goes to the
// desktop's trash can; when the trash refuses it, it is deleted for good only
// after the user agreed (ConfirmDeleteForGood).
APIRET DeleteFile(PCSZ pszPath, ULONG fTrash);
// Clears the attributes of a read-only file and deletes it for good.
APIRET DeleteReadOnlyFile(PCSZ pszPath);
// 1 when the path's information reads and its read-only bit is set.
ULONG IsFileReadOnly(PCSZ pszPath);
// 1 when a search for the path (directories included) finds it.
ULONG FileExists(PCSZ pszPath);
// 1 when the path (a CCHMAXPATH buffer) is, or has just been made, a
// directory; may rewrite it to its absolute form.
ULONG IsDir(PSZ pszPath);
// 1 when both paths lie in the same directory (drive letters as written).
ULONG SrcDstSame(PCSZ pszPath1, PCSZ pszPath2);
// Resolves "..\" steps in place.
void GetParent(PSZ pszPath);
// 1 when both paths name the same existing file however they are written:
// ".\" and "..", case, a second drive letter for the same host directory, a
// symbolic or hard link.
ULONG SameFile(PCSZ pszPath1, PCSZ pszPath2);
// A name beside pszPath, in its directory, that nothing uses yet (".dvx" +
// tag + number + "." + the name), for a file set aside or written before it
// takes its name. FALSE when none fits the buffer.
BOOL FreeNameBeside(PCSZ pszPath, PCSZ pszTag, PSZ pszOut, ULONG cbOut);
// The text after the last backslash.
PCSZ GetFilename(PCSZ pszPath);

// The message box the operations and the dialog show (the program's own box,
// MyMessageRoutine); a test may put a recorder in.
extern ULONG (*ActionMessageBox)(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszTitle,
                                 ULONG idHelp, ULONG flStyle);
// A warning box owned by hwndOwner: the text of textId, a blank line and
// the path in quotes (cut to the box's buffer, never past its end).
void ActionBoxWithPath(HWND hwndOwner, ULONG textId, PCSZ pszPath);

// Asks the user whether a file the trash can refused may be deleted for
// good: TRUE to delete. A test may replace it.
extern BOOL (*ConfirmDeleteForGood)(PCSZ pszPath);
