// The batch file of the execute mode: created, written line by line with
// CR LF line ends, closed and run through the command processor.
#include "actions/batch_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "actions/actions.h"
#include "actions/shell.h"
#include "search/instance_tempdir.h"
#include "search/zipcommand.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"

namespace {

constexpr ULONG kCreateFailedText = 1049;
constexpr ULONG kWriteFailedText = 1091;
constexpr ULONG kCloseFailedText = 1093;
constexpr ULONG kErrorStyle = 0x40;
constexpr char kBatchName[] = "DvxfndX.cmd";

// One batch file at a time: the one execute walk's.
HFILE BatchFile = 0;
bool batchOpen = false;
CHAR batchPath[CCHMAXPATH] = "";

void Report(HWND hwndOwner, PCSZ format, ULONG textId) {
  CHAR text[kMsgStringSize + CCHMAXPATH + 4];
  std::snprintf(text, sizeof text, format, GetMsgString(textId), BatchFileName());
  ActionMessageBox(HWND_DESKTOP, hwndOwner, text, kProgramTitle, 0, kErrorStyle);
}

}  // namespace

PCSZ BatchFileName() {
  PCSZ own = InstanceTempDir();
  std::string dir =
      own[0] ? own : std::string(NameTempDir, strnlen(NameTempDir, sizeof NameTempDir));
  // The settings may leave a trailing backslash, which must not double.
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  dir += kBatchName;
  // A path that does not fit is no path: a cut one would name another file.
  if (dir.size() >= sizeof batchPath) {
    batchPath[0] = '\0';
  } else {
    std::memcpy(batchPath, dir.c_str(), dir.size() + 1);
  }
  return batchPath;
}

ULONG CreateBatchFile(HWND hwndOwner) {
  AbandonBatchFile();
  PCSZ path = BatchFileName();
  ULONG action = 0;
  APIRET rc = path[0] ? DosOpen(path, &BatchFile, &action, 0, FILE_ARCHIVED,
                                OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                                OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, nullptr)
                      : ERROR_FILENAME_EXCED_RANGE;
  if (rc != NO_ERROR) {
    Report(hwndOwner, "%s %s", kCreateFailedText);
    return 0;
  }
  batchOpen = true;
  return 1;
}

ULONG WriteLineBatchFile(HWND hwndOwner, PCSZ pszCommand) {
  if (!batchOpen) {
    BatchError(hwndOwner);
    return 0;
  }
  // Every piece between line feeds is a line; a trailing line feed gives
  // an empty last line, as the template asked for.
  std::string lines;
  for (PCSZ p = pszCommand ? pszCommand : "";; ++p) {
    if (*p == '\n' || *p == '\0') lines += "\r\n";
    if (*p == '\0') break;
    if (*p != '\n') lines += *p;
  }
  ULONG written = 0;
  APIRET rc = DosWrite(BatchFile, lines.data(), static_cast<ULONG>(lines.size()), &written);
  if (rc != NO_ERROR || written != lines.size()) {
    // A file with a line missing or cut must never run: it is given up.
    AbandonBatchFile();
    BatchError(hwndOwner);
    return 0;
  }
  return 1;
}

ULONG CloseBatchFile(HWND hwndOwner) {
  APIRET rc = batchOpen ? DosClose(BatchFile) : ERROR_INVALID_HANDLE;
  batchOpen = false;
  BatchFile = 0;
  if (rc != NO_ERROR) {
    Report(hwndOwner, "%s :%s", kCloseFailedText);
    return 0;
  }
  return 1;
}

void AbandonBatchFile() {
  if (batchOpen) DosClose(BatchFile);
  batchOpen = false;
  BatchFile = 0;
}

ULONG ExecuteBatchFile(USHORT fClose) {
  // The path is quoted: the temporary directory may hold blanks or any
  // other character of a name.
  std::string command = CmdQuote(BatchFileName());
  return ExecuteShell(command.c_str(), fClose) == 0 ? 1 : 0;
}

void BatchError(HWND hwndOwner) { Report(hwndOwner, "%s :%s", kWriteFailedText); }
