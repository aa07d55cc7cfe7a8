// Binding of the large-file library Lfaccess at run time. Only a kernel of
// minor version 45 gets it; elsewhere the plain opens are used.
#pragma once

#include <os2.h>

typedef HFILE (*PFN_LFILEOPEN)(PCSZ name, PULONG rc);
typedef HFILE (*PFN_LFILRW)(PCSZ name, PULONG rc, ULONG replace);

extern HMODULE dllhmod;
extern PFN_LFILEOPEN MyLFileOpen;
extern PFN_LFILRW MyLFilRW;

// 1 when DosQuerySysInfo reports minor version 45, else 0.
ULONG QueryLargeFileKernel();
// Sets lfsupport when the kernel has minor version 45 and the module (by
// name, "Lfaccess" for the program) loads and exports both functions. Returns
// 0, or the failing code with lfsupport clear; *failedStep is 1 when the load
// failed and 2 when a procedure was missing, so the caller can word its message.
APIRET BindLargeFileLibrary(PCSZ module, PULONG failedStep);
void FreeLargeFileLibrary();
