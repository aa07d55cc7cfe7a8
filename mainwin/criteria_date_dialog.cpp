// The date dialog (504) of the classic layout: begin and end date and time
// of the range that choice 507 of the search dialog applies.
#include <cstdio>
#include <initializer_list>

#include "lang/layout/criteria_ids.h"
#include "mainwin/criteria.h"
#include "mainwin/criteria_fields.h"
#include "search/messages.h"
#include "settings/help.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"

namespace {

constexpr ULONG TID_DATEERROR = 10;
constexpr ULONG kMsgBeginNotBeforeEnd = 1006;
constexpr FieldRules kDialogRules{TID_DATEERROR, UM_SETFOCUS, TRUE, TRUE};
// Opening and Done both walk this list, and the texts go straight from FieldVariable into the
// fields, so each id here must be one that FieldVariable knows; for others it returns nullptr.
constexpr ULONG kFields[] = {IDC_BDAY,  IDC_BMONTH, IDC_BYEAR, IDC_EDAY,  IDC_EMONTH,
                             IDC_EYEAR, IDC_BHOUR,  IDC_BMIN,  IDC_EHOUR, IDC_EMIN};

// Only the end of the range becomes now; the begin fields are left as the dialog has them.
void SetCurrentDateTime(HWND dlg) {
  CHAR day[kShortTextSize], month[kShortTextSize], year[kYearTextSize], hour[kShortTextSize],
      minute[kShortTextSize];
  NowTexts(day, month, year, hour, minute);
  WinSetDlgItemText(dlg, IDC_EDAY, day);
  WinSetDlgItemText(dlg, IDC_EMONTH, month);
  WinSetDlgItemText(dlg, IDC_EYEAR, year);
  WinSetDlgItemText(dlg, IDC_EHOUR, hour);
  WinSetDlgItemText(dlg, IDC_EMIN, minute);
}

// The first opening takes its values from the dialog and stores them in the shared texts; later
// openings go the other way and show the texts again. WasInProc2 stays 1 until Done accepts a
// range.
void InitDateDialog(HWND dlg) {
  WasInProc2 = 1;
  DateErrors = TimeErrors = 0;
  LimitDateFields(dlg);
  WinSendDlgItemMsg(dlg, IDC_BDAY, EM_SETSEL, MPFROM2SHORT(0, 0), 0);
  if (DatesSet) {
    for (ULONG id : kFields) WinSetDlgItemText(dlg, id, FieldVariable(id, nullptr));
  } else {
    DatesSet = 1;
    SetCurrentDateTime(dlg);
    // This must follow SetCurrentDateTime, or the stored end would miss the current time.
    for (ULONG id : kFields) StoreField(dlg, id);
  }
  // Posted rather than set here, so that the focus moves after the dialog manager has finished its
  // own focus handling for WM_INITDLG.
  WinPostMsg(dlg, UM_SETFOCUS, 0, MPFROMHWND(WinWindowFromID(dlg, IDC_BDAY)));
}

// Done (also Escape and Enter): the range is kept when it is valid, and the
// dialog drops behind the search dialog; otherwise it stays.
void Done(HWND dlg) {
  // validdate and validtime judge the shared texts, not the windows, so the fields are stored
  // first.
  for (ULONG id : kFields) StoreField(dlg, id);
  validdate(dlg, TRUE);
  validtime(dlg);
  if (DateErrors || TimeErrors) {
    // The timer's handler is called directly, so a refused entry is dealt with at once and not at
    // the next tick.
    OnDateFieldTimer(dlg, kDialogRules);
    return;
  }
  // Equal begin and end are refused too: 10:15 to 10:15 on one day keeps the dialog open.
  if (!ValidBeginEndDate(dlg)) {
    MyMessageRoutine(HWND_DESKTOP, dlg, GetMsgString(kMsgBeginNotBeforeEnd), kProgramTitle, 0,
                     MB_OK | MB_WARNING);
    WinPostMsg(dlg, UM_SETFOCUS, 0, MPFROMHWND(WinWindowFromID(dlg, IDC_BDAY)));
    return;
  }
  WasInProc2 = 0;
  WinStopTimer(hab, dlg, TID_DATEERROR);
  WinEnableControl(dlg, IDB_CRIT_DONE, TRUE);
  HoldSearchButton(FALSE);
  // The window is hidden, not destroyed.
  WinSetWindowPos(dlg, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER | SWP_HIDE);
  if (hwndDlg) WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg, IDC_DATERANGE));
}

}  // namespace

MRESULT DlgProc2(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    switch (msg) {
      case WM_INITDLG:
        InitDateDialog(hwnd);
        return 0;
      case WM_CONTROL: {
        USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
        if ((IsDateField(id) || IsTimeField(id)) &&
            (code == EN_SETFOCUS || code == EN_KILLFOCUS || code == EN_CHANGE))
          OnDateFieldNotify(hwnd, id, code, kDialogRules);
        return 0;
      }
      case WM_TIMER:
        if (SHORT1FROMMP(mp1) == TID_DATEERROR) {
          OnDateFieldTimer(hwnd, kDialogRules);
          return 0;
        }
        break;
      case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == IDB_CRIT_DONE || SHORT1FROMMP(mp1) == DID_CANCEL ||
            SHORT1FROMMP(mp1) == DID_OK)
          Done(hwnd);
        // Every command ends here, because WinDefDlgProc would answer WM_COMMAND by dismissing the
        // dialog, even with a refused range.
        return 0;
      case UM_SETFOCUS:
        // Wherever the pointer is: the keyboard alone must reach the field.
        if (HWND target = HWNDFROMMP(mp2)) WinSetFocus(HWND_DESKTOP, target);
        return 0;
      case WM_CLOSE:
        // Closing passes the same checks as the button, so an invalid range keeps the dialog open.
        Done(hwnd);
        return 0;
      case WM_HELP:
        ShowHelp(HM_HELP_CONTENTS, 0, 0);
        return 0;
      default:
        break;
    }
  } catch (...) {
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
