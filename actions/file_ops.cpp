// Move, rename and delete of one file, and the path tests behind them.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "actions/action_texts.h"
#include "actions/actions.h"
#include "drives/drives.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"

namespace {

// Carries out moves, renames and deletes of single files and answers questions about paths. The
// move and rename calls end in Reported, which either shows the failure or posts the command that
// takes the dialog to its next row; DeleteFile reports its own failures and posts nothing. Boxes
// and reports go through the replaceable pointers ActionReports, ActionMessageBox and
// ConfirmDeleteForGood, which are called without a null test and so must stay set. The path tests
// answer 1 or 0, but IsDir may also create the directory it is asked about.
constexpr ULONG kAllEntries = FILE_ARCHIVED | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY;
constexpr PCSZ kTrashSetup = "MENUITEMSELECTED=109";

void ReportMoveFailed(PCSZ pszOld, APIRET rc) {
  ErrorMessage(HWND_DESKTOP, GetMsgString(kMsgOperationError), pszOld, rc, MB_OK | MB_ERROR);
}

void ReportDeleteFailed(PCSZ pszPath, APIRET rc) {
  CHAR error[kMsgStringSize] = "";
  ErrorCodeAsText(error, rc);
  CHAR format[kMsgStringSize] = "";
  GetString(kMsgDeleteFailed, sizeof format, format);
  CHAR text[kMsgStringSize + CCHMAXPATH + kMsgStringSize];
  // The language text must take two strings, the path first and then the error text.
  std::snprintf(text, sizeof text, format, pszPath, error);
  ActionMessageBox(HWND_DESKTOP, hwndClient, text, kProgramTitle, 0, MB_OK | MB_ERROR);
}

BOOL AskDeleteForGood(PCSZ pszPath) {
  CHAR format[kMsgStringSize] = "";
  GetString(kMsgTrashRefused, sizeof format, format);
  CHAR text[kMsgStringSize + CCHMAXPATH];
  std::snprintf(text, sizeof text, format, pszPath);
  return ActionMessageBox(HWND_DESKTOP, hwndClient, text, kProgramTitle, 0,
                          MB_YESNO | MB_WARNING) == MBID_YES;
}

// MoveQuietly gives each path its own marker, so two paths without a drive letter yield 1 and 2
// and never compare as equal.
int DriveOf(PCSZ path, int marker) {
  return path[0] != '\0' && path[1] == ':' ? std::toupper(static_cast<unsigned char>(path[0]))
                                           : marker;
}

// Taken by value because WinUpper changes the text in place; the callers' strings keep their case.
bool SameTextNoCase(std::string a, std::string b) {
  WinUpper(0, 0, 0, a.data());
  WinUpper(0, 0, 0, b.data());
  return std::strcmp(a.c_str(), b.c_str()) == 0;
}

void FailureBeep() { DosBeep(100, 200); }

// The whole file is there: same size as the source. A copy whose target
// came out short must not cost the source.
BOOL SameSize(PCSZ pszA, PCSZ pszB) {
  FILESTATUS3L a{}, b{};
  // A query that fails on either file counts as a difference, so MoveQuietly keeps the source when
  // in doubt.
  return DosQueryPathInfo(pszA, FIL_STANDARDL, &a, sizeof a) == NO_ERROR &&
         DosQueryPathInfo(pszB, FIL_STANDARDL, &b, sizeof b) == NO_ERROR && a.cbFile == b.cbFile;
}

APIRET MoveQuietly(PCSZ pszOld, PCSZ pszNew) {
  // "C:\a" to "D:\b" yields 'C' and 'D' and is copied. A target without a drive letter goes
  // straight to DosMove, so the copy is made only when the target names a drive that the source
  // does not name.
  if (DriveOf(pszOld, 1) == DriveOf(pszNew, 2) || DriveOf(pszNew, 2) == 2)
    return DosMove(pszOld, pszNew);
  // Option 0 makes DosCopy refuse an existing target, so the deletes further down only hit a copy
  // made here.
  APIRET rc = DosCopy(pszOld, pszNew, 0);
  if (rc != NO_ERROR) return rc;
  if (!SameSize(pszOld, pszNew)) {
    DosDelete(pszNew);
    return ERROR_WRITE_FAULT;
  }
  // A source that cannot be deleted makes the move fail as a whole: the
  // copy goes again, so that no second copy is left behind for the user.
  rc = IsFileReadOnly(pszOld) ? DeleteReadOnlyFile(pszOld) : DosDelete(pszOld);
  // DosCopy carries the attributes over, so the copy of a read-only source is read-only too and a
  // plain DosDelete would leave it. rc keeps the reason the source could not be deleted.
  if (rc != NO_ERROR) DeleteReadOnlyFile(pszNew);
  return rc;
}

// A failure is reported; after a success with fDoAll the dialog goes on
// with its walk.
APIRET Reported(APIRET rc, PCSZ pszOld, ULONG fDoAll, HWND hwndDialog) {
  // The command is posted, not sent: the next row starts from the message queue after this call
  // has returned, so a long walk does not nest.
  if (rc != NO_ERROR)
    ActionReports.moveFailed(pszOld, rc);
  else if (fDoAll && hwndDialog)
    WinPostMsg(hwndDialog, WM_COMMAND, MPFROMSHORT(kCmdDoAll), 0);
  return rc;
}

// The full form of a path: drive, root and no "." or ".." steps.
BOOL FullName(PCSZ pszPath, PSZ pszOut, ULONG cbOut) {
  // The name need not exist, which IsDir relies on for a directory still to be created. A name too
  // long for the buffer gives FALSE.
  return DosQueryPathInfo(pszPath, FIL_QUERYFULLNAME, pszOut, cbOut) == NO_ERROR;
}

}  // namespace

