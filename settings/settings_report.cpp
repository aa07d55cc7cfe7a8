/*
 * Defaults behind the message and signal hooks, usable before anything replaces them.
 */
#include "settings/settings_report.h"

#include <cstdio>

void DefaultSettingsMessage(LHANDLE, ULONG idMsg, PCSZ pszFile, APIRET rc, ULONG) {
  // The owner and style are dropped; a null file name prints empty.
  std::fprintf(stderr, "Delvix: message %u %s (return code %u)\n", static_cast<unsigned>(idMsg),
               pszFile != nullptr ? pszFile : "", static_cast<unsigned>(rc));
}

void DefaultSettingsSignal(ULONG frequency, ULONG duration) { DosBeep(frequency, duration); }

SettingsMessageFn SettingsMessage = DefaultSettingsMessage;
SettingsSignalFn SettingsSignal = DefaultSettingsSignal;
