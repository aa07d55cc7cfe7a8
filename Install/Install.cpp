// install.exe: the installation wizard.
#include "install.h"

#include <os2.h>

// Gives the thread its PM anchor block and message queue, which RunInstaller's windows need.
int main(int argc, char* argv[]) {
  hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  int rc = RunInstaller(argc > 0 ? argv[0] : "");
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return rc;
}
