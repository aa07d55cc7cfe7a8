// install.exe: the frame "Install" whose client hosts the wizard dialog 503;
// the install source is the directory of the program's own path.
#include "install.h"

#include <os2.h>

#include <cstdio>
#include <cstring>

#include "install_ids.h"

int main(int argc, char* argv[]) {
  hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  WinRegisterClass(hab, "Install", ClientWndProc, CS_SIZEREDRAW, 0);
  ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_DLGBORDER | FCF_TASKLIST | FCF_ICON;
  hwndFrame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "Install", "Install ver 1.5", 0, 0,
                                 PTR_FRAME, &hwndClient);
  if (hwndFrame == 0) {
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Could not create window", "Install", 0,
                  MB_OK | MB_CRITICAL);
    return 1;
  }
  const char* self = argc > 0 ? argv[0] : "";
  const char* slash = std::strrchr(self, '\\');
  std::snprintf(ProgramLocationPath, sizeof ProgramLocationPath, "%.*s",
                slash != nullptr ? static_cast<int>(slash - self + 1) : 0, self);
  MapDrives();
  hwndDlg = WinLoadDlg(hwndClient, hwndFrame, DlgProc, 0, DLG_WIZARD, nullptr);
  QMSG qmsg;
  while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
  CloseLog();
  WinDestroyWindow(hwndFrame);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return 0;
}
