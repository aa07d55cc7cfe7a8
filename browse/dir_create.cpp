// Creating a directory below the selected tree line: the pop-up menu of the
// tree, dialog 214 in both its modes, CreateDir and the rebuild after it.
#include <os2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "browse_host.h"
#include "browse_int.h"
#include "dir_request.h"

// Turns a name typed by the user into a directory and rebuilds the tree to show it. DoInsertDir
// takes the selected path, runs SimpleDlgProc modally with a DirRequest on its own stack, checks
// the name that comes back and hands the joined path to CreateDir; RefreshDrives follows only if
// that succeeds. The same dialog procedure serves deletions, told apart by chMode: there OK leads
// through a second confirmation to StartDelete, and the dialog stays up until UM_DELETEDONE or
// Cancel. Both modes reach their request through QWL_USER and end with 1 when carried through, 3
// when not.
void CentreOverOwner(HWND hwnd) {
  HWND hwndOwner = WinQueryWindow(hwnd, QW_OWNER);
  SWP self, owner;
  WinQueryWindowPos(hwnd, &self);
  if (hwndOwner == 0 || !WinQueryWindowPos(hwndOwner, &owner)) return;
  // Window positions are relative to the parent, so this point is in the coordinates of the
  // owner's parent and still has to be mapped to the desktop. An owner at x 100 and 600 wide puts
  // a dialog 200 wide at 100 + 200 = 300.
  POINTL ptl{owner.x + (owner.cx - self.cx) / 2, owner.y + (owner.cy - self.cy) / 2};
  WinMapWindowPoints(WinQueryWindow(hwndOwner, QW_PARENT), HWND_DESKTOP, &ptl, 1);
  WinSetWindowPos(hwnd, 0, ptl.x, ptl.y, 0, 0, SWP_MOVE);
}

void DelNewDirPopUp(HWND hwndDlg, POINTL ptl, HWND hwndMenu, HWND hwndFrame) {
  (void)hwndFrame;
  WinMapWindowPoints(hwndWindow, HWND_DESKTOP, &ptl, 1);
  WinPopupMenu(HWND_DESKTOP, hwndDlg, hwndMenu, ptl.x + 15, ptl.y, 0,
               PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_KEYBOARD);
}

ULONG IsFilePresent(PCSZ pszPath) {
  FILESTATUS3 fs{};
  // Any failure counts as absent, not just a missing name; CreateDir then gets the real reason
  // from DosCreateDir.
  return DosQueryPathInfo(pszPath, FIL_STANDARD, &fs, sizeof fs) == NO_ERROR ? 1 : 0;
}

ULONG CreateDir(HWND hwndOwner, PCSZ pszPath) {
  if (IsFilePresent(pszPath)) {
    CHAR szExists[kBrowsePathSize];
    BrowseHostText(BTX_NAMEEXISTS, sizeof szExists, szExists);
    std::string text = std::string("'") + pszPath + "'\r\n\n" + szExists;
    BrowseHostMessage(hwndOwner, text.c_str(), MB_OK | MB_ERROR);
    return 0;
  }
  APIRET rc = DosCreateDir(pszPath, nullptr);
  if (rc == NO_ERROR) return 1;
  CHAR szWhat[kBrowsePathSize], szError[256];
  BrowseHostText(BTX_CREATEERROR, sizeof szWhat, szWhat);
  BrowseHostErrorText(szError, sizeof szError, rc);
  std::string text = std::string(szWhat) + "\r\n\n'" + pszPath + "'\r\n\n" + szError;
  BrowseHostMessage(hwndOwner, text.c_str(), MB_OK | MB_ERROR);
  return 0;
}

