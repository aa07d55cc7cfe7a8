#include "search/fileopen.h"
#include "search/search_state.h"
#include "search/walker.h"

LONGLONG GetFileSizeL(PCSZ path) {
  HFILE hf = SearchFileOpen(path);
  if (hf == 0) return FILESIZE_FAILED;
  LONGLONG size = FILESIZE_FAILED;
  if (lfsupport) {
    FILESTATUS3L fs{};
    if (DosQueryFileInfo(hf, FIL_STANDARDL, &fs, sizeof fs) == NO_ERROR) size = fs.cbFile;
  } else {
    FILESTATUS3 fs{};
    if (DosQueryFileInfo(hf, FIL_STANDARD, &fs, sizeof fs) == NO_ERROR) size = fs.cbFile;
  }
  DosClose(hf);
  return size;
}
