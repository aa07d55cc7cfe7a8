// Export of the result list to a text file, in the order shown: one line
// per row (date, time, exact size, path), optionally after a header with
// the last search's parameters.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "results/results.h"
#include "search/search_state.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"
#include "settings/settings_store.h"

namespace {

constexpr USHORT kMenuExport = 107;
constexpr ULONG kDlgExportExists = 107;
constexpr ULONG kTitleChars = 40;
constexpr ULONG kFatalNoRow = 19060;
constexpr LONG kAppend = 2;
constexpr LONG kReplace = 3;
constexpr ULONG kLineSize = 2 * CCHMAXPATH;
constexpr PCSZ kTempSuffix = ".dx$";  // the new file of a replace, beside the old one
constexpr PCSZ kOldSuffix = ".dx~";   // the old file while the new one takes its name

MRESULT ExportFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    static const CHAR font[] = "9.WarpSans";
    WinSetPresParam(hwnd, PP_FONTNAMESIZE, sizeof font, (PVOID)font);
    HWND title = WinWindowFromID(hwnd, FID_TITLEBAR);
    if (title) WinSetPresParam(title, PP_FONTNAMESIZE, sizeof font, (PVOID)font);
  }
  return WinDefFileDlgProc(hwnd, msg, mp1, mp2);
}

BOOL ChooseExportFile(PSZ path, ULONG cbPath) {
  FILEDLG fd{};
  fd.cbSize = sizeof fd;
  fd.fl = FDS_CENTER | FDS_SAVEAS_DIALOG;
  CHAR title[kTitleChars + 1];
  std::snprintf(title, sizeof title, "%s", GetMsgStringNoTilde(1079));  // cut to 40 characters
  fd.pszTitle = title;
  fd.pfnDlgProc = ExportFileDlgProc;
  std::snprintf(fd.szFullFile, sizeof fd.szFullFile, "%s", path);
  WinFileDlg(HWND_DESKTOP, hwndClient, &fd);
  if (fd.lReturn != DID_OK) return FALSE;
  std::snprintf(path, cbPath, "%s", fd.szFullFile);
  return TRUE;
}

LONG AskExisting(PCSZ path, ULONG size) {
  (void)path;
  ULONG data = size;
  return static_cast<LONG>(
      WinDlgBox(HWND_DESKTOP, hwndClient, AboutDlgProc, langhmod, kDlgExportExists, &data));
}

void ShowError(PCSZ text) {
  MyMessageRoutine(HWND_DESKTOP, hwndClient, text, kProgramTitle, 0, MB_OK | MB_ERROR);
}

// "%s (%i) '%s'" of a message, the return code and its error text.
void ReportFailure(ULONG message, APIRET rc) {
  CHAR error[kMsgStringSize] = "";
  ErrorCodeAsText(error, rc);
  CHAR text[3 * kMsgStringSize];
  std::snprintf(text, sizeof text, "%s (%i) '%s'", GetMsgString(message), static_cast<int>(rc),
                error);
  ExportReport.error(text);
}

// Formats and writes one header line, as long as its texts need: a header
// line is never cut. FALSE after a write failure.
bool Put(HFILE hf, PCSZ format, ...) {
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return false;
  }
  std::vector<char> line(static_cast<size_t>(n) + 1);
  std::vsnprintf(line.data(), line.size(), format, again);
  va_end(again);
  return WriteToFile(line.data(), hf) == NO_ERROR;
}

// A copy: the texts share one buffer, and a line holds four of them.
std::string AttributeText(BYTE state) {
  ULONG id = state == 0 ? 1121 : state == 1 ? 1230 : state == 2 ? 1231 : 1120;
  return GetMsgStringNoTilde(id);
}

PCSZ OrEmpty(PCSZ text) { return text ? text : ""; }

// Keeps item 107 of the main menu disabled while an export runs.
struct MenuItemOff {
  MenuItemOff() {
    if (hwndMenu) WinEnableMenuItem(hwndMenu, kMenuExport, FALSE);
  }
  ~MenuItemOff() {
    if (hwndMenu) WinEnableMenuItem(hwndMenu, kMenuExport, TRUE);
  }
};

APIRET OpenForWriting(PCSZ path, ULONG openFlags, HFILE* hf) {
  ULONG action = 0;
  return DosOpen(path, hf, &action, 0, FILE_ARCHIVED, openFlags,
                 OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT, nullptr);
}

}  // namespace

ExportHooks ExportReport = {ChooseExportFile, AskExisting, ShowError};

