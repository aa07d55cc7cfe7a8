// The install log Delvix.log in the destination: one line per step and per
// decision of the user, each ended by CR LF, under a dated header line.
#include <os2.h>

#include <cstdio>
#include <string>

#include "install.h"

namespace {

HFILE loghandle = 0;
BOOL loghandlevalid = FALSE;
constexpr size_t kMaxLogText = 509;

}  // namespace

int OpenLog(PCSZ pszName) {
  CloseLog();
  ULONG action = 0;
  APIRET rc = DosOpen(
      pszName, &loghandle, &action, 1, FILE_ARCHIVED,
      OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT | OPEN_FLAGS_FAIL_ON_ERROR,
      nullptr);
  if (rc != NO_ERROR) {
    CHAR szWhat[kMsgSize], szWhy[kMsgSize], sz[3 * kMsgSize + kPathSize];
    GetString(1048, sizeof szWhat, szWhat);
    ErrorCodeAsText(szWhy, sizeof szWhy, rc);
    std::snprintf(sz, sizeof sz, "%s : '%s' \r\n %s!", szWhat, pszName, szWhy);
    MyMessageRoutine(HWND_DESKTOP, hwndClient, sz, "Install", MB_OK | MB_ERROR);
    return 1;
  }
  loghandlevalid = TRUE;
  DATETIME dt{};
  DosGetDateTime(&dt);
  CHAR sz[80];
  std::snprintf(sz, sizeof sz, "Delvix Install Log %02u/%02u/%02u %02u:%02u:%02u ", dt.month,
                dt.day, dt.year % 100, dt.hours, dt.minutes, dt.seconds);
  WriteLog(sz);
  return 0;
}

int WriteLog(const std::string& text) {
  if (!loghandlevalid) return 0;
  // Longer texts are cut on purpose: a log line stays one line of bounded size.
  std::string line = text.substr(0, kMaxLogText) + "\r\n";
  ULONG written = 0;
  DosWrite(loghandle, line.data(), static_cast<ULONG>(line.size()), &written);
  return 0;
}

void CloseLog() {
  if (!loghandlevalid) return;
  DosClose(loghandle);
  loghandlevalid = FALSE;
}
