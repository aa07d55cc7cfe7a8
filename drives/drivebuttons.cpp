/*
 * Links the drive table, the drive buttons of the search dialog and the group boxes of a panel to
 * the drive map. Drives decides which buttons and boxes are shown or enabled. Clicks on the boxes,
 * or drive letters typed before a colon, set the check states of the buttons.
 * CalculateDriveMapping then turns those states and DriveTypes into DriveMap, after saving a copy
 * that RestoreMapping puts back. The panel works on the buttons through hwndDlg, so that global
 * must be set before DlgProc4 runs.
 */
#include "drives/drivebuttons.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "drives/drives.h"
#include "drives/mediawatch.h"
#include "lang/layout/search_ids.h"
#include "search/messages.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"
#include "settings/settings_store.h"

BYTE SavedMapping[kSavedMappingSize] = {};

namespace {

constexpr ULONG kMsgTwoColons = 1072;
constexpr ULONG kMediaWatchStack = 4096;
constexpr USHORT kClickNotification = 2;  // what CheckNonClassicButtons sends

void ReportWithMessageBox(HWND hwndOwner, ULONG idMessage) {
  MyMessageRoutine(HWND_DESKTOP, hwndOwner, GetMsgString(idMessage), kProgramTitle, 0,
                   MB_OK | MB_ERROR);
}

// An absent drive, entry 0, also passes this test, so code that cares about absence tests the
// entry as well.
bool HasMedium(ULONG drive) { return !(Drives[drive] & DRIVE_NO_MEDIUM); }

HWND DriveButton(HWND hwndSearch, ULONG drive) {
  return WinWindowFromID(hwndSearch, IDB_DRIVE_A + drive);
}

// Which drives a group box of the panel stands for.
bool InGroup(ULONG idGroup, ULONG drive) {
  // Groups can overlap: a CD-ROM drive with neither a removable nor a network flag also counts as
  // local. The network flag keeps a drive out of the removable and local groups.
  BYTE d = Drives[drive];
  switch (idGroup) {
    case IDC_GRP_DISKETTE:
      return drive < 2 && d != 0;
    case IDC_GRP_CDROM:
      return d & DRIVE_CDROM;
    case IDC_GRP_NETWORK:
      return d & DRIVE_NETWORK;
    case IDC_GRP_REMOVABLE:
      return (d & DRIVE_REMOVABLE_HARD) && !(d & DRIVE_NETWORK);
    case IDC_GRP_LOCAL:
      return d != 0 && !(d & (DRIVE_REMOVABLE | DRIVE_NETWORK | DRIVE_REMOVABLE_HARD));
    default:
      return false;
  }
}

constexpr ULONG kGroupBoxes[] = {IDC_GRP_DISKETTE, IDC_GRP_CDROM, IDC_GRP_NETWORK,
                                 IDC_GRP_REMOVABLE, IDC_GRP_LOCAL};

// A group box was clicked: its drives follow its check state.
void ApplyGroup(HWND hwndPanel, ULONG idGroup) {
  USHORT state = static_cast<USHORT>(WinQueryButtonCheckstate(hwndPanel, idGroup));
  // While this box is checked the other boxes are hidden, and the enabled ones take over its
  // state. Clearing it shows them again and works out anew which are enabled.
  if (idGroup == IDC_GRP_ALL) {
    for (ULONG id : kGroupBoxes) {
      if (WinIsWindowEnabled(WinWindowFromID(hwndPanel, id)))
        (void)WinCheckButton(hwndPanel, id, state);
      WinShowWindow(WinWindowFromID(hwndPanel, id), !state);
    }
    if (!state) EnableValidButtons(hwndPanel);
    // Absent drives have hidden buttons; leaving them clear keeps a search
    // from being handed drives that do not exist.
    for (ULONG i = 0; i < kDriveCount; ++i)
      (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + i, Drives[i] ? state : 0);
    return;
  }
  // Drives outside the group keep their state, so several checked groups add up.
  for (ULONG i = 0; i < kDriveCount; ++i)
    if (InGroup(idGroup, i)) (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + i, state);
}

}  // namespace

