// Archive members as files: zip's freshen and delete on exact member names,
// the move of a member out of its archive, and the home-path marker.
#include "actions/archive_members.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "actions/actions.h"
#include "actions/copy_engine.h"
#include "results/results.h"
#include "search/instance_tempdir.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "search/zipcommand.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"

namespace {

constexpr ULONG kFatalNoZipInRow = 13193;
constexpr ULONG kMsgInArchive = 1082;
constexpr ULONG kMsgMarkerNotCreated = 1090;
constexpr ULONG kMsgMarkerNotWritten = 1092;
constexpr ULONG kMsgMarkerNotRemoved = 1094;
constexpr ULONG kMsgMemberNotDeleted = 3600;
constexpr ULONG kZipNothingToDo = 12;

void PostAndWait(HWND hwndDialog, PCSZ pszText, BOOL fWarning) {
  if (PostAndAwaitAnswer(hwndDialog, fWarning ? UM_WARNINGTEXT : UM_ERRORTEXT, 0,
                         MPFROMP(const_cast<PSZ>(pszText))))
    return;
  // No dialog to ask (it has gone): the user still learns of it.
  ActionMessageBox(HWND_DESKTOP, HWND_DESKTOP, pszText, kProgramTitle, 0, MB_OK | MB_WARNING);
}

void MarkerReport(HWND hwndDialog, ULONG textId, PCSZ pszDir, BOOL fWarning) {
  // The directory ends in a backslash; the text names the marker beside it.
  std::string dir = pszDir;
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  std::string text = std::string(GetMsgString(textId)) + " " + dir + "\\" + kZipMarkerName;
  ArchiveReport(hwndDialog, text.c_str(), fWarning);
}

// The archive and member of a row path; false when it names no member.
bool SplitRow(PCSZ pszRowPath, std::string& archive, std::string& member) {
  CHAR path[CCHMAXPATH], inside[CCHMAXPATH];
  std::snprintf(path, sizeof path, "%s", pszRowPath);
  if (!SplitZipPath(path, inside)) return false;
  archive = path;
  member = inside;
  return true;
}

// "cmd.exe /C zip <option> archive member", every name quoted; the start's
// code, and zip's result in *code.
APIRET RunZip(PCSZ option, const std::string& archive, const std::string& member, ULONG* code) {
  RESULTCODES res{};
  APIRET rc =
      RunCmd(CmdQuote(szZipPath) + " " + option + " " + CmdQuote(archive) + " " + CmdQuote(member),
             EXEC_SYNC, &res);
  *code = res.codeResult;
  return rc;
}

}  // namespace

void (*ArchiveReport)(HWND hwndDialog, PCSZ pszText, BOOL fWarning) = PostAndWait;

ULONG SplitZipPath(PSZ pszPath, PSZ pszMember) {
  LONG at = FindZipSeparator(pszPath);
  if (at < 0) return 0;
  std::snprintf(pszMember, CCHMAXPATH, "%s", pszPath + at + 5);
  pszPath[at + 4] = '\0';
  return 1;
}

void GetZipNamePathName(PSZ pszPath, PSZ pszDir) {
  PCSZ name = GetFilename(pszPath);
  const size_t dirLength = static_cast<size_t>(name - pszPath);
  std::snprintf(pszDir, CCHMAXPATH, "%.*s", static_cast<int>(dirLength), pszPath);
  std::memmove(pszPath, name, std::strlen(name) + 1);
}

LONG CopyFileNameTo(HWND hwndDialog, PCSZ pszHomePath, PCSZ pszDir) {
  const std::string marker = std::string(pszDir) + kZipMarkerName;
  HFILE hf = 0;
  ULONG action = 0;
  APIRET rc = DosOpen(marker.c_str(), &hf, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, nullptr);
  if (rc != NO_ERROR) {
    MarkerReport(hwndDialog, kMsgMarkerNotCreated, pszDir, FALSE);
    return -1;
  }
  // The whole content is the path, no line end; the home path is a
  // CCHMAXPATH path, so it fits the 260 bytes the reader takes.
  const ULONG length = static_cast<ULONG>(std::strlen(pszHomePath));
  ULONG written = 0;
  rc = DosWrite(hf, pszHomePath, length, &written);
  APIRET closed = DosClose(hf);
  if (rc != NO_ERROR || written != length || closed != NO_ERROR) {
    // A marker that does not name the home whole must not send the archive
    // elsewhere: it goes, and the write-back does not start.
    DosForceDelete(marker.c_str());
    MarkerReport(hwndDialog, kMsgMarkerNotWritten, pszDir, FALSE);
    return -1;
  }
  return 0;
}

