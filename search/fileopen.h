// Opening a file for reading the way the search reads files, and the last
// file error that the opens leave behind.
#pragma once

#include <os2.h>

// An existing file, read-only, others may not write. 0 on failure (the code
// goes to LSetLastFileError). The platform never hands out handle 0, but a
// 0 from a successful open is opened again so 0 keeps meaning "no file".
HFILE LFileOpen(PCSZ path);
APIRET LFileClose(HFILE hf);
APIRET LSetLastFileError(APIRET rc);
APIRET LGetLastFileError();
// Through the large-file library while lfsupport is set, else LFileOpen.
HFILE SearchFileOpen(PCSZ path);
