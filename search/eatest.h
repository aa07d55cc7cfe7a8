// Extended-attribute presence tests and the opener they share.
#pragma once

#include <os2.h>

// 1 when the file has an extended attribute of exactly that name (any, for an
// empty name), else 0, also on every failure. *rc gets the last platform code.
LONG IsEAinFilePresent(PULONG rc, ULONG large, PCSZ path, PCSZ name);
// 1 when the file has at least one extended attribute. A non-zero *hf is an
// open file that is examined and left open; else the file is opened by path.
LONG IsEAPresent(PHFILE hf, PULONG rc, ULONG large, PCSZ path);
// Opens an existing file read-only (others may read and write). On failure it
// asks the search receiver to show the error and returns the code. *size (if
// given) gets the 32-bit size.
APIRET OpenFileInput(PCSZ path, PHFILE hf, PULONG size);
// The path shortened for display to at most limit characters.
void shortname(PSZ dest, PCSZ path, ULONG limit);
// The last path component into work (at most CCHMAXPATH bytes).
void getfilename(PSZ work, PCSZ path);
// Posts text to the search receiver with UM_ERRORTEXT and waits until it has
// answered (TrigErr). Without a receiver it does nothing.
void AskSearchReceiver(PCSZ text);
