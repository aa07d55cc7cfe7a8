// The date and time entry fields shared by the date dialog and the
// criteria panel.
#pragma once

#include <os2.h>

extern ULONG CurrentDateField;   // the field last notified
extern CHAR PrevFieldText[261];  // its text when it got the focus

// How a dialog runs its fields: the timer that brings the focus back, the
// message that moves it, whether the end date counts and whether an error
// holds Done and Search disabled.
struct FieldRules {
  ULONG timer;
  ULONG focusMessage;
  BOOL testEnd;
  BOOL holdSearch;
};

BOOL IsDateField(ULONG id);
BOOL IsTimeField(ULONG id);
// Completes field id of dlg, writes the completed text back and copies it
// into its variable.
void StoreField(HWND dlg, ULONG id);
// EN_SETFOCUS, EN_KILLFOCUS and EN_CHANGE of a date or time field.
void OnDateFieldNotify(HWND dlg, ULONG id, USHORT code, const FieldRules& rules);
// The rules' timer: the focus goes to the first invalid field.
void OnDateFieldTimer(HWND dlg, const FieldRules& rules);
void GoToDateError(HWND dlg, ULONG focusMessage);
void GoToTimeError(HWND dlg);
// Text limits (2, years 4) and overwrite mode for the fields dlg has.
void LimitDateFields(HWND dlg);