APIRET WriteToFile(PCSZ text, HFILE hf) {
  ULONG length = static_cast<ULONG>(std::strlen(text));
  ULONG written = 0;
  APIRET rc = DosWrite(hf, text, length, &written);
  if (rc == NO_ERROR && written < length) rc = ERROR_DISK_FULL;
  if (rc != NO_ERROR) ReportFailure(1069, rc);
  return rc;
}

LONG WriteSearchParameters(HFILE hf) {
  const SearchCriteria* crit = SearchData.criteria;
  const UCHAR flags = crit ? crit->flags : 0;
  // Each line is written only while the ones before it were.
  bool ok = true;
  if (CancelFlag) ok = Put(hf, "*** %s ***\n", GetMsgStringNoTilde(1190));
  if (ok && classicflg) ok = Put(hf, "** %s\n", GetMsgStringNoTilde(1176));
  CHAR drives[64];
  std::snprintf(drives, sizeof drives, "%s,%s,%s,%s", OrEmpty(SearchData.drives[0]),
                OrEmpty(SearchData.drives[1]), OrEmpty(SearchData.drives[2]),
                OrEmpty(SearchData.drives[3]));
  PCSZ dir = OrEmpty(SearchData.directory);
  PCSZ pattern = OrEmpty(SearchData.pattern);
  if (ok && dir[0])
    ok = Put(hf, "%s\t\t%s\\%s\\%s\n", GetMsgStringNoTilde(1020), drives, dir, pattern);
  else if (ok)
    ok = Put(hf, "%s\t\t%s%s\n", GetMsgStringNoTilde(1020), drives, pattern);
  // The list's " (none)" entry is no searched text; any other text is,
  // "(" in it or not.
  CHAR none[kMsgStringSize];
  std::snprintf(none, sizeof none, "%s", GetMsgString(1112));
  if (ok && std::strcmp(SearchText, none) != 0) {
    std::string line = std::string("** ") + GetMsgStringNoTilde(1021) + "\t" + SearchText;
    if (SearchText[0]) {
      if (!(flags & SCF_IGNORECASE)) line += std::string("(") + GetMsgStringNoTilde(1119) + ")";
    } else {
      line += none;
    }
    line += "\n";
    ok = WriteToFile(line.c_str(), hf) == NO_ERROR;
  }
  if (ok && (TriHidden || TriSystem || TriReadOnly || TriArchive)) {
    CHAR attributes[4 * kMsgStringSize];
    std::snprintf(attributes, sizeof attributes, "H=%s S=%s R=%s A=%s ",
                  AttributeText(TriHidden).c_str(), AttributeText(TriSystem).c_str(),
                  AttributeText(TriReadOnly).c_str(), AttributeText(TriArchive).c_str());
    ok = Put(hf, "** %s:\t\t\t%s\n", GetMsgStringNoTilde(1023), attributes);
  }
  if (ok && (flags & SCF_DATE))
    ok = Put(hf, "** %s:\t%i:%i %i/%i/%i - %i:%i %i/%i/%i\n", GetMsgStringNoTilde(1218),
             static_cast<int>(crit->BeginHour), static_cast<int>(crit->BeginMinute),
             static_cast<int>(crit->BeginDay), static_cast<int>(crit->BeginMonth),
             static_cast<int>(1980 + crit->BeginYear), static_cast<int>(crit->EndHour),
             static_cast<int>(crit->EndMinute), static_cast<int>(crit->EndDay),
             static_cast<int>(crit->EndMonth), static_cast<int>(1980 + crit->EndYear));
  if (ok && (flags & SCF_SIZE)) {
    CHAR minimum[24], maximum[24];
    uint64_t lo = static_cast<uint64_t>(crit->MinSize), hi = static_cast<uint64_t>(crit->MaxSize);
    SizeToStringL(minimum, static_cast<ULONG>(lo), static_cast<LONG>(lo >> 32));
    if (static_cast<LONG>(hi >> 32) < 0)
      std::snprintf(maximum, sizeof maximum, "MAX");
    else
      SizeToStringL(maximum, static_cast<ULONG>(hi), static_cast<LONG>(hi >> 32));
    ok = Put(hf, "** %s:\t%s - %s\n", GetMsgStringNoTilde(1217), minimum, maximum);
  }
  if (ok && (flags & SCF_ZIP)) ok = Put(hf, "** %s:\n", GetMsgStringNoTilde(1226));
  return flags == 0 ? 1 : 0;
}

