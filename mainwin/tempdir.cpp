#include "mainwin/tempdir.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "mainwin/tempdir_reports.h"
#include "search/instance_tempdir.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"
#include "settings/settings_store.h"

namespace {

constexpr ULONG kMsgTempDirFailed = 1032;
constexpr ULONG kMsgMoveFailed = 1069;
constexpr ULONG kMsgMovedBack = 1074;
constexpr ULONG kDlgNotice = 302;
constexpr ULONG kMarkerPathSize = 260;  // the marker holds the home path, no line end
constexpr ULONG kShownSourceChars = 140;
constexpr ULONG kAllEntries = FILE_ARCHIVED | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY;

void FailureBeep() { DosBeep(100, 200); }

void NoticeMovedBack(PCSZ pszHomePath) {
  std::string text = std::string(GetMsgString(kMsgMovedBack)) + pszHomePath;
  WinDlgBox(HWND_DESKTOP, hwndFrame, MsgDlgProc, langhmod, kDlgNotice,
            const_cast<char*>(text.c_str()));
}

void ReportMoveBackFailed(PCSZ pszSource, APIRET) {
  CHAR text[kMsgStringSize + kShownSourceChars + 1];
  std::snprintf(text, sizeof text, "%s%.140s", GetMsgString(kMsgMovedBack), pszSource);
  MyMessageRoutine(HWND_DESKTOP, HWND_DESKTOP, text, kProgramTitle, 0, MB_OK | MB_ERROR);
}

void ReportMoveFailed(PCSZ pszOld, APIRET rc) {
  ErrorMessage(HWND_DESKTOP, GetMsgString(kMsgMoveFailed), pszOld, rc, MB_OK | MB_ERROR);
}

void ReportTempDirFailed(HWND hwndOwner, PCSZ pszDir, APIRET rc) {
  ErrorMessage(hwndOwner, GetMsgString(kMsgTempDirFailed), pszDir, rc, MB_OK | MB_ERROR);
  Abort(hwndOwner);
}

// One directory search; true when the name exists with these attributes.
bool Exists(PCSZ pszPath, ULONG attributes) {
  HDIR hdir = HDIR_CREATE;
  FILEFINDBUF3 found{};
  ULONG count = 1;
  APIRET rc = DosFindFirst(pszPath, &hdir, attributes, &found, sizeof found, &count, FIL_STANDARD);
  if (rc == NO_ERROR) DosFindClose(hdir);
  return rc == NO_ERROR;
}

void DeleteFileForGood(const std::string& path, ULONG attributes) {
  if (DeleteTempFile(path.c_str(), attributes) != NO_ERROR) FailureBeep();
}

bool IsDotName(PCSZ name) { return name[0] == '.'; }

}  // namespace

TempDirReportHooks TempDirReports = {NoticeMovedBack, ReportMoveBackFailed, ReportMoveFailed,
                                     ReportTempDirFailed};

BOOL FixedTempDir(PSZ pszDir, ULONG cbDir) {
  // Refused rather than cut: a cut name could be another directory, which
  // the clean-up would then empty.
  PCSZ own = InstanceTempDir();
  int length = std::snprintf(pszDir, cbDir, "%s", own);
  if (own[0] == '\0' || length < 0 || static_cast<ULONG>(length) >= cbDir) {
    if (cbDir) pszDir[0] = '\0';
    return FALSE;
  }
  return TRUE;
}

void ClaimTempDir() { ClaimInstanceTempDir(RecoverStaleTempDir); }

void CreateTempDir(HWND hwndOwner) {
  APIRET rc = ClaimInstanceTempDir(RecoverStaleTempDir);
  if (rc == NO_ERROR && !FixedTempDir(NameTempDir, sizeof NameTempDir))
    rc = ERROR_FILENAME_EXCED_RANGE;
  if (rc != NO_ERROR) {
    std::snprintf(NameTempDir, sizeof NameTempDir, "%s", InstanceTempDir());  // only shown
    TempDirReports.tempDirFailed(hwndOwner, NameTempDir, rc);
    return;
  }
  if (Exists(NameTempDir, kAllEntries | FILE_DIRECTORY)) return;
  rc = DosCreateDir(NameTempDir, nullptr);
  if (rc != NO_ERROR) TempDirReports.tempDirFailed(hwndOwner, NameTempDir, rc);
}

