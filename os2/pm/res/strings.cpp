// WinLoadString and WinLoadMessage: texts of a module's string and message
// tables, copied into the caller's buffer.
#include <os2.h>

#if __has_include(<os2win.h>)
#include <os2win.h>
#else
// The presentation manager's header is not there yet: the anchor block is a
// plain handle, as it will be there.
typedef ULONG HAB;
extern "C" {
LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
LONG WinLoadMessage(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
}
#endif

#include "decode.h"

namespace {

LONG LoadText(HMODULE hmod, ULONG type, ULONG id, LONG cchMax, PSZ buffer) {
  if (cchMax < 1 || buffer == nullptr) return 0;
  buffer[0] = '\0';
  ULONG size = 0;
  PVOID data = nullptr;
  if (DosQueryResourceSize(hmod, type, id, &size) != NO_ERROR || size == 0) return 0;
  if (DosGetResource(hmod, type, id, &data) != NO_ERROR) return 0;
  // The compiled text carries a NUL after its bytes.
  LONG n = os2res::CopyText(static_cast<const char*>(data), size - 1, cchMax, buffer);
  DosFreeResource(data);
  return n;
}

}  // namespace

extern "C" LONG WinLoadString(HAB, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer) {
  return LoadText(hmod, RT_STRING, id, cchMax, pchBuffer);
}

extern "C" LONG WinLoadMessage(HAB, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer) {
  return LoadText(hmod, RT_MESSAGE, id, cchMax, pchBuffer);
}
