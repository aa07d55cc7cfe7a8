#include "mainwin/attribute_toggles.h"

#include <cstdio>

#include "lang/layout/search_ids.h"
#include "mainwin/criteria.h"
#include "settings/ea_list.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"
#include "settings/settings_store.h"

namespace {

constexpr ULONG kStrTextLabel = 1021;
constexpr ULONG kStrEaLabel = 1129;
constexpr ULONG kStrEaReadFailed = 1049;
bool eaListRead = false;  // set by the first showing, whether the read worked or not

// A program directory too long for the name leaves the path empty: the
// file then cannot be opened, which reports itself.
void EaListPath(PSZ path) {
  if (std::snprintf(path, CCHMAXPATH, "%s%s", ProgramLocationPath, kEaListFileName) >=
      static_cast<int>(CCHMAXPATH))
    path[0] = '\0';
}

void ShowEaList(HWND dlg, bool show) {
  WinShowWindow(WinWindowFromID(dlg, IDC_EANAME), show);
  WinShowWindow(WinWindowFromID(dlg, IDC_FILETEXT), !show);
  // Label 1129 is not among the texts a language module must hold: a module
  // without it keeps the label as it is rather than ending the program.
  CHAR label[kMsgStringSize];
  if (WinLoadString(hab, langhmod, show ? kStrEaLabel : kStrTextLabel, sizeof label, label) > 0)
    WinSetDlgItemText(dlg, IDT_FILETEXT, label);
  if (!show || eaListRead) return;
  eaListRead = true;
  CHAR path[CCHMAXPATH];
  EaListPath(path);
  if (!ReadList(path, WinWindowFromID(dlg, IDC_EANAME))) {
    CHAR text[CCHMAXPATH + 256];
    std::snprintf(text, sizeof text, "%s %s", GetMsgString(kStrEaReadFailed), path);
    MyMessageRoutine(HWND_DESKTOP, dlg, text, kProgramTitle, 0, MB_OK | MB_ERROR);
  }
}

}  // namespace

LONG ToggleButtonCheckstate(HWND dlg, ULONG id) {
  CHAR caption[4] = "";
  WinQueryDlgItemText(dlg, id, sizeof caption, caption);
  LONG next = caption[0] == '+' ? 2 : caption[0] == '-' ? 0 : 1;
  static constexpr const char* kCaptions[] = {"", "+", "-"};
  WinSetDlgItemText(dlg, id, kCaptions[next]);
  return next;
}

BOOL OnAttributeCommand(HWND dlg, USHORT id) {
  switch (id) {
    case IDB_HIDDEN:
    case IDB_SYSTEM:
    case IDB_READONLY:
    case IDB_ARCHIVE:
      ToggleButtonCheckstate(dlg, id);
      return TRUE;
    case IDB_EA:
      ShowEaList(dlg, ToggleButtonCheckstate(dlg, id) != 0);
      return TRUE;
    default:
      return FALSE;
  }
}

void SaveEaNameList(HWND dlg) {
  if (!eaListRead) return;
  CHAR path[CCHMAXPATH];
  EaListPath(path);
  if (!WriteList(path, WinWindowFromID(dlg, IDC_EANAME)))
    MyMessageRoutine(HWND_DESKTOP, dlg, "Error writing EAFILENAME", kProgramTitle, 0,
                     MB_OK | MB_ERROR);
}
