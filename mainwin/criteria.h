// The date, time and size criteria of a search: the texts the date dialog
// (504), the size dialog (515) and the criteria panel (521) keep, their
// entry checks, the date presets at search start, and the dialog
// procedures. The search dialog copies the result into SearchCriteria.
#pragma once

#include <os2.h>

// Date and time texts, each a NUL-terminated decimal text of at most 2
// (4 for the years) digits. Every copy into them is cut to their size.
constexpr ULONG kShortTextSize = 3;
constexpr ULONG kYearTextSize = 5;
extern CHAR Bday[kShortTextSize], Bmonth[kShortTextSize], Byear[kYearTextSize];
extern CHAR Eday[kShortTextSize], Emonth[kShortTextSize], Eyear[kYearTextSize];
extern CHAR Bhour[kShortTextSize], Bmin[kShortTextSize], Ehour[kShortTextSize],
    Emin[kShortTextSize];

// Bits of DateErrors and TimeErrors.
constexpr ULONG kErrBDay = 0x01, kErrBMonth = 0x02, kErrBYear = 0x04;
constexpr ULONG kErrEDay = 0x10, kErrEMonth = 0x20, kErrEYear = 0x40;
constexpr ULONG kErrBHour = 0x01, kErrBMin = 0x02, kErrEHour = 0x10, kErrEMin = 0x20;
extern ULONG DateErrors;
extern ULONG TimeErrors;
extern BYTE DatesSet;    // the date dialog has filled the texts once
extern BYTE WasInProc2;  // the date dialog is open without a confirmed range
extern HWND hwndDlg2;    // the date dialog

// Size entries: value texts of 4 characters, unit texts of 2.
constexpr ULONG kSizeTextSize = 5;
constexpr ULONG kUnitTextSize = 3;
extern CHAR MinSizeText[kSizeTextSize], MaxSizeText[kSizeTextSize];
extern CHAR MinUnitText[kUnitTextSize], MaxUnitText[kUnitTextSize];
extern BYTE SizeDialogOpen;  // the classic size dialog is up and holds Search disabled

LONG IsLeapYear(LONG year);
// Days of a month (1-12) of a year.
LONG DaysInMonth(LONG month, LONG year);
// Completes a partial entry of field id in place (text of size cb): one
// digit of a day, month, hour or minute gets a leading "0"; a year of one,
// two or three digits becomes 198x, 19xx or 1xxx.
void CompleteFieldText(ULONG id, PSZ text, ULONG cb);
// The variable that field id of the date dialog or the panel stands for,
// and its size; nullptr for other ids.
PSZ FieldVariable(ULONG id, ULONG* cb);
// Test the texts, set DateErrors and TimeErrors and colour the fields of
// dialog dlg (0: no colouring). The end date is tested only when testEnd.
void validdate(HWND dlg, BOOL testEnd);
void validtime(HWND dlg);
// Begin strictly before end, from the fields of the date dialog (or from the
// texts when dlg is 0): 1 valid, 0 invalid.
LONG ValidBeginEndDate(HWND dlg);
void MonthMinusOneDay();
// One preset (509 hour, 510 day, 511 week, 512 month back) on the begin texts.
void ApplyDatePreset(ULONG id);
// Day of the month, month and year (4 digits), hour and minute of now.
void NowTexts(PSZ day, PSZ month, PSZ year, PSZ hour, PSZ minute);
// The date presets at search start, from the search dialog's choices
// (classic layout) or from the panel's begin date (the other layout).
void setdates(HWND hwndSearch);

// Enables or disables the search dialog's Search button for the criteria;
// a running search keeps its Stop.
void HoldSearchButton(BOOL hold);

// Value x unit factor into target; a negative value gives no bound.
void ConvertSize(LONGLONG* target, PCSZ value, PCSZ unit);
// Reads the size entries of dialog dlg into the texts and MinSize/MaxSize;
// the maximum only in the classic layout. FALSE when min is above max.
BOOL ReadSizeEntries(HWND dlg);

// Cycles a tri-state button "" -> "+" -> "-" -> "" and returns 1, 2 or 0.
LONG ToggleButtonCheckstate(HWND dlg, ULONG id);
// Item id of menu becomes a conditional cascade with default item idDefault.
void SetConditionalCascade(HWND menu, ULONG id, ULONG idDefault);

MRESULT DlgProc2(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT DlgProc3(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The search dialog's date and size choices (items 507-512, 560, 561):
// opens the dialogs and keeps the choices consistent. FALSE for other ids.
BOOL OnCriteriaControl(HWND hwndSearch, USHORT id, USHORT code);
// Leaving the classic layout: an unconfirmed range and the size dialog go
// with their choices, and Search is enabled.
void CloseCriteriaDialogs();
// The date and size switches of the layout in use, as SCF_DATE|SCF_SIZE;
// fills the date texts and the sizes. FALSE when the entries refuse the start
// (the user was told).
BOOL ReadCriteriaSwitches(HWND hwndSearch, UCHAR* flags);
