// The browse dialog (206): opening, OK and Cancel, the pattern field, the
// pop-up menu of the tree and its commands, and Browse, the entry point.
#include <os2.h>

#include <cstdio>
#include <cstring>

#include "browse_host.h"
#include "browse_int.h"

// Runs the directory dialog from setup to result, on module-wide state that allows one open dialog
// at a time. Browse starts the modal loop, and WM_INITDLG hands the caller's parameters to
// InitBrowse, which sets the pattern, fills the drive table and builds the tree. BrowseDlgProc
// then passes commands and notifications to the helpers, most of which start from the line
// selected in the tree list. OK copies the choice into the caller's buffer before the dialog is
// dismissed, and WM_DESTROY clears the window handles so that Browse can run again.
HWND hwndBrowse = 0;
HMODULE hmodBrowse = 0;
HWND hwndWindow = 0;
HWND hwndVScroll = 0, hwndHScroll = 0, hwndTreeFrame = 0, hwndBrowseMenu = 0;
int flChkFloppies = 0;
BYTE BrowseDrives[26] = {};
BOOL fDirsOnly = FALSE;
// InitBrowse does not reset this, so the user's setting lasts from one opening of the dialog to
// the next.
BOOL fShowDotDirs = FALSE;
CHAR szPattern[kBrowsePathSize] = "*.*";
LONG cTreeLines = 0, cyTreeLine = 12, cxTreeChar = 6, cxHorzOffset = 0, cDroppedSegments = 0;

