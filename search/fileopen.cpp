/*
 * Opens files for the search through DosOpen or, when the large-file library is bound, through its
 * entry, and turns a failure of either into handle 0 plus a stored code.
 */
#include "search/fileopen.h"

#include "search/largefile.h"
#include "search/search_state.h"

namespace {
// A single unguarded value, as its readers only want a recent code.
volatile APIRET LastFileError = NO_ERROR;
}  // namespace

APIRET LSetLastFileError(APIRET rc) {
  LastFileError = rc;
  return rc;
}
APIRET LGetLastFileError() { return LastFileError; }

HFILE LFileOpen(PCSZ path) {
  HFILE hf = 0;
  ULONG action = 0;
  const ULONG flags = OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
  const ULONG mode = OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY;
  APIRET rc = DosOpen(path, &hf, &action, 0, FILE_NORMAL, flags, mode, nullptr);
  if (rc == NO_ERROR && hf == 0)
    rc = DosOpen(path, &hf, &action, 0, FILE_NORMAL, flags, mode, nullptr);
  if (rc != NO_ERROR) {
    // A success leaves the stored code alone, so LGetLastFileError tells about an open only after
    // that open returned 0.
    LSetLastFileError(rc);
    return 0;
  }
  return hf;
}

APIRET LFileClose(HFILE hf) { return DosClose(hf); }

HFILE SearchFileOpen(PCSZ path) {
  if (!lfsupport || !MyLFileOpen) return LFileOpen(path);
  ULONG rc = NO_ERROR;
  HFILE hf = MyLFileOpen(path, &rc);
  if (rc != NO_ERROR) {
    LSetLastFileError(rc);
    return 0;
  }
  return hf;
}
