// The copy thread and the copy it runs; see copy_engine.h for the rule that
// no partial target ever takes the target's name.
#include "actions/copy_engine.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actions/action_texts.h"
#include "actions/actions.h"
#include "search/eatest.h"
#include "search/largefile.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "search/walker.h"
#include "search/zipcommand.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"
#include "settings/settings_store.h"

// Copies one file on a worker thread, from a source path to a target path, while the dialog stays
// responsive. CopyFile hands a request to CopyFileThread, which runs CopyFileNew and turns its
// packed result into messages for the dialog. CopyFileNew fills a temporary file beside the target
// in a fixed order: data, extended attributes, time stamp, then the rename in CommitTarget. A
// failure or cancel before that rename ends in deleting the temporary file. The thread and the
// dialog share the cancel flag, the TrigErr semaphore and flTryAgain.
volatile LONG flTryAgain = 0;
APIRET (*CopyWrite)(HFILE hf, PCVOID buffer, ULONG cb, PULONG written) = DosWrite;

namespace {

constexpr ULONG kCopyStack = 20192;
// Large enough that a file of many gigabytes (sparse ones included, whose
// holes are read as zeros) is not dominated by the cost of each call.
constexpr ULONG kBufferSize = 65536;
constexpr ULONG kStartWaitMs = 10;
constexpr ULONG kEndPauseMs = 150;
constexpr ULONG kShownPathChars = 38;
constexpr PCSZ kEaFileName = "ATTRIB.EA";

// Packs both codes into one value that the thread takes apart again: ERROR_ACCESS_DENIED (5) at
// kStepOpenTarget (9) becomes 0x00050009.
ULONG Result(APIRET rc, ULONG step) { return (static_cast<ULONG>(rc) << 16) | (step & 0xFFFF); }

// Without a dialog this gives 0, which the callers and PrintProgressBar take as "draw nothing", so
// a copy can run with no window.
HWND Bar(HWND dialog, ULONG id) { return dialog ? WinWindowFromID(dialog, id) : 0; }

// The length test comes first because the comparison must not read past the static block of zeros.
bool AllZero(const BYTE* data, ULONG count) {
  static const BYTE zeros[kBufferSize] = {};
  return count <= kBufferSize && std::memcmp(data, zeros, count) == 0;
}

// The complete copy takes the target's name. An old target is set aside
// first and removed only once the new one is in place; when the rename
// fails it gets its name back.
APIRET CommitTarget(PCSZ pszTemp, PCSZ pszTarget, ULONG replace) {
  if (!FileExists(pszTarget)) return DosMove(pszTemp, pszTarget);
  // The same test as at the start of CopyFileNew, repeated because a target may have appeared or
  // become read-only while the data was being copied.
  if (replace == kReplaceNone) return ERROR_ACCESS_DENIED;
  if (replace == kReplaceWritable && IsFileReadOnly(pszTarget)) return ERROR_ACCESS_DENIED;
  CHAR aside[CCHMAXPATH];
  if (!FreeNameBeside(pszTarget, "old", aside, sizeof aside)) return ERROR_FILENAME_EXCED_RANGE;
  APIRET rc = DosMove(pszTarget, aside);
  if (rc != NO_ERROR) return rc;
  rc = DosMove(pszTemp, pszTarget);
  if (rc != NO_ERROR) {
    DosMove(aside, pszTarget);
    return rc;
  }
  // DosDelete refuses a read-only file, which the old target can be under kReplaceAny. The new
  // file is already in place here, so a leftover does not turn the copy into a failure.
  if (DosDelete(aside) != NO_ERROR) DeleteReadOnlyFile(aside);
  return NO_ERROR;
}

// The large-file opener is used only when it is wanted and its pointer is set; otherwise the
// ordinary open with its second try does the work.
APIRET OpenSource(PCSZ pszSource, ULONG fLarge, PHFILE phf) {
  if (fLarge && MyLFileOpen) {
    ULONG rc = 0;
    *phf = MyLFileOpen(pszSource, &rc);
    return rc;
  }
  return OpenFileRead(pszSource, phf);
}

APIRET OpenTarget(PCSZ pszTemp, ULONG fLarge, PHFILE phf) {
  if (fLarge && MyLFilRW) {
    ULONG rc = 0;
    *phf = MyLFilRW(pszTemp, &rc, 0);
    return rc;
  }
  return OpenFileOutput(pszTemp, phf, nullptr, 0);
}

// A cancel is kept apart from the error code: rc stays NO_ERROR when cancelled is set, so callers
// must test both before they treat the data as complete.
struct CopyLoopResult {
  APIRET rc = NO_ERROR;
  ULONG step = kStepReadSource;
  bool cancelled = false;
};

// Data from source to target in blocks. Blocks of zeros are
// skipped over, so a sparse file stays sparse; the size is set at the end.
CopyLoopResult CopyData(HFILE source, HFILE target, LONGLONG size, HWND bar,
                        volatile LONG* pCancel) {
  CopyLoopResult out;
  // The block lives on the heap because its 65536 bytes would not fit the thread's stack of 20192.
  std::vector<BYTE> block(kBufferSize);
  BYTE* buffer = block.data();
  ULONGLONG copied = 0;
  // Dividing by a hundredth avoids multiplying large sizes. With 1,000,000 bytes it is 10,000, so
  // the first full block shows 65536 / 10000 = 6 percent. Below 100 bytes it is 1, which also
  // prevents a division by zero. Rounding can pass 100 (250 bytes give 250 / 2 = 125);
  // PrintProgressBar caps that.
  const ULONGLONG hundredth = size / 100 > 0 ? static_cast<ULONGLONG>(size / 100) : 1;
  // No real percentage has this value, so the first block draws the bar even at 0 percent.
  ULONG drawn = 0xFFFFFFFF;
  bool pendingHole = false;
  for (;;) {
    ULONG read = 0;
    out.rc = DosRead(source, buffer, kBufferSize, &read);
    if (out.rc != NO_ERROR) {
      out.step = kStepReadSource;
      return out;
    }
    if (read == 0) break;
    if (AllZero(buffer, read)) {
      LONGLONG at = 0;
      out.rc = DosSetFilePtrL(target, read, FILE_CURRENT, &at);
      pendingHole = true;
    } else {
      ULONG written = 0;
      out.rc = CopyWrite(target, buffer, read, &written);
      // DosWrite reports a full disk as success with a short count, so the count has to be checked
      // as well.
      if (out.rc == NO_ERROR && written != read) out.rc = ERROR_DISK_FULL;
      pendingHole = false;
    }
    if (out.rc != NO_ERROR) {
      out.step = kStepWriteTarget;
      return out;
    }
    copied += read;
    ULONG percent = static_cast<ULONG>(copied / hundredth);
    if (percent != drawn && bar) {
      PrintProgressBar(bar, percent);
      drawn = percent;
    }
    if (pCancel && *pCancel) {
      out.cancelled = true;
      return out;
    }
  }
  // Seeking alone does not lengthen a file. With one block of data and then one of zeros, the
  // pointer stands at 131072 but the file ends at 65536 until the size is set. A source whose
  // length differs from the size queried earlier gets its size set from the bytes really read.
  if (pendingHole || copied != static_cast<ULONGLONG>(size)) {
    out.rc = DosSetFileSizeL(target, static_cast<LONGLONG>(copied));
    if (out.rc != NO_ERROR) out.step = kStepWriteTarget;
  }
  return out;
}

}  // namespace

