// Page 2 of the settings notebook: the zip, unzip and editor programs and
// the temporary directory, each checked when it loses the focus after a
// change and all of them again when OK is pressed.
#include <cstring>
#include <string>

#include "browse/browse.h"
#include "browse/browse_ids.h"
#include "settings/lang_text.h"
#include "settings/notebook_ids.h"
#include "settings/notebook_int.h"

namespace {

constexpr PCSZ kFont = "9.WarpSans";
constexpr PCSZ kProgramPattern = "*.exe";
constexpr ULONG kFields[kFieldCount] = {IDE_ZIP, IDE_UNZIP, IDE_TEMPDIR, IDE_EDITOR};
constexpr ULONG kBrowseButtons[] = {IDB_BROWSE_ZIP, IDB_BROWSE_TEMPDIR, IDB_BROWSE_EDITOR,
                                    IDB_BROWSE_UNZIP};

// Ids 910 to 913 become 0 to 3, the index into Book.changed and Book.error, so the four must stay
// consecutive; other ids give -1.
int FieldIndex(ULONG id) { return id >= IDE_ZIP && id <= IDE_EDITOR ? int(id - IDE_ZIP) : -1; }

// Hands out the settings' own buffers, not copies: GetFilePaths writes through these pointers. An
// id other than the first three means the editor.
PSZ SettingOf(ULONG id) {
  switch (id) {
    case IDE_ZIP:
      return Book.params->pszZip;
    case IDE_UNZIP:
      return Book.params->pszUnzip;
    case IDE_TEMPDIR:
      return Book.params->pszTempDir;
    default:
      return Book.params->pszEditor;
  }
}

std::string FieldText(HWND hwndPage, ULONG id) {
  CHAR text[kSettingTextSize] = "";
  WinQueryDlgItemText(hwndPage, id, sizeof text, text);
  return text;
}

// The id must be one of the four fields, as its index is used unchecked. The status line is
// emptied only when no field is in error any more; until then the message and FilenameError stay.
void ClearError(HWND hwndPage, ULONG id) {
  int i = FieldIndex(id);
  Book.changed[i] = false;
  Book.error[i] = false;
  for (bool e : Book.error)
    if (e) return;
  Book.FilenameError = false;
  WinSetDlgItemText(hwndPage, IDT_PAGESTATUS, "");
}

// "%NAME%" names an environment variable: the text between the first and
// the last "%". The field then takes its value.
bool ExpandVariable(HWND hwndPage) {
  std::string text = FieldText(hwndPage, IDE_TEMPDIR);
  if (text.empty() || text[0] != '%') return true;
  size_t last = text.rfind('%');
  // "%TMP%" has its last "%" at 4 and gives "TMP". A single "%" or "%TMP" has it at 0, which gives
  // an empty name and is refused. Text behind the last "%" is dropped, because the value replaces
  // the whole field.
  std::string name = last > 0 ? text.substr(1, last - 1) : std::string();
  PCSZ value = nullptr;
  if (name.empty() || DosScanEnv(name.c_str(), &value) != NO_ERROR || !value) {
    GiveError(hwndPage, IDE_TEMPDIR, GetMsgString(STR_NB_NOVARIABLE));
    return false;
  }
  // A value longer than the setting holds is no directory the program can
  // use: it is refused below rather than cut to another name.
  if (std::strlen(value) >= kSettingTextSize) {
    GiveError(hwndPage, IDE_TEMPDIR, GetMsgString(STR_NB_BADDIR));
    return false;
  }
  WinSetDlgItemText(hwndPage, IDE_TEMPDIR, value);
  return true;
}

void BrowseFor(HWND hwndPage, ULONG idButton) {
  ULONG field = idButton == IDB_BROWSE_ZIP      ? IDE_ZIP
                : idButton == IDB_BROWSE_UNZIP  ? IDE_UNZIP
                : idButton == IDB_BROWSE_EDITOR ? IDE_EDITOR
                                                : IDE_TEMPDIR;
  std::string start = FieldText(hwndPage, field);
  CHAR full[kBrowsePathSize] = "";
  // A program found only by the search starts the dialog at its full name; a name that opens as
  // typed, or is not found, is passed on as it stands.
  if (field != IDE_TEMPDIR && IsInPath(start.c_str(), full, sizeof full) == 1) start = full;
  CHAR result[kBrowsePathSize] = "";
  BrowseParams bp{};
  bp.pszResult = result;
  bp.pszInitialPath = start.c_str();
  bp.pszFilePattern = field == IDE_TEMPDIR ? "" : kProgramPattern;
  bp.fFloppies = Book.params->pDriveMap[kDriveMapProbeFloppy] != 0;
  // The buttons stay disabled during the dialog, so that this page cannot start a second one.
  EnableBrowseButtons(hwndPage, FALSE);
  ULONG rc = Browse(DLG_BROWSE, &bp, Book.params->hmodLang);
  EnableBrowseButtons(hwndPage, TRUE);
  if (rc != 4 && result[0]) WinSetDlgItemText(hwndPage, field, result);
}

void InitPage(HWND hwnd) {
  WinSetPresParam(hwnd, PP_FONTNAMESIZE, std::strlen(kFont) + 1, const_cast<char*>(kFont));
  for (ULONG id : kFields) {
    WinSendDlgItemMsg(hwnd, id, EM_SETTEXTLIMIT, MPFROMSHORT(kSettingTextSize - 1), 0);
    WinSetDlgItemText(hwnd, id, SettingOf(id));
  }
  // Cleared after the fields are filled, so that change notices from the filling do not count as
  // edits by the user.
  for (int i = 0; i < kFieldCount; ++i) Book.changed[i] = Book.error[i] = false;
  Book.FilenameError = false;
}

void FieldNotice(HWND hwnd, ULONG id, USHORT code) {
  int i = FieldIndex(id);
  // Notices from controls other than the four fields end here, before the flag arrays are indexed.
  if (i < 0) return;
  if (code == EN_CHANGE) Book.changed[i] = true;
  // A field in error keeps its check for OK or the next change; a closing
  // notebook checks nothing.
  if (code == EN_KILLFOCUS && Book.changed[i] && !Book.closing) CheckProgramField(hwnd, id);
}

}  // namespace