// Called without a null test, so a replacement must be a real function.
DriveErrorReportFn DriveErrorReport = ReportWithMessageBox;

void ShowHideDriveButtons(HWND hwndSearch, const BYTE* drives) {
  for (ULONG i = 0; i < kDriveCount; ++i) {
    HWND button = DriveButton(hwndSearch, i);
    if (!button) continue;
    BYTE d = drives[i];
    // A drive without a medium can stay visible and is merely disabled below; an absent one is
    // hidden.
    WinShowWindow(button, d != 0 && !(d & DRIVE_NOT_DOS_DISK));
    if (classicflg && (d & DRIVE_CURRENT)) (void)WinCheckButton(hwndSearch, IDB_DRIVE_A + i, 1);
    // The last of removable, removable hard device and network wins.
    char mark = ':';
    // A drive F: that is both removable and on the network is labelled "F*".
    if (d & DRIVE_REMOVABLE) mark = '^';
    if (d & DRIVE_REMOVABLE_HARD) mark = '~';
    if (d & DRIVE_NETWORK) mark = '*';
    CHAR label[4];
    std::snprintf(label, sizeof label, "%c%c", static_cast<char>('A' + i), mark);
    WinSetWindowText(button, label);
    WinEnableWindow(button, !(d & DRIVE_NO_MEDIUM));
  }
}

void DrivebuttonsEnable(HWND hwndSearch, ULONG fEnable) {
  // Zero does not disable the buttons; it leaves them as they are.
  if (!fEnable) return;
  for (ULONG i = 0; i < kDriveCount; ++i)
    if (HasMedium(i)) WinEnableWindow(DriveButton(hwndSearch, i), TRUE);
  WinEnableWindow(WinWindowFromID(hwndSearch, IDB_DRIVES_LOCAL), TRUE);
  WinEnableWindow(WinWindowFromID(hwndSearch, IDB_DRIVES_ALL), TRUE);
}

void EnableValidButtons(HWND hwndPanel) {
  for (ULONG id : kGroupBoxes) WinEnableWindow(WinWindowFromID(hwndPanel, id), FALSE);

  // Diskettes and CD-ROM drives: only the first such drive is looked at.
  ULONG firstDiskette = Drives[0] ? 0 : (Drives[1] ? 1 : kDriveCount);
  // kDriveCount stands for "no diskette drive" and is tested first, so Drives is not read past its
  // end. If A: exists without a medium, the box stays disabled even when B: has one.
  bool diskette = firstDiskette < kDriveCount && HasMedium(firstDiskette);
  bool cdrom = false, local = false, network = false, removableHard = false;
  bool cdromSeen = false;
  for (ULONG i = 0; i < kDriveCount; ++i) {
    BYTE d = Drives[i];
    if ((d & DRIVE_CDROM) && !cdromSeen) {
      cdromSeen = true;
      cdrom = HasMedium(i);
    }
    // This test and the two below repeat those in InGroup; if they drifted apart, a box could be
    // enabled that has no drives to act on.
    if (d != 0 && !(d & (DRIVE_REMOVABLE | DRIVE_NETWORK | DRIVE_REMOVABLE_HARD))) local = true;
    if (d & DRIVE_NETWORK) network = true;
    if ((d & DRIVE_REMOVABLE_HARD) && !(d & DRIVE_NETWORK)) removableHard = true;
  }
  if (diskette) WinEnableWindow(WinWindowFromID(hwndPanel, IDC_GRP_DISKETTE), TRUE);
  if (local) WinEnableWindow(WinWindowFromID(hwndPanel, IDC_GRP_LOCAL), TRUE);
  if (network) WinEnableWindow(WinWindowFromID(hwndPanel, IDC_GRP_NETWORK), TRUE);
  if (cdrom) WinEnableWindow(WinWindowFromID(hwndPanel, IDC_GRP_CDROM), TRUE);
  if (removableHard) WinEnableWindow(WinWindowFromID(hwndPanel, IDC_GRP_REMOVABLE), TRUE);
}

