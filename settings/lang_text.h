// Texts of the language module by number, and the ways the program reports
// errors with them. A text that is missing, or that does not fit the
// caller's buffer, ends the program through msgerror: the module does not
// match the program.
#pragma once

#include <os2.h>

// Size of the shared text buffers and of the buffer ErrorCodeAsText fills.
constexpr ULONG kMsgStringSize = 256;

// String id of the language module into pszBuffer (cbBuffer bytes).
void GetString(ULONG id, ULONG cbBuffer, PSZ pszBuffer);
// String id in a shared 256-byte buffer that the next call overwrites.
PSZ GetMsgString(ULONG id);
// GetMsgString without the mnemonic marks: each '~' is removed, of "~~"
// only the first. A second shared buffer.
PSZ GetMsgStringNoTilde(ULONG id);

// Reports that string id is missing or too long, then ends the process.
[[noreturn]] void msgerror(ULONG id);

// "message\r\n'name'\r\nError code (rc) = 'text of rc'" in the message box.
void ErrorMessage(HWND hwndOwner, PCSZ pszMessage, PCSZ pszName, APIRET rc, ULONG flStyle);
// The text of a platform return code into pszBuffer (kMsgStringSize bytes).
void ErrorCodeAsText(PSZ pszBuffer, APIRET rc);
// The message id that holds the text of rc; 0 when rc has none.
ULONG ErrorCodeTextId(APIRET rc);

// Ends the program after the "cannot continue" message.
[[noreturn]] void Abort(HWND hwndOwner);
// Ends the program after an internal error message with its number.
[[noreturn]] void AbortErr(HWND hwndOwner, ULONG code);

// Routes the settings file's messages to the program's message box.
void RouteSettingsMessages();
