// Environment path lists: a name field "%NAME%pattern" searches every
// directory of the variable's list in turn. Conversion of such an entry, the
// list handed out one directory at a time, and LIBPATH, which CONFIG.SYS
// holds as a statement rather than as a variable.
#pragma once

#include <os2.h>

constexpr ULONG kPathListSize = 2048;  // 2047 characters and the terminator
constexpr ULONG kEnvTextSize = 128;    // the converted entry's text: 127 characters

extern CHAR PathListBuffer[kPathListSize];
extern ULONG PathListPos;
extern CHAR PathListEntry[CCHMAXPATH];
extern CHAR LibPathCache[kPathListSize];

// "%NAME%pattern": text (kPathListSize bytes) becomes the variable's value,
// filter (kEnvTextSize bytes) the pattern, "*" alone becoming "*.*".
// 0 without a name, or when CONFIG.SYS cannot be read for %LIBPATH%.
ULONG ConvertEnvToFileNames(PSZ text, PSZ filter);
// A new list; its first entry that does not begin with ".", drive included.
PCSZ ParseFirstFileInList(PCSZ list);
// The next entry below its root ("OS2\SYSTEM", "\" for a root), its drive
// letter into drive (two bytes); the empty text at the end.
PCSZ ParseNextFileInList(PSZ drive);
// "OS2\SYSTEM" gives path "OS2" and filter "SYSTEM"; filter of CCHMAXPATH.
PCSZ MoveToFilter(PSZ path, PSZ filter);
// The value of CONFIG.SYS's LIBPATH statement into dest (kPathListSize
// bytes); -1 when the file cannot be opened, dest unchanged without one.
LONG GetLibPath(PSZ dest);
