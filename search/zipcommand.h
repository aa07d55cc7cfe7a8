// Command lines for unzip through the command processor. Every path and
// member name placed into a line goes through CmdQuote, so that no character
// of a name (quotes, &, >, %, line ends) can change what the line does.
#pragma once

#include <os2.h>

#include <string>
#include <string_view>

// The text in double quotes with every double quote doubled: the command
// processor reads it back as exactly one argument holding exactly the text.
std::string CmdQuote(std::string_view text);

// Runs "cmd.exe /C tail" with the layer's argument block ("cmd.exe" NUL
// " /C " tail NUL NUL). execFlag is EXEC_SYNC or EXEC_ASYNCRESULT; for the
// latter the process id is in res->codeTerminate.
APIRET RunCmd(const std::string& tail, ULONG execFlag, PRESULTCODES res);

// Starts "cmd.exe /C tail" asynchronously and waits for it, polling quickly
// at first (most runs take milliseconds) and then every 100 ms. While it
// runs, a cancel (CancelFlag) ends its whole process tree. Returns FALSE
// when cancelled; else *code is the result (128 + N when signal N ended it,
// the platform's code when the process was lost to us). *startRc is the
// code of the start (then FALSE is returned as well).
BOOL RunCmdUntilCancel(const std::string& tail, APIRET* startRc, ULONG* code);

// Ends the process trees of every command still running through
// RunCmdUntilCancel: for the forced end of search threads, which would
// otherwise leave their children behind.
void EndRunningCommands();