APIRET OpenFileRead(PCSZ pszPath, PHFILE phf) {
  ULONG action = 0;
  APIRET rc = DosOpen(pszPath, phf, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, nullptr);
  if (rc == NO_ERROR) return rc;
  // A second try: the archive search may have been about to close it.
  DosSleep(10);
  rc = DosOpen(pszPath, phf, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
               OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, nullptr);
  if (rc != NO_ERROR) DosSleep(10);
  return rc;
}

// With replace 0 an existing name gives ERROR_ACCESS_DENIED, the code callers read as "target
// exists". The search includes hidden, system and read-only entries and directories.
APIRET OpenFileOutput(PCSZ pszPath, PHFILE phf, PVOID /*eaBuffer*/, ULONG replace) {
  ULONG openFlags = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS;
  if (!replace) {
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 found{};
    ULONG count = 1;
    APIRET rc = DosFindFirst(
        pszPath, &hdir, FILE_ARCHIVED | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY | FILE_DIRECTORY,
        &found, sizeof found, &count, FIL_STANDARD);
    if (rc == NO_ERROR) {
      DosFindClose(hdir);
      return ERROR_ACCESS_DENIED;
    }
    // These codes mean that nothing was found, and the open below gives the final verdict; other
    // search errors go back to the caller.
    if (rc != ERROR_FILE_NOT_FOUND && rc != ERROR_NO_MORE_FILES && rc != ERROR_PATH_NOT_FOUND)
      return rc;
    // The open itself must also fail on an existing file, since one may be created between the
    // search and this call.
    openFlags = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS;
  }
  ULONG action = 0;
  return DosOpen(pszPath, phf, &action, 0, FILE_NORMAL, openFlags,
                 OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE, nullptr);
}

