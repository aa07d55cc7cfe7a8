// Command windows through DosStartSession.
#include "actions/shell.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "actions/actions.h"
#include "settings/lang_text.h"

namespace {

constexpr ULONG kWindowTitleText = 1103;
constexpr ULONG kClosesText = 1104;
constexpr ULONG kNoTerminalText = 3500;
constexpr size_t kInputsLimit = 519;
constexpr size_t kTitleLimit = 66;
constexpr ULONG kErrorStyle = 0x40;

}  // namespace

ULONG ExecuteShell(PCSZ pszCommand, USHORT fClose) {
  std::string title = std::string("Delvix") + GetMsgString(kWindowTitleText);
  if (fClose) title += GetMsgString(kClosesText);
  if (title.size() > kTitleLimit) title.resize(kTitleLimit);  // a title may be cut, a command not
  std::string inputs = std::string(fClose ? "/C " : "/K ") + pszCommand;
  APIRET rc = ERROR_FILENAME_EXCED_RANGE;
  if (inputs.size() <= kInputsLimit) {
    CHAR failedModule[256] = "";
    STARTDATA sd{};
    sd.Length = 60;
    sd.Related = SSF_RELATED_INDEPENDENT;
    sd.FgBg = SSF_FGBG_FORE;
    sd.TraceOpt = SSF_TRACEOPT_NONE;
    sd.PgmTitle = title.data();
    sd.PgmName = const_cast<PSZ>("CMD.EXE");
    sd.PgmInputs = reinterpret_cast<PBYTE>(inputs.data());
    sd.InheritOpt = SSF_INHERTOPT_SHELL;
    sd.SessionType = SSF_TYPE_WINDOWABLEVIO;
    sd.PgmControl = SSF_CONTROL_MAXIMIZE;
    sd.InitXPos = 30;
    sd.InitYPos = 40;
    sd.InitXSize = 200;
    sd.InitYSize = 140;
    sd.ObjectBuffer = failedModule;
    sd.ObjectBuffLen = sizeof failedModule;
    ULONG session = 0;
    PID pid = 0;
    rc = DosStartSession(&sd, &session, &pid);
    if (rc == NO_ERROR) return 0;
  }
  DosSleep(500);
  std::printf("DosStartSession error : return code = %u\n", static_cast<unsigned>(rc));
  std::fflush(stdout);
  // On a desktop without a working terminal the line above goes unseen.
  ActionMessageBox(HWND_DESKTOP, HWND_DESKTOP, GetMsgString(kNoTerminalText), "Delvix", 0,
                   kErrorStyle);
  return 1;
}
