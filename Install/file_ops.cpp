// How the install program touches files: one copy with the user's decision
// on existing and failing targets, rename with retry, the date and size
// comparison of two copies, clearing attributes and the destination check.
// Every step is logged.
#include <os2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "install.h"

namespace {

// Wraps the system's file calls so that a failed copy or rename becomes a question to the user.
// Ask shows the box, and AbortRetrySkip turns the answer into another round of the caller's loop,
// a skip or the end of the program. The comparison helpers read last-write stamps and sizes from
// the opened files. IsDir uses the shared Drives table, which must be filled before it is called.
std::string Title() {
  CHAR sz[kMsgSize];
  GetString(1016, sizeof sz, sz);
  return sz;
}

ULONG Ask(const std::string& text, ULONG flStyle) {
  // text is a std::string, so a message from GetMsgString has already been copied out of the
  // shared buffer.
  return MyMessageRoutine(HWND_DESKTOP, hwndFrame, text.c_str(), Title().c_str(), flStyle);
}

// Answers Abort, Retry or Skip to a failed step; true when it is to be retried.
bool AbortRetrySkip(const std::string& text) {
  switch (Ask(text, MB_ABORTRETRYSKIP | MB_ERROR)) {
    case MBID_ABORT:
      WriteLog("Operator Action = ABORT");
      // Does not return, so control cannot fall into the Retry case.
      InstallExit(1);
    case MBID_RETRY:
      WriteLog("Operator Action = RETRY");
      return true;
    case MBID_IGNORE:
      WriteLog("Operator Action = SKIP");
      return false;
    default:  // Escape
      return false;
  }
}

}  // namespace

// Returns 1 only for Cancel, on which CopyOne's callers stop. Copied, No, Skip and Escape all give
// 0, and the installation goes on with the next file.
int DoCopyFile(PCSZ pszSource, PCSZ pszTarget, BOOL fOverwrite) {
  // Retry and Yes copy again; a loop instead of the recursion keeps the
  // stack flat however often the user retries.
  for (;;) {
    APIRET rc = DosCopy(pszSource, pszTarget, fOverwrite ? DCPY_EXISTING : 0);
    // Files from a CD-ROM arrive read-only; installed files must be writable.
    if (IsFileReadOnly(pszTarget)) RemoveReadOnly(pszTarget);
    WriteLog(std::string("Copying ") + pszSource + " To " + pszTarget + " Result " +
             std::to_string(rc));
    if (rc == NO_ERROR) return 0;
    // Without DCPY_EXISTING, DosCopy reports an existing target as access denied, hence the
    // question whether to overwrite.
    if (rc == ERROR_ACCESS_DENIED) {
      std::string text = std::string("'") + pszTarget + "'\n" + GetMsgString(1032);
      ULONG answer = Ask(text, MB_YESNOCANCEL | MB_ERROR);
      switch (answer) {
        case MBID_YES:
          WriteLog("File Exists - Operator Action = Overwrite");
          // fOverwrite is this call's own copy, so Yes holds for this file only and later files
          // ask again.
          fOverwrite = TRUE;
          continue;
        case MBID_NO:
          WriteLog("File Exists - Operator Action = NO Overwrite");
          return 0;
        case MBID_CANCEL:
          WriteLog("File Exists - Operator Action = Cancel");
          return 1;
        default:
          return 0;
      }
    }
    WriteLog("Copy Error, rc=" + std::to_string(rc));
    std::string text =
        std::string(GetMsgString(1033)) + "\n'" + pszTarget + "'\n rc = " + std::to_string(rc);
    if (!AbortRetrySkip(text)) return 0;
  }
}

// Returns 0 after a rename and after Skip alike; Abort ends the program inside AbortRetrySkip.
int RenameFile(PCSZ pszOld, PCSZ pszNew) {
  for (;;) {
    if (DosMove(pszOld, pszNew) == NO_ERROR) {
      WriteLog(std::string("Renamed '") + pszOld + "' To '" + pszNew + "' successfully");
      return 0;
    }
    WriteLog("Rename Error");
    if (!AbortRetrySkip(std::string(GetMsgString(1047)) + "\n'" + pszOld + "'")) return 0;
  }
}

// The three results are set only on NO_ERROR.
APIRET GetFileDateSize(PCSZ pszName, FDATE* pDate, FTIME* pTime, ULONG* pcbSize) {
  HFILE hf = 0;
  ULONG action = 0;
  APIRET rc = DosOpen(pszName, &hf, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, nullptr);
  if (rc != NO_ERROR) return rc;
  FILESTATUS3 fs{};
  rc = DosQueryFileInfo(hf, FIL_STANDARD, &fs, sizeof fs);
  // Closed before rc is tested, so a failed query does not leave the handle open.
  DosClose(hf);
  if (rc != NO_ERROR) return rc;
  *pDate = fs.fdateLastWrite;
  *pTime = fs.ftimeLastWrite;
  *pcbSize = fs.cbFile;
  return NO_ERROR;
}

// Negative, zero or positive as a is earlier than, equal to or later than b; the first differing
// field decides.
int CmpDate(FDATE a, FDATE b) {
  if (a.year != b.year) return a.year - b.year;
  if (a.month != b.month) return a.month - b.month;
  return a.day - b.day;
}

// Seconds are stored in steps of two, so 10:00:04 and 10:00:05 compare as equal.
int CmpTime(FTIME a, FTIME b) {
  if (a.hours != b.hours) return a.hours - b.hours;
  if (a.minutes != b.minutes) return a.minutes - b.minutes;
  return a.twosecs - b.twosecs;
}

