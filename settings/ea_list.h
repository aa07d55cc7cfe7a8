// The list of extended-attribute names offered by list 502, kept in the
// text file "DvxfndEA.txt" of the program directory, and the environment
// names offered by box 529.
#pragma once

#include <os2.h>

constexpr PCSZ kEaListFileName = "DvxfndEA.txt";
constexpr ULONG kEaNameRead = 127;  // a longer line gives one name per 127 characters

// Fills the list (text 1112 first, then every line that is no comment,
// sorted); 1 when the whole file was read, 0 on an open, read or close
// failure (the names read so far stay).
ULONG ReadList(PCSZ path, HWND hwndList);
// Writes the five header lines and the list's names in list order, leaving
// out the list's own " (" entries; 1 on success.
ULONG WriteList(PCSZ path, HWND hwndList);
// Inserts "%NAME%" into box 529 for each "NAME=value" of env (ending with a
// null pointer) whose value begins with a drive letter and colon, then
// "%LIBPATH%". Returns 0.
ULONG GetEnvPaths(PCSZ const* env, HWND hwndDialog);
