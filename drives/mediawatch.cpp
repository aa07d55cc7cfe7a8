/*
 * Runs a message loop on its own thread, so slow drive probes do not block the search dialog. Each
 * timer tick or check request first compares the system's logical drive map with the last one seen
 * and rebuilds the drive tables and buttons if it differs. Then it probes the removable drives,
 * posts the changes to the dialog and raises checkdone.
 */
#include "drives/mediawatch.h"

#include <cstdint>

#include "drives/drivebuttons.h"
#include "drives/drives.h"
#include "search/messages.h"
#include "settings/help.h"
#include "settings/lang_state.h"
#include "settings/settings_store.h"

HAB habMdp = 0;
HWND hwndMdp = 0;
volatile ULONG checkdone = 0;

namespace {

constexpr ULONG kMediaWindowId = 5;
constexpr ULONG kCdromCategory = 0x80;
constexpr ULONG kCdromDeviceStatus = 0x60;
constexpr ULONG kStatusNoDisc = 0x800;

ULONG lastLogicalMap = 0;
HWND hwndMediaPanel = 0;

}  // namespace

ULONG IsMediaInserted(CHAR chDrive) {
  CHAR name[3] = {chDrive, ':', '\0'};
  HFILE hf = 0;
  ULONG action = 0;
  // Opens the volume itself, not a file on it. Fail-on-error hands an empty drive's error back as
  // a return code instead of a system pop-up.
  if (DosOpen(
          name, &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
          OPEN_FLAGS_DASD | OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY,
          nullptr) != NO_ERROR)
    return 0;
  CHAR signature[4] = {'C', 'D', '0', '1'};
  ULONG cbParams = sizeof signature;
  ULONG status = 0;
  ULONG cbData = sizeof status;
  APIRET rc = DosDevIOCtl(hf, kCdromCategory, kCdromDeviceStatus, signature, sizeof signature,
                          &cbParams, &status, sizeof status, &cbData);
  // A failed close ends the calling thread, so the caller gets no answer.
  if (DosClose(hf) != NO_ERROR) {
    WinPostMsg(hwndDlg, UM_FATALCODE, MPFROMLONG(kFatalDriveClose), 0);
    DosExit(EXIT_THREAD, 0);
  }
  // Not a CD-ROM drive (the request fails): it opened, so it has a medium.
  return (rc != NO_ERROR || !(status & kStatusNoDisc)) ? 1 : 0;
}

void CheckMediaPresent(HWND hwndSearch, LONG fAfterSearch) {
  ULONG changed = 0;
  ULONG first = DriveMap[kDriveMapProbeFloppy] ? 0 : 2;
  // Bit i of the mask stands for drive i: changes in A: and D: give 1 + 8 = 9. The mask does not
  // tell insertion from removal; Drives does. MapDrives clears DRIVE_NO_MEDIUM, so after a remap
  // empty drives count as changed again.
  for (ULONG i = first; i < kDriveCount; ++i) {
    if (!(Drives[i] & DRIVE_REMOVABLE)) continue;
    BYTE before = Drives[i];
    if (IsMediaInserted(static_cast<CHAR>('A' + i)))
      Drives[i] &= static_cast<BYTE>(~DRIVE_NO_MEDIUM);
    else
      Drives[i] |= DRIVE_NO_MEDIUM;
    if (Drives[i] != before) changed |= 1u << i;
  }
  if (!changed) return;
  WinPostMsg(hwndSearch, UM_MEDIACHANGED, MPFROMLONG(changed), 0);
  if (fAfterSearch > 0) WinPostMsg(hwndSearch, UM_MEDIAGONE, MPFROMLONG(changed), 0);
}

void CheckMediaPresentThread(void* panel) {
  // Set before the window exists, because MdpProc reads it.
  hwndMediaPanel = static_cast<HWND>(reinterpret_cast<uintptr_t>(panel));
  lastLogicalMap = 0;  // a new watch maps the drives at its first check
  habMdp = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(habMdp, 0);
  WinRegisterClass(habMdp, "CheckMedia", MdpProc, 0, 0);
  hwndMdp = WinCreateWindow(HWND_OBJECT, "CheckMedia", "", 0, 0, 0, 0, 0, 0, HWND_TOP,
                            kMediaWindowId, nullptr, nullptr);
  QMSG qmsg;
  while (WinGetMsg(habMdp, &qmsg, 0, 0, 0)) WinDispatchMsg(habMdp, &qmsg);
  WinDestroyWindow(hwndMdp);
  hwndMdp = 0;
  WinDestroyMsgQueue(hmq);
  WinTerminate(habMdp);
}

MRESULT MdpProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_TIMER:
    case UM_CHECKMEDIA: {
      ULONG current = 0, logical = 0;
      DosQueryCurrentDisk(&current, &logical);
      if (logical != lastLogicalMap) {
        // A drive came or went: classify again and show the buttons anew.
        MapDrives();
        // Must follow MapDrives, which fills the table passed here.
        ShowHideDriveButtons(hwndDlg, Drives);
        EnableValidButtons(hwndMediaPanel);
        WinPostMsg(hwndDlg, UM_RELAYOUT, 0, 0);
        lastLogicalMap = logical;
      }
      // WM_TIMER carries 0 in mp2, so ticks never post UM_MEDIAGONE.
      CheckMediaPresent(hwndDlg, static_cast<LONG>(LONGFROMMP(mp2)));
      // Set last, so a waiting dialog finds Drives up to date.
      checkdone = 1;
      return 0;
    }
    case WM_HELP:
      ShowHelp(HM_HELP_CONTENTS, 0, 0);
      return 0;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}
