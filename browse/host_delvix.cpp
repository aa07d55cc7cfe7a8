// Delvix as the browser's host: texts of the language module, the program's
// message box and error texts, its font metrics and its Drives table (read,
// never written).
#include <os2.h>

#include <cstdio>

#include "browse_host.h"
#include "browse_ids.h"
#include "drives/drives.h"
#include "results/results.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"
#include "settings/settings_store.h"

namespace {

ULONG TextId(ULONG idText) {
  switch (idText) {
    case BTX_DRIVE:
      return 1086;
    case BTX_DISCONNECTED:
      return 1001;
    case BTX_CREATEERROR:
      return STR_BROWSE_CREATEERROR;
    case BTX_NAMEEXISTS:
      return 1123;
    case BTX_DELETETITLE:
      return 1124;
    case BTX_CREATETITLE:
      return 1125;
    case BTX_DELETEWARNING:
      return 1128;
    case BTX_NOTDELETED:
      return STR_BROWSE_NOTDELETED;
    case BTX_SHOWDOTS:
      return STR_BROWSE_SHOWDOTS;
    case BTX_PATHTOOLONG:
      return STR_BROWSE_TOOLONG;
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
  CHAR szTitle[kMsgStringSize];
  GetString(1000, sizeof szTitle, szTitle);
  return MyMessageRoutine(HWND_DESKTOP, hwndOwner, pszText, szTitle, 0, flStyle);
}

void BrowseHostErrorText(PSZ pszBuffer, ULONG cbBuffer, APIRET rc) {
  if (cbBuffer == 0) return;
  CHAR sz[kMsgStringSize];
  ErrorCodeAsText(sz, rc);
  std::snprintf(pszBuffer, cbBuffer, "%s", sz);
}

void BrowseHostFont(LONG* pcxChar, LONG* pcyChar) {
  *pcxChar = cxChar;
  *pcyChar = cyChar;
}

void BrowseHostDrives(BYTE abPresent[26]) {
  for (ULONG i = 0; i < 26 && i < kDriveCount; ++i) abPresent[i] = Drives[i] != 0 ? 1 : 0;
}
