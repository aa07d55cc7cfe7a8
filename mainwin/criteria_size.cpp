// The size dialog (515) of the classic layout and the criteria panel (521)
// of the other one, both run by DlgProc3: minimum and maximum size with
// their units (the panel: a minimum and a begin date), the conversion into
// byte counts and the infinity sign that stands for no upper bound.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "lang/layout/criteria_ids.h"
#include "mainwin/criteria.h"
#include "mainwin/criteria_fields.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "search/search_types.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"

CHAR MinSizeText[kSizeTextSize] = "", MaxSizeText[kSizeTextSize] = "";
CHAR MinUnitText[kUnitTextSize] = "", MaxUnitText[kUnitTextSize] = "";
BYTE SizeDialogOpen = 0;

namespace {

constexpr ULONG TID_INFINITY = 10;
constexpr ULONG TID_PANELDATE = 12;
// After a spin button lost the focus: is the focus still inside the dialog?
constexpr ULONG TID_FOCUSLEFT = 13;
constexpr ULONG kInfinityDelayMs = 15;
constexpr ULONG kArrowPauseMs = 100;
constexpr ULONG kMsgMinAboveMax = 1064;
constexpr ULONG kFirstUnitText = 530;
constexpr int kUnitCount = 5;
constexpr ULONG kUnitNameSize = 16;
constexpr ULONG kBitmapInfinity = 51;
constexpr LONG kPresets[] = {0, 1, 10, 25, 50, 75, 100, 250, 500, 750, 1000};
constexpr FieldRules kPanelRules{TID_PANELDATE, UM_FOCUSFIELD, FALSE, FALSE};

CHAR SizeUnits[kUnitCount][kUnitNameSize] = {};
LONG prevMin = 0, curMin = 0, prevMax = 0, curMax = 0;

// The size dialog has a maximum; the panel has none.
bool IsSizeDialog(HWND dlg) { return WinWindowFromID(dlg, IDC_MAXSIZE) != 0; }

void SpinText(HWND dlg, ULONG id, PSZ text, ULONG cb) {
  text[0] = '\0';
  if (HWND spin = WinWindowFromID(dlg, id))
    WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(text),
               MPFROM2SHORT(static_cast<USHORT>(cb), SPBQ_DONOTUPDATE));
}

LONG SpinNumber(HWND dlg, ULONG id) {
  CHAR text[kSizeTextSize + 4];
  SpinText(dlg, id, text, sizeof text);
  return std::atol(text);
}

void LoadUnits(HWND dlg) {
  const char* names[kUnitCount];
  for (int i = 0; i < kUnitCount; ++i) {
    std::snprintf(SizeUnits[i], sizeof SizeUnits[i], "%s", GetMsgString(kFirstUnitText + i));
    names[i] = SizeUnits[i];
  }
  for (ULONG id : {IDC_MINUNIT, IDC_MAXUNIT}) {
    HWND spin = WinWindowFromID(dlg, id);
    if (!spin) continue;
    LONG index = 0;
    WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&index), MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    WinSendMsg(spin, SPBM_SETARRAY, MPFROMP(names), MPFROMLONG(kUnitCount));
    WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(std::clamp<LONG>(index, 0, kUnitCount - 1)),
               0);
  }
}

