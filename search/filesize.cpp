// The true size of a file that a 32-bit listing reports as 1 (2 GiB or more),
// taken from the file's information by path: no open, so a file the user may
// not read still gets its size.
#include "search/walker.h"

LONGLONG GetFileSizeL(PCSZ path) {
  FILESTATUS3L fs{};
  if (DosQueryPathInfo(path, FIL_STANDARDL, &fs, sizeof fs) != NO_ERROR) return FILESIZE_FAILED;
  return fs.cbFile;
}