// Gives 0 when the name opens as typed, 1 when the search finds it, and -1 when it is empty or not
// found. pszFull is filled only for 1, and may be null when the caller needs just the answer.
LONG IsInPath(PCSZ pszName, PSZ pszFull, ULONG cbFull) {
  if (!pszName || !*pszName) return -1;
  HFILE hf = 0;
  ULONG action = 0;
  // Opening serves as the test for existence: a missing file is not created, and deny-none sharing
  // does not shut out others who use the file.
  if (DosOpen(pszName, &hf, &action, 0, FILE_NORMAL,
              OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr) == NO_ERROR) {
    DosClose(hf);
    return 0;
  }
  PCSZ path = nullptr;
  if (DosScanEnv("PATH", &path) != NO_ERROR) return -1;
  CHAR found[CCHMAXPATH] = "";
  // The current directory is searched as well as those of PATH, and network errors do not end the
  // search.
  if (DosSearchPath(SEARCH_IGNORENETERRS | SEARCH_ENVIRONMENT | SEARCH_CUR_DIRECTORY, "PATH",
                    pszName, reinterpret_cast<PBYTE>(found), sizeof found) != NO_ERROR)
    return -1;
  if (pszFull && cbFull) {
    std::strncpy(pszFull, found, cbFull - 1);  // a shorter buffer gets the name cut
    pszFull[cbFull - 1] = '\0';
  }
  return 1;
}

BOOL IsDirectory(PCSZ pszPath) {
  if (!pszPath || !*pszPath) return FALSE;
  FILESTATUS3 fs{};
  // The query succeeds for plain files too, so the attribute has to decide.
  return DosQueryPathInfo(pszPath, FIL_STANDARD, &fs, sizeof fs) == NO_ERROR &&
         (fs.attrFile & FILE_DIRECTORY);
}

void EnableBrowseButtons(HWND hwndPage, BOOL fEnable) {
  for (ULONG id : kBrowseButtons) WinEnableControl(hwndPage, id, fEnable);
}