// The value list of a spin button: the numbers formatted "%4d", with the
// one given inserted at its sorted place (-1, no bound, stays last); the
// entry of that number is selected.
void SetValueList(HWND dlg, ULONG id, std::vector<LONG> numbers, LONG selected) {
  if (std::find(numbers.begin(), numbers.end(), selected) == numbers.end()) {
    auto at = std::find_if(numbers.begin(), numbers.end(),
                           [&](LONG n) { return n < 0 || (selected >= 0 && n > selected); });
    numbers.insert(selected < 0 ? numbers.end() : at, selected);
  }
  static std::vector<std::string> texts[2];
  std::vector<std::string>& store = texts[id == IDC_MAXSIZE ? 1 : 0];
  store.clear();
  std::vector<const char*> items;
  for (LONG n : numbers) {
    CHAR text[16];
    std::snprintf(text, sizeof text, "%4ld", static_cast<long>(n));
    store.push_back(text);
  }
  for (const std::string& s : store) items.push_back(s.c_str());
  LONG index =
      static_cast<LONG>(std::find(numbers.begin(), numbers.end(), selected) - numbers.begin());
  WinSendDlgItemMsg(dlg, id, SPBM_SETARRAY, MPFROMP(items.data()),
                    MPFROMLONG(static_cast<LONG>(items.size())));
  WinSendDlgItemMsg(dlg, id, SPBM_SETCURRENTVALUE, MPFROMLONG(index), 0);
}

// Steps a unit spin button until it shows the unit text (at most five steps).
void SelectUnit(HWND dlg, ULONG id, PCSZ unit) {
  if (!unit[0]) return;
  for (int i = 0; i < kUnitCount; ++i) {
    CHAR shown[kUnitTextSize];
    SpinText(dlg, id, shown, sizeof shown);
    if (std::string(shown) == unit) return;
    WinSendDlgItemMsg(dlg, id, SPBM_SPINUP, MPFROMLONG(1), 0);
  }
}

void FillValueLists(HWND dlg) {
  std::vector<LONG> minimum(std::begin(kPresets), std::end(kPresets));
  std::vector<LONG> maximum(std::begin(kPresets) + 1, std::end(kPresets));
  maximum.push_back(-1);
  if (MinSize < 0) {
    SetValueList(dlg, IDC_MINSIZE, minimum, 0);
    SetValueList(dlg, IDC_MAXSIZE, maximum, -1);
    curMin = prevMin = 0;
    curMax = prevMax = -1;
    return;
  }
  LONG low = std::atol(MinSizeText);
  LONG high = MaxSizeText[0] ? std::atol(MaxSizeText) : -1;
  SetValueList(dlg, IDC_MINSIZE, minimum, std::max<LONG>(low, 0));
  SetValueList(dlg, IDC_MAXSIZE, maximum, high < 0 ? -1 : high);
  SelectUnit(dlg, IDC_MINUNIT, MinUnitText);
  SelectUnit(dlg, IDC_MAXUNIT, MaxUnitText);
  curMin = prevMin = std::max<LONG>(low, 0);
  curMax = prevMax = high < 0 ? -1 : high;
}

void EnableItems(HWND dlg, std::initializer_list<ULONG> ids, bool on) {
  for (ULONG id : ids) WinEnableControl(dlg, id, on);
}

// The unit of a zero minimum or of an unbounded maximum does not count.
void ApplyUnitRules(HWND dlg) {
  bool sizeOn = IsSizeDialog(dlg) || WinQueryButtonCheckstate(dlg, IDC_PANEL_SIZE);
  WinEnableControl(dlg, IDC_MINUNIT, sizeOn && curMin != 0);
  if (!IsSizeDialog(dlg)) return;
  WinEnableControl(dlg, IDC_MAXUNIT, curMax > 0);
  if (curMax < 0) {
    WinStartTimer(hab, dlg, TID_INFINITY, kInfinityDelayMs);
  } else {
    // A number again: the field repaints without the sign.
    WinInvalidateRect(WinWindowFromID(dlg, IDC_MAXSIZE), nullptr, FALSE);
  }
}

void PlaceBesideDrives(HWND dlg) {
  if (!hwndDlg) return;
  SWP label{};
  WinQueryWindowPos(WinWindowFromID(hwndDlg, IDT_DRIVES), &label);
  POINTL at{label.x + 9, label.y + 4};
  WinMapWindowPoints(hwndDlg, HWND_DESKTOP, &at, 1);
  WinSetWindowPos(dlg, HWND_TOP, at.x, at.y, 0, 0, SWP_MOVE | SWP_ZORDER | SWP_SHOW);
}

