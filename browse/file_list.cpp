// The file list (209): the files of the selected directory that match the
// pattern, each "name TAB ASHR", drawn in colours by their attributes.
#include <os2.h>

#include <cstring>
#include <string>

#include "browse_int.h"

void FillFileListBox(HWND hwndDlg, PCSZ pszDir, PCSZ pszPattern) {
  HWND hwndFiles = WinWindowFromID(hwndDlg, IDL_FILES);
  WinSendMsg(hwndFiles, LM_DELETEALL, 0, 0);
  // The pattern names files of this directory only; one that reaches
  // elsewhere lists nothing.
  if (std::strpbrk(pszPattern, "\\/:") != nullptr) return;
  std::string listing = std::string(pszDir) + "\\" + pszPattern;
  if (listing.size() >= kBrowsePathSize) return;
  // Plain and read-only files only: hidden and system files and directories
  // stay out of the list.
  ForEachEntry(listing, FILE_READONLY, [&](const FILEFINDBUF3& ffb) {
    std::string item = ffb.achName;
    item += '\t';
    item += (ffb.attrFile & FILE_ARCHIVED) ? 'A' : ' ';
    item += (ffb.attrFile & FILE_SYSTEM) ? 'S' : ' ';
    item += (ffb.attrFile & FILE_HIDDEN) ? 'H' : ' ';
    item += (ffb.attrFile & FILE_READONLY) ? 'R' : ' ';
    if (item.size() < kBrowsePathSize)
      WinInsertLboxItem(hwndFiles, LIT_SORTASCENDING, item.c_str());
    return true;
  });
}

void DrawFileLine(POWNERITEM poi) {
  CHAR sz[kBrowsePathSize];
  WinQueryLboxItemText(poi->hwnd, poi->idItem, sz, sizeof sz);
  PSZ tab = std::strchr(sz, '\t');
  BOOL readOnly = tab != nullptr && std::strlen(tab) > 4 && tab[4] == 'R';
  BOOL hidden = tab != nullptr && std::strlen(tab) > 3 && tab[3] == 'H';
  if (tab != nullptr) *tab = '\0';
  LONG fore = CLR_BLACK;
  if (fDirsOnly)
    fore = CLR_DARKGRAY;
  else if (readOnly && hidden)
    fore = CLR_BROWN;
  else if (readOnly)
    fore = CLR_RED;
  else if (hidden)
    fore = CLR_DARKPINK;
  BOOL selected = poi->fsState != 0;
  LONG back = selected ? CLR_DARKGRAY : CLR_WHITE;
  if (selected && !fDirsOnly) fore = CLR_WHITE;
  WinFillRect(poi->hps, &poi->rclItem, back);
  RECTL stripe = poi->rclItem;
  stripe.xRight = stripe.xLeft + 3;
  WinFillRect(poi->hps, &stripe, CLR_WHITE);
  RECTL text = poi->rclItem;
  text.xLeft += 5;
  WinDrawText(poi->hps, -1, sz, &text, fore, back, DT_LEFT | DT_VCENTER);
  poi->fsState = poi->fsStateOld = 0;
}
