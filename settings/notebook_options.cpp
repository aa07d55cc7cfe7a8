// Page 3 of the settings notebook: the unzip messages, the result limit,
// the diskette probe and the media-watch timer.
#include <cstdio>
#include <cstring>

#include "settings/lang_text.h"
#include "settings/notebook_ids.h"
#include "settings/notebook_int.h"

namespace {

constexpr PCSZ kFont = "9.WarpSans";
constexpr USHORT kSpinChars = 5;

// The limits go in before the value, so that the value is set against the new range.
// SPBM_SETLIMITS takes the upper limit first; the lower one is 1 for both fields.
void SetSpin(HWND hwnd, ULONG id, LONG high, LONG value) {
  WinSendDlgItemMsg(hwnd, id, SPBM_SETLIMITS, MPFROMLONG(high), MPFROMLONG(1));
  WinSendDlgItemMsg(hwnd, id, SPBM_SETTEXTLIMIT, MPFROMSHORT(kSpinChars), 0);
  WinSendDlgItemMsg(hwnd, id, SPBM_SETCURRENTVALUE, MPFROMLONG(value), 0);
}

// The field and its label follow the timer box, at the start as well as after a click.
void EnableSeconds(HWND hwnd) {
  BOOL on = WinQueryButtonCheckstate(hwnd, IDC_MEDIATIMER) != 0;
  (void)WinEnableControl(hwnd, IDS_MEDIASECONDS, on);
  (void)WinEnableControl(hwnd, IDT_MEDIASECONDS, on);
}

void InitPage(HWND hwnd, const NotebookParams* p) {
  WinSetPresParam(hwnd, PP_FONTNAMESIZE, std::strlen(kFont) + 1, const_cast<char*>(kFont));
  (void)WinCheckButton(hwnd, IDC_PROBEFLOPPY, p->pDriveMap[kDriveMapProbeFloppy] ? 1 : 0);
  (void)WinCheckButton(hwnd, IDC_NOUNZIPWARN, p->ulNoWarnings ? 1 : 0);
  (void)WinCheckButton(hwnd, IDC_NOUNZIPERR, p->ulNoErrors ? 1 : 0);
  (void)WinCheckButton(hwnd, IDC_MEDIATIMER, (p->bMediaTimer & 0x80) ? 1 : 0);
  // A stored value outside the limits is shown at the nearest limit.
  LONG recs = p->usMaxRecs < 1 ? 1 : p->usMaxRecs > kMaxRecsLimit ? kMaxRecsLimit : p->usMaxRecs;
  // One byte holds both timer settings: bit 0x80 is the switch, the low seven bits are the
  // seconds. 0x85 shows as on with 5 seconds, and 0 seconds is raised to 1 below.
  LONG seconds = p->bMediaTimer & 0x7F;
  SetSpin(hwnd, IDS_MAXRECS, kMaxRecsLimit, recs);
  SetSpin(hwnd, IDS_MEDIASECONDS, kMediaSecondsLimit, seconds < 1 ? 1 : seconds);
  EnableSeconds(hwnd);
}

// The probe box is stored at once, because page 1 shows the same entry; the two unzip boxes wait
// for GetOptions.
void Clicked(HWND hwnd, ULONG id) {
  if (id == IDC_PROBEFLOPPY) {
    Book.params->pDriveMap[kDriveMapProbeFloppy] =
        static_cast<BYTE>(WinQueryButtonCheckstate(hwnd, IDC_PROBEFLOPPY) ? 1 : 0);
    ShowProbeFloppy();
  } else if (id == IDC_MEDIATIMER) {
    EnableSeconds(hwnd);
  }
}

}  // namespace

// SPBQ_UPDATEIFVALID makes the control take over typed text only when it is valid. *pValue is
// written only on success, so a caller can put a fallback there first, as GetOptions does.
bool QuerySpinValue(HWND hwndPage, ULONG idItem, LONG low, LONG high, LONG* pValue) {
  LONG v = 0;
  bool valid = LONGFROMMR(WinSendDlgItemMsg(hwndPage, idItem, SPBM_QUERYVALUE, MPFROMP(&v),
                                            MPFROM2SHORT(0, SPBQ_UPDATEIFVALID))) != 0;
  if (!valid || v < low || v > high) return false;
  *pValue = v;
  return true;
}