// Rebuilds the drive buttons from the panel: clears them, then replays a click on the checked
// boxes, or on IDC_GRP_ALL alone if that is checked. WinSendMsg waits for the panel, so the states
// are final on return.
void CheckNonClassicButtons(HWND hwndPanel) {
  for (ULONG i = 0; i < kDriveCount; ++i) (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + i, 0);
  auto click = [hwndPanel](ULONG id) {
    WinSendMsg(hwndPanel, WM_CONTROL, MPFROM2SHORT(id, kClickNotification), 0);
  };
  if (WinQueryButtonCheckstate(hwndPanel, IDC_GRP_ALL)) {
    click(IDC_GRP_ALL);
    return;
  }
  for (ULONG id :
       {IDC_GRP_REMOVABLE, IDC_GRP_LOCAL, IDC_GRP_NETWORK, IDC_GRP_DISKETTE, IDC_GRP_CDROM})
    if (WinQueryButtonCheckstate(hwndPanel, id)) click(id);
}

// Returns 0 without a colon, 1 when drives were taken from the text, and -1 for a second colon,
// which is reported with the text unchanged. "cd:*.txt" checks C and D and leaves "*.txt" in
// pszText; "*c:*.txt" checks the present drives with a medium except C.
LONG DrivesSpecified(PSZ pszText, HWND hwndSearch) {
  WinShowWindow(WinWindowFromID(hwndDlg4, IDC_GRP_GIVEN), FALSE);
  (void)WinCheckButton(hwndDlg4, IDC_GRP_GIVEN, 0);

  const char* colon = std::strchr(pszText, ':');
  if (!colon) return 0;
  if (std::strchr(colon + 1, ':')) {
    DriveErrorReport(hwndSearch, kMsgTwoColons);
    return -1;
  }
  std::string letters(static_cast<const char*>(pszText), colon);
  for (char& c : letters) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The letters must be copied before this overwrites them. Source and target overlap, hence
  // memmove; the + 1 takes the terminator along.
  std::memmove(pszText, colon + 1, std::strlen(colon + 1) + 1);

  for (ULONG id = IDB_DRIVE_A; id <= IDB_DRIVES_ALL; ++id) {
    (void)WinCheckButton(hwndSearch, id, 0);
    WinEnableWindow(WinWindowFromID(hwndSearch, id), FALSE);
  }
  auto isDrive = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (letters.find('*') != std::string::npos) {
    // All drives except the ones named.
    for (ULONG i = 0; i < kDriveCount; ++i) {
      if (!Drives[i] || !HasMedium(i)) continue;
      (void)WinCheckButton(hwndSearch, IDB_DRIVE_A + i, 1);
      WinEnableWindow(DriveButton(hwndSearch, i), TRUE);
    }
    (void)WinCheckButton(hwndSearch, IDB_DRIVES_ALL, 1);
    WinEnableWindow(WinWindowFromID(hwndSearch, IDB_DRIVES_ALL), TRUE);
    // Excluded drives are unchecked but their buttons are not disabled, so the user can still add
    // them.
    for (char c : letters)
      if (isDrive(c)) (void)WinCheckButton(hwndSearch, IDB_DRIVE_A + (c - 'A'), 0);
  } else {
    for (char c : letters) {
      if (!isDrive(c)) continue;
      ULONG i = static_cast<ULONG>(c - 'A');
      (void)WinCheckButton(hwndSearch, IDB_DRIVE_A + i, 1);
      if (HasMedium(i)) WinEnableWindow(DriveButton(hwndSearch, i), TRUE);
    }
    WinShowWindow(WinWindowFromID(hwndDlg4, IDC_GRP_GIVEN), TRUE);
    (void)WinCheckButton(hwndDlg4, IDC_GRP_GIVEN, 1);
  }
  return 1;
}