LONG RemoveNameToFile(HWND hwndDialog, PCSZ pszDir) {
  const std::string marker = std::string(pszDir) + kZipMarkerName;
  if (DosForceDelete(marker.c_str()) != NO_ERROR) {
    MarkerReport(hwndDialog, kMsgMarkerNotRemoved, pszDir, FALSE);
    return -1;
  }
  return 0;
}

LONG FreshenFileinZip(HWND, PCSZ pszArchive, PCSZ pszMember, PCSZ pszDir) {
  std::string dir = pszDir;
  if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  if (dir.size() < 3 || dir[1] != ':') return -2;
  // Programs start in the current directory of the current drive: both are
  // set for zip and put back afterwards.
  ULONG oldDisk = 0, map = 0;
  DosQueryCurrentDisk(&oldDisk, &map);
  const ULONG disk = static_cast<ULONG>((dir[0] & ~0x20) - 'A' + 1);
  CHAR oldDir[CCHMAXPATH] = "";
  ULONG cb = sizeof oldDir;
  if (DosQueryCurrentDir(disk, reinterpret_cast<PBYTE>(oldDir), &cb) != NO_ERROR) return -2;
  if (DosSetDefaultDisk(disk) != NO_ERROR) return -2;
  if (DosSetCurrentDir(dir.c_str()) != NO_ERROR) {
    DosSetDefaultDisk(oldDisk);
    return -2;
  }
  ULONG code = 0;
  APIRET started = RunZip("-f", pszArchive, pszMember, &code);
  const std::string back = dir.substr(0, 2) + "\\" + oldDir;
  const bool restored =
      DosSetCurrentDir(back.c_str()) == NO_ERROR && DosSetDefaultDisk(oldDisk) == NO_ERROR;
  if (!restored) return -3;
  if (started != NO_ERROR) return -1;
  return code == 0 || code == kZipNothingToDo ? 0 : -1;
}

ULONG DeleteFromArchieve(PSZ pszRowPath, PCSZ) {
  std::string archive, member;
  if (!SplitRow(pszRowPath, archive, member)) AbortErr(hwndDlg, kFatalNoZipInRow);
  ULONG code = 0;
  if (RunZip("-d", archive, member, &code) == NO_ERROR && code == 0) return 1;
  CHAR first[kMsgStringSize + CCHMAXPATH + 8];
  std::snprintf(first, sizeof first, "%s   %s\n", GetMsgString(kMsgMemberNotDeleted),
                member.c_str());
  CHAR text[sizeof first + kMsgStringSize + CCHMAXPATH + 8];
  std::snprintf(text, sizeof text, "%s%s   %s", first, GetMsgString(kMsgInArchive),
                archive.c_str());
  ActionMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, kProgramTitle, 0, MB_OK | MB_ERROR);
  return 0;
}

namespace {

APIRET DeleteMovedMember(PCSZ pszRowPath, PCSZ pszExtracted) {
  CHAR row[CCHMAXPATH];
  std::snprintf(row, sizeof row, "%s", pszRowPath);
  return DeleteFromArchieve(row, pszExtracted) ? NO_ERROR : ERROR_INVALID_FUNCTION;
}

}  // namespace

APIRET MoveArchieveFile(PCSZ pszRowPath, PCSZ pszExtracted, PCSZ pszTarget, ULONG fLarge,
                        HWND hwndDialog) {
  APIRET rc = MoveFile(pszExtracted, pszTarget, fLarge, 0, hwndDialog);
  return rc == NO_ERROR ? DeleteMovedMember(pszRowPath, pszExtracted) : rc;
}

APIRET MoveArchieveFileReplacing(PCSZ pszRowPath, PCSZ pszExtracted, PCSZ pszTarget,
                                 HWND hwndDialog) {
  APIRET rc = MoveFileReplacing(pszExtracted, pszTarget, 0, hwndDialog);
  return rc == NO_ERROR ? DeleteMovedMember(pszRowPath, pszExtracted) : rc;
}

BOOL ArchiveMemberMode(CHAR mode) {
  return mode == 'C' || mode == 'M' || mode == 'D' || mode == 'd' || mode == 'X';
}
