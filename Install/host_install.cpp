// The install program as the directory browser's host: texts of its own
// string tables in the current language, its message box, its English error
// texts, its font metrics and its drive table.
#include <os2.h>

#include <cstdio>

#include "browse/browse_host.h"
#include "install.h"

namespace {

ULONG TextId(ULONG idText) {
  switch (idText) {
    case BTX_DRIVE:
      return 1086;
    case BTX_DISCONNECTED:
      return 1001;
    case BTX_CREATEERROR:
      return 1007;
    case BTX_NAMEEXISTS:
      return 1091;
    case BTX_DELETETITLE:
      return 1088;
    case BTX_CREATETITLE:
      return 1087;
    case BTX_DELETEWARNING:
      return 1089;
    case BTX_NOTDELETED:
      return 1093;
    case BTX_SHOWDOTS:
      return 1094;
    case BTX_PATHTOOLONG:
      return 1095;
    default:
      return 0;
  }
}

}  // namespace

void BrowseHostText(ULONG idText, ULONG cbBuffer, PSZ pszBuffer) {
  if (cbBuffer == 0) return;
  ULONG id = TextId(idText);
  // The caller's buffer decides: a longer text is cut there on purpose.
  std::snprintf(pszBuffer, cbBuffer, "%s", id != 0 ? GetMsgString(id) : "");
}

ULONG BrowseHostMessage(HWND hwndOwner, PCSZ pszText, ULONG flStyle) {
  CHAR szTitle[kMsgSize];
  GetString(1016, sizeof szTitle, szTitle);
  return MyMessageRoutine(HWND_DESKTOP, hwndOwner, pszText, szTitle, flStyle);
}

void BrowseHostErrorText(PSZ pszBuffer, ULONG cbBuffer, APIRET rc) {
  ErrorCodeAsText(pszBuffer, cbBuffer, rc);
}

void BrowseHostFont(LONG* pcxChar, LONG* pcyChar) {
  *pcxChar = cxChar;
  *pcyChar = cyChar;
}

void BrowseHostDrives(BYTE abPresent[26]) {
  for (ULONG i = 0; i < 26; ++i) abPresent[i] = Drives[i] != 0 ? 1 : 0;
}
