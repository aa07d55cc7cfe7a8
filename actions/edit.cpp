// Editing rows: the editor on its own thread, and for an archive member
// the write-back into the archive once the editor has ended.
#include "actions/edit.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "actions/actions.h"
#include "actions/archive_members.h"
#include "actions/selected_rows.h"
#include "results/results.h"
#include "search/search_state.h"
#include "search/zipcommand.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"

namespace {

constexpr ULONG kEditStack = 40384;
constexpr ULONG kStartWaitMs = 10;
constexpr ULONG kFatalNoZipInEdit = 14781;
constexpr ULONG kMsgEditorResult = 1029;     // "%s = %i" with the editor's result
constexpr ULONG kMsgArchiveNotMoved = 1030;  // "%s = %i" with the move's code
constexpr ULONG kMsgNotWrittenBack = 1087;   // "%s '%s'" with the home path
constexpr ULONG kMsgNoWorkDir = 1088;
constexpr ULONG kMsgWorkDirNotRestored = 1089;
constexpr ULONG kMsgEndWithOpenEdits = 3601;
constexpr ULONG kMsgArchiveKept = 3602;  // followed by where the archive is

std::atomic<LONG> openMemberEdits{0};

// One write-back at a time: two edits of one archive would otherwise both
// take it from its home, and the process has one current directory.
std::mutex& WriteBackLock() {
  static std::mutex lock;
  return lock;
}

void Box(PCSZ text) {
  ActionMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, kProgramTitle, 0, MB_OK | MB_ERROR);
}

void BoxWithCode(ULONG textId, ULONG code) {
  CHAR text[kMsgStringSize + 16];
  std::snprintf(text, sizeof text, "%s = %i", GetMsgString(textId), static_cast<int>(code));
  Box(text);
}

void ReportWithCode(HWND dialog, ULONG textId, APIRET code) {
  CHAR text[kMsgStringSize + 16];
  std::snprintf(text, sizeof text, "%s = %i", GetMsgString(textId), static_cast<int>(code));
  ArchiveReport(dialog, text, FALSE);
}

void ReportFreshen(HWND dialog, LONG result, const std::string& home) {
  if (result == 0) return;
  if (result == -3) return ArchiveReport(dialog, GetMsgString(kMsgWorkDirNotRestored), FALSE);
  if (result == -2) return ArchiveReport(dialog, GetMsgString(kMsgNoWorkDir), FALSE);
  std::string text = std::string(GetMsgString(kMsgNotWrittenBack)) + " '" + home + "'";
  ArchiveReport(dialog, text.c_str(), FALSE);
}

// The archive could not go home: the user is told where it is; its marker
// stays, so the next start moves it home.
void ReportArchiveKept(HWND dialog, APIRET rc, const std::string& where) {
  // One text at a time: GetMsgString hands out one buffer.
  std::string text = std::string(GetMsgString(kMsgArchiveNotMoved)) + " = " + std::to_string(rc);
  text += std::string("\n") + GetMsgString(kMsgArchiveKept) + "\n'" + where + "'";
  ArchiveReport(dialog, text.c_str(), FALSE);
}

bool Fits(size_t length) { return length < CCHMAXPATH; }

// Fills the member fields of the request from the row path and the
// extracted copy; false when the copy does not lie under the member's own
// path (a name that extraction had to change cannot be written back).
bool DescribeMember(EditRequest& r, PCSZ pszRowPath, PCSZ pszExtracted) {
  CHAR archive[CCHMAXPATH];
  std::snprintf(archive, sizeof archive, "%s", pszRowPath);
  if (!SplitZipPath(archive, r.memberPath)) AbortErr(hwndDlg, kFatalNoZipInEdit);
  GetZipNamePathName(archive, r.archiveDir);
  std::snprintf(r.archiveName, sizeof r.archiveName, "%s", archive);
  std::snprintf(r.extractedPath, sizeof r.extractedPath, "%s", pszExtracted);
  const size_t all = std::strlen(pszExtracted), member = std::strlen(r.memberPath);
  if (member == 0 || all <= member || pszExtracted[all - member - 1] != '\\' ||
      std::strcmp(pszExtracted + all - member, r.memberPath) != 0)
    return false;
  std::snprintf(r.extractionDir, sizeof r.extractionDir, "%.*s", static_cast<int>(all - member),
                pszExtracted);
  return Fits(std::strlen(r.archiveDir) + std::strlen(r.archiveName)) &&
         Fits(std::strlen(r.extractionDir) + std::strlen(r.archiveName));
}

}  // namespace

