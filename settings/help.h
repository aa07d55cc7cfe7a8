// Online help: finding the help file of the language (program directory,
// then the HELP path, then the English one), the help instance of the main
// frame, and help requests.
#pragma once

#include <os2.h>

constexpr ULONG UM_HELPFILEMISSING = 9010;  // to the client: the language's help is missing
constexpr ULONG kHelpFileNameSize = 13;     // "DvxfndXX.hlp" and its terminator
constexpr ULONG kEnvStringSize = CCHMAXPATH;

// "dvxfnden.HLP" with characters 7 and 8 replaced by code. The 8th becomes
// 'H' for the code "Z1" at start-up, or for any code beginning with 'Z' at
// a language switch (the two variants of the Chinese help file).
void MakeHelpFileName(PSZ pszName, PCSZ code, BOOL fAtStartup);

void InitHelp(HWND hwndFrame, PCSZ pszHelpFileName);
void ShowHelp(ULONG msg, MPARAM mp1, MPARAM mp2);
void DestroyHelp();

// Elements of a ';'-separated list: parsefirst starts on a list, parsenext
// goes on; both return the next element (in envstring) or null at the end.
// Elements longer than envstring are cut to it.
extern CHAR envstring[kEnvStringSize];
PSZ parsefirst(PCSZ pszList);
PSZ parsenext();
