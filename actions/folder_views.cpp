// Folder views of found files (commands 89, 90 and 91).
#include "actions/folder_views.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "actions/selected_rows.h"
#include "results/results.h"
#include "settings/lang_state.h"

namespace {

// Opens the folders of the selected rows and brings a newly opened window to the front.
// OpenSelectedFolders takes each row's folder from RowFolder and hands it to OpenFolder, which
// compares the task list from before and after the open to find the window.
constexpr ULONG kSwitchEntryBytes = 100;

// The task list as the desktop has it now, ordered by window handle.
std::vector<SWENTRY> SwitchList() {
  ULONG count = WinQuerySwitchList(hab, nullptr, 0);
  std::vector<BYTE> block(count * kSwitchEntryBytes + 4);
  // The list may have changed since the first call, so the copy below is bounded by the smaller of
  // the two counts.
  count = WinQuerySwitchList(hab, reinterpret_cast<PSWBLOCK>(block.data()),
                             static_cast<ULONG>(block.size()));
  const PSWBLOCK b = reinterpret_cast<PSWBLOCK>(block.data());
  std::vector<SWENTRY> entries(b->aswentry, b->aswentry + std::min<ULONG>(count, b->cswentry));
  // OpenFolder compares the lists position by position, which needs the same order in both.
  std::sort(entries.begin(), entries.end(),
            [](const SWENTRY& a, const SWENTRY& c) { return a.swctl.hwnd < c.swctl.hwnd; });
  return entries;
}

void OpenFolder(PCSZ folder, ULONG view) {
  HOBJECT object = WinQueryObject(folder);
  if (!object) return;
  // Must be taken before the open, or the new window would be in both lists.
  std::vector<SWENTRY> before = SwitchList();
  WinOpenObject(object, view, TRUE);
  std::vector<SWENTRY> after = SwitchList();
  // The first position where the handles differ holds the new window.
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i].swctl.hwnd != after[i].swctl.hwnd) {
      // Without move and size flags the zeros are ignored: the window keeps its place and size.
      WinSetWindowPos(after[i].swctl.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ACTIVATE | SWP_ZORDER);
      return;
    }
  }
}

}  // namespace

void RowFolder(PCSZ pszPath, PSZ pszOut) {
  std::string path = pszPath;
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  // "C:\DATA\a.zip\sub\b.txt" is cut to "C:\DATA\a", then to "C:\DATA". The lower-case copy has
  // the same length, so the position fits both.
  size_t zip = lower.find(".zip\\");
  if (zip != std::string::npos) path.erase(zip);
  size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) {
    path.clear();
  } else {
    // "C:\a.txt" has its backslash at 2 and keeps three characters, "C:\".
    path.erase(slash == 2 ? 3 : slash);
  }
  // The row's path fits CCHMAXPATH, and the folder is no longer.
  std::strncpy(pszOut, path.c_str(), CCHMAXPATH - 1);
  pszOut[CCHMAXPATH - 1] = '\0';
}

void OpenSelectedFolders(HWND hwndDialog, ULONG ulView, BOOL fSearchRunning) {
  ForEachSelectedRow(hwndDialog, fSearchRunning, [ulView](PCSZ path, PCSZ) {
    CHAR folder[CCHMAXPATH];
    RowFolder(path, folder);
    if (folder[0]) OpenFolder(folder, ulView);
    // The walk goes on even when a row had no folder or its folder did not open.
    return true;
  });
}