ULONG CallEditor(PCSZ pszPath) {
  // Argument block: the editor's name, NUL, the path quoted, NUL NUL.
  std::string args = std::string(szEditorName) + '\0' + CmdQuote(pszPath) + '\0' + '\0';
  CHAR failedModule[CCHMAXPATH] = "";
  RESULTCODES res{};
  APIRET rc = DosExecPgm(failedModule, sizeof failedModule, EXEC_ASYNCRESULT, args.c_str(), nullptr,
                         &res, szEditorName);
  // An editor that cannot start is said as such, not taken for one that
  // ended normally.
  if (rc != NO_ERROR) return rc;
  PID ended = 0;
  rc = DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &ended, res.codeTerminate);
  if (rc != NO_ERROR) return rc;
  return res.codeTerminate != TC_EXIT ? 128 + res.codeResult : res.codeResult;
}

BOOL WriteBackMember(const EditRequest& r) {
  std::lock_guard lock(WriteBackLock());
  const std::string home = std::string(r.archiveDir) + r.archiveName;
  const std::string inside = std::string(r.extractionDir) + r.archiveName;
  // The marker first: from the moment the archive leaves home, whatever
  // ends the program, the next start finds its way back.
  if (CopyFileNameTo(r.dialog, home.c_str(), r.extractionDir) != 0) return TRUE;
  APIRET rc = MoveFile(home.c_str(), inside.c_str(), 0, 0, 0);
  if (rc != NO_ERROR) {
    ReportWithCode(r.dialog, kMsgArchiveNotMoved, rc);
    RemoveNameToFile(r.dialog, r.extractionDir);
    return TRUE;  // it never left home
  }
  ReportFreshen(r.dialog, FreshenFileinZip(r.dialog, inside.c_str(), r.memberPath, r.extractionDir),
                home);
  rc = MoveFile(inside.c_str(), home.c_str(), 0, 0, 0);
  if (rc != NO_ERROR) {
    ReportArchiveKept(r.dialog, rc, inside);
    return FALSE;
  }
  RemoveNameToFile(r.dialog, r.extractionDir);
  return TRUE;
}

void DoEditThread(void* pRequest) {
  try {
    auto* shared = static_cast<EditRequest*>(pRequest);
    EditRequest r = *shared;
    shared->started = 0;  // the caller's request goes from here on
    HAB hab = WinInitialize(0);
    const bool member = r.plainPath[0] == '\0';
    ULONG result = CallEditor(member ? r.extractedPath : r.plainPath);
    if (result != 0)
      BoxWithCode(kMsgEditorResult, result);
    else if (member)
      WriteBackMember(r);
    if (member) --openMemberEdits;
    WinTerminate(hab);
  } catch (...) {
    // Nothing leaves a thread body.
  }
}

LONG EditFile(HWND hwndDialog, PCSZ pszRowPath, PCSZ pszExtracted) {
  EditRequest r{};
  r.dialog = hwndDialog;
  const bool member = pszExtracted && pszExtracted[0];
  if (member) {
    if (!DescribeMember(r, pszRowPath, pszExtracted)) {
      BoxWithCode(kMsgArchiveNotMoved, ERROR_FILENAME_EXCED_RANGE);
      return 1;
    }
  } else {
    std::snprintf(r.plainPath, sizeof r.plainPath, "%s", pszRowPath);
  }
  r.started = 1;
  if (member) ++openMemberEdits;
  if (_beginthread(DoEditThread, nullptr, kEditStack, &r) <= 0) {
    if (member) --openMemberEdits;
    BoxWithCode(kMsgEditorResult, ERROR_NOT_ENOUGH_MEMORY);
    return 1;
  }
  while (r.started) DosSleep(kStartWaitMs);
  return 0;
}

void EditSelectedRows(HWND hwndDialog, BOOL fSearchRunning) {
  ForEachSelectedRow(hwndDialog, fSearchRunning, [hwndDialog](PCSZ path, PCSZ extracted) {
    // A member whose extraction failed has no copy to edit (the extraction
    // said why); its row path is no file either.
    if (extracted[0] || FileExists(path)) EditFile(hwndDialog, path, extracted);
    return true;
  });
}

LONG OpenMemberEdits() { return openMemberEdits.load(); }

BOOL MayEndWithOpenEdits(HWND hwndOwner) {
  if (OpenMemberEdits() <= 0) return TRUE;
  return ActionMessageBox(HWND_DESKTOP, hwndOwner, GetMsgString(kMsgEndWithOpenEdits),
                          kProgramTitle, 0, MB_YESNO | MB_WARNING | MB_DEFBUTTON2) == MBID_YES;
}
