// The install program's texts: its six string tables (English id + 100 per
// language), the internal-error exit when a text is missing, and the English
// texts of system error codes.
#include <os2.h>

#include <cstdio>
#include <cstdlib>

#include "install.h"

namespace {

CHAR szShared[kMsgSize];

// Codes with a text, in the order of their ids from 2290; 2354 is empty.
constexpr USHORT kErrorCodes[] = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 15, 16,  17,  19,  20,  21,  22, 23, 24,
    25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 50, 51, 52,  53,  54,  55,  56,  57, 58, 59,
    60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 80, 108, 109, 110, 112, 206, 231};

ULONG ErrorTextId(APIRET rc) {
  if (rc == 300) return 2355;
  if (rc == 301) return 2356;
  for (ULONG i = 0; i < sizeof kErrorCodes / sizeof kErrorCodes[0]; ++i)
    if (kErrorCodes[i] == rc) return 2290 + i;
  return 0;
}

}  // namespace

void InstallExit(int code) {
  CloseLog();
  std::exit(code);
}

PSZ GetMsgString(ULONG id) {
  ULONG idLang = id + 100 * static_cast<ULONG>(Language);
  LONG n = WinLoadString(hab, 0, idLang, sizeof szShared, szShared);
  if (n <= 0 || n >= static_cast<LONG>(sizeof szShared) - 1) msgerror(idLang);
  return szShared;
}

void GetString(ULONG id, ULONG cbBuffer, PSZ pszBuffer) {
  ULONG idLang = id + 100 * static_cast<ULONG>(Language);
  LONG n = WinLoadString(hab, 0, idLang, static_cast<LONG>(cbBuffer), pszBuffer);
  // A text that fills the buffer may have been cut: refused, not shown cut.
  if (n <= 0 || n >= static_cast<LONG>(cbBuffer) - 1) msgerror(idLang);
}

void msgerror(ULONG id) {
  CHAR szWhat[40] = "", szWhy[80] = "", sz[kMsgSize];
  WinLoadString(hab, 0, 1002, sizeof szWhat, szWhat);
  WinLoadString(hab, 0, 1003, sizeof szWhy, szWhy);
  std::snprintf(sz, sizeof sz, "%s %lu, %s", szWhat, static_cast<unsigned long>(id), szWhy);
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, sz, "Install", 0, MB_OK | MB_WARNING | MB_MOVEABLE);
  InstallExit(1);
}

void ErrorCodeAsText(PSZ pszBuffer, ULONG cbBuffer, APIRET rc) {
  if (cbBuffer == 0) return;
  pszBuffer[0] = '\0';
  ULONG id = ErrorTextId(rc);
  if (id != 0 && WinLoadString(hab, 0, id, static_cast<LONG>(cbBuffer), pszBuffer) > 0) return;
  std::snprintf(pszBuffer, cbBuffer, "%s %lu", "System error", static_cast<unsigned long>(rc));
}