ULONG CopyFileNew(PCSZ pszSource, PCSZ pszTarget, ULONG replace, ULONG fLarge, ULONG /*reserved*/,
                  HWND hwndDialog, volatile LONG* pCancel) {
  HWND dataBar = Bar(hwndDialog, kItemDataBar);
  HWND eaBar = Bar(hwndDialog, kItemEaBar);
  if (dataBar) PrintProgressBar(dataBar, 0);
  if (eaBar) PrintProgressBar(eaBar, 0);

  // An existing target is the user's question before anything is read.
  if (FileExists(pszTarget) &&
      (replace == kReplaceNone || (replace == kReplaceWritable && IsFileReadOnly(pszTarget))))
    return Result(ERROR_ACCESS_DENIED, kStepOpenTarget);

  HFILE source = 0;
  APIRET rc = OpenSource(pszSource, fLarge, &source);
  if (rc != NO_ERROR) return Result(rc, kStepOpenSource);
  ULONG eaRc = 0;
  LONG hasEas = IsEAPresent(&source, &eaRc, fLarge, pszSource);
  if (eaRc != NO_ERROR) {
    DosClose(source);
    return Result(eaRc, kStepEaSize);
  }
  // The size serves only the progress display and the length check in CopyData; an empty or
  // unreadable size becomes 1 so that the arithmetic holds.
  LONGLONG size = GetFileSizeL(pszSource);
  if (size <= 0) size = 1;

  CHAR temp[CCHMAXPATH];
  if (!FreeNameBeside(pszTarget, "new", temp, sizeof temp)) {
    DosClose(source);
    return Result(ERROR_FILENAME_EXCED_RANGE, kStepOpenTarget);
  }
  HFILE target = 0;
  rc = OpenTarget(temp, fLarge, &target);
  if (rc != NO_ERROR) {
    DosClose(source);
    return Result(rc, kStepOpenTarget);
  }
  CopyLoopResult loop = CopyData(source, target, size, dataBar, pCancel);
  // Both files must be closed before EAUTIL, the time stamp and the rename work on them by path. A
  // failing close counts as a write error, but does not hide an earlier error from the loop.
  DosClose(source);
  APIRET closeRc = DosClose(target);
  if (loop.rc == NO_ERROR && !loop.cancelled && closeRc != NO_ERROR) {
    loop.rc = closeRc;
    loop.step = kStepWriteTarget;
  }
  // For use only after the target handle is closed, as an open file cannot be deleted. It passes
  // the result through, so each failing exit can clean up and return in one statement.
  auto discard = [&](ULONG result) {
    DosForceDelete(temp);
    return result;
  };
  if (loop.cancelled) return discard(Result(kCopyCancelled, loop.step));
  if (loop.rc != NO_ERROR) return discard(Result(loop.rc, loop.step));
  if (dataBar) PrintProgressBar(dataBar, 100);

  if (hasEas) {
    if (eaBar) PrintProgressBar(eaBar, 100);
    // The return code is not used here; the check that follows decides by whether the temporary
    // file has attributes at all.
    CopyEAs(pszSource, temp);
    ULONG checkRc = 0;
    HFILE none = 0;
    if (!IsEAPresent(&none, &checkRc, fLarge, temp))
      return discard(Result(kEasMissingCode, kStepEasMissing));
  }
  // The stamp comes after data and attributes, because writing to the file later would change its
  // last-write time again.
  if (keepdateflg) {
    ULONG failedText = 0;
    rc = CopyTimeStampQuiet(pszSource, temp, &failedText);
    if (rc != NO_ERROR) return discard(Result(rc, kStepTimeStamp));
  }
  // The last point at which a cancel counts; once CommitTarget starts, the copy runs to its end.
  if (pCancel && *pCancel) return discard(Result(kCopyCancelled, kStepWriteTarget));
  rc = CommitTarget(temp, pszTarget, replace);
  if (rc != NO_ERROR) return discard(Result(rc, kStepOpenTarget));
  return Result(NO_ERROR, kStepWriteTarget);
}

