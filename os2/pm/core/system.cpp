// System values, alarms, and upper-casing through the code page (UTF-8).
#include <os2layer.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "backend.h"

namespace {

// Values for a display-less run; the backend answers with the real screen.
LONG FallbackSysValue(LONG id) {
  switch (id) {
    case SV_CXSCREEN:
      return 1024;
    case SV_CYSCREEN:
      return 768;
    case SV_CXFULLSCREEN:
      return 1024;
    case SV_CYFULLSCREEN:
      return 740;
    case SV_CXPOINTER:
    case SV_CYPOINTER:
    case SV_CXICON:
    case SV_CYICON:
      return 32;
    case SV_CXVSCROLL:
    case SV_CYHSCROLL:
      return 16;
    case SV_CYTITLEBAR:
    case SV_CYMENU:
      return 22;
    case SV_CXBORDER:
    case SV_CYBORDER:
      return 1;
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME:
    case SV_CXSIZEBORDER:
    case SV_CYSIZEBORDER:
      return 4;
    case SV_CXMINMAXBUTTON:
    case SV_CYMINMAXBUTTON:
      return 22;
    case SV_CXDBLCLK:
    case SV_CYDBLCLK:
      return 4;
    case SV_DBLCLKTIME:
      return 400;
    case SV_CMOUSEBUTTONS:
      return 3;
    case SV_ALARM:
      return 1;
    default:
      return 0;
  }
}

bool Quiet() {
  const char* q = std::getenv("DELVIX_QUIET");
  return q && std::strcmp(q, "1") == 0;
}

}  // namespace

extern "C" {

LONG WinQuerySysValue(HWND, LONG iSysValue) {
  LONG v;
  if (pm::Backend* b = pm::CurrentBackend(); b && b->SysValue(iSysValue, v)) return v;
  return FallbackSysValue(iSysValue);
}

BOOL WinAlarm(HWND, ULONG rgfType) {
  if (rgfType > WA_ERROR) return FALSE;
  if (Quiet()) return TRUE;
  if (pm::Backend* b = pm::CurrentBackend()) b->Alarm(rgfType);
  return TRUE;
}

// The character is a Unicode code point; a character whose upper case is
// not a single character stays as it is.
ULONG WinUpperChar(HAB, ULONG, ULONG, ULONG c) {
  return static_cast<ULONG>(os2layer::UpperCaseCodePoint(static_cast<char32_t>(c)));
}

// Upper-cases in place. A text whose upper case would need more bytes keeps
// those characters unchanged rather than overflowing the buffer.
ULONG WinUpper(HAB, ULONG, ULONG, PSZ psz) {
  if (!psz) return 0;
  size_t len = std::strlen(psz);
  size_t i = 0;
  while (i < len) {
    unsigned char lead = static_cast<unsigned char>(psz[i]);
    size_t n = lead < 0x80             ? 1
               : (lead & 0xE0) == 0xC0 ? 2
               : (lead & 0xF0) == 0xE0 ? 3
               : (lead & 0xF8) == 0xF0 ? 4
                                       : 1;
    if (i + n > len) n = 1;
    std::string up = os2layer::UpperCase(std::string_view(psz + i, n));
    if (up.size() == n) std::memcpy(psz + i, up.data(), n);
    i += n;
  }
  return static_cast<ULONG>(len);
}

}  // extern "C"
