// The date and time entry fields of the date dialog and of the criteria
// panel: completion when a field loses the focus, the range checks, digits
// only, and bringing the focus back to the first invalid field.
#include "mainwin/criteria_fields.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "lang/layout/criteria_ids.h"
#include "mainwin/criteria.h"
#include "search/messages.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"

// Checks what is typed into the date and time fields and steers the focus to errors.
// OnDateFieldNotify is the entry: a focus change stores and range-checks the field, and each
// notification it accepts ends with the character test. Errors start a short timer, after which
// OnDateFieldTimer finds the first failing bit in DateErrors or TimeErrors and posts the message
// that moves the focus. PrevFieldText carries the last text from one notification to the next, and
// busy stops the handler's own writes from re-entering it.
ULONG CurrentDateField = 0;
CHAR PrevFieldText[261] = "";

namespace {

constexpr ULONG kMsgDigitsOnly = 1007;
constexpr ULONG kFieldTextSize = 8;  // the longest field holds 4 digits
constexpr ULONG kErrorTimerMs = 5;
constexpr ULONG kBeepHz = 400;
constexpr ULONG kBeepMs = 200;

// Array order decides which invalid field wins: with kErrBYear and kErrEDay both set, the focus
// goes to IDC_BYEAR.
constexpr ULONG kDateOrder[][2] = {{kErrBDay, IDC_BDAY},     {kErrBMonth, IDC_BMONTH},
                                   {kErrBYear, IDC_BYEAR},   {kErrEDay, IDC_EDAY},
                                   {kErrEMonth, IDC_EMONTH}, {kErrEYear, IDC_EYEAR}};
constexpr ULONG kTimeOrder[][2] = {
    {kErrBHour, IDC_BHOUR}, {kErrBMin, IDC_BMIN}, {kErrEHour, IDC_EHOUR}, {kErrEMin, IDC_EMIN}};

bool busy = false;  // a message box or a text written back notifies again

// Does nothing, not even beep, when dlg lacks the field or it already has the focus. The move is
// posted, not done here, so it happens after the current message; the receiver takes the field's
// handle from mp2.
void GoToField(HWND dlg, ULONG id, ULONG message) {
  HWND field = WinWindowFromID(dlg, id);
  if (!field || WinQueryFocus(HWND_DESKTOP) == field) return;
  WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, 0), 0);
  WinPostMsg(dlg, message, 0, MPFROMHWND(field));
  DosBeep(kBeepHz, kBeepMs);
}

// Each character that is no decimal digit restores the text the field had
// before and says why.
void CharacterTest(HWND dlg, HWND field) {
  CHAR text[kFieldTextSize] = "";
  WinQueryWindowText(field, sizeof text, text);
  for (PCSZ p = text; *p; ++p) {
    if (*p >= '0' && *p <= '9') continue;
    CHAR bad = *p;
    WinSetWindowText(field, PrevFieldText);
    CHAR message[kMsgStringSize + 8];
    std::snprintf(message, sizeof message, GetMsgString(kMsgDigitsOnly), bad);
    MyMessageRoutine(HWND_DESKTOP, dlg, message, kProgramTitle, 0, MB_OK | MB_ERROR);
    break;
  }
  // Reads the field back even after a restore: if "1" becomes "1x", the field returns to "1" and
  // "1" is saved again for the next change.
  WinQueryWindowText(field, sizeof PrevFieldText, PrevFieldText);
}

}  // namespace

// Every id between the two ends counts as a date field, so no other control may be numbered inside
// the range.
BOOL IsDateField(ULONG id) { return id >= IDC_BDAY && id <= IDC_EYEAR; }
BOOL IsTimeField(ULONG id) { return id >= IDC_BHOUR && id <= IDC_EMIN; }

void StoreField(HWND dlg, ULONG id) {
  ULONG cb = 0;
  PSZ variable = FieldVariable(id, &cb);
  HWND field = WinWindowFromID(dlg, id);
  if (!variable || !field) return;
  CHAR text[kFieldTextSize] = "";
  WinQueryWindowText(field, sizeof text, text);
  CHAR completed[kFieldTextSize];
  std::snprintf(completed, sizeof completed, "%s", text);
  CompleteFieldText(id, completed, sizeof completed);
  // An unchanged text is not written back, because setting it would make the entry field send
  // another EN_CHANGE.
  if (std::strcmp(completed, text) != 0) WinSetWindowText(field, completed);
  // The variable's size cuts a longer text: the field's limit keeps it short.
  std::snprintf(variable, cb, "%s", completed);
}

void OnDateFieldNotify(HWND dlg, ULONG id, USHORT code, const FieldRules& rules) {
  HWND field = WinWindowFromID(dlg, id);
  if (!field || busy) return;
  busy = true;
  CurrentDateField = id;
  if (code == EN_SETFOCUS) {
    if (IsDateField(id)) {
      WinQueryWindowText(field, sizeof PrevFieldText, PrevFieldText);
      // Cancels a pending jump so the user can work in this field, unless a time error still needs
      // it; the check below restarts the timer if date errors remain.
      if (!TimeErrors) WinStopTimer(hab, dlg, rules.timer);
    }
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, 0), 0);
  }
  if (code == EN_SETFOCUS || code == EN_KILLFOCUS) {
    StoreField(dlg, id);
    ULONG errors;
    if (IsDateField(id)) {
      validdate(dlg, rules.testEnd);
      errors = DateErrors;
    } else {
      validtime(dlg);
      errors = TimeErrors;
    }
    if (errors) WinStartTimer(hab, dlg, rules.timer, kErrorTimerMs);
    if (rules.holdSearch) {
      WinEnableControl(dlg, IDB_CRIT_DONE, errors == 0);
      HoldSearchButton(errors != 0);
    }
  }
  // For EN_CHANGE this is the only check, so a half-typed number is not yet completed or
  // range-checked.
  CharacterTest(dlg, field);
  busy = false;
}

void OnDateFieldTimer(HWND dlg, const FieldRules& rules) {
  // Presentation Manager timers repeat until stopped, so this makes it fire once per start.
  WinStopTimer(hab, dlg, rules.timer);
  if (DateErrors) GoToDateError(dlg, rules.focusMessage);
  if (TimeErrors) GoToTimeError(dlg);
}

void GoToDateError(HWND dlg, ULONG message) {
  for (const auto& entry : kDateOrder) {
    if (!(DateErrors & entry[0])) continue;
    GoToField(dlg, entry[1], message);
    return;
  }
}

void GoToTimeError(HWND dlg) {
  for (const auto& entry : kTimeOrder) {
    if (!(TimeErrors & entry[0])) continue;
    GoToField(dlg, entry[1], UM_SETFOCUS);
    return;
  }
}

void LimitDateFields(HWND dlg) {
  for (ULONG id : {IDC_BDAY, IDC_BMONTH, IDC_BYEAR, IDC_EDAY, IDC_EMONTH, IDC_EYEAR, IDC_BHOUR,
                   IDC_BMIN, IDC_EHOUR, IDC_EMIN}) {
    HWND field = WinWindowFromID(dlg, id);
    if (!field) continue;
    bool year = id == IDC_BYEAR || id == IDC_EYEAR;
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(year ? 4 : 2), 0);
    WinSendMsg(field, EM_SETINSERTMODE, MPFROMSHORT(FALSE), 0);
  }
}
