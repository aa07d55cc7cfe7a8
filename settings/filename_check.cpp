/*
 * Scans a pattern list once and stops at the first backslash after a semicolon: "C:\a\*.c;*.h"
 * passes, "*.c;C:\*.h" fails.
 */
#include "settings/history.h"
#include "settings/settings_report.h"

ULONG CheckFilename(PCSZ text, LHANDLE hwndOwner) {
  bool afterSeparator = false;
  for (; *text != 0; ++text) {
    if (*text == ';') afterSeparator = true;
    if (*text == '\\' && afterSeparator) {
      SettingsMessage(hwndOwner, kMsgDirAfterPattern, nullptr, 0, kMsgStyleError);
      return 0;
    }
  }
  return 1;
}
