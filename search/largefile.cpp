/*
 * Binds the large-file library only if the kernel's minor version passes the test, and leaves the
 * outcome in lfsupport and two entry pointers, which SearchFileOpen checks.
 */
#include "search/largefile.h"

#include "search/search_state.h"

HMODULE dllhmod = 0;
PFN_LFILEOPEN MyLFileOpen = nullptr;
PFN_LFILRW MyLFilRW = nullptr;

ULONG QueryLargeFileKernel() {
  ULONG values[QSV_MAX - QSV_VERSION_MAJOR + 1] = {};
  if (DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_MAX, values, sizeof values) != NO_ERROR) return 0;
  return values[QSV_VERSION_MINOR - QSV_VERSION_MAJOR] == 45 ? 1 : 0;
}

APIRET BindLargeFileLibrary(PCSZ module, PULONG failedStep) {
  *failedStep = 0;
  lfsupport = QueryLargeFileKernel();
  if (!lfsupport) return NO_ERROR;
  CHAR failure[CCHMAXPATH] = "";
  APIRET rc = DosLoadModule(failure, sizeof failure - 1, module, &dllhmod);
  if (rc != NO_ERROR) {
    lfsupport = 0;
    dllhmod = 0;
    *failedStep = 1;
    return rc;
  }
  PFN open = nullptr, rw = nullptr;
  APIRET rc1 = DosQueryProcAddr(dllhmod, 0, "MyLFileOpen", &open);
  APIRET rc2 = DosQueryProcAddr(dllhmod, 0, "MyLFilRW", &rw);
  if (rc1 != NO_ERROR || rc2 != NO_ERROR) {
    // The module stays loaded here with its handle in dllhmod, so FreeLargeFileLibrary still has
    // to release it.
    lfsupport = 0;
    *failedStep = 2;
    return rc1 != NO_ERROR ? rc1 : rc2;
  }
  MyLFileOpen = reinterpret_cast<PFN_LFILEOPEN>(open);
  MyLFilRW = reinterpret_cast<PFN_LFILRW>(rw);
  return NO_ERROR;
}

void FreeLargeFileLibrary() {
  // Flag and pointers are cleared before the module goes, so that a later SearchFileOpen falls
  // back to LFileOpen instead of calling into unloaded code.
  lfsupport = 0;
  MyLFileOpen = nullptr;
  MyLFilRW = nullptr;
  if (dllhmod) DosFreeModule(dllhmod);
  dllhmod = 0;
}