void InitSizeDialog(HWND dlg) {
  DateErrors = 0;
  prevMin = curMin = prevMax = curMax = 0;
  LoadUnits(dlg);
  for (ULONG id : {IDC_MINSIZE, IDC_MAXSIZE})
    WinSendDlgItemMsg(dlg, id, SPBM_SETTEXTLIMIT, MPFROMSHORT(4), 0);
  LimitDateFields(dlg);
  FillValueLists(dlg);
  if (IsSizeDialog(dlg)) {
    // Only this dialog holds Search, and only while it is open.
    SizeDialogOpen = 1;
    HoldSearchButton(TRUE);
    EnableItems(dlg, {IDC_MINSIZE, IDC_MINUNIT}, true);
    PlaceBesideDrives(dlg);
  } else {
    for (ULONG id : {IDC_BDAY, IDC_BMONTH, IDC_BYEAR}) StoreField(dlg, id);
    bool date = WinQueryButtonCheckstate(dlg, IDC_PANEL_DATE) != 0;
    bool size = WinQueryButtonCheckstate(dlg, IDC_PANEL_SIZE) != 0;
    EnableItems(dlg, {IDC_BDAY, IDC_BMONTH, IDC_BYEAR, IDT_PANEL_DATE}, date);
    EnableItems(dlg, {IDC_MINSIZE, IDC_MINUNIT, IDT_PANEL_SIZE}, size);
  }
  ApplyUnitRules(dlg);
  WinPostMsg(dlg, UM_SETFOCUS, 0, MPFROMHWND(WinWindowFromID(dlg, IDC_MINSIZE)));
}

void OnValueChanged(HWND dlg, ULONG id) {
  LONG value = SpinNumber(dlg, id);
  if (id == IDC_MINSIZE) {
    prevMin = curMin;
    curMin = value;
  } else {
    prevMax = curMax;
    curMax = value;
  }
  ApplyUnitRules(dlg);
}

// One unit up or down; the unit list does not wrap round, so 1000 TB stays
// in terabytes rather than turning into bytes.
void StepUnit(HWND dlg, ULONG id, int step) {
  LONG index = 0;
  WinSendDlgItemMsg(dlg, id, SPBM_QUERYVALUE, MPFROMP(&index), MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
  if (index + step < 0 || index + step >= kUnitCount) return;
  WinSendDlgItemMsg(dlg, id, step > 0 ? SPBM_SPINUP : SPBM_SPINDOWN, MPFROMLONG(1), 0);
}

// Wrapping round the list carries into the unit: 1000 KB up gives 0 MB
// (minimum) or no bound and then 1 MB (maximum), and back down again.
void OnArrow(HWND dlg, ULONG id) {
  bool minimum = id == IDC_MINSIZE;
  LONG prev = minimum ? prevMin : prevMax, cur = minimum ? curMin : curMax;
  LONG wrapped = minimum ? 0 : -1;  // the entry after the last number
  if (prev >= 1000 && cur == wrapped) StepUnit(dlg, minimum ? IDC_MINUNIT : IDC_MAXUNIT, 1);
  if (prev == wrapped && cur >= 1000) StepUnit(dlg, minimum ? IDC_MINUNIT : IDC_MAXUNIT, -1);
  ApplyUnitRules(dlg);
  DosSleep(kArrowPauseMs);
}

// The box takes the focus from the dialog: while it is up, that loss is
// not checked again.
bool showingBox = false;

void ShowMinAboveMax(HWND dlg) {
  showingBox = true;
  MyMessageRoutine(HWND_DESKTOP, hwndClient ? hwndClient : dlg, GetMsgString(kMsgMinAboveMax),
                   kProgramTitle, 0, MB_OK | MB_ERROR);
  showingBox = false;
}

// The focus went elsewhere: a classic size range that cannot hold brings
// the dialog back; otherwise Search may go.
void OnFocusLeft(HWND dlg) {
  WinStopTimer(hab, dlg, TID_FOCUSLEFT);
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  if (showingBox || focus == dlg || WinIsChild(focus, dlg)) return;
  if (!ReadSizeEntries(dlg)) {
    ShowMinAboveMax(dlg);
    WinSetWindowPos(dlg, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE);
    return;
  }
  HoldSearchButton(FALSE);
}

void Done(HWND dlg) {
  if (showingBox) return;
  if (!ReadSizeEntries(dlg)) {
    ShowMinAboveMax(dlg);
    return;
  }
  SizeDialogOpen = 0;
  WinSetWindowPos(dlg, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER | SWP_HIDE);
  HoldSearchButton(FALSE);
  if (hwndDlg) {
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg, IDC_SIZESET));
  }
}