ActionReportHooks ActionReports = {ReportMoveFailed, ReportDeleteFailed};
ULONG (*ActionMessageBox)(HWND, HWND, PCSZ, PCSZ, ULONG, ULONG) = MyMessageRoutine;
BOOL (*ConfirmDeleteForGood)(PCSZ pszPath) = AskDeleteForGood;

void ActionBoxWithPath(HWND hwndOwner, ULONG textId, PCSZ pszPath) {
  CHAR text[kMsgStringSize + 2 * CCHMAXPATH + 8];
  std::snprintf(text, sizeof text, "%s\r\n\n'%s'", GetMsgString(textId), pszPath);
  ActionMessageBox(HWND_DESKTOP, hwndOwner, text, kProgramTitle, 0, MB_OK | MB_WARNING);
}

// For "C:\D\a.txt" and the tag "old" the first try is "C:\D\.dvxold0.a.txt", then "old1" and so on
// up to 999. The name stays in the same directory, so DosMove can put a file there as a mere
// rename.
BOOL FreeNameBeside(PCSZ pszPath, PCSZ pszTag, PSZ pszOut, ULONG cbOut) {
  PCSZ name = GetFilename(pszPath);
  const int dirLength = static_cast<int>(name - pszPath);
  for (ULONG n = 0; n < 1000; ++n) {
    int length = std::snprintf(pszOut, cbOut, "%.*s.dvx%s%lu.%s", dirLength, pszPath, pszTag,
                               static_cast<unsigned long>(n), name);
    // snprintf returns the length it needed, so a cut name shows here; higher numbers are no
    // shorter, and the search ends.
    if (length < 0 || static_cast<ULONG>(length) >= cbOut) return FALSE;
    if (!FileExists(pszOut)) return TRUE;
  }
  return FALSE;
}

// The result points into pszPath, which callers use to work out the directory's length. Without a
// backslash it is the whole text, a drive letter included.
PCSZ GetFilename(PCSZ pszPath) {
  PCSZ slash = std::strrchr(pszPath, '\\');
  return slash ? slash + 1 : pszPath;
}

// An existing target is refused on both ways, by DosMove and by DosCopy; MoveFileReplacing is the
// call that replaces one.
APIRET MoveFile(PCSZ pszOld, PCSZ pszNew, ULONG /*fLarge*/, ULONG fDoAll, HWND hwndDialog) {
  return Reported(MoveQuietly(pszOld, pszNew), pszOld, fDoAll, hwndDialog);
}