BOOL WriteResultLines(HWND hwndDialog, HFILE hf) {
  HWND visible = BankList(hwndDialog, Bank, kBankVisible);
  const LONG n = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(visible, LM_QUERYITEMCOUNT, 0, 0)));
  const ULONG button = GetActiveSortButton();
  const int column = button == kSortButtonNone ? kSortArrival : static_cast<int>(button - 4101);
  const BOOL ascending = GetSortButtonDirection(button);
  HWND store = BankList(hwndDialog, Bank, kBankRowStore);
  for (LONG i = 0; i < n; ++i) {
    LONG row = ResolveRow(hwndDialog, Bank, i, column, ascending);
    if (row <= 0) AbortErr(hwndDialog, kFatalNoRow);
    CHAR text[kRowTextSize] = "";
    WinSendMsg(store, LM_QUERYITEMTEXT, MPFROM2SHORT(row - 1, sizeof text), MPFROMP(text));
    PSZ f[7] = {};
    if (text[0]) SplitRowFields(text, f);
    CHAR line[kLineSize];
    std::snprintf(line, sizeof line, "%s\t%s\t%16s\t%s\r\n", OrEmpty(f[0]), OrEmpty(f[1]),
                  OrEmpty(f[4]), OrEmpty(f[5]));
    if (WriteToFile(line, hf) != NO_ERROR) return FALSE;
  }
  return TRUE;
}

BOOL ExportToFile(HWND hwndDialog, PCSZ path, LONG mode, BOOL header) {
  // A replace writes a new file beside the old one and puts it in the old
  // one's place only once all of it is written.
  std::string target = path;
  std::string written = mode == kReplace ? target + kTempSuffix : target;
  if (mode == kReplace) DosDelete(written.c_str());  // a leftover of an earlier failure
  HFILE hf = 0;
  APIRET rc =
      OpenForWriting(written.c_str(),
                     OPEN_ACTION_CREATE_IF_NEW | (mode == kReplace ? OPEN_ACTION_REPLACE_IF_EXISTS
                                                                   : OPEN_ACTION_OPEN_IF_EXISTS),
                     &hf);
  if (rc != NO_ERROR) {
    ReportFailure(1069, rc);
    return FALSE;
  }
  ULONG at = 0;
  if (mode == kAppend) DosSetFilePtr(hf, 0, FILE_END, &at);
  bool ok = true;
  if (header) WriteSearchParameters(hf);
  ok = WriteResultLines(hwndDialog, hf);
  rc = DosClose(hf);
  if (rc != NO_ERROR) {
    ReportFailure(1040, rc);
    ok = false;
  }
  if (mode != kReplace) return TRUE;  // what was written stays
  if (!ok) {
    DosDelete(written.c_str());
    return TRUE;
  }
  std::string old = target + kOldSuffix;
  DosDelete(old.c_str());
  rc = DosMove(target.c_str(), old.c_str());
  if (rc == NO_ERROR) rc = DosMove(written.c_str(), target.c_str());
  if (rc != NO_ERROR) {
    // The old file keeps its name (or gets it back).
    DosMove(old.c_str(), target.c_str());
    DosDelete(written.c_str());
    ReportFailure(1069, rc);
    return TRUE;
  }
  DosDelete(old.c_str());
  return TRUE;
}

void ExportResults(HWND hwndDialog, BOOL header) {
  HWND visible = BankList(hwndDialog, Bank, kBankVisible);
  LONG n = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(visible, LM_QUERYITEMCOUNT, 0, 0)));
  if (!header && n == 0) return;
  MenuItemOff off;
  static CHAR path[CCHMAXPATH] = "";
  for (;;) {
    if (!ExportReport.chooseFile(path, sizeof path)) return;
    FILESTATUS3 info{};
    LONG mode = 0;
    if (DosQueryPathInfo(path, FIL_STANDARD, &info, sizeof info) == NO_ERROR) {
      if (info.attrFile & FILE_DIRECTORY) {
        ReportFailure(1069, ERROR_ACCESS_DENIED);
        continue;
      }
      mode = ExportReport.askExisting(path, info.cbFile);
      if (mode != kAppend && mode != kReplace) continue;  // the file dialog again
      // A read-only file is neither added to nor replaced.
      if (info.attrFile & FILE_READONLY) {
        ReportFailure(1069, ERROR_ACCESS_DENIED);
        continue;
      }
    }
    // A file that cannot be opened was reported: the user picks another.
    if (ExportToFile(hwndDialog, path, mode, header)) return;
  }
}

void ExportAll(HWND hwndDialog, USHORT commandSource) {
  bool ctrl = WinGetKeyState(HWND_DESKTOP, VK_CTRL) & 0x8000;
  bool shift = WinGetKeyState(HWND_DESKTOP, VK_SHIFT) & 0x8000;
  // The shortcut holds Ctrl by itself: from it only Shift asks for the
  // header (Ctrl+Shift+E); from the menu either key does.
  bool header = commandSource == CMDSRC_ACCELERATOR ? shift : (ctrl || shift);
  ExportResults(hwndDialog, header);
}
