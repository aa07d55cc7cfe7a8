// The installer's start: the frame "Install" whose client hosts the wizard
// dialog 503, the install source taken from the program's own path, and the
// message loop.
#include <os2.h>

#include <cstdio>
#include <cstring>

#include "install.h"
#include "install_ids.h"

int RunInstaller(PCSZ pszProgram) {
  Language = 0;
  Phase = 0;
  DirValid = Overwrite = SourceOnCD = CopyLauncher = ConfigDone = ConFigChanged = FALSE;
  RebootCountdown = 9;
  WinRegisterClass(hab, "Install", ClientWndProc, CS_SIZEREDRAW, 0);
  ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_DLGBORDER | FCF_TASKLIST | FCF_ICON;
  hwndFrame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "Install", "Install ver 1.5", 0, 0,
                                 PTR_FRAME, &hwndClient);
  if (hwndFrame == 0) {
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Could not create window", "Install", 0,
                  MB_OK | MB_CRITICAL);
    return 1;
  }
  // Everything to install lies beside the program; a path without a
  // backslash means the current directory.
  const char* slash = std::strrchr(pszProgram, '\\');
  std::snprintf(ProgramLocationPath, sizeof ProgramLocationPath, "%.*s",
                slash != nullptr ? static_cast<int>(slash - pszProgram + 1) : 0, pszProgram);
  MapDrives();
  hwndDlg = WinLoadDlg(hwndClient, hwndFrame, DlgProc, 0, DLG_WIZARD, nullptr);
  QMSG qmsg;
  while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
  CloseLog();
  WinDestroyWindow(hwndFrame);
  hwndFrame = hwndClient = hwndDlg = 0;
  return 0;
}
