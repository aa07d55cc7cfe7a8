// Opening the tree down to a path, and rebuilding the whole tree (F5, after
// a create or delete) from the browser's own drive table.
#include <os2.h>

#include <cctype>
#include <cstdio>
#include <vector>

#include "browse_int.h"

namespace {

// Folds case for ASCII letters only: "C:\OS2" matches "c:\os2", but bytes from 128 up must be
// identical, as tolower would depend on the locale there.
bool SamePath(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y && (x >= 128 || y >= 128 || std::tolower(x) != std::tolower(y))) return false;
  }
  return true;
}

LONG FindLine(HWND hwndList, const std::string& path) {
  TreeLine line;
  for (LONG i = 0, c = TreeLineCount(hwndList); i < c; ++i)
    if (ReadTreeLine(hwndList, i, &line) && SamePath(line.path, path)) return i;
  return -1;
}

// Drops empty parts, so "C:\OS2\" gives "C:" and "OS2", and an empty path gives no parts.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('\\', start);
    std::string part =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

// Selects the first file of the list whose name begins with name.
BOOL SelectFile(HWND hwndDlg, const std::string& name) {
  HWND hwndFiles = WinWindowFromID(hwndDlg, IDL_FILES);
  LONG i = SHORT1FROMMR(WinSendMsg(hwndFiles, LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX, LIT_FIRST),
                                   MPFROMP(name.c_str())));
  if (i < 0) return FALSE;
  WinSendMsg(hwndFiles, LM_SELECTITEM, MPFROMSHORT(i), MPFROMSHORT(TRUE));
  return TRUE;
}

}  // namespace

// Walks down one component at a time, expanding a closed line before its children are looked up.
// For "C:\OS2\CONFIG.SYS", if the third key has no line, the files of C:\OS2 are listed and
// CONFIG.SYS is searched for there. pszPath is then cut to the directory, so it must be a writable
// buffer of kBrowsePathSize bytes. Returns the deepest line reached, or -1.
LONG FillUptoPath(PSZ pszPath, PCSZ pszPattern) {
  HWND hwndList = WinWindowFromID(hwndBrowse, IDL_TREE);
  std::vector<std::string> parts = SplitPath(pszPath);
  if (parts.empty()) return -1;
  std::string key = parts[0];
  LONG reached = -1;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) key += "\\" + parts[i];
    LONG index = FindLine(hwndList, key);
    if (index < 0) {
      // Not a directory of the tree: the last component may name a file.
      std::string dir = key.substr(0, key.rfind('\\'));
      if (reached >= 0) {
        FillFileListBox(hwndBrowse, dir.c_str(), pszPattern);
        // A component missing in the middle of the path lists the files of the deepest directory
        // found, without the alarm.
        if (i + 1 == parts.size() && !SelectFile(hwndBrowse, parts[i])) {
          WinAlarm(HWND_DESKTOP, WA_WARNING);
          DosBeep(500, 30);
        }
        std::snprintf(pszPath, kBrowsePathSize, "%s", dir.c_str());
      }
      return reached;
    }
    reached = index;
    TreeLine line;
    ReadTreeLine(hwndList, index, &line);
    // If expanding fails the walk ends here, and the line reached is still selected below.
    if (line.chOpen == 'D' && !ExpandTreeLine(hwndBrowse, index)) break;
    ShowPathText(hwndBrowse, line.path.c_str());
  }
  if (reached >= 0) SelectTreeLine(reached);
  return reached;
}

void RefreshDrives(PCSZ pszPath) {
  if (hwndBrowse == 0) return;
  HWND hwndList = WinWindowFromID(hwndBrowse, IDL_TREE);
  CHAR szPath[kBrowsePathSize];
  // The selected path must be read before the list is emptied. The copy also shields the caller's
  // string, which FillUptoPath could otherwise shorten.
  if (pszPath == nullptr || *pszPath == '\0')
    std::snprintf(szPath, sizeof szPath, "%s", GetFullNameSelectedItem(hwndList).c_str());
  else
    std::snprintf(szPath, sizeof szPath, "%s", pszPath);
  WinSendMsg(hwndList, LM_DELETEALL, 0, 0);
  WinSendMsg(hwndList, LM_SETTOPINDEX, MPFROMSHORT(0), 0);
  LocalMapDrives();
  InsertDriveLines(hwndBrowse);
  if (szPath[0] != '\0') FillUptoPath(szPath, szPattern);
  WinInvalidateRect(hwndWindow, nullptr, TRUE);
  WinInvalidateRect(hwndBrowse, nullptr, TRUE);
}
