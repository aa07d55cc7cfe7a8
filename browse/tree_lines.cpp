// The tree's content: lines of list 207 read and written as TreeLine
// records, the children of a node, the line searches, the drive lines with
// their labels, and opening the tree down to a path.
#include <os2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "browse_host.h"
#include "browse_int.h"

namespace {

// Directories only, hidden and system ones too.
constexpr ULONG kSubdirAttributes =
    MUST_HAVE_DIRECTORY | FILE_DIRECTORY | FILE_SYSTEM | FILE_HIDDEN;

// Splits s at tabs into exactly five fields.
bool SplitFields(const std::string& s, std::string f[5]) {
  // Four tabs are required, and the fifth field takes the rest of the line, further tabs included.
  // In the last round tab is npos, so start wraps to 0, but no later round reads it.
  size_t start = 0;
  for (int i = 0; i < 5; ++i) {
    size_t tab = i < 4 ? s.find('\t', start) : std::string::npos;
    if (i < 4 && tab == std::string::npos) return false;
    f[i] = s.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
    start = tab + 1;
  }
  return true;
}

std::string FormatLine(const TreeLine& line) {
  // The field order must match what ReadTreeLine takes from SplitFields: level, the two flag
  // characters together, path, text, digits. For C:\OS2 at level 1 with digits 21 the line holds
  // 1, the flags, C:\OS2, OS2 and 21, parted by tabs.
  std::string s = std::to_string(line.level);
  s += '\t';
  s += line.chOpen;
  s += line.chSubdirs;
  s += '\t' + line.path + '\t' + line.text + '\t' + line.digits;
  return s;
}

// Lists the subdirectories of dir that the tree shows, in ascending order.
std::vector<std::string> ListSubdirs(const std::string& dir) {
  std::vector<std::string> names;
  // A read error ends the listing: the node simply has fewer children.
  ForEachEntry(dir + "\\*.*", kSubdirAttributes, [&](const FILEFINDBUF3& ffb) {
    if ((ffb.attrFile & FILE_DIRECTORY) && TreeShowsName(ffb.achName)) names.push_back(ffb.achName);
    return true;
  });
  // Ascending with ASCII case folded, as the system's sorted lists order names.
  auto fold = [](unsigned char c) { return c < 128 ? std::tolower(c) : c; };
  // InsertItems relies on this order, since it inserts by position and marks the final name as the
  // last sibling. With case folded, apps comes before Bin and Bin before cmd; bytes from 128 up
  // are compared as they are.
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
          // The casts keep bytes above 127 from turning negative, which std::tolower does not
          // accept.
          return fold(static_cast<unsigned char>(x)) < fold(static_cast<unsigned char>(y));
        });
  });
  return names;
}

// A drive label query that may outlive its wait: the thread and the waiter
// share the record, the last one to let go frees it.
struct LabelJob {
  ULONG iDrive = 0;
  HEV hevDone = 0;
  // Fetched by the PM thread: the host's text functions are its own.
  CHAR szDisconnected[kBrowsePathSize] = "";
  CHAR szLabel[kBrowsePathSize] = "";
  ~LabelJob() {
    if (hevDone != 0) DosCloseEventSem(hevDone);
  }
};

void LabelThread(void* arg) {
  // The thread owns this heap copy of the shared_ptr and frees it on return, so the record stays
  // valid even if GetDriveLabel has gone on.
  std::unique_ptr<std::shared_ptr<LabelJob>> holder(static_cast<std::shared_ptr<LabelJob>*>(arg));
  LabelJob& job = **holder;
  FSINFO info{};
  // DosQueryFSInfo numbers drives from 1 for A, while iDrive counts from 0.
  APIRET rc = DosQueryFSInfo(job.iDrive + 1, FSIL_VOLSER, &info, sizeof info);
  if (rc == NO_ERROR) {
    size_t n = std::min<size_t>(info.vol.cch, sizeof info.vol.szVolLabel - 1);
    std::snprintf(job.szLabel, sizeof job.szLabel, "%.*s", static_cast<int>(n),
                  info.vol.szVolLabel);
  } else if (rc == ERROR_INVALID_DRIVE) {
    std::snprintf(job.szLabel, sizeof job.szLabel, "%s", job.szDisconnected);
  }
  // Posted after every outcome, so the waiter need not sit out its timeout. On an error other than
  // ERROR_INVALID_DRIVE the label simply stays empty.
  DosPostEventSem(job.hevDone);
}

}  // namespace