ULONG DoInsertDir(HWND hwndDlg) {
  std::string parent = GetFullNameSelectedItem(WinWindowFromID(hwndDlg, IDL_TREE));
  if (parent.empty()) return 0;
  DirRequest req;
  req.chMode = 'I';
  ULONG rc = WinDlgBox(HWND_DESKTOP, hwndDlg, SimpleDlgProc, hmodBrowse, DLG_DIRREQUEST, &req);
  if (rc != 1) return rc;
  std::string name = req.szText;
  // One new directory right below the selected one: a name that reaches
  // elsewhere is not a name.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of("\\/:") != std::string::npos) {
    CHAR szWhat[kBrowsePathSize], szError[256];
    BrowseHostText(BTX_CREATEERROR, sizeof szWhat, szWhat);
    BrowseHostErrorText(szError, sizeof szError, ERROR_INVALID_NAME);
    std::string text = std::string(szWhat) + "\r\n\n'" + name + "'\r\n\n" + szError;
    BrowseHostMessage(hwndDlg, text.c_str(), MB_OK | MB_ERROR);
    return rc;
  }
  std::string path = parent + "\\" + name;
  // The limit includes the terminating null, so the longest path accepted has kBrowsePathSize - 1
  // characters.
  if (path.size() >= kBrowsePathSize) {
    ReportPathTooLong(hwndDlg, path);
    return rc;
  }
  // The dialog's result is returned either way: 1 means that a name was confirmed, even if
  // CreateDir reported a failure.
  if (CreateDir(hwndDlg, path.c_str()) == 1) RefreshDrives(path.c_str());
  return rc;
}

MRESULT SimpleDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* req = static_cast<DirRequest*>(WinQueryWindowPtr(hwnd, QWL_USER));
  switch (msg) {
    case WM_INITDLG: {
      req = static_cast<DirRequest*>(mp2);
      WinSetWindowPtr(hwnd, QWL_USER, req);
      CentreOverOwner(hwnd);
      CHAR sz[kBrowsePathSize];
      if (req->chMode == 'I') {
        BrowseHostText(BTX_CREATETITLE, sizeof sz, sz);
        WinSetWindowText(hwnd, sz);
        WinSendDlgItemMsg(hwnd, IDE_NEWNAME, EM_SETTEXTLIMIT, MPFROMSHORT(kBrowsePathSize - 1), 0);
        WinShowWindow(WinWindowFromID(hwnd, IDE_NEWNAME), TRUE);
        WinSendDlgItemMsg(hwnd, DID_OK, BM_SETDEFAULT, MPFROMSHORT(TRUE), 0);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDE_NEWNAME));
      } else {
        BrowseHostText(BTX_DELETETITLE, sizeof sz, sz);
        WinSetWindowText(hwnd, sz);
        WinSetDlgItemText(hwnd, IDT_DIRPATH, req->szText);
        WinShowWindow(WinWindowFromID(hwnd, IDT_DIRPATH), TRUE);
        WinShowWindow(WinWindowFromID(hwnd, IDT_DIRFRAME), TRUE);
        // Cancel is the default button and gets the focus, so a stray Enter deletes nothing.
        WinSendDlgItemMsg(hwnd, DID_CANCEL, BM_SETDEFAULT, MPFROMSHORT(TRUE), 0);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, DID_CANCEL));
      }
      return MRFROMLONG(TRUE);
    }
    case WM_COMMAND:
      // The pointer is null until WM_INITDLG has stored it.
      if (req == nullptr) break;
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
          if (req->job) return nullptr;  // a delete runs already
          if (req->chMode == 'I') {
            WinQueryDlgItemText(hwnd, IDE_NEWNAME, sizeof req->szText, req->szText);
            WinDismissDlg(hwnd, 1);
            return nullptr;
          }
          WinShowWindow(WinWindowFromID(hwnd, DID_OK), FALSE);
          // The order matters: StartDelete runs only after SimpleDlgProc1 returned 1. A refusal or
          // a failed start closes this dialog with 3; otherwise it stays open to show the
          // progress.
          if (WinDlgBox(HWND_DESKTOP, hwnd, SimpleDlgProc1, hmodBrowse, DLG_DELCONFIRM, req) != 1 ||
              !StartDelete(hwnd, req)) {
            WinDismissDlg(hwnd, 3);
            return nullptr;
          }
          WinSetWindowText(hwnd, "TEST");
          return nullptr;
        case DID_CANCEL:
          StopDelete(req);
          WinDismissDlg(hwnd, 3);
          return nullptr;
        default:
          // Other commands are swallowed here, because WinDefDlgProc would dismiss the dialog on
          // WM_COMMAND.
          return nullptr;
      }
    case UM_DELETEPROGRESS:
      if (req != nullptr) ShowDeleteProgress(hwnd, req);
      return nullptr;
    case UM_DELETEDONE:
      WinDismissDlg(hwnd, 1);
      return nullptr;
    default:
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