ULONG CopyFile(PCSZ pszSource, PCSZ pszTarget, ULONG replace, ULONG /*fLarge*/, ULONG doAll,
               ULONG /*reserved*/, HWND hwndDialog, PTID ptid, volatile LONG* pCancel) {
  CopyRequest request{};
  // A path that does not fit is refused, never cut: a cut path names
  // another file.
  if (std::strlen(pszSource) >= sizeof request.source ||
      std::strlen(pszTarget) >= sizeof request.target)
    return 0;
  std::strcpy(request.source, pszSource);
  std::strcpy(request.target, pszTarget);
  request.dialog = hwndDialog;
  request.replace = replace;
  request.doAll = doAll;
  request.cancel = pCancel;
  // Must be set before the thread starts. Set afterwards, it could overwrite the thread's 0 and
  // the wait below would never end. The wait keeps this stack frame alive until the thread has its
  // own copy; the cancel flag is passed as a pointer only and has to outlive the whole copy.
  request.started = 1;
  if (hwndDialog) {
    for (ULONG id : {55u, 56u, 57u}) WinEnableWindow(WinWindowFromID(hwndDialog, id), FALSE);
    PrintProgressBar(WinWindowFromID(hwndDialog, kItemDataBar), 0);
    PrintProgressBar(WinWindowFromID(hwndDialog, kItemEaBar), 0);
  }
  int tid = _beginthread(CopyFileThread, nullptr, kCopyStack, &request);
  if (tid <= 0) return 0;
  if (ptid) *ptid = static_cast<TID>(tid);
  while (request.started) DosSleep(kStartWaitMs);
  return 1;
}

BOOL PostAndAwaitAnswer(HWND hwndDialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The reset comes before the post: a quick dialog could answer at once, and a later reset would
  // wipe that answer and leave the thread waiting forever.
  DosResetEventSem(TrigErr, nullptr);
  if (!WinPostMsg(hwndDialog, msg, mp1, mp2)) return FALSE;
  DosWaitEventSem(TrigErr, SEM_INDEFINITE_WAIT);
  ULONG posts = 0;
  DosResetEventSem(TrigErr, &posts);
  return TRUE;
}

void CopyFileThread(void* param) {
  try {
    CopyRequest request = *static_cast<CopyRequest*>(param);
    // From here on the caller may return and its request may be gone, so only the local copy is
    // used.
    static_cast<CopyRequest*>(param)->started = 0;
    HAB habCopy = WinInitialize(0);
    ULONG r = CopyFileNew(request.source, request.target, request.replace, lfsupport, 0,
                          request.dialog, request.cancel);
    APIRET rc = r >> 16;
    ULONG step = r & 0xFFFF;
    if (rc == NO_ERROR || rc == kCopyCancelled) {
      WinPostMsg(request.dialog, UM_COPYDONE, 0, 0);
      // Posted after UM_COPYDONE, so the dialog finishes this file before it gets the command for
      // the rest.
      if (rc == NO_ERROR && request.doAll)
        WinPostMsg(request.dialog, WM_COMMAND, MPFROMSHORT(kCmdDoAll), 0);
    } else if (rc == ERROR_ACCESS_DENIED && FileExists(request.target) && step == kStepOpenTarget) {
      WinPostMsg(request.dialog, IsFileReadOnly(request.target) ? UM_COPYREADONLY : UM_COPYEXISTS,
                 0, 0);
    } else {
      CHAR shown[CCHMAXPATH];
      // Steps 0 to 2 concern the source, 9 and above the target, and the report names the matching
      // file. The text lies on this thread's stack, which the wait for the answer keeps valid
      // while the dialog reads it.
      shortname(shown, step < kStepOpenTarget ? request.source : request.target, kShownPathChars);
      PostAndAwaitAnswer(request.dialog, UM_WARNINGTEXT, MPFROMLONG(r), MPFROMP(shown));
      if (flTryAgain)
        WinPostMsg(request.dialog, UM_COPYRETRY, 0, 0);
      else
        WinPostMsg(request.dialog, UM_COPYDONE, 0, 0);
    }
    DosSleep(kEndPauseMs);
    if (request.dialog) {
      PrintProgressBar(WinWindowFromID(request.dialog, kItemDataBar), 0);
      PrintProgressBar(WinWindowFromID(request.dialog, kItemEaBar), 0);
    }
    WinTerminate(habCopy);
  } catch (...) {
    // Nothing may leave a thread body.
  }
}

