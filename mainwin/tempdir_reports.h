// How the temporary-directory clean-up tells the user what it did. The
// program's message boxes unless a test replaces them.
#pragma once

#include <os2.h>

struct TempDirReportHooks {
  void (*movedBack)(PCSZ pszHomePath);                            // dialog 302, text 1074
  void (*moveBackFailed)(PCSZ pszSource, APIRET rc);              // text 1074 and the source
  void (*moveFailed)(PCSZ pszOld, APIRET rc);                     // text 1069 with the error
  void (*tempDirFailed)(HWND hwndOwner, PCSZ pszDir, APIRET rc);  // text 1032, then ends
};
extern TempDirReportHooks TempDirReports;