BOOL TreeShowsName(PCSZ pszName) {
  if (std::strcmp(pszName, ".") == 0 || std::strcmp(pszName, "..") == 0) return FALSE;
  // ListSubdirs and SubDirPresent both ask here, so the children listed and the test for their
  // presence follow the same rule on dot names.
  return pszName[0] != '.' || fShowDotDirs;
}

LONG TreeLineCount(HWND hwndList) { return WinQueryLboxCount(hwndList); }

BOOL ReadTreeLine(HWND hwndList, LONG index, TreeLine* pLine) {
  if (index < 0 || index >= TreeLineCount(hwndList)) return FALSE;
  LONG cch = LONGFROMMR(WinSendMsg(hwndList, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(index), 0));
  // The same limit as in WriteTreeLine and InsertTreeLine: a longer line would be cut by the
  // buffer. On any FALSE return pLine is left unchanged.
  if (cch <= 0 || cch >= static_cast<LONG>(kBrowsePathSize)) return FALSE;
  CHAR sz[kBrowsePathSize];
  WinQueryLboxItemText(hwndList, index, sz, sizeof sz);
  std::string f[5];
  if (!SplitFields(sz, f) || f[1].size() != 2 || f[4].empty()) return FALSE;
  pLine->level = std::atol(f[0].c_str());
  pLine->chOpen = f[1][0];
  pLine->chSubdirs = f[1][1];
  pLine->path = f[2];
  pLine->text = f[3];
  pLine->digits = f[4];
  return TRUE;
}

APIRET WriteTreeLine(HWND hwndList, LONG index, const TreeLine& line) {
  std::string s = FormatLine(line);
  if (s.size() >= kBrowsePathSize) return ERROR_FILENAME_EXCED_RANGE;
  WinSetLboxItemText(hwndList, index, s.c_str());
  return NO_ERROR;
}

APIRET InsertTreeLine(HWND hwndList, LONG index, const TreeLine& line) {
  std::string s = FormatLine(line);
  if (s.size() >= kBrowsePathSize) return ERROR_FILENAME_EXCED_RANGE;
  WinInsertLboxItem(hwndList, index, s.c_str());
  return NO_ERROR;
}

void InsertItems(HWND hwndDlg, ULONG idList, LONG index, LONG level, const std::string& parent,
                 const std::string& parentDigits, LONG* pcRefused) {
  HWND hwndList = WinWindowFromID(hwndDlg, idList);
  std::string digits = parentDigits;
  // The digits hold one character per level: 1 for a last sibling, 2 for one with siblings after
  // it, and 0 where an ancestor was the last. Below a parent with 21 the prefix becomes 20, so
  // three children get 202, 202 and 201.
  if (!digits.empty() && digits.back() == '1') digits.back() = '0';
  std::vector<std::string> names = ListSubdirs(parent);
  LONG at = index;
  for (size_t i = 0; i < names.size(); ++i) {
    TreeLine line;
    line.level = level;
    line.path = parent + "\\" + names[i];
    line.text = names[i];
    line.digits = digits + (i + 1 == names.size() ? '1' : '2');
    // A line that does not fit would be read back cut: such a child is left
    // out, never shown under a wrong name.
    if (line.path.size() >= kBrowsePathSize || InsertTreeLine(hwndList, at, line) != NO_ERROR) {
      if (pcRefused != nullptr) ++*pcRefused;
      continue;
    }
    // Moves on only after an insertion, so a refused name leaves no gap and the next one takes its
    // place.
    ++at;
  }
}