APIRET CopyEAs(PCSZ pszSource, PCSZ pszTarget) {
  // Every path is quoted, the temporary directory too: a program directory
  // with a blank in its name must not split the command.
  const std::string eaFile = CmdQuote(std::string(NameTempDir) + "\\" + kEaFileName);
  RESULTCODES res{};
  APIRET rc = RunCmd("EAUTIL " + CmdQuote(pszSource) + " " + eaFile + " /P /S", EXEC_SYNC, &res);
  // A failed split only beeps and the join is still tried; the value returned comes from the join
  // alone.
  if (rc != NO_ERROR || res.codeResult != 0) DosBeep(111, 222);
  rc = RunCmd("EAUTIL " + CmdQuote(pszTarget) + " " + eaFile + " /J /O", EXEC_SYNC, &res);
  if (rc == NO_ERROR && res.codeResult != 0) rc = res.codeResult;
  return rc;
}

APIRET PrintProgressBar(HWND hwndBar, ULONG percent) {
  if (!hwndBar) return 0;
  ULONG p = percent > 100 ? 100 : percent;
  RECTL r{};
  WinQueryWindowRect(hwndBar, &r);
  LONG w = r.xRight - r.xLeft;
  LONG h = r.yTop - r.yBottom;
  // The bar keeps a margin of 2 at the left. For a width of 105, 50 percent gives 50 * 100 / 100 +
  // 2 = 52: blue from 2 to 52, white from there to 103.
  LONG x = static_cast<LONG>(p) * (w - 5) / 100 + 2;
  if (p == 100 || x > w - 3) x = w - 3;
  HPS hps = WinGetPS(hwndBar);
  if (!hps) return 0;
  RECTL done{2, 2, x, h - 2};
  WinFillRect(hps, &done, CLR_BLUE);
  if (p < 100) {
    RECTL rest{x, 2, w - 2, h - 2};
    WinFillRect(hps, &rest, CLR_WHITE);
  }
  WinReleasePS(hps);
  return 0;
}

APIRET CopyTimeStampQuiet(PCSZ pszSource, PCSZ pszTarget, ULONG* failedText) {
  FILESTATUS3L source{}, target{};
  APIRET rc = DosQueryPathInfo(pszSource, FIL_STANDARDL, &source, sizeof source);
  // The target's own record is read first and written back with only the last-write fields
  // changed, so its other dates and its attributes stay as they are.
  if (rc == NO_ERROR) rc = DosQueryPathInfo(pszTarget, FIL_STANDARDL, &target, sizeof target);
  if (rc != NO_ERROR) {
    *failedText = kMsgReadInfoFailed;
    return rc;
  }
  target.fdateLastWrite = source.fdateLastWrite;
  target.ftimeLastWrite = source.ftimeLastWrite;
  rc = DosSetPathInfo(pszTarget, FIL_STANDARDL, &target, sizeof target, DSPI_WRTTHRU);
  if (rc != NO_ERROR) *failedText = kMsgWriteInfoFailed;
  return rc;
}

LONG CopyTimeStamp(PCSZ pszSource, PCSZ pszTarget) {
  ULONG failedText = 0;
  APIRET rc = CopyTimeStampQuiet(pszSource, pszTarget, &failedText);
  if (rc == NO_ERROR) return 0;
  CHAR error[kMsgStringSize] = "";
  ErrorCodeAsText(error, rc);
  CHAR text[2 * kMsgStringSize + CCHMAXPATH];
  std::snprintf(text, sizeof text, "%s: %s\r\n\n'%s'", GetMsgString(failedText),
                failedText == kMsgWriteInfoFailed ? pszTarget : pszSource, error);
  ActionMessageBox(HWND_DESKTOP, hwndClient, text, kProgramTitle, 0, MB_OK | MB_ERROR);
  return -1;
}