void OnPanelCheck(HWND dlg, ULONG id) {
  bool on = WinQueryButtonCheckstate(dlg, id) != 0;
  if (id == IDC_PANEL_DATE) {
    EnableItems(dlg, {IDC_BDAY, IDC_BMONTH, IDC_BYEAR, IDT_PANEL_DATE}, on);
    if (on) {
      WinPostMsg(dlg, UM_FOCUSFIELD, 0, MPFROMHWND(WinWindowFromID(dlg, IDC_BDAY)));
    } else if (DateErrors) {
      WinStopTimer(hab, dlg, TID_PANELDATE);
      WinSetDlgItemText(dlg, IDC_BDAY, "01");
      WinSetDlgItemText(dlg, IDC_BMONTH, "01");
      WinSetDlgItemText(dlg, IDC_BYEAR, "1970");
      for (ULONG field : {IDC_BDAY, IDC_BMONTH, IDC_BYEAR}) StoreField(dlg, field);
      validdate(dlg, FALSE);
    }
    return;
  }
  EnableItems(dlg, {IDC_MINSIZE, IDC_MINUNIT, IDT_PANEL_SIZE}, on);
  ApplyUnitRules(dlg);
  if (on) WinPostMsg(dlg, UM_FOCUSFIELD, 0, MPFROMHWND(WinWindowFromID(dlg, IDC_MINSIZE)));
}

void OnControl(HWND dlg, USHORT id, USHORT code) {
  bool sizeDialog = IsSizeDialog(dlg);
  if (!sizeDialog && IsDateField(id)) {
    if (code == EN_SETFOCUS || code == EN_KILLFOCUS || code == EN_CHANGE)
      OnDateFieldNotify(dlg, id, code, kPanelRules);
    return;
  }
  if (!sizeDialog && (id == IDC_PANEL_DATE || id == IDC_PANEL_SIZE) && code == BN_CLICKED) {
    OnPanelCheck(dlg, id);
    return;
  }
  bool value = id == IDC_MINSIZE || id == IDC_MAXSIZE;
  bool spin = value || id == IDC_MINUNIT || id == IDC_MAXUNIT;
  if (value && code == SPBN_CHANGE) OnValueChanged(dlg, id);
  if (value && (code == SPBN_UPARROW || code == SPBN_DOWNARROW)) OnArrow(dlg, id);
  if (spin && code == SPBN_KILLFOCUS) {
    ReadSizeEntries(dlg);
    ApplyUnitRules(dlg);
    WinStartTimer(hab, dlg, TID_FOCUSLEFT, 1);
  }
}

}  // namespace

void ConvertSize(LONGLONG* target, PCSZ value, PCSZ unit) {
  LONG n = std::atol(value);
  if (n < 0) {
    *target = SIZE_NO_BOUND;
    return;
  }
  LONGLONG factor = 0;
  switch (unit[0]) {
    case 'B':
    case 'o':
      factor = 1;
      break;
    case 'K':
    case 'k':
      factor = 1024;
      break;
    case 'M':
      factor = 1024000LL;
      break;
    case 'G':
      factor = 1024000000LL;
      break;
    case 'T':
      factor = 1024000000000LL;
      break;
    default:
      break;
  }
  *target = static_cast<LONGLONG>(n) * factor;
}

