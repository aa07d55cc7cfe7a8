// How the settings code shows its messages and sounds its signal. Messages
// are language texts by id; until the language module provides the
// program's message box, a message is written to the error stream. The
// program (and tests) may point these hooks elsewhere.
#pragma once

#include <os2.h>

// Message ids the settings code shows.
constexpr ULONG kMsgIniOpenFailed = 1035;    // settings file cannot be opened for writing
constexpr ULONG kMsgIniWriteFailed = 1036;   // settings record cannot be written
constexpr ULONG kMsgIniCloseFailed = 1037;   // size cannot be set, or the file cannot be closed
constexpr ULONG kMsgIniReadClose = 1092;     // settings file cannot be closed after reading
constexpr ULONG kMsgDirAfterPattern = 1102;  // a directory in a pattern after the first ';'

constexpr ULONG kMsgStyleWarning = 0x20;
constexpr ULONG kMsgStyleError = 0x40;

// The owner is a window handle (0 for the desktop); pszFile may be null when
// the message names no file, rc is 0 when it carries no return code.
using SettingsMessageFn = void (*)(LHANDLE hwndOwner, ULONG idMsg, PCSZ pszFile, APIRET rc,
                                   ULONG flStyle);
extern SettingsMessageFn SettingsMessage;

// Sounds a tone; the default is DosBeep.
using SettingsSignalFn = void (*)(ULONG frequency, ULONG duration);
extern SettingsSignalFn SettingsSignal;

void DefaultSettingsMessage(LHANDLE hwndOwner, ULONG idMsg, PCSZ pszFile, APIRET rc, ULONG flStyle);
void DefaultSettingsSignal(ULONG frequency, ULONG duration);