// Gives -1 when either file cannot be read and 3 when A is older. Otherwise it is 0 for equal
// stamps or 1 for a newer A, plus 4 if the sizes differ. A newer A of another size gives 5, and
// InstallLfaccess takes 1 and 5 together through cmp % 4 == 1.
int CompareFileDateSize(PCSZ pszA, PCSZ pszB) {
  FDATE da{}, db{};
  FTIME ta{}, tb{};
  ULONG sa = 0, sb = 0;
  if (GetFileDateSize(pszA, &da, &ta, &sa) != NO_ERROR) return -1;
  if (GetFileDateSize(pszB, &db, &tb, &sb) != NO_ERROR) return -1;
  int r = sa != sb ? 4 : 0;
  int dates = CmpDate(da, db), times = CmpTime(ta, tb);
  if (dates == 0 && times == 0) return r;
  if (dates == 0 && times > 0) return r + 1;
  if (dates > 0) return r + 1;
  return 3;
}

int IsFileReadOnly(PCSZ pszName) {
  FILESTATUS3 fs{};
  // A file that cannot be queried, such as a missing target, counts as not read-only.
  if (DosQueryPathInfo(pszName, FIL_STANDARD, &fs, sizeof fs) != NO_ERROR) return 0;
  return (fs.attrFile & FILE_READONLY) != 0;
}

APIRET RemoveReadOnly(PCSZ pszName) {
  HDIR hdir = HDIR_CREATE;
  FILEFINDBUF3 ffb{};
  ULONG count = 1;
  APIRET rc =
      DosFindFirst(pszName, &hdir, FILE_ARCHIVED | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY, &ffb,
                   sizeof ffb, &count, FIL_STANDARD);
  if (rc != NO_ERROR) return rc;
  // Only the first match is wanted, so the search handle is released at once.
  DosFindClose(hdir);
  if ((ffb.attrFile & FILE_READONLY) == 0) return rc;
  FILESTATUS3 fs{};
  // DosSetPathInfo takes the whole record, so it is read first and the dates go back as they were.
  rc = DosQueryPathInfo(pszName, FIL_STANDARD, &fs, sizeof fs);
  if (rc != NO_ERROR) return rc;
  fs.attrFile = 0;  // every attribute, not only read-only
  return DosSetPathInfo(pszName, FIL_STANDARD, &fs, sizeof fs, DSPI_WRTTHRU);
}

// A directory of that name counts as present too.
int IsFilePresentLocal(PCSZ pszName) {
  FILESTATUS3 fs{};
  return DosQueryPathInfo(pszName, FIL_STANDARD, &fs, sizeof fs) == NO_ERROR;
}

// Returns 1 when the directory exists or could be created on the user's OK, else 0. p is rewritten
// when it has no drive, so it must have room for kPathSize characters; CheckDestination compares
// it with the earlier text to show the user the change.
int IsDir(PSZ p) {
  std::string path = p;
  bool hasDrive = path.size() >= 2 && path[1] == ':';
  // Clearing bit 0x20 folds the letter to upper case: 'c' becomes 'C', index 2.
  int drive = hasDrive ? (path[0] & ~0x20) - 'A' : -1;
  bool present = drive >= 0 && drive < 26 && Drives[drive] != 0;
  // The root of a present drive, or the bare drive, needs no look-up.
  if (present && (path.size() == 2 || (path.size() == 3 && (path[2] == '\\' || path[2] == '/'))))
    return 1;
  if (!hasDrive) {
    ULONG disk = 0, map = 0;
    DosQueryCurrentDisk(&disk, &map);
    std::string prefix(1, static_cast<char>('A' + disk - 1));
    // A name without a drive is taken from the root of the current disk, not its current
    // directory: on disk 3 both "tools" and "\tools" become "C:\tools".
    prefix += path.rfind('\\', 0) == 0 ? ":" : ":\\";
    path = prefix + path;
    if (path.size() >= kPathSize) return 0;  // a qualified name that would not fit is refused
    std::snprintf(p, kPathSize, "%s", path.c_str());
  }
  HDIR hdir = HDIR_CREATE;
  FILEFINDBUF3 ffb{};
  ULONG count = 1;
  APIRET rc = DosFindFirst(
      p, &hdir, FILE_DIRECTORY | FILE_ARCHIVED | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY, &ffb,
      sizeof ffb, &count, FIL_STANDARD);
  if (rc == NO_ERROR) {
    DosFindClose(hdir);
    // An ordinary file of that name gives 0 without a question.
    return (ffb.attrFile & FILE_DIRECTORY) != 0;
  }
  CHAR szAsk[kMsgSize], sz[2 * kMsgSize + kPathSize];
  GetString(1006, sizeof szAsk, szAsk);
  // Text 1006 serves as the format, with p as its one argument, so each translation must fit that.
  std::snprintf(sz, sizeof sz, szAsk, p);
  if (Ask(sz, MB_OKCANCEL | MB_WARNING) != MBID_OK) return 0;
  // Makes one level only; a missing parent directory ends in the error box below.
  rc = DosCreateDir(p, nullptr);
  if (rc == NO_ERROR) return 1;
  CHAR szWhat[kMsgSize], szWhy[kMsgSize];
  GetString(1007, sizeof szWhat, szWhat);
  ErrorCodeAsText(szWhy, sizeof szWhy, rc);
  Ask(std::string(szWhat) + " '" + szWhy + "'", MB_OK | MB_ERROR);
  return 0;
}
