// The search dialog's side of the criteria: the date choices and the size
// switch of the classic layout open their dialogs, the panel's checks stand
// for them in the other layout, and at search start they become the date
// texts, the sizes and the SCF_DATE and SCF_SIZE flags.
#include <cstdio>
#include <initializer_list>

#include "lang/layout/criteria_ids.h"
#include "mainwin/criteria.h"
#include "mainwin/criteria_fields.h"
#include "mainwin/search_run.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "search/search_types.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"
#include "settings/settings_store.h"

namespace {

constexpr ULONG kMsgBeginNotBeforeEnd = 1006;
constexpr ULONG kMsgMinAboveMax = 1064;
constexpr ULONG kBeepHz = 400;
constexpr ULONG kBeepMs = 200;
constexpr ULONG kPresetIds[] = {IDC_LASTHOUR, IDC_LASTDAY, IDC_LASTWEEK, IDC_LASTMONTH};
constexpr ULONG kRangeFields[] = {IDC_BDAY,  IDC_BMONTH, IDC_BYEAR, IDC_EDAY,  IDC_EMONTH,
                                  IDC_EYEAR, IDC_BHOUR,  IDC_BMIN,  IDC_EHOUR, IDC_EMIN};

bool Checked(HWND dlg, ULONG id) { return dlg && WinQueryButtonCheckstate(dlg, id) != 0; }

// The dialogs are top-level windows owned by the client, placed beside the
// search dialog's item at.
HWND OpenDialog(HWND* slot, PFNWP proc, ULONG id, HWND hwndSearch, ULONG at) {
  if (*slot) WinDestroyWindow(*slot);
  *slot =
      WinLoadDlg(HWND_DESKTOP, hwndClient ? hwndClient : hwndSearch, proc, langhmod, id, nullptr);
  if (!*slot || id != DLG_DATERANGE) return *slot;
  SWP item{};
  WinQueryWindowPos(WinWindowFromID(hwndSearch, at), &item);
  POINTL p{item.x, item.y};
  WinMapWindowPoints(hwndSearch, HWND_DESKTOP, &p, 1);
  WinSetWindowPos(*slot, HWND_TOP, p.x, p.y, 0, 0, SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE);
  return *slot;
}

void CloseDateDialog() {
  if (hwndDlg2) WinDestroyWindow(hwndDlg2);
  hwndDlg2 = 0;
  WasInProc2 = 0;
  DateErrors = TimeErrors = 0;
}

void CloseSizeDialog() {
  if (hwndDlg3) WinDestroyWindow(hwndDlg3);
  hwndDlg3 = 0;
  SizeDialogOpen = 0;
}

// Classic layout: the range of the date dialog, when it is open unconfirmed,
// must hold before a search uses it.
BOOL CheckDateDialog() {
  if (!hwndDlg2 || !WasInProc2) return TRUE;
  for (ULONG id : kRangeFields) StoreField(hwndDlg2, id);
  validdate(hwndDlg2, TRUE);
  validtime(hwndDlg2);
  if (DateErrors || TimeErrors) {
    WinSetWindowPos(hwndDlg2, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE);
    if (DateErrors) GoToDateError(hwndDlg2, UM_SETFOCUS);
    if (TimeErrors) GoToTimeError(hwndDlg2);
    return FALSE;
  }
  if (ValidBeginEndDate(hwndDlg2)) return TRUE;
  MyMessageRoutine(HWND_DESKTOP, hwndDlg2, GetMsgString(kMsgBeginNotBeforeEnd), kProgramTitle, 0,
                   MB_OK | MB_WARNING);
  return FALSE;
}

// Other layout: the panel's begin date, completed and checked.
BOOL ReadPanelDate() {
  for (ULONG id : {IDC_BDAY, IDC_BMONTH, IDC_BYEAR}) StoreField(hwndDlg5, id);
  validdate(hwndDlg5, FALSE);
  if (!DateErrors) return TRUE;
  for (ULONG id : {IDC_BDAY, IDC_BMONTH, IDC_BYEAR}) {
    if (!(DateErrors & (id == IDC_BDAY ? kErrBDay : id == IDC_BMONTH ? kErrBMonth : kErrBYear)))
      continue;
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg5, id));
    break;
  }
  DosBeep(kBeepHz, kBeepMs);
  return FALSE;
}

}  // namespace

void HoldSearchButton(BOOL hold) {
  if (!hwndDlg) return;
  if (hold && SearchIsRunning(hwndDlg)) return;
  WinEnableControl(hwndDlg, IDB_SEARCH, !hold);
}

