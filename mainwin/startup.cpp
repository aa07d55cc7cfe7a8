// Start-up helpers of main that decide things from the system: the program
// directory, the trash can, the environment's path lists and the large-file
// library.
#include <cstdio>
#include <cstring>
#include <vector>

#include "drives/drives.h"
#include "mainwin/mainwin.h"
#include "search/fileopen.h"
#include "search/largefile.h"
#include "search/search_state.h"
#include "settings/ea_list.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"
#include "syslevel/syslevel.h"

namespace {
constexpr ULONG kMsgNoLargeFileLibrary = 1041;
constexpr ULONG kMsgLargeFileEntries = 1042;
constexpr ULONG kLevelSize = 7;
}  // namespace

void SetProgramLocationPath(PCSZ pszProgram, PSZ pszLocation, ULONG cbLocation) {
  if (cbLocation == 0) return;
  pszLocation[0] = '\0';
  const char* slash = pszProgram ? std::strrchr(pszProgram, '\\') : nullptr;
  if (!slash) return;
  // A directory longer than the buffer is cut to it (never past it).
  size_t length = static_cast<size_t>(slash - pszProgram) + 1;
  if (length >= cbLocation) length = cbLocation - 1;
  std::memcpy(pszLocation, pszProgram, length);
  pszLocation[length] = '\0';
}

ULONG QueryTrashCanPresent() {
  ULONG present = WinQueryObject("<XWP_TRASHCAN>") ? 1 : 0;
  CHAR path[] = "x:\\OS2\\install\\SYSLEVEL.ECS";
  path[0] = GetBootDrive();
  HFILE hf = LFileOpen(path);
  if (!hf) return 0;
  CHAR level[kLevelSize] = "";
  ULONG actual = 0;
  LvlQueryLevelFileData(hf, QLD_MAJOR_VERSION, level, sizeof level, &actual);
  LFileClose(hf);
  // From system level 2 on the desktop's own delete is not the trash can's.
  if (level[0] > '1') present = 0;
  return present;
}

void ListEnvironmentPathNames(HWND hwndDialog) {
  // The process environment in the form the program reads values in: host
  // paths appear as drive paths, so a host path list qualifies as well.
  PTIB tib = nullptr;
  PPIB pib = nullptr;
  std::vector<PCSZ> strings;
  if (DosGetInfoBlocks(&tib, &pib) == NO_ERROR && pib && pib->pib_pchenv)
    for (PCSZ s = pib->pib_pchenv; *s; s += std::strlen(s) + 1) strings.push_back(s);
  strings.push_back(nullptr);
  GetEnvPaths(strings.data(), hwndDialog);
}

void LoadLargeFileSupport() {
  if (!lfsupport) return;
  CHAR failure[CCHMAXPATH] = "";
  APIRET rc = DosLoadModule(failure, sizeof failure - 1, "Lfaccess", &dllhmod);
  CHAR text[kMsgStringSize * 2];
  if (rc != NO_ERROR) {
    dllhmod = 0;
    lfsupport = 0;
    CHAR codeText[kMsgStringSize];
    ErrorCodeAsText(codeText, rc);
    std::snprintf(text, sizeof text, "%s (%i) '%s'", GetMsgString(kMsgNoLargeFileLibrary),
                  static_cast<int>(rc), codeText);
    MyMessageRoutine(HWND_DESKTOP, hwndClient, text, kProgramTitle, 0, MB_OK | MB_ERROR);
    return;
  }
  PFN open = nullptr, rw = nullptr;
  APIRET rc1 = DosQueryProcAddr(dllhmod, 0, "MyLFileOpen", &open);
  APIRET rc2 = DosQueryProcAddr(dllhmod, 0, "MyLFilRW", &rw);
  if (rc1 != NO_ERROR || rc2 != NO_ERROR) {
    lfsupport = 0;
    std::snprintf(text, sizeof text, "%s rc= (%i) rc1=(%i)", GetMsgString(kMsgLargeFileEntries),
                  static_cast<int>(rc1), static_cast<int>(rc2));
    MyMessageRoutine(HWND_DESKTOP, HWND_DESKTOP, text, kProgramTitle, 0, MB_OK | MB_ERROR);
    return;
  }
  MyLFileOpen = reinterpret_cast<PFN_LFILEOPEN>(open);
  MyLFilRW = reinterpret_cast<PFN_LFILRW>(rw);
}
