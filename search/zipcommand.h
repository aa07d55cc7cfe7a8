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