APIRET MoveFileReplacing(PCSZ pszOld, PCSZ pszNew, ULONG fDoAll, HWND hwndDialog) {
  // With one file under both names, setting the target aside would take the source away as well.
  if (SameFile(pszOld, pszNew)) return Reported(ERROR_ACCESS_DENIED, pszOld, 0, 0);
  CHAR aside[CCHMAXPATH];
  if (!FreeNameBeside(pszNew, "old", aside, sizeof aside))
    return Reported(ERROR_FILENAME_EXCED_RANGE, pszOld, 0, 0);
  // The old target is only renamed until the new file is in place, so a failed move can bring it
  // back. A target that does not exist makes this step, and with it the whole call, fail.
  APIRET rc = DosMove(pszNew, aside);
  if (rc == NO_ERROR) {
    rc = MoveQuietly(pszOld, pszNew);
    if (rc == NO_ERROR) {
      // A set-aside file that cannot be deleted does not turn the finished move into a failure: rc
      // stays NO_ERROR.
      if (DosDelete(aside) != NO_ERROR) DeleteReadOnlyFile(aside);
    } else {
      // The result of this rename is not taken over; the user is told why the move failed.
      DosMove(aside, pszNew);
    }
  }
  return Reported(rc, pszOld, fDoAll, hwndDialog);
}

// There is no copy to another drive here, unlike in MoveFile: DosMove's refusal is reported.
APIRET RenameFile(PCSZ pszOld, PCSZ pszNew, ULONG fDoAll, HWND hwndDialog) {
  return Reported(DosMove(pszOld, pszNew), pszOld, fDoAll, hwndDialog);
}

APIRET DeleteFile(PCSZ pszPath, ULONG fTrash) {
  HOBJECT object = WinQueryObject(pszPath);
  // This exit shows no message; the caller has only the return value.
  if (!object) return 2;
  APIRET rc = NO_ERROR;
  bool reported = false;
  if (fTrash) {
    if (!WinSetObjectData(object, kTrashSetup)) {
      // The trash can refused the file: a delete for good is a different
      // thing, which only the user may choose.
      if (ConfirmDeleteForGood(pszPath)) {
        rc = DosDelete(pszPath);
        // DosDelete refuses a read-only file. The second try replaces rc, so only its failure is
        // reported.
        if (rc != NO_ERROR && IsFileReadOnly(pszPath)) rc = DeleteReadOnlyFile(pszPath);
      } else {
        reported = true;
      }
    }
  } else {
    rc = DosDelete(pszPath);
    if (rc != NO_ERROR && IsFileReadOnly(pszPath)) rc = DeleteReadOnlyFile(pszPath);
  }
  if (rc != NO_ERROR && !reported) ActionReports.deleteFailed(pszPath, rc);
  // The file's presence decides before rc does: a user who declines the delete for good leaves rc
  // at NO_ERROR, yet the caller gets 1.
  return FileExists(pszPath) ? 1 : rc;
}

APIRET DeleteReadOnlyFile(PCSZ pszPath) {
  HDIR hdir = HDIR_CREATE;
  FILEFINDBUF3 found{};
  ULONG count = 1;
  // kAllEntries leaves out directories, so a directory's name ends here with an error.
  APIRET rc = DosFindFirst(pszPath, &hdir, kAllEntries, &found, sizeof found, &count, FIL_STANDARD);
  if (rc != NO_ERROR) return rc;
  DosFindClose(hdir);
  if (found.attrFile & FILE_READONLY) {
    FILESTATUS3 info{};
    if (DosQueryPathInfo(pszPath, FIL_STANDARD, &info, sizeof info) == NO_ERROR) {
      // The status was read first so that the dates go back unchanged. FILE_NORMAL clears the
      // hidden and system marks together with read-only.
      info.attrFile = FILE_NORMAL;
      DosSetPathInfo(pszPath, FIL_STANDARD, &info, sizeof info, DSPI_WRTTHRU);
    }
  }
  rc = DosForceDelete(pszPath);
  if (rc != NO_ERROR) FailureBeep();
  return rc;
}