namespace {

// The caller's own structure, not a copy: it must stay valid until WinDlgBox returns, because
// TakeChoice writes through it.
BrowseParams* pBrowseParams = nullptr;

void SetLabel(HWND hwnd, ULONG id, PCSZ psz) {
  if (psz != nullptr && *psz != '\0') WinSetDlgItemText(hwnd, id, psz);
}

// The order matters: the pattern and drive table must be ready before the tree lines are inserted,
// and the lines must exist before FillUptoPath can open the initial path.
void InitBrowse(HWND hwnd, BrowseParams* pp) {
  hwndBrowse = hwnd;
  pBrowseParams = pp;
  fDirsOnly = FALSE;
  cDroppedSegments = 0;
  flChkFloppies = pp->fFloppies;
  std::snprintf(szPattern, sizeof szPattern, "%s",
                pp->pszFilePattern != nullptr ? pp->pszFilePattern : "");
  // An empty or null pattern asks for directories only. The pattern still becomes *.* so that
  // later listings have a valid one, while fDirsOnly keeps files out of the result.
  if (szPattern[0] == '\0') {
    fDirsOnly = TRUE;
    std::snprintf(szPattern, sizeof szPattern, "*.*");
    WinEnableControl(hwnd, IDL_FILES, FALSE);
  }
  WinSendDlgItemMsg(hwnd, IDE_PATTERN, EM_SETTEXTLIMIT, MPFROMSHORT(kBrowsePathSize - 1), 0);
  WinSetDlgItemText(hwnd, IDE_PATTERN, szPattern);
  SetLabel(hwnd, DID_OK, pp->pszOkLabel);
  SetLabel(hwnd, DID_CANCEL, pp->pszCancelLabel);
  SetLabel(hwnd, IDT_FILETYPE, pp->pszFileTypeLabel);

  BrowseHostDrives(BrowseDrives);
  // Entries 0 and 1 are drives A: and B:. They must be cleared before InsertDriveLines reads the
  // table.
  if (flChkFloppies == 0) BrowseDrives[0] = BrowseDrives[1] = 0;
  InsertDriveLines(hwnd);
  CreateTreeWindow(hwnd);
  hwndBrowseMenu = WinLoadMenu(hwnd, hmodBrowse, MENU_BROWSE);
  if (hwndBrowseMenu != 0) {
    CHAR sz[128];
    BrowseHostText(BTX_SHOWDOTS, sizeof sz, sz);
    WinSendMsg(hwndBrowseMenu, MM_SETITEMTEXT, MPFROMSHORT(IDM_SHOWDOTS), MPFROMP(sz));
    BrowseHostText(BTX_CREATETITLE, sizeof sz, sz);
    WinSendMsg(hwndBrowseMenu, MM_SETITEMTEXT, MPFROMSHORT(IDM_CREATEDIR), MPFROMP(sz));
    BrowseHostText(BTX_DELETETITLE, sizeof sz, sz);
    WinSendMsg(hwndBrowseMenu, MM_SETITEMTEXT, MPFROMSHORT(IDM_DELETEDIR), MPFROMP(sz));
  }
  // A path that does not fit is not opened at all: a cut one could name
  // another directory.
  if (pp->pszInitialPath != nullptr && pp->pszInitialPath[0] != '\0' &&
      std::strlen(pp->pszInitialPath) < kBrowsePathSize) {
    CHAR szPath[kBrowsePathSize];
    std::snprintf(szPath, sizeof szPath, "%s", pp->pszInitialPath);
    // FillUptoPath takes a writable string, hence the local copy of the caller's path. A negative
    // index means there is no line to select.
    LONG index = FillUptoPath(szPath, szPattern);
    if (index >= 0)
      WinSendDlgItemMsg(hwnd, IDL_TREE, LM_SELECTITEM, MPFROMSHORT(index), MPFROMSHORT(TRUE));
  }
}

// OK: the selected directory, with the selected file unless only
// directories are asked for. FALSE when the result would not fit.
BOOL TakeChoice(HWND hwnd) {
  HWND hwndList = WinWindowFromID(hwnd, IDL_TREE);
  std::string result = GetFullNameSelectedItem(hwndList);
  // With no directory selected the dialog still closes as OK, and the caller's buffer keeps its
  // contents.
  if (result.empty()) return TRUE;
  LONG file = WinQueryLboxSelectedItem(WinWindowFromID(hwnd, IDL_FILES));
  if (file >= 0 && !fDirsOnly) {
    CHAR sz[kBrowsePathSize];
    WinQueryLboxItemText(WinWindowFromID(hwnd, IDL_FILES), file, sz, sizeof sz);
    // The name ends at the first tab of the list text; whatever follows is not part of the path.
    if (PSZ tab = std::strchr(sz, '\t')) *tab = '\0';
    result += std::string("\\") + sz;
  }
  // The buffer of 260 bytes needs one for the NUL, so 259 characters fit and 260 are refused. The
  // path is never cut, and FALSE keeps the dialog open for another choice.
  if (result.size() >= kBrowsePathSize) {
    ReportPathTooLong(hwnd, result);
    return FALSE;
  }
  std::snprintf(pBrowseParams->pszResult, kBrowsePathSize, "%s", result.c_str());
  return TRUE;
}

// Menu states are set afresh at each opening, because the selection and fShowDotDirs may have
// changed since the last one. With no line selected, both create and delete are disabled.
void ShowPopup(HWND hwnd, MPARAM mp1) {
  if (hwndBrowseMenu == 0) return;
  HWND hwndList = WinWindowFromID(hwnd, IDL_TREE);
  TreeLine line;
  LONG sel = WinQueryLboxSelectedItem(hwndList);
  BOOL haveLine = ReadTreeLine(hwndList, sel, &line);
  // A drive line is never a delete target.
  WinEnableMenuItem(hwndBrowseMenu, IDM_DELETEDIR, haveLine && line.level > 0);
  WinEnableMenuItem(hwndBrowseMenu, IDM_CREATEDIR, haveLine);
  WinCheckMenuItem(hwndBrowseMenu, IDM_SHOWDOTS, fShowDotDirs);
  POINTL ptl{SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)};
  DelNewDirPopUp(hwnd, ptl, hwndBrowseMenu, hwndTreeFrame);
}

// An emptied field counts as *.*, though the field itself stays empty. The file list is refilled
// only when a directory is selected; otherwise the new pattern waits in szPattern for the next
// listing.
void PatternChanged(HWND hwnd) {
  CHAR sz[kBrowsePathSize];
  WinQueryDlgItemText(hwnd, IDE_PATTERN, sizeof sz, sz);
  std::snprintf(szPattern, sizeof szPattern, "%s", sz[0] != '\0' ? sz : "*.*");
  std::string dir = GetFullNameSelectedItem(WinWindowFromID(hwnd, IDL_TREE));
  if (!dir.empty()) FillFileListBox(hwnd, dir.c_str(), szPattern);
}

}  // namespace

std::string GetFullNameSelectedItem(HWND hwndList) {
  TreeLine line;
  if (!ReadTreeLine(hwndList, WinQueryLboxSelectedItem(hwndList), &line)) return "";
  return line.path;
}