BOOL ReadSizeEntries(HWND dlg) {
  SpinText(dlg, IDC_MINSIZE, MinSizeText, sizeof MinSizeText);
  SpinText(dlg, IDC_MINUNIT, MinUnitText, sizeof MinUnitText);
  if (IsSizeDialog(dlg)) {
    SpinText(dlg, IDC_MAXSIZE, MaxSizeText, sizeof MaxSizeText);
    SpinText(dlg, IDC_MAXUNIT, MaxUnitText, sizeof MaxUnitText);
    ConvertSize(&MaxSize, MaxSizeText, MaxUnitText);
  } else {
    ConvertSize(&MaxSize, "-1", "TB");
  }
  ConvertSize(&MinSize, MinSizeText, MinUnitText);
  return MaxSize < 0 || MinSize <= MaxSize;
}

void WriteInfinity(HWND dlg, ULONG id) {
  HWND item = WinWindowFromID(dlg, id);
  if (!item) return;
  RECTL r{};
  WinQueryWindowRect(item, &r);
  r.xLeft += 2, r.xRight -= 5, r.yBottom += 2, r.yTop -= 3;
  // The box ends where the arrows begin: as wide as the field is high, or
  // a scroll bar's width where the arrows are narrower.
  LONG height = r.yTop - r.yBottom;
  LONG arrows = std::min(height, WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL));
  RECTL box{r.xRight - arrows - 15, r.yBottom, r.xRight - arrows, r.yTop};
  if (box.xLeft < r.xLeft) box.xLeft = r.xLeft;
  HPS hps = WinGetPS(item);
  if (HBITMAP hbm = GpiLoadBitmap(hps, 0, kBitmapInfinity, 0, 0)) {
    WinDrawBitmap(hps, hbm, nullptr, reinterpret_cast<const POINTL*>(&box), CLR_BACKGROUND,
                  CLR_NEUTRAL, DBM_STRETCH);
    GpiDeleteBitmap(hbm);
  }
  WinReleasePS(hps);
}

MRESULT DlgProc3(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    switch (msg) {
      case WM_INITDLG:
        InitSizeDialog(hwnd);
        return 0;
      case WM_CONTROL:
        OnControl(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        return 0;
      case WM_TIMER:
        switch (SHORT1FROMMP(mp1)) {
          case TID_INFINITY:
            WinStopTimer(hab, hwnd, TID_INFINITY);
            if (curMax < 0) WriteInfinity(hwnd, IDC_MAXSIZE);
            return 0;
          case TID_PANELDATE:
            OnDateFieldTimer(hwnd, kPanelRules);
            return 0;
          case TID_FOCUSLEFT:
            OnFocusLeft(hwnd);
            return 0;
          default:
            break;
        }
        break;
      case WM_PAINT: {
        MRESULT r = WinDefDlgProc(hwnd, msg, mp1, mp2);
        if (IsSizeDialog(hwnd) && curMax < 0)
          WinStartTimer(hab, hwnd, TID_INFINITY, kInfinityDelayMs);
        return r;
      }
      case WM_COMMAND:
        if (IsSizeDialog(hwnd)) Done(hwnd);
        return 0;
      case WM_CLOSE:
        if (IsSizeDialog(hwnd)) Done(hwnd);
        return 0;
      case UM_SETFOCUS:
      case UM_FOCUSFIELD:
        // Wherever the pointer is: the keyboard alone must reach the field.
        if (HWND target = HWNDFROMMP(mp2)) WinSetFocus(HWND_DESKTOP, target);
        ApplyUnitRules(hwnd);
        return 0;
      case UM_RELABEL:
        LoadUnits(hwnd);
        return 0;
      default:
        break;
    }
  } catch (...) {
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
