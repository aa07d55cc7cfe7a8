// The layer's Unzip.dll: unzip.exe's listing and extraction run inside this
// process. Starting the command processor and unzip for every archive and
// again for every member a text search extracts costs several milliseconds
// each (bench/zip.sh measured 11 ms per run, 20 times a shell loop of
// unzip); in process a listing costs a fraction of one. Used only while the
// unzip setting names the layer's own program ("unzip" or "unzip.exe"),
// whose results the module gives unchanged; any other unzip program runs
// through the command processor as before.
#pragma once

#include <os2.h>

// TRUE when the module is bound (on first use) and the setting names the
// layer's unzip.
BOOL UnzipRunsInProcess();

// unzip -Z -l "archive" >"listingFile"; unzip's result code.
ULONG UnzipListingInProcess(PCSZ archivePath, PCSZ listingFile);

// unzip -d "directory" "archive" "member"; unzip's result code. When
// cancellable, a cancel (CancelFlag) ends it between blocks of data (80).
ULONG UnzipExtractInProcess(PCSZ directory, PCSZ archivePath, PCSZ memberPath, BOOL cancellable);