BOOL OnCriteriaControl(HWND hwndSearch, USHORT id, USHORT code) {
  if (code != BN_CLICKED && code != BN_DBLCLICKED) return FALSE;
  switch (id) {
    case IDC_DATERANGE:
      if (Checked(hwndSearch, IDC_DATERANGE)) {
        // The range replaces the fixed choices while it is checked.
        for (ULONG other = IDC_ANYDATE; other <= IDC_LASTMONTH; ++other)
          (void)WinCheckButton(hwndSearch, other, 0);
        OpenDialog(&hwndDlg2, DlgProc2, DLG_DATERANGE, hwndSearch, IDC_PLACEMARK);
      } else {
        CloseDateDialog();
        HoldSearchButton(FALSE);
        (void)WinCheckButton(hwndSearch, IDC_ANYDATE, 1);
      }
      return TRUE;
    case IDC_ANYDATE:
    case IDC_LASTHOUR:
    case IDC_LASTDAY:
    case IDC_LASTWEEK:
    case IDC_LASTMONTH:
      if (!Checked(hwndSearch, id)) return TRUE;
      if (Checked(hwndSearch, IDC_DATERANGE) || hwndDlg2) {
        (void)WinCheckButton(hwndSearch, IDC_DATERANGE, 0);
        CloseDateDialog();
        HoldSearchButton(FALSE);
      }
      return TRUE;
    case IDC_SIZESET:
      if (Checked(hwndSearch, IDC_SIZESET))
        OpenDialog(&hwndDlg3, DlgProc3, DLG_SIZERANGE, hwndSearch, IDT_DRIVES);
      return TRUE;
    case IDC_SIZECLEAR:
      if (Checked(hwndSearch, IDC_SIZECLEAR) && hwndDlg3) {
        CloseSizeDialog();
        HoldSearchButton(FALSE);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

void CloseCriteriaDialogs() {
  // A confirmed range stays with its (hidden) dialog, so that choice 507
  // still says what it selects; an unconfirmed one is dropped with its
  // choice. The size switch goes back to "clear" with its dialog: the
  // panel's minimum takes the same sizes over.
  if (hwndDlg2 && WasInProc2) {
    CloseDateDialog();
    if (hwndDlg) {
      (void)WinCheckButton(hwndDlg, IDC_DATERANGE, 0);
      (void)WinCheckButton(hwndDlg, IDC_ANYDATE, 1);
    }
  }
  if (hwndDlg && Checked(hwndDlg, IDC_SIZESET)) {
    CloseSizeDialog();
    (void)WinCheckButton(hwndDlg, IDC_SIZESET, 0);
    (void)WinCheckButton(hwndDlg, IDC_SIZECLEAR, 1);
  }
  HoldSearchButton(FALSE);
}

void setdates(HWND hwndSearch) {
  if (Checked(hwndSearch, IDC_DATERANGE) && hwndDlg2) {
    // In the other layout the panel's begin date goes into the range.
    if (!classicflg)
      for (ULONG id : {IDC_BDAY, IDC_BMONTH, IDC_BYEAR})
        WinSetDlgItemText(hwndDlg2, id, FieldVariable(id, nullptr));
    for (ULONG id : kRangeFields) StoreField(hwndDlg2, id);
    return;
  }
  NowTexts(Eday, Emonth, Eyear, Ehour, Emin);
  if (!classicflg) {
    // Files since the panel's date: from the start of that day until now.
    std::snprintf(Bhour, sizeof Bhour, "00");
    std::snprintf(Bmin, sizeof Bmin, "00");
    return;
  }
  if (Checked(hwndSearch, IDC_DATERANGE)) return;  // a range whose dialog went keeps its texts
  NowTexts(Bday, Bmonth, Byear, Bhour, Bmin);
  for (ULONG id : kPresetIds)
    if (Checked(hwndSearch, id)) ApplyDatePreset(id);
}

BOOL ReadCriteriaSwitches(HWND hwndSearch, UCHAR* flags) {
  *flags = 0;
  bool date, size;
  if (classicflg) {
    date = Checked(hwndSearch, IDC_DATERANGE);
    for (ULONG id : kPresetIds) date = date || Checked(hwndSearch, id);
    size = Checked(hwndSearch, IDC_SIZESET);
    if (date && Checked(hwndSearch, IDC_DATERANGE) && !CheckDateDialog()) return FALSE;
    if (size && hwndDlg3 && !ReadSizeEntries(hwndDlg3)) {
      MyMessageRoutine(HWND_DESKTOP, hwndSearch, GetMsgString(kMsgMinAboveMax), kProgramTitle, 0,
                       MB_OK | MB_ERROR);
      return FALSE;
    }
  } else {
    date = Checked(hwndDlg5, IDC_PANEL_DATE);
    size = Checked(hwndDlg5, IDC_PANEL_SIZE);
    if (date && !ReadPanelDate()) return FALSE;
    if (size) ReadSizeEntries(hwndDlg5);
  }
  if (date) {
    setdates(hwndSearch);
    *flags |= SCF_DATE;
  }
  if (size) *flags |= SCF_SIZE;
  return TRUE;
}

void SetConditionalCascade(HWND menu, ULONG id, ULONG idDefault) {
  if (!menu) return;
  MENUITEM item{};
  if (!WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(static_cast<USHORT>(id), TRUE),
                  MPFROMP(&item)) ||
      !item.hwndSubMenu)
    return;
  WinSetWindowBits(item.hwndSubMenu, QWL_STYLE, MS_CONDITIONALCASCADE, MS_CONDITIONALCASCADE);
  WinSendMsg(item.hwndSubMenu, MM_SETDEFAULTITEMID, MPFROMLONG(idDefault), 0);
}