std::string GetFullNameSelectedItemMinOne(HWND hwndList) {
  TreeLine line;
  LONG sel = WinQueryLboxSelectedItem(hwndList);
  // Index 0 has no line above it, and a negative index means no selection; both give an empty
  // string.
  if (sel <= 0 || !ReadTreeLine(hwndList, sel - 1, &line)) return "";
  return line.path;
}

MRESULT BrowseDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      InitBrowse(hwnd, static_cast<BrowseParams*>(mp2));
      return MRFROMLONG(TRUE);
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
          if (TakeChoice(hwnd)) WinDismissDlg(hwnd, DID_OK);
          return nullptr;
        case DID_CANCEL:
          WinDismissDlg(hwnd, 4);
          return nullptr;
        case IDM_CREATEDIR:
          DoInsertDir(hwnd);
          return nullptr;
        case IDM_DELETEDIR:
          DoDeleteDir(hwnd);
          return nullptr;
        case IDM_SHOWDOTS:
          // The flag must change before the refresh, since the tree consults it when deciding
          // which names to show.
          fShowDotDirs = !fShowDotDirs;
          RefreshDrives("");
          return nullptr;
        // Other commands stop here, because WinDefDlgProc would dismiss the dialog on any
        // WM_COMMAND.
        default:
          return nullptr;
      }
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == IDE_PATTERN && SHORT2FROMMP(mp1) == EN_CHANGE) {
        PatternChanged(hwnd);
        return nullptr;
      }
      break;
    case WM_MEASUREITEM:
      if (SHORT1FROMMP(mp1) == IDL_FILES) return MRFROMLONG(cyTreeLine);
      break;
    case WM_DRAWITEM:
      if (SHORT1FROMMP(mp1) == IDL_FILES) {
        DrawFileLine(static_cast<POWNERITEM>(mp2));
        return MRFROMLONG(TRUE);
      }
      break;
    case WM_CHAR: {
      USHORT fs = SHORT1FROMMP(mp1);
      USHORT vk = SHORT2FROMMP(mp2);
      // Act on the key press only; without the KC_KEYUP test, F5 would refresh a second time on
      // release.
      if ((fs & KC_VIRTUALKEY) && !(fs & KC_KEYUP)) {
        if (vk == VK_ENTER || vk == VK_NEWLINE) return MRFROMLONG(TRUE);  // Enter is no OK
        if (vk == VK_F5) {
          RefreshDrives("");
          return MRFROMLONG(TRUE);
        }
      }
      break;
    }
    case UM_POPUPMENU:
      ShowPopup(hwnd, mp1);
      return nullptr;
    case UM_RESELECT: {
      HWND hwndList = WinWindowFromID(hwnd, IDL_TREE);
      LONG sel = WinQueryLboxSelectedItem(hwndList);
      if (sel >= 0) WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(sel), MPFROMSHORT(FALSE));
      WinInvalidateRect(hwndWindow, nullptr, TRUE);
      return nullptr;
    }
    case UM_DRAWPATHFRAME:
      WinInvalidateRect(WinWindowFromID(hwnd, IDT_PATHBAR), nullptr, FALSE);
      return nullptr;
    case WM_DESTROY:
      if (hwndBrowseMenu != 0) WinDestroyWindow(hwndBrowseMenu);
      hwndBrowseMenu = hwndTreeFrame = hwndWindow = hwndVScroll = hwndHScroll = 0;
      // Browse refuses to open while this is nonzero, so leaving it set would block later calls.
      hwndBrowse = 0;
      break;
    default:
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

ULONG Browse(ULONG idDialog, BrowseParams* pParams, HMODULE hmod) {
  // A second call while the dialog is open would overwrite the shared state, so it is answered
  // like a cancel.
  if (pParams == nullptr || pParams->pszResult == nullptr || hwndBrowse != 0) return 4;
  hmodBrowse = hmod;
  // The dialog template names the path bar's class, so it must be registered before WinDlgBox
  // creates the controls.
  RegisterPathBar(WinQueryAnchorBlock(HWND_DESKTOP));
  HWND hwndOwner = WinQueryActiveWindow(HWND_DESKTOP);
  ULONG rc = WinDlgBox(HWND_DESKTOP, hwndOwner, BrowseDlgProc, hmod, idDialog, pParams);
  // Anything but DID_OK counts as cancelled, including a dialog that could not be created.
  return rc == DID_OK ? 1 : 4;
}
