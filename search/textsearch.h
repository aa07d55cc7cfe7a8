// Does a file contain SearchText? Byte-exact, or without regard to case:
// ASCII letters fold, and characters of 128 and above fold through the
// platform's code page (UTF-8), so "Ä" finds "ä". Invalid UTF-8 bytes compare
// exactly.
#pragma once

#include <os2.h>

// 1 when the file contains SearchText; 0 when not, when it cannot be opened
// or read, and when CancelFlag is set before the text was found.
LONG TextInFile(PCSZ path, LONG ignoreCase);
// Upper case of one character: below 128 only a-z change; from 128 on the
// character is a code point folded with WinUpperChar (code page 0 = current).
ULONG ToUpperCase(ULONG c, ULONG codePage);
