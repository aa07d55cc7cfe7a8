// The date and time texts of a search: completion of partial entries, the
// range checks with their field colours, the begin-before-end test and the
// presets (last hour, day, week, month) applied at search start.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lang/layout/criteria_ids.h"
#include "mainwin/criteria.h"
#include "settings/settings_store.h"

// The start values pass the checks below as they stand: 1 January 1970 00:00 to 1 January 2099
// 23:59.
CHAR Bday[kShortTextSize] = "01", Bmonth[kShortTextSize] = "01", Byear[kYearTextSize] = "1970";
CHAR Eday[kShortTextSize] = "01", Emonth[kShortTextSize] = "01", Eyear[kYearTextSize] = "2099";
CHAR Bhour[kShortTextSize] = "00", Bmin[kShortTextSize] = "00", Ehour[kShortTextSize] = "23",
     Emin[kShortTextSize] = "59";
ULONG DateErrors = 0;
ULONG TimeErrors = 0;
BYTE DatesSet = 0;
BYTE WasInProc2 = 0;
HWND hwndDlg2 = 0;

namespace {

constexpr LONG kRed = 0xFF0000;
constexpr LONG kBlack = 0x000000;
// Both years are inclusive bounds for an entered year.
constexpr LONG kFirstYear = 1970;
constexpr LONG kLastYear = 2099;

struct Field {
  ULONG id;
  PSZ text;
  ULONG size;
};

// A number into a short text; the text's size cuts it on purpose (only a
// value out of its field's range is longer than the field).
void SetNumber(PSZ text, ULONG cb, LONG value, int digits) {
  // Without room for the terminator nothing is written; cb - 1 below would also wrap around.
  if (cb == 0) return;
  CHAR full[32];
  // Pads with zeros to the given digits: 7 with 2 digits gives "07".
  int n = std::snprintf(full, sizeof full, "%0*ld", digits, static_cast<long>(value));
  // A longer number keeps its leading digits: 100 in a text of size 3 becomes "10".
  size_t len = n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), cb - 1);
  std::memcpy(text, full, len);
  text[len] = '\0';
}

void Colour(HWND dlg, ULONG id, bool bad) {
  if (!dlg) return;
  HWND field = WinWindowFromID(dlg, id);
  if (!field) return;
  ULONG rgb = static_cast<ULONG>(bad ? kRed : kBlack);
  // Black is set as well as red, so that a corrected field loses its earlier mark.
  WinSetPresParam(field, PP_FOREGROUNDCOLOR, sizeof rgb, &rgb);
}

bool InRange(PCSZ text, LONG low, LONG high) {
  // atol reads an empty text as 0, which would pass as an hour or minute.
  if (!text[0]) return false;
  // Digits only: a sign, a blank or a trailing letter fails, where atol would skip it or stop at
  // it.
  for (PCSZ p = text; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  LONG v = std::atol(text);
  return v >= low && v <= high;
}

// Day, month and year of one end; bits are the caller's flags for them.
ULONG CheckDate(PCSZ day, PCSZ month, PCSZ year, ULONG bDay, ULONG bMonth, ULONG bYear) {
  ULONG errors = 0;
  if (!InRange(day, 1, 31)) errors |= bDay;
  if (!InRange(month, 1, 12)) errors |= bMonth;
  if (!InRange(year, kFirstYear, kLastYear)) errors |= bYear;
  // The day is compared with the month's length only when all three numbers are in range, since
  // DaysInMonth does not check its month.
  if (errors) return errors;
  LONG d = std::atol(day), m = std::atol(month), y = std::atol(year);
  // 31 04 2001 exceeds 30 days and flags day and month; 29 02 2001 exceeds 28 and flags the year
  // as well.
  if (d <= DaysInMonth(m, y)) return 0;
  // February marks the year too: 29 is a matter of the year.
  return m == 2 ? bDay | bMonth | bYear : bDay | bMonth;
}

// With a dialog the number comes from what the field shows now, and an empty field counts as 0;
// without one it comes from the stored text.
LONG FieldNumber(HWND dlg, ULONG id, PCSZ text) {
  if (!dlg) return std::atol(text);
  CHAR buffer[8] = "";
  WinQueryDlgItemText(dlg, id, sizeof buffer, buffer);
  return std::atol(buffer);
}

// The begin month one back (January to December of the year before);
// returns the new month and its year.
LONG BeginMonthBack(LONG* year) {
  // Writes month and year back but leaves Bday alone, so each caller must fit the day to the new
  // month. "01" and "2000" become "12" and "1999".
  LONG month = std::atol(Bmonth) - 1;
  *year = std::atol(Byear);
  if (month <= 0) {
    month = 12;
    --*year;
  }
  SetNumber(Bmonth, sizeof Bmonth, month, 2);
  SetNumber(Byear, sizeof Byear, *year, 4);
  return month;
}

// Stepping back from the 1st goes through MonthMinusOneDay: 01 03 2000 becomes 29 02 2000.
void DayBack() {
  LONG day = std::atol(Bday) - 1;
  if (day <= 0) {
    MonthMinusOneDay();
    return;
  }
  SetNumber(Bday, sizeof Bday, day, 2);
}

}  // namespace

