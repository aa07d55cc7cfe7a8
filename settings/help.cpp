/*
 * Finds a help file, creates the help instance from it and passes help requests on while
 * fHelpEnabled is set. InitHelp searches the program directory and then the HELP directories,
 * which it walks with parsefirst and parsenext. These two share the position p and the buffer
 * envstring, so only one list can be walked at a time. DestroyHelp has to come before another
 * InitHelp, which overwrites the instance handle without freeing it.
 */
#include "settings/help.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"
#include "settings/settings_store.h"

CHAR envstring[kEnvStringSize];

namespace {

constexpr ULONG kMsgHelpUnavailable = 1009;
constexpr ULONG kMsgHelpInitFailed = 1107;
constexpr ULONG kHelpTableId = 7000;
constexpr PCSZ kEnglishHelpFile = "DvxfndEN.hlp";

PCSZ p = nullptr;  // the rest of the list parsenext works on

// Opening the file is the test, so one that exists but cannot be opened for reading with writers
// denied counts as not found.
bool CanOpen(PCSZ path) {
  HFILE hf = 0;
  ULONG action = 0;
  APIRET rc = DosOpen(path, &hf, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY, nullptr);
  if (rc != NO_ERROR) return false;
  DosClose(hf);
  return true;
}

// The program directory, then each HELP directory. The last name tried
// stays in path either way.
bool FindHelpFile(PCSZ name, PSZ path, ULONG cbPath) {
  // No separator is put between the two parts, so ProgramLocationPath has to end with its own
  // backslash.
  std::snprintf(path, cbPath, "%s%s", ProgramLocationPath, name);
  if (CanOpen(path)) return true;
  PCSZ helpPath = nullptr;
  if (DosScanEnv("HELP", &helpPath) != NO_ERROR) return false;
  for (PSZ dir = parsefirst(helpPath); dir != nullptr; dir = parsenext()) {
    std::snprintf(path, cbPath, "%s\\%s", dir, name);
    if (CanOpen(path)) return true;
  }
  return false;
}

}  // namespace

// A missing code or one shorter than two characters leaves the English name. "DE" gives
// "dvxfndDE.HLP", which fills the 13 bytes with its terminator.
void MakeHelpFileName(PSZ pszName, PCSZ code, BOOL fAtStartup) {
  std::snprintf(pszName, kHelpFileNameSize, "%s", "dvxfnden.HLP");
  if (code == nullptr || code[0] == '\0' || code[1] == '\0') return;
  pszName[6] = code[0];
  pszName[7] = code[1];
  // "Z2" keeps its '2' at start-up but gives "dvxfndZH.HLP" at a language switch.
  bool chinese = fAtStartup ? (std::toupper(static_cast<unsigned char>(code[0])) == 'Z' &&
                               std::toupper(static_cast<unsigned char>(code[1])) == '1')
                            : std::toupper(static_cast<unsigned char>(code[0])) == 'Z';
  if (chinese) pszName[7] = 'H';
}

PSZ parsefirst(PCSZ pszList) {
  p = pszList;
  return parsenext();
}

// The returned pointer is envstring itself, so the next call overwrites the element, and the list
// must stay in place during the walk. "a;;b" gives "a", an empty element and "b", while "a;" ends
// after "a".
PSZ parsenext() {
  if (p == nullptr || *p == '\0') return nullptr;
  PCSZ end = std::strchr(p, ';');
  size_t len = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
  size_t kept = len < kEnvStringSize - 1 ? len : kEnvStringSize - 1;  // cut to the buffer
  std::memcpy(envstring, p, kept);
  envstring[kept] = '\0';
  // The step uses len and not kept, so the tail of a cut element is not taken for the next one.
  p = end != nullptr ? end + 1 : p + len;
  return envstring;
}

void InitHelp(HWND hwndFrameIn, PCSZ pszHelpFileName) {
  CHAR path[2 * CCHMAXPATH];
  if (!FindHelpFile(pszHelpFileName, path, sizeof path)) {
    WinPostMsg(hwndClient, UM_HELPFILEMISSING, 0, 0);
    // The result is not tested: path holds the last name tried even on failure, and the creation
    // below then reports the error.
    FindHelpFile(kEnglishHelpFile, path, sizeof path);
  }
  // Requests stay off until the instance is both created and associated, so each early return
  // leaves ShowHelp doing nothing.
  fHelpEnabled = FALSE;
  static CHAR title[] = "Delvix Help";
  HELPINIT init{};
  init.cb = 44;
  init.ulReturnCode = 0;
  init.pszTutorialName = nullptr;
  init.phtHelpTable = HELPTABLE_RESOURCE(kHelpTableId);
  init.hmodHelpTableModule = 0;
  init.hmodAccelActionBarModule = 0;
  init.idAccelTable = 0;
  init.idActionBar = 0;
  init.pszHelpWindowTitle = title;
  init.fShowPanelId = CMIC_HIDE_PANEL_ID;
  init.pszHelpLibraryName = path;
  hwndHelpInstance = WinCreateHelpInstance(hab, &init);
  CHAR text[2 * kMsgStringSize];
  if (hwndHelpInstance == 0 || init.ulReturnCode != 0) {
    std::snprintf(text, sizeof text, "%s\r Hini=%u, rc=%i", GetMsgString(kMsgHelpInitFailed),
                  static_cast<unsigned>(hwndHelpInstance), static_cast<int>(init.ulReturnCode));
    LangMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, kProgramTitle, 0, MB_ERROR);
    // A handle can come back together with an error code; it is destroyed here so that no
    // half-made instance stays in use.
    if (hwndHelpInstance != 0) WinDestroyHelpInstance(hwndHelpInstance);
    hwndHelpInstance = 0;
    return;
  }
  if (!WinAssociateHelpInstance(hwndHelpInstance, hwndFrameIn)) {
    std::snprintf(text, sizeof text, "%s\r Hini=%u, HFrame=%u", GetMsgString(kMsgHelpInitFailed),
                  static_cast<unsigned>(hwndHelpInstance), static_cast<unsigned>(hwndFrameIn));
    LangMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, kProgramTitle, 0, MB_ERROR);
    // The instance is kept for DestroyHelp to free, with help still disabled.
    return;
  }
  fHelpEnabled = TRUE;
}

void ShowHelp(ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (!fHelpEnabled) return;
  // The help manager answers 0 for success, so any other value brings up the message.
  if (LONGFROMMR(WinSendMsg(hwndHelpInstance, msg, mp1, mp2)) != 0)
    MyMessageRoutine(HWND_DESKTOP, HWND_DESKTOP, GetMsgString(kMsgHelpUnavailable), "", 0,
                     MB_ERROR);
}

void DestroyHelp() {
  if (hwndHelpInstance != 0) WinDestroyHelpInstance(hwndHelpInstance);
  hwndHelpInstance = 0;
  fHelpEnabled = FALSE;
}
