// Page 1 of the settings notebook: which search thread searches each drive,
// with the drive-type icons, and the three drive options.
#include <algorithm>
#include <cstring>

#include "settings/notebook_ids.h"
#include "settings/notebook_int.h"

namespace {

constexpr PCSZ kFont = "9.WarpSans";
constexpr PCSZ kIconClass = "DelvixDriveIcon";
constexpr ULONG kDrives = 26;
constexpr ULONG kThreads = 4;
constexpr LONG kIconSize = 20;  // pixels

// Ids run in rows of four, one row for each drive: drive 2 and thread 1 give 800 + 4 * 2 + 1 =
// 809. The last, drive 25 and thread 3, is 903, directly below IDC_SPREAD, so a further drive or
// thread would run into the check boxes' ids.
ULONG RadioId(ULONG drive, ULONG thread) { return IDR_DRIVEMAP + kThreads * drive + thread; }

// The null test lets an icon be painted while no parameters are set; it then shows only its
// background.
bool Present(ULONG drive) { return Book.params && Book.params->pDrives[drive] != 0; }

// The radio buttons can be set only while spreading is on and the map is
// not rebuilt from the drive types before each search.
void EnableRadios(HWND hwndPage) {
  BYTE* map = Book.params->pDriveMap;
  BOOL enable = map[kDriveMapSpread] != 0 && map[kDriveMapRebuild] == 0;
  for (ULONG i = 0; i < kDrives; ++i)
    for (ULONG j = 0; j < kThreads; ++j)
      (void)WinEnableControl(hwndPage, RadioId(i, j), enable && Present(i));
}

ULONG BitmapOfType(CHAR type) {
  switch (type) {
    case 'C':
      return BMP_DRIVE_CDROM;
    case 'D':
      return BMP_DRIVE_UNREADABLE;
    case 'F':
      return BMP_DRIVE_FLOPPY;
    case 'H':
      return BMP_DRIVE_HARD;
    case 'N':
      return BMP_DRIVE_NETWORK;
    case 'U':
      return BMP_DRIVE_REMOVABLEHARD;
    default:
      return BMP_DRIVE_OTHER;
  }
}

// An icon window paints the picture of its drive's type each time it is
// painted; the bitmap lives only for that paint.
MRESULT DriveIconProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  RECTL r{};
  HPS hps = WinBeginPaint(hwnd, 0, &r);
  // WinBeginPaint left the update rectangle in r. The whole window's is needed, because the
  // picture's size and place are taken from it.
  WinQueryWindowRect(hwnd, &r);
  WinFillRect(hps, &r, CLR_PALEGRAY);
  // An id below IDI_DRIVEICON wraps to a huge unsigned number, which the range test then refuses.
  ULONG drive = WinQueryWindowUShort(hwnd, QWS_ID) - IDI_DRIVEICON;
  if (drive < kDrives && Present(drive)) {
    HBITMAP hbm = GpiLoadBitmap(hps, 0, BitmapOfType(Book.params->pDriveTypes[drive]), 0, 0);
    if (hbm) {
      // The picture is a square of at most kIconSize that still fits the window. PM counts y from
      // the bottom, so a window 16 wide and 24 high gets size 16 and a picture from y 8 to 24, at
      // its top left.
      LONG size = std::min<LONG>(kIconSize, std::min(r.xRight, r.yTop));
      RECTL dst{0, r.yTop - size, size, r.yTop};
      // With DBM_STRETCH the call reads a whole target rectangle through its POINTL pointer, hence
      // the cast.
      WinDrawBitmap(hps, hbm, nullptr, reinterpret_cast<const POINTL*>(&dst), 0, 0, DBM_STRETCH);
      GpiDeleteBitmap(hbm);
    }
  }
  WinEndPaint(hps);
  return 0;
}

void InitPage(HWND hwnd) {
  WinSetPresParam(hwnd, PP_FONTNAMESIZE, std::strlen(kFont) + 1, const_cast<char*>(kFont));
  ShowDriveMap(hwnd);
  // Posted rather than sent, so that DisableAbsentDrives runs only after WM_INITDLG has returned.
  WinPostMsg(hwnd, UM_PAGEINIT, 0, 0);
}

