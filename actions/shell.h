// Command windows: a command run in a terminal session of its own.
#pragma once

#include <os2.h>

// Starts the command processor in a windowed session: "/C command" when
// fClose is set (the window closes when the command has ended), else
// "/K command" (it stays open). 0 when the window started, 1 when it could
// not start or the command does not fit the program inputs (519
// characters); a failure is shown in a message box.
ULONG ExecuteShell(PCSZ pszCommand, USHORT fClose);