LONG GetNextLineSameLevel(HWND hwndDlg, ULONG idList, LONG level, LONG start) {
  HWND hwndList = WinWindowFromID(hwndDlg, idList);
  TreeLine line;
  // A shallower line ends the search too, so the result is the first line after the subtree of
  // start. Callers read -1 as the end of the list.
  for (LONG i = start + 1, c = TreeLineCount(hwndList); i < c; ++i)
    if (ReadTreeLine(hwndList, i, &line) && line.level <= level) return i;
  return -1;
}

LONG GetNextLineLowerLevel(HWND hwndDlg, ULONG idList, LONG level, LONG start) {
  HWND hwndList = WinWindowFromID(hwndDlg, idList);
  TreeLine line;
  // Unlike GetNextLineSameLevel this passes over siblings and stops only at a line nearer the
  // root.
  for (LONG i = start + 1, c = TreeLineCount(hwndList); i < c; ++i)
    if (ReadTreeLine(hwndList, i, &line) && line.level < level) return i;
  return -1;
}

LONG GetPreviousLineSameLevel(HWND hwndDlg, ULONG idList, LONG level, LONG start) {
  HWND hwndList = WinWindowFromID(hwndDlg, idList);
  TreeLine line;
  // The search begins at start itself and wants the exact level. As children follow their parent,
  // going up from a line at level 3 with level 1 finds its ancestor there.
  for (LONG i = start; i >= 0; --i)
    if (ReadTreeLine(hwndList, i, &line) && line.level == level) return i;
  return -1;
}

ULONG SubDirPresent(PCSZ pszPath, PCSZ pszSub) {
  std::string dir = pszPath;
  if (pszSub != nullptr && *pszSub != '\0') dir += std::string("\\") + pszSub;
  ULONG found = 0;
  ForEachEntry(dir + "\\*.*", kSubdirAttributes, [&](const FILEFINDBUF3& ffb) {
    if (TreeShowsName(ffb.achName)) found = 1;
    // Returning false ends the listing at the first name that the tree would show.
    return found == 0;
  });
  return found;
}

void LocalMapDrives() {
  ULONG current = 0, map = 0;
  if (DosQueryCurrentDisk(&current, &map) != NO_ERROR) map = 0;
  // Bit 0 stands for drive A, so a map of 0x0C marks C and D. A failed query leaves a map of 0 and
  // thus no drives.
  for (ULONG i = 0; i < 26; ++i) BrowseDrives[i] = (map >> i) & 1 ? 1 : 0;
  if (flChkFloppies == 0) BrowseDrives[0] = BrowseDrives[1] = 0;
}

ULONG GetDriveLabel(ULONG iDrive, PSZ pszLabel, ULONG cbLabel) {
  auto job = std::make_shared<LabelJob>();
  job->iDrive = iDrive;
  BrowseHostText(BTX_DISCONNECTED, sizeof job->szDisconnected, job->szDisconnected);
  ULONG result = 0;
  if (DosCreateEventSem(nullptr, &job->hevDone, 0, FALSE) != NO_ERROR) {
    // Reset so that the destructor of LabelJob does not close a semaphore that was never created.
    job->hevDone = 0;
    result = 1;
  } else {
    // A second reference for the thread; if the thread does not start, nobody else would free it,
    // so it is deleted here.
    auto* holder = new std::shared_ptr<LabelJob>(job);
    int tid = _beginthread(LabelThread, nullptr, 40384, holder);
    if (tid == -1) {
      delete holder;
      result = 1;
    } else if (DosWaitEventSem(job->hevDone, 50) != NO_ERROR) {
      // A slow or empty removable drive costs at most 50 ms and shows "??".
      DosKillThread(static_cast<TID>(tid));
      result = 1;
    }
  }
  std::snprintf(pszLabel, cbLabel, "%s", result ? "??" : job->szLabel);
  return result;
}

