// Lfaccess: opens through the 64-bit open. The library keeps no state; every
// call is one or two opens, and every failure is reported only through the
// code. Handle 0 means "no file" to the program, so a successful open that
// yields 0 is repeated and the 0 stays taken.
#include <os2.h>

#define LFACCESS_EXPORT extern "C" __attribute__((visibility("default")))

LFACCESS_EXPORT HFILE MyLFileOpen(PCSZ name, PULONG rc);
LFACCESS_EXPORT HFILE MyLFilRW(PCSZ name, PULONG rc, ULONG replace);

namespace {

constexpr ULONG kReadMode = OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY;
constexpr ULONG kWriteMode = OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READWRITE;

APIRET OpenL(PCSZ name, HFILE& hf, ULONG flags, ULONG mode) {
  ULONG action = 0;
  hf = 0;
  return DosOpenL(name, &hf, &action, 0, FILE_NORMAL, flags, mode, nullptr);
}

}  // namespace

HFILE MyLFileOpen(PCSZ name, PULONG rc) {
  const ULONG flags = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
  HFILE hf = 0;
  APIRET code = OpenL(name, hf, flags, kReadMode);
  if (code == NO_ERROR && hf == 0) code = OpenL(name, hf, flags, kReadMode);
  if (code != NO_ERROR) hf = 0;
  *rc = code;
  return hf;
}

HFILE MyLFilRW(PCSZ name, PULONG rc, ULONG replace) {
  HFILE hf = 0;
  APIRET code;
  if (replace) {
    code = OpenL(name, hf, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS, kWriteMode);
    if (code == NO_ERROR && hf == 0)
      code = OpenL(name, hf, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS, kWriteMode);
  } else {
    // The name is looked up as it stands: a listing would take '?' and '*'
    // as wildcards and find another file.
    FILESTATUS3 fs{};
    code = DosQueryPathInfo(name, FIL_STANDARD, &fs, sizeof fs);
    if (code == NO_ERROR) {
      code = ERROR_ACCESS_DENIED;  // an existing target, also a directory
    } else if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES) {
      code = OpenL(name, hf, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS, kWriteMode);
    }
  }
  if (code != NO_ERROR) hf = 0;
  *rc = code;
  return hf;
}