void DisableAbsentDrives(HWND hwnd) {
  for (ULONG i = 0; i < kDrives; ++i) {
    (void)WinEnableControl(hwnd, IDT_DRIVEROW + i, Present(i));
    WinInvalidateRect(WinWindowFromID(hwnd, IDI_DRIVEICON + i), nullptr, FALSE);
  }
  EnableRadios(hwnd);
}

// The three options go into the drive map at the click. Radio buttons fall to the default case and
// are read later by SetDriveMap.
void Clicked(HWND hwnd, ULONG id) {
  BYTE* map = Book.params->pDriveMap;
  BYTE state = static_cast<BYTE>(WinQueryButtonCheckstate(hwnd, id) ? 1 : 0);
  switch (id) {
    case IDC_SPREAD:
      map[kDriveMapSpread] = state;
      EnableRadios(hwnd);
      break;
    case IDC_AUTOMAP:
      map[kDriveMapRebuild] = state;
      EnableRadios(hwnd);
      break;
    case IDC_PROBEFLOPPY:
      map[kDriveMapProbeFloppy] = state;
      ShowProbeFloppy();
      break;
    default:
      break;
  }
}

}  // namespace

void RegisterDriveIconClass(HAB hab) { WinRegisterClass(hab, kIconClass, DriveIconProc, 0, 0); }

// Comparing first leaves a box that is already right alone, and a page without a window is
// skipped.
void ShowProbeFloppy() {
  USHORT state = Book.params->pDriveMap[kDriveMapProbeFloppy] ? 1 : 0;
  for (HWND page : {Book.pages[kPageDrives], Book.pages[kPageOptions]})
    if (page && WinQueryButtonCheckstate(page, IDC_PROBEFLOPPY) != state)
      (void)WinCheckButton(page, IDC_PROBEFLOPPY, state);
}

// The check boxes show entries 26 to 28 as they are; each present drive's
// thread is marked (a drive without one shows none).
void ShowDriveMap(HWND hwndPage) {
  const BYTE* map = Book.params->pDriveMap;
  (void)WinCheckButton(hwndPage, IDC_PROBEFLOPPY, map[kDriveMapProbeFloppy] ? 1 : 0);
  (void)WinCheckButton(hwndPage, IDC_SPREAD, map[kDriveMapSpread] ? 1 : 0);
  (void)WinCheckButton(hwndPage, IDC_AUTOMAP, map[kDriveMapRebuild] ? 1 : 0);
  // Entries count threads from 1, buttons from 0: an entry of 3 marks button 2, and an entry of 0
  // or above 4 marks none.
  for (ULONG i = 0; i < kDrives; ++i)
    for (ULONG j = 0; j < kThreads; ++j)
      (void)WinCheckButton(hwndPage, RadioId(i, j), map[i] == j + 1 ? 1 : 0);
  EnableRadios(hwndPage);
}

// A drive with no button marked keeps the entry it had.
void SetDriveMap(HWND hwndPage) {
  BYTE* map = Book.params->pDriveMap;
  for (ULONG i = 0; i < kDrives; ++i)
    for (ULONG j = 0; j < kThreads; ++j)
      if (WinQueryButtonCheckstate(hwndPage, RadioId(i, j))) map[i] = static_cast<BYTE>(j + 1);
}

MRESULT DlgSettingsProcPage1(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // A C++ exception must not pass into PM, which calls this procedure, so a failure ends the
  // message with 0.
  try {
    switch (msg) {
      case WM_INITDLG:
        InitPage(hwnd);
        return 0;
      case UM_PAGEINIT:
        DisableAbsentDrives(hwnd);
        return 0;
      case WM_CONTROL:
        if (SHORT2FROMMP(mp1) == BN_CLICKED) Clicked(hwnd, SHORT1FROMMP(mp1));
        return 0;
      default: {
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