// A failed query also gives 0, so DeleteFile then keeps DosDelete's own error.
ULONG IsFileReadOnly(PCSZ pszPath) {
  FILESTATUS3 info{};
  return DosQueryPathInfo(pszPath, FIL_STANDARD, &info, sizeof info) == NO_ERROR &&
                 (info.attrFile & FILE_READONLY)
             ? 1
             : 0;
}

ULONG FileExists(PCSZ pszPath) {
  HDIR hdir = HDIR_CREATE;
  FILEFINDBUF3 found{};
  ULONG count = 1;
  // Directories and hidden files count as well, so FreeNameBeside does not choose a name that one
  // of them holds.
  if (DosFindFirst(pszPath, &hdir, kAllEntries | FILE_DIRECTORY, &found, sizeof found, &count,
                   FIL_STANDARD) != NO_ERROR)
    return 0;
  DosFindClose(hdir);
  return 1;
}

ULONG IsDir(PSZ pszPath) {
  const size_t length = std::strlen(pszPath);
  // A root has no directory entry for DosFindFirst to find, so "C:" and "C:\" are looked up in
  // Drives, here at index 2.
  if (length >= 2 && pszPath[1] == ':' && (length == 2 || (length == 3 && pszPath[2] == '\\'))) {
    int letter = std::toupper(static_cast<unsigned char>(pszPath[0]));
    if (letter >= 'A' && letter <= 'Z' && Drives[letter - 'A']) return 1;
  }
  HDIR hdir = HDIR_CREATE;
  FILEFINDBUF3 found{};
  ULONG count = 1;
  if (DosFindFirst(pszPath, &hdir, kAllEntries | FILE_DIRECTORY, &found, sizeof found, &count,
                   FIL_STANDARD) == NO_ERROR) {
    DosFindClose(hdir);
    // A plain file of that name gives 0 without the question about creating a directory.
    return (found.attrFile & FILE_DIRECTORY) ? 1 : 0;
  }
  CHAR absolute[CCHMAXPATH];
  if (!FullName(pszPath, absolute, sizeof absolute)) return 0;
  CHAR format[kMsgStringSize] = "";
  GetString(kMsgCreateDirQuestion, sizeof format, format);
  CHAR text[kMsgStringSize + CCHMAXPATH];
  std::snprintf(text, sizeof text, format, absolute);
  if (ActionMessageBox(HWND_DESKTOP, hwndClient, text, kProgramTitle, 0, MB_YESNO | MB_QUERY) !=
      MBID_YES)
    return 0;
  APIRET rc = DosCreateDir(absolute, nullptr);
  if (rc == NO_ERROR) {
    // The caller's path becomes the full name, so its buffer must hold CCHMAXPATH bytes. It is
    // left alone when nothing was created.
    std::memcpy(pszPath, absolute, std::strlen(absolute) + 1);
    return 1;
  }
  int letter = std::toupper(static_cast<unsigned char>(absolute[0]));
  if (letter >= 'A' && letter <= 'Z' && Drives[letter - 'A']) {
    CHAR error[kMsgStringSize] = "";
    ErrorCodeAsText(error, rc);
    CHAR shown[2 * kMsgStringSize + 4];
    std::snprintf(shown, sizeof shown, "%s '%s'", GetMsgString(kMsgCreateDirFailed), error);
    ActionMessageBox(HWND_DESKTOP, hwndClient, shown, kProgramTitle, 0, MB_OK | MB_ERROR);
  } else {
    CHAR drive[3] = {static_cast<CHAR>(letter), ':', '\0'};
    GetString(kMsgDriveNotReady, sizeof format, format);
    std::snprintf(text, sizeof text, format, drive);
    ActionMessageBox(HWND_DESKTOP, hwndClient, text, kProgramTitle, 0, MB_OK | MB_ERROR);
  }
  return 0;
}

