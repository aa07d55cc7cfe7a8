// Command windows through DosStartSession.
#include "actions/shell.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "actions/actions.h"
#include "settings/lang_text.h"

namespace {

// Opens a command window by building a title and a CMD.EXE argument string and passing both to
// DosStartSession as an independent foreground session. An overlong command skips the start and
// joins a failed start on one path: a line on standard output, then a message box whose text
// depends on the cause.
constexpr ULONG kWindowTitleText = 1103;
constexpr ULONG kClosesText = 1104;
constexpr ULONG kNoTerminalText = 3500;
constexpr ULONG kTooLongText = 3501;
constexpr size_t kInputsLimit = 519;
constexpr size_t kTitleLimit = 66;
constexpr ULONG kErrorStyle = 0x40;

}  // namespace

ULONG ExecuteShell(PCSZ pszCommand, USHORT fClose) {
  std::string title = std::string("Delvix") + GetMsgString(kWindowTitleText);
  if (fClose) title += GetMsgString(kClosesText);
  // A title may be cut (at a character boundary), a command never.
  if (title.size() > kTitleLimit) {
    // Steps back while the first byte to be cut is a UTF-8 continuation byte. A two-byte character
    // at bytes 65 and 66 is dropped whole, leaving 65 bytes.
    size_t at = kTitleLimit;
    while (at > 0 && (static_cast<unsigned char>(title[at]) & 0xC0) == 0x80) --at;
    title.resize(at);
  }
  std::string inputs = std::string(fClose ? "/C " : "/K ") + pszCommand;
  // The limit counts bytes and includes the three of the switch, so the command itself may have
  // 516.
  const bool tooLong = inputs.size() > kInputsLimit;
  // Preset so that the overlong case, which never calls DosStartSession, still has a code to print
  // below.
  APIRET rc = ERROR_FILENAME_EXCED_RANGE;
  if (!tooLong) {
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
  ULONG text = tooLong ? kTooLongText : kNoTerminalText;
  ActionMessageBox(HWND_DESKTOP, HWND_DESKTOP, GetMsgString(text), "Delvix", 0, kErrorStyle);
  return 1;
}