bool CheckOptionsPage(HWND hwndPage) {
  struct Number {
    ULONG id;
    LONG high;
    bool needed;
  } numbers[] = {
      {IDS_MAXRECS, kMaxRecsLimit, true},
      // The seconds count only while the timer is on.
      {IDS_MEDIASECONDS, kMediaSecondsLimit,
       WinQueryButtonCheckstate(hwndPage, IDC_MEDIATIMER) != 0},
  };
  ULONG page = Book.pageIds[kPageOptions];
  // The first bad number ends the check. The value read is dropped here, since GetOptions reads
  // the fields again.
  for (const Number& n : numbers) {
    LONG v = 0;
    if (!n.needed || QuerySpinValue(hwndPage, n.id, 1, n.high, &v)) continue;
    CHAR text[128];
    std::snprintf(text, sizeof text, GetMsgString(STR_NB_BADNUMBER), 1, static_cast<int>(n.high));
    WinSendMsg(Book.hwndBook, BKM_SETSTATUSLINETEXT, MPFROMLONG(page), MPFROMP(text));
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    ShowPageItem(kPageOptions, n.id);
    return false;
  }
  // With the numbers accepted, the page gets the notebook's status text back, which removes the
  // message of an earlier refusal.
  WinSendMsg(Book.hwndBook, BKM_SETSTATUSLINETEXT, MPFROMLONG(page), MPFROMP(Book.status));
  return true;
}

void GetOptions(HWND hwndPage) {
  BYTE* map = Book.params->pDriveMap;
  map[kDriveMapProbeFloppy] =
      static_cast<BYTE>(WinQueryButtonCheckstate(hwndPage, IDC_PROBEFLOPPY) ? 1 : 0);
  UnzipNoWarnings = WinQueryButtonCheckstate(hwndPage, IDC_NOUNZIPWARN) ? 1 : 0;
  UnzipNoErrors = WinQueryButtonCheckstate(hwndPage, IDC_NOUNZIPERR) ? 1 : 0;
  // The current values serve as fallbacks for fields that hold no valid number.
  LONG recs = usMaxRecs, seconds = map[kDriveMapMediaTimer] & 0x7F;
  if (QuerySpinValue(hwndPage, IDS_MAXRECS, 1, kMaxRecsLimit, &recs))
    usMaxRecs = static_cast<USHORT>(recs);
  // A timer that is off keeps the interval it had when the seconds are not
  // a number.
  QuerySpinValue(hwndPage, IDS_MEDIASECONDS, 1, kMediaSecondsLimit, &seconds);
  // Joins the byte as InitPage takes it apart: box marked and 5 seconds give 0x80 + 5 = 0x85, box
  // clear gives 0x05, so the interval outlives switching the timer off.
  map[kDriveMapMediaTimer] = static_cast<BYTE>(
      (WinQueryButtonCheckstate(hwndPage, IDC_MEDIATIMER) ? 0x80 : 0) + (seconds & 0x7F));
}

MRESULT DlgSettingsProcPage3(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    switch (msg) {
      case WM_INITDLG:
        InitPage(hwnd, static_cast<const NotebookParams*>(PVOIDFROMMP(mp2)));
        return 0;
      case WM_CONTROL:
        if (SHORT2FROMMP(mp1) == BN_CLICKED) Clicked(hwnd, SHORT1FROMMP(mp1));
        return 0;
      default: {
        // The button only fills in the highest permitted number; the setting itself changes when
        // GetOptions reads the field.
        if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == IDB_MAXRECS) {
          WinSendDlgItemMsg(hwnd, IDS_MAXRECS, SPBM_SETCURRENTVALUE, MPFROMLONG(kMaxRecsLimit), 0);
          return 0;
        }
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