// Whether SavedMapping holds a copy not yet restored: a search start that
// was abandoned before it mapped the drives saved nothing, and its
// completion must not bring back an older or empty copy.
namespace {
bool mappingSaved = false;
}

// There is room for one copy: a second call before RestoreMapping replaces the first.
void SaveMapping() {
  std::memcpy(SavedMapping, DriveMap, kSavedMappingSize);
  mappingSaved = true;
}
void RestoreMapping() {
  if (!mappingSaved) return;
  std::memcpy(DriveMap, SavedMapping, kSavedMappingSize);
  mappingSaved = false;
}

ULONG CalculateDriveMapping(HWND hwndSearch) {
  // Saved ahead of the early return, so RestoreMapping works after either result: 1 with DriveMap
  // untouched, 0 with the map rebuilt.
  SaveMapping();
  if (DriveMap[kDriveMapRebuild] == 0) return 1;
  for (ULONG i = 0; i < kDriveCount; ++i) {
    if (!WinQueryButtonCheckstate(hwndSearch, IDB_DRIVE_A + i)) {
      DriveMap[i] = 0;
      continue;
    }
    // A checked drive of type 'N' gets 4, for example, while an unchecked one of the same type was
    // set to 0 above.
    switch (DriveTypes[i]) {
      case 'F':
      case 'C':
        DriveMap[i] = 1;
        break;
      case 'H':
        DriveMap[i] = 2;
        break;
      case 'U':
        DriveMap[i] = 3;
        break;
      case 'N':
        DriveMap[i] = 4;
        break;
      default:  // 'D', an unreadable medium: the user's choice stays
        break;
    }
  }
  return 0;
}

MRESULT DlgProc4(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      hwndDlg4 = hwnd;
      // 9 pixels right of the "Drives:" label and 54 above it, over the
      // drive buttons, which the groups replace in this layout.
      SWP label{};
      WinQueryWindowPos(WinWindowFromID(hwndDlg, IDT_DRIVES), &label);
      POINTL at{label.x + label.cx + 9, label.y + 54};
      // The label's position is in the coordinates of hwndDlg, while WinSetWindowPos expects those
      // of the panel's parent.
      WinMapWindowPoints(hwndDlg, WinQueryWindow(hwnd, QW_PARENT), &at, 1);
      WinSetWindowPos(hwnd, HWND_TOP, at.x, at.y, 0, 0, SWP_MOVE | SWP_ZORDER);
      if (classicflg == 0) {
        // Command 123 inverts the flag back to 0 and lays out this layout.
        classicflg = 0xFF;
        WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(123), 0);
      }
      WinPostMsg(hwnd, UM_INIT, 0, 0);
      // The thread receives the panel's handle as its argument and runs alongside the rest of the
      // initialization.
      _beginthread(CheckMediaPresentThread, nullptr, kMediaWatchStack,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(hwnd)));
      EnableValidButtons(hwnd);
      return 0;
    }
    case UM_INIT:
      // The search dialog's layout records its control positions here once
      // the results layout exists; until then there is nothing to record.
      return 0;
    case WM_CONTROL: {
      USHORT id = SHORT1FROMMP(mp1);
      USHORT code = SHORT2FROMMP(mp1);
      // Codes 1 and 2 are BN_CLICKED and BN_DBLCLICKED, so the second click of a quick pair counts
      // too; 2 is also what CheckNonClassicButtons sends.
      if ((code == 1 || code == 2) && id >= IDC_GRP_DISKETTE && id <= IDC_GRP_ALL)
        ApplyGroup(hwnd, id);
      return 0;
    }
    case WM_COMMAND:
      return 0;  // Enter and Escape do not close the panel
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}