void GiveError(HWND hwndPage, ULONG idItem, PCSZ pszText) {
  WinSetDlgItemText(hwndPage, IDT_PAGESTATUS, pszText);
  WinAlarm(HWND_DESKTOP, WA_ERROR);
  // Posted, because a check started by EN_KILLFOCUS runs while the focus is still moving, and
  // setting it here would interfere with that change.
  WinPostMsg(hwndPage, UM_FOCUSITEM, MPFROMLONG(idItem), 0);
  HWND field = WinWindowFromID(hwndPage, idItem);
  if (NotebookHost.flashField) NotebookHost.flashField(field);
  WinInvalidateRect(field, nullptr, TRUE);
  int i = FieldIndex(idItem);
  if (i >= 0) Book.error[i] = true;
  Book.FilenameError = true;
}

bool CheckProgramField(HWND hwndPage, ULONG idItem) {
  if (idItem == IDE_TEMPDIR) {
    if (!ExpandVariable(hwndPage)) return false;
    // The field is read again after the expansion, so the test sees the variable's value and not
    // "%NAME%". An empty field is refused, since IsDirectory is false for it.
    if (!IsDirectory(FieldText(hwndPage, IDE_TEMPDIR).c_str())) {
      GiveError(hwndPage, IDE_TEMPDIR, GetMsgString(STR_NB_BADDIR));
      return false;
    }
  } else if (IsInPath(FieldText(hwndPage, idItem).c_str(), nullptr, 0) < 0) {
    GiveError(hwndPage, idItem, GetMsgString(STR_NB_BADNAME));
    return false;
  }
  ClearError(hwndPage, idItem);
  return true;
}

// In the order the Tab key walks the page, so the first refused field is
// the one the user meets first.
bool CheckProgramsPage(HWND hwndPage, bool onlyChanged) {
  for (ULONG id : {IDE_TEMPDIR, IDE_EDITOR, IDE_ZIP, IDE_UNZIP}) {
    int i = FieldIndex(id);
    // Fields in error are checked even when only changed ones are asked for, so an earlier refusal
    // is not passed over.
    if (onlyChanged && !Book.changed[i] && !Book.error[i]) continue;
    if (!CheckProgramField(hwndPage, id)) return false;
  }
  return true;
}

void GetFilePaths(HWND hwndPage) {
  for (ULONG id : {IDE_ZIP, IDE_UNZIP, IDE_EDITOR})
    WinQueryDlgItemText(hwndPage, id, kSettingTextSize, SettingOf(id));
  std::string dir = FieldText(hwndPage, IDE_TEMPDIR);
  // The comparison heeds case, so the same directory typed in other case also counts as a change.
  if (dir != Book.params->pszTempDir) {
    WinSetDlgItemText(hwndPage, IDT_PAGESTATUS, GetMsgString(STR_NB_TIDYUP));
    // Must run before the copy below: until then pszTempDir still names the old directory.
    if (NotebookHost.tidyup) NotebookHost.tidyup();
    std::strncpy(Book.params->pszTempDir, dir.c_str(), kSettingTextSize - 1);
    Book.params->pszTempDir[kSettingTextSize - 1] = '\0';
  }
}

MRESULT DlgSettingsProcPage2(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    switch (msg) {
      case WM_INITDLG:
        InitPage(hwnd);
        return 0;
      case WM_CONTROL:
        FieldNotice(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        return 0;
      default: {
        // The browse buttons are taken as a range, 917 to 920, so their ids must stay consecutive.
        // BrowseFor treats an id it does not list as the temporary directory's.
        if (msg == WM_COMMAND && SHORT1FROMMP(mp1) >= IDB_BROWSE_ZIP &&
            SHORT1FROMMP(mp1) <= IDB_BROWSE_EDITOR) {
          BrowseFor(hwnd, SHORT1FROMMP(mp1));
          return 0;
        }
        MRESULT result;
        if (PageMessage(hwnd, msg, mp1, mp2, &result)) return result;
        break;
      }
    }
  } catch (...) {
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