// 2000 is a leap year through the 400 rule; 1900 is not.
LONG IsLeapYear(LONG year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

LONG DaysInMonth(LONG month, LONG year) {
  switch (month) {
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    // Numbers outside 1-12 also end here and give 31, so the month must be checked beforehand.
    default:
      return 31;
  }
}

// By length alone, a year "5" becomes "1985", "99" becomes "1999" and "970" becomes "1970"; an
// hour "7" becomes "07". The result is built in a separate buffer because snprintf must not read
// from the text it is writing.
void CompleteFieldText(ULONG id, PSZ text, ULONG cb) {
  CHAR done[8] = "";
  size_t n = std::strlen(text);
  bool year = id == IDC_BYEAR || id == IDC_EYEAR;
  if (year && n == 1) {
    std::snprintf(done, sizeof done, "198%s", text);
  } else if (year && n == 2) {
    std::snprintf(done, sizeof done, "19%s", text);
  } else if (year && n == 3) {
    std::snprintf(done, sizeof done, "1%s", text);
  } else if (!year && n == 1) {
    std::snprintf(done, sizeof done, "0%s", text);
  } else {
    // Empty and full entries stay as they are; an empty one then fails the range checks.
    return;
  }
  std::snprintf(text, cb, "%s", done);
}

// The pointer is to the shared variable itself, so writing through it changes the search's own
// text, and cb gives the limit for such a write.
PSZ FieldVariable(ULONG id, ULONG* cb) {
  static const Field kFields[] = {
      {IDC_BDAY, Bday, sizeof Bday},       {IDC_BMONTH, Bmonth, sizeof Bmonth},
      {IDC_BYEAR, Byear, sizeof Byear},    {IDC_EDAY, Eday, sizeof Eday},
      {IDC_EMONTH, Emonth, sizeof Emonth}, {IDC_EYEAR, Eyear, sizeof Eyear},
      {IDC_BHOUR, Bhour, sizeof Bhour},    {IDC_BMIN, Bmin, sizeof Bmin},
      {IDC_EHOUR, Ehour, sizeof Ehour},    {IDC_EMIN, Emin, sizeof Emin},
  };
  for (const Field& f : kFields) {
    if (f.id != id) continue;
    if (cb) *cb = f.size;
    return f.text;
  }
  return nullptr;
}

void validdate(HWND dlg, BOOL testEnd) {
  // Assigned, not added: bits of the last check go, including those of the end date when testEnd
  // is FALSE.
  DateErrors = CheckDate(Bday, Bmonth, Byear, kErrBDay, kErrBMonth, kErrBYear);
  if (testEnd) DateErrors |= CheckDate(Eday, Emonth, Eyear, kErrEDay, kErrEMonth, kErrEYear);
  Colour(dlg, IDC_BDAY, DateErrors & kErrBDay);
  Colour(dlg, IDC_BMONTH, DateErrors & kErrBMonth);
  Colour(dlg, IDC_BYEAR, DateErrors & kErrBYear);
  // The end fields keep their present colour when the end was not tested.
  if (!testEnd) return;
  Colour(dlg, IDC_EDAY, DateErrors & kErrEDay);
  Colour(dlg, IDC_EMONTH, DateErrors & kErrEMonth);
  Colour(dlg, IDC_EYEAR, DateErrors & kErrEYear);
}

// Unlike validdate, this tests both ends on each call.
void validtime(HWND dlg) {
  TimeErrors = 0;
  if (!InRange(Bhour, 0, 23)) TimeErrors |= kErrBHour;
  if (!InRange(Bmin, 0, 59)) TimeErrors |= kErrBMin;
  if (!InRange(Ehour, 0, 23)) TimeErrors |= kErrEHour;
  if (!InRange(Emin, 0, 59)) TimeErrors |= kErrEMin;
  Colour(dlg, IDC_BHOUR, TimeErrors & kErrBHour);
  Colour(dlg, IDC_BMIN, TimeErrors & kErrBMin);
  Colour(dlg, IDC_EHOUR, TimeErrors & kErrEHour);
  Colour(dlg, IDC_EMIN, TimeErrors & kErrEMin);
}

LONG ValidBeginEndDate(HWND dlg) {
  // Arrays compare element by element, so the order year, month, day, hour, minute is what makes
  // this a comparison in time: 1999 12 31 23 59 is before 2000 01 01 00 00. Equal arrays give 0.
  const std::array<LONG, 5> begin = {
      FieldNumber(dlg, IDC_BYEAR, Byear), FieldNumber(dlg, IDC_BMONTH, Bmonth),
      FieldNumber(dlg, IDC_BDAY, Bday), FieldNumber(dlg, IDC_BHOUR, Bhour),
      FieldNumber(dlg, IDC_BMIN, Bmin)};
  const std::array<LONG, 5> end = {
      FieldNumber(dlg, IDC_EYEAR, Eyear), FieldNumber(dlg, IDC_EMONTH, Emonth),
      FieldNumber(dlg, IDC_EDAY, Eday), FieldNumber(dlg, IDC_EHOUR, Ehour),
      FieldNumber(dlg, IDC_EMIN, Emin)};
  return begin < end ? 1 : 0;
}

// Sets the last day of the month before, whatever Bday held; DayBack uses it when the day would
// fall below 1.
void MonthMinusOneDay() {
  LONG year = 0;
  LONG month = BeginMonthBack(&year);
  SetNumber(Bday, sizeof Bday, DaysInMonth(month, year), 2);
}

void NowTexts(PSZ day, PSZ month, PSZ year, PSZ hour, PSZ minute) {
  DATETIME now{};
  DosGetDateTime(&now);
  // The sizes are assumed, not passed: the year buffer needs kYearTextSize characters, the others
  // kShortTextSize.
  SetNumber(day, kShortTextSize, now.day, 2);
  SetNumber(month, kShortTextSize, now.month, 2);
  SetNumber(year, kYearTextSize, now.year, 4);
  SetNumber(hour, kShortTextSize, now.hours, 2);
  SetNumber(minute, kShortTextSize, now.minutes, 2);
}

// Counts back from whatever the begin texts hold at the call, not from the clock.
void ApplyDatePreset(ULONG id) {
  switch (id) {
    case IDC_LASTHOUR: {
      LONG hour = std::atol(Bhour) - 1;
      if (hour >= 0) {
        SetNumber(Bhour, sizeof Bhour, hour, 2);
        break;
      }
      // Before 01:00 the hour wraps into the previous day and the minutes stay: 00:30 on 01 01
      // 2000 becomes 23:30 on 31 12 1999.
      SetNumber(Bhour, sizeof Bhour, 23, 2);
      DayBack();
      break;
    }
    case IDC_LASTDAY:
      DayBack();
      break;
    case IDC_LASTWEEK:
      // Single steps let each one carry over month and year: 03 03 2001 ends at 24 02 2001.
      for (int i = 0; i < 7; ++i) DayBack();
      break;
    case IDC_LASTMONTH: {
      LONG year = 0;
      LONG month = BeginMonthBack(&year);
      // The 31st of a month without one is the last day of that month.
      LONG last = DaysInMonth(month, year);
      // The day changes only when the new month is too short for it: 30 03 2001 becomes 28 02
      // 2001, while 15 03 2001 becomes 15 02 2001.
      if (std::atol(Bday) > last) SetNumber(Bday, sizeof Bday, last, 2);
      break;
    }
    default:
      break;
  }
}