namespace {

// Empties a directory given by its full path, moving archives home first.
LONG EmptyDirectory(PCSZ dir) {
  // Only a full "X:\..." path names the directory; anything else is left
  // alone rather than guessed at.
  if (std::strlen(dir) < 4 || dir[1] != ':' || dir[2] != '\\') return -1;
  CHAR path[CCHMAXPATH];
  std::snprintf(path, sizeof path, "%s", dir + 3);  // shorter than dir
  return deleterecursive(dir[0], "*.*", path, 0);
}

}  // namespace

void Tidyup() {
  CHAR dir[CCHMAXPATH];
  if (!FixedTempDir(dir, sizeof dir)) return;
  EmptyDirectory(dir);
}

BOOL RecoverStaleTempDir(PCSZ pszDir) { return EmptyDirectory(pszDir) == 0 ? TRUE : FALSE; }

LONG deleterecursive(CHAR chDrive, PCSZ pszPattern, PSZ pszPath, ULONG depth) {
  const std::string dir = std::string(1, chDrive) + ":\\" + pszPath;
  const std::string spec = dir + "\\" + pszPattern;
  std::vector<std::string> subdirs;

  // Files go at once; each subdirectory first gives back an archive that
  // an interrupted edit left in it.
  HDIR hdir = HDIR_CREATE;
  FILEFINDBUF3 found{};
  ULONG count = 1;
  APIRET rc = DosFindFirst(spec.c_str(), &hdir, kAllEntries | FILE_DIRECTORY, &found, sizeof found,
                           &count, FIL_STANDARD);
  while (rc == NO_ERROR) {
    const std::string entry = dir + "\\" + found.achName;
    if (found.attrFile & FILE_DIRECTORY) {
      if (!IsDotName(found.achName)) {
        if (DoMoveBack(entry.c_str()) != NO_ERROR) {
          DosFindClose(hdir);
          return -1;
        }
        subdirs.emplace_back(found.achName);
      }
    } else {
      DeleteFileForGood(entry, found.attrFile);
    }
    count = 1;
    rc = DosFindNext(hdir, &found, sizeof found, &count);
  }
  if (hdir != HDIR_CREATE) DosFindClose(hdir);

  const size_t length = std::strlen(pszPath);
  for (const std::string& name : subdirs) {
    // The path grows by one component for the level below and is cut back
    // afterwards; a path that would not fit is not entered.
    if (length + 1 + name.size() >= CCHMAXPATH - 3) continue;
    std::snprintf(pszPath + length, CCHMAXPATH - length, "\\%s", name.c_str());
    LONG below = deleterecursive(chDrive, pszPattern, pszPath, depth + 1);
    pszPath[length] = '\0';
    if (below != 0) return below;
  }
  if (depth > 0 && DosDeleteDir(dir.c_str()) != NO_ERROR) FailureBeep();
  return 0;
}

APIRET DoMoveBack(PCSZ pszDir) {
  const std::string marker = std::string(pszDir) + "\\" + kZipMarkerName;
  if (!Exists(marker.c_str(), kAllEntries)) return NO_ERROR;
  HFILE hf = 0;
  ULONG action = 0;
  CHAR home[kMarkerPathSize + 1] = "";
  if (DosOpen(marker.c_str(), &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr) == NO_ERROR) {
    ULONG read = 0;
    DosRead(hf, home, kMarkerPathSize, &read);
    home[read] = '\0';
    DosClose(hf);
  }
  const char* slash = std::strrchr(home, '\\');
  const std::string source = std::string(pszDir) + "\\" + (slash ? slash + 1 : home);
  // The marker is written before the archive leaves home: without the
  // archive beside it, the archive never left and the marker just goes.
  if (!Exists(source.c_str(), kAllEntries) && Exists(home, kAllEntries)) {
    DosForceDelete(marker.c_str());
    return NO_ERROR;
  }
  APIRET rc = MoveFile(source.c_str(), home, 0, 0, 0);
  if (rc != NO_ERROR) {
    TempDirReports.moveBackFailed(source.c_str(), rc);
    return rc;
  }
  DosForceDelete(marker.c_str());
  TempDirReports.movedBack(home);
  return NO_ERROR;
}