// Works in place, as the result is never longer than the input. "\A\B\..\C\" has "\A\B\" copied
// when the step comes, is cut back to "\A\" and ends as "\A\C\". A last ".." without a backslash
// is not resolved.
void GetParent(PSZ pszPath) {
  std::string out;
  for (size_t i = 0; pszPath[i] != '\0';) {
    if (std::strncmp(pszPath + i, "..\\", 3) == 0) {
      // Drop the last directory copied: back to the backslash before it.
      size_t end = out.empty() ? std::string::npos : out.find_last_of('\\', out.size() - 2);
      if (out.empty() || out.back() != '\\' || end == std::string::npos) {
        out = pszPath + i;  // no earlier directory: the rest stands as written
        break;
      }
      out.resize(end + 1);
      i += 3;
      continue;
    }
    out += pszPath[i++];
  }
  std::memcpy(pszPath, out.c_str(), out.size() + 1);
}

// Compares only the directories; the file names play no part. It works on the text, so links are
// not followed.
ULONG SrcDstSame(PCSZ pszPath1, PCSZ pszPath2) {
  auto directoryOf = [](PCSZ path, CHAR* drive, std::string& dir) {
    PCSZ rest = path;
    if (path[0] != '\0' && path[1] == ':') {
      *drive = path[0];
      rest = path + 2;
    } else {
      ULONG disk = 0, map = 0;
      DosQueryCurrentDisk(&disk, &map);
      *drive = static_cast<CHAR>('A' + disk - 1);
    }
    // The drive is already off, so "C:a.txt" leaves an empty directory and not "C:".
    PCSZ name = GetFilename(rest);
    dir.assign(rest, name);
    if (dir.empty() || dir[0] != '\\') {
      CHAR current[CCHMAXPATH] = "";
      ULONG cb = sizeof current;
      // DosQueryCurrentDir counts drives from 1, so 'C' becomes 3.
      ULONG disk = static_cast<ULONG>(std::toupper(static_cast<unsigned char>(*drive)) - 'A' + 1);
      DosQueryCurrentDir(disk, reinterpret_cast<PBYTE>(current), &cb);
      // The current directory comes without a leading backslash: "DATA" becomes "\DATA\". At the
      // root it is empty, and the test below avoids a second backslash.
      std::string base = "\\" + std::string(current);
      if (base.back() != '\\') base += '\\';
      dir = base + dir;
    }
    if (dir.find("..\\") != std::string::npos) {
      CHAR work[CCHMAXPATH * 2];
      std::snprintf(work, sizeof work, "%s", dir.c_str());
      GetParent(work);
      dir = work;
    }
  };
  CHAR drive1 = 0, drive2 = 0;
  std::string dir1, dir2;
  directoryOf(pszPath1, &drive1, dir1);
  directoryOf(pszPath2, &drive2, dir2);
  return drive1 == drive2 && SameTextNoCase(dir1, dir2) ? 1 : 0;
}

// 1 means shown to be the same file; 0 also covers names that could not be resolved or opened.
ULONG SameFile(PCSZ pszPath1, PCSZ pszPath2) {
  CHAR full1[CCHMAXPATH], full2[CCHMAXPATH];
  if (!FullName(pszPath1, full1, sizeof full1) || !FullName(pszPath2, full2, sizeof full2))
    return 0;
  CHAR host1[2 * CCHMAXPATH], host2[2 * CCHMAXPATH];
  if (DosQueryHostPath(full1, host1, sizeof host1) != NO_ERROR) return 0;
  if (DosQueryHostPath(full2, host2, sizeof host2) != NO_ERROR) return 0;  // no such target
  if (std::strcmp(host1, host2) == 0) return 1;
  // Links: an open that denies everything makes a second open of the same
  // file fail with a sharing violation, whatever name it came by.
  HFILE first = 0, second = 0;
  ULONG action = 0;
  if (DosOpen(full1, &first, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYREADWRITE, nullptr) != NO_ERROR)
    return 0;
  // The first handle must still be open here, since its denial is what this open runs into.
  APIRET rc = DosOpen(full2, &second, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr);
  if (rc == NO_ERROR) DosClose(second);
  DosClose(first);
  return rc == ERROR_SHARING_VIOLATION ? 1 : 0;
}