void InsertDriveLines(HWND hwndDlg) {
  HWND hwndList = WinWindowFromID(hwndDlg, IDL_TREE);
  CHAR szDrive[64];
  BrowseHostText(BTX_DRIVE, sizeof szDrive, szDrive);
  LONG last = -1;
  // The last drive must be known before any line is written, because its digit is 1 and that of
  // the others 2: C, D and F get 2, 2 and 1.
  for (LONG i = 0; i < 26; ++i)
    if (BrowseDrives[i]) last = i;
  for (LONG i = 0; i <= last; ++i) {
    if (!BrowseDrives[i]) continue;
    CHAR szLabel[kBrowsePathSize];
    GetDriveLabel(static_cast<ULONG>(i), szLabel, sizeof szLabel);
    TreeLine line;
    line.level = 0;
    // No trailing backslash, as InsertItems and the listings add their own.
    line.path = std::string(1, static_cast<char>('A' + i)) + ":";
    // "Drive X [label]"; a line that would not fit loses the end of its label.
    line.text = std::string(szDrive) + " " + static_cast<char>('A' + i) + " [" + szLabel + "]";
    if (line.text.size() > 200) {
      size_t cut = 200;
      while (cut > 0 && (static_cast<unsigned char>(line.text[cut]) & 0xC0) == 0x80) --cut;
      line.text.resize(cut);
    }
    line.digits = i == last ? "1" : "2";
    InsertTreeLine(hwndList, LIT_END, line);
  }
}

BOOL ExpandTreeLine(HWND hwndDlg, LONG index) {
  HWND hwndList = WinWindowFromID(hwndDlg, IDL_TREE);
  TreeLine line;
  if (!ReadTreeLine(hwndList, index, &line)) return FALSE;
  if (line.chOpen == 'd') return TRUE;
  // Children go in just before the next line at this level or nearer the root, or at the end of
  // the list if there is none.
  LONG end = GetNextLineSameLevel(hwndDlg, IDL_TREE, line.level, index);
  if (end < 0) end = TreeLineCount(hwndList);
  line.chOpen = 'd';
  WriteTreeLine(hwndList, index, line);
  LONG refused = 0;
  InsertItems(hwndDlg, IDL_TREE, end, line.level + 1, line.path, line.digits, &refused);
  if (refused > 0) ReportPathTooLong(hwndDlg, line.path);
  // FALSE can also mean a partly filled node: the children that fitted are in the list, and the
  // user has been told about the rest.
  return refused == 0;
}

void CollapseTreeLine(HWND hwndDlg, LONG index) {
  HWND hwndList = WinWindowFromID(hwndDlg, IDL_TREE);
  TreeLine line;
  if (!ReadTreeLine(hwndList, index, &line)) return;
  LONG end = GetNextLineSameLevel(hwndDlg, IDL_TREE, line.level, index);
  if (end < 0) end = TreeLineCount(hwndList);
  line.chOpen = 'D';
  WriteTreeLine(hwndList, index, line);
  // Deletes the whole subtree, nested open nodes included, from the bottom up, so that the indexes
  // still to be deleted do not shift.
  for (LONG i = end - 1; i > index; --i) WinDeleteLboxItem(hwndList, i);
}

void ReportPathTooLong(HWND hwndOwner, const std::string& name) {
  CHAR szWhat[kBrowsePathSize];
  BrowseHostText(BTX_PATHTOOLONG, sizeof szWhat, szWhat);
  CHAR szError[256];
  BrowseHostErrorText(szError, sizeof szError, ERROR_FILENAME_EXCED_RANGE);
  std::string text = std::string(szWhat) + "\r\n\n'" + name + "'\r\n\n" + szError;
  BrowseHostMessage(hwndOwner, text.c_str(), MB_OK | MB_ERROR);
}
