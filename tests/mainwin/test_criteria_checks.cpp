// The entry checks of the date, time and size criteria on their texts:
// completion of partial entries, the range and calendar checks, begin
// before end, the date presets and the unit conversion.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lang/layout/criteria_ids.h"
#include "mainwin/criteria.h"
#include "search/search_types.h"

namespace {

// Writes straight into the global begin fields that the checks read, cut to each field's size. The
// default times here and in SetEnd, 00:00 and 23:59, make a range of whole days.
void SetBegin(const char* day, const char* month, const char* year, const char* hour = "00",
              const char* minute = "00") {
  std::snprintf(Bday, sizeof Bday, "%s", day);
  std::snprintf(Bmonth, sizeof Bmonth, "%s", month);
  std::snprintf(Byear, sizeof Byear, "%s", year);
  std::snprintf(Bhour, sizeof Bhour, "%s", hour);
  std::snprintf(Bmin, sizeof Bmin, "%s", minute);
}

void SetEnd(const char* day, const char* month, const char* year, const char* hour = "23",
            const char* minute = "59") {
  std::snprintf(Eday, sizeof Eday, "%s", day);
  std::snprintf(Emonth, sizeof Emonth, "%s", month);
  std::snprintf(Eyear, sizeof Eyear, "%s", year);
  std::snprintf(Ehour, sizeof Ehour, "%s", hour);
  std::snprintf(Emin, sizeof Emin, "%s", minute);
}

std::string Begin() {
  return std::string(Bday) + "." + Bmonth + "." + Byear + " " + Bhour + ":" + Bmin;
}

// A short year gets its missing leading digits from 198x: "7" becomes 1987, "85" becomes 1985 and
// "999" becomes 1999. The other fields are padded with a zero to two digits, and an empty field
// stays empty.
TEST(CriteriaEntry, PartialEntriesAreCompleted) {
  struct Case {
    ULONG id;
    const char* typed;
    const char* completed;
  } cases[] = {
      {IDC_BYEAR, "7", "1987"},  {IDC_EYEAR, "85", "1985"},   {IDC_BYEAR, "999", "1999"},
      {IDC_BYEAR, "05", "1905"}, {IDC_BYEAR, "2024", "2024"}, {IDC_BDAY, "3", "03"},
      {IDC_EMONTH, "12", "12"},  {IDC_BHOUR, "9", "09"},      {IDC_EMIN, "", ""},
  };
  for (const Case& c : cases) {
    CHAR text[8];
    std::snprintf(text, sizeof text, "%s", c.typed);
    CompleteFieldText(c.id, text, sizeof text);
    EXPECT_STREQ(text, c.completed) << c.typed;
  }
  // The destination's size bounds the completion: a cut, never an overflow.
  CHAR small[3] = "7";
  // Three bytes hold two characters and the terminator, so 1987 is cut to "19".
  CompleteFieldText(IDC_BYEAR, small, sizeof small);
  EXPECT_STREQ(small, "19");
}

// The bits mark each field that takes part in an error. 31.04. is wrong in any year, so day and
// month are marked; 29.02.2001 is wrong because of its year, so all three are. A year out of range
// is marked alone for 29.02.1900, without the calendar bits on top. Text that is empty or not a
// number counts as an error of its field.
TEST(CriteriaEntry, DateAndTimeChecks) {
  struct Case {
    const char *day, *month, *year;
    ULONG errors;  // begin bits
  } cases[] = {
      {"29", "02", "2000", 0},
      {"29", "02", "1900", kErrBYear},  // outside the year range
      {"29", "02", "2001", kErrBDay | kErrBMonth | kErrBYear},
      {"31", "04", "2024", kErrBDay | kErrBMonth},
      {"30", "04", "2024", 0},
      {"00", "01", "2024", kErrBDay},
      {"32", "13", "2100", kErrBDay | kErrBMonth | kErrBYear},
      {"01", "01", "1905", kErrBYear},
      {"01", "01", "1970", 0},
      {"1x", "01", "2024", kErrBDay},
      {"", "01", "2024", kErrBDay},
  };
  // A valid end date keeps the end bits clear, since the comparison below covers the whole of
  // DateErrors.
  SetEnd("31", "12", "2099");
  for (const Case& c : cases) {
    SetBegin(c.day, c.month, c.year);
    validdate(0, TRUE);
    EXPECT_EQ(DateErrors, c.errors) << c.day << "." << c.month << "." << c.year;
  }
  // The end date counts only where the range has one.
  SetBegin("01", "01", "2020");
  SetEnd("31", "02", "2020");
  validdate(0, TRUE);
  EXPECT_EQ(DateErrors, kErrEDay | kErrEMonth | kErrEYear);
  // The same fields give no error now, which also shows that each call starts DateErrors afresh.
  validdate(0, FALSE);
  EXPECT_EQ(DateErrors, 0u);

  struct TimeCase {
    const char *bh, *bm, *eh, *em;
    ULONG errors;
  } times[] = {
      {"00", "00", "23", "59", 0},
      {"24", "00", "23", "60", kErrBHour | kErrEMin},
      {"12", "75", "99", "00", kErrBMin | kErrEHour},
  };
  for (const TimeCase& t : times) {
    SetBegin("01", "01", "2020", t.bh, t.bm);
    SetEnd("02", "01", "2020", t.eh, t.em);
    // One call checks both ends: 24 and 60 are the first values past the hour and minute ranges.
    validtime(0);
    EXPECT_EQ(TimeErrors, t.errors) << t.bh << ":" << t.bm << " " << t.eh << ":" << t.em;
  }
}

TEST(CriteriaEntry, BeginMustLieBeforeEnd) {
  struct Case {
    const char *bd, *bm, *by, *bh, *bmin;
    LONG valid;
  } cases[] = {
      {"05", "06", "2020", "10", "30", 0},  // equal to the minute
      {"05", "06", "2020", "10", "29", 1},
      {"05", "06", "2020", "10", "31", 0},
      {"04", "06", "2020", "23", "59", 1},
      {"05", "07", "2019", "00", "00", 1},  // the year decides first
      {"01", "01", "2021", "00", "00", 0},
  };
  SetEnd("05", "06", "2020", "10", "30");
  for (const Case& c : cases) {
    SetBegin(c.bd, c.bm, c.by, c.bh, c.bmin);
    EXPECT_EQ(ValidBeginEndDate(0), c.valid) << Begin();
  }
}

// The presets count back from the begin fields set here and rewrite them in place. A week before
// 03.03.2024 is 25.02., because 3 - 7 + 29 = 25; in 2023 February has 28 days, which gives 24. An
// hour before 00:15 also takes the day back, and a month before January takes the year back.
TEST(CriteriaEntry, PresetsStepBackOverMonthsAndYears) {
  struct Case {
    const char *day, *month, *year, *hour;
    ULONG preset;
    const char* expected;
  } cases[] = {
      {"03", "03", "2024", "10", IDC_LASTWEEK, "25.02.2024 10:15"},  // leap year
      {"03", "03", "2023", "10", IDC_LASTWEEK, "24.02.2023 10:15"},
      {"07", "05", "2024", "10", IDC_LASTWEEK, "30.04.2024 10:15"},
      {"01", "01", "2024", "10", IDC_LASTDAY, "31.12.2023 10:15"},
      {"15", "06", "2024", "10", IDC_LASTDAY, "14.06.2024 10:15"},
      {"01", "03", "2024", "00", IDC_LASTHOUR, "29.02.2024 23:15"},
      {"15", "06", "2024", "10", IDC_LASTHOUR, "15.06.2024 09:15"},
      {"15", "01", "2024", "10", IDC_LASTMONTH, "15.12.2023 10:15"},
      // From the 29th to the 31st the day clamps to the shorter month.
      {"31", "03", "2023", "10", IDC_LASTMONTH, "28.02.2023 10:15"},
      {"31", "03", "2024", "10", IDC_LASTMONTH, "29.02.2024 10:15"},
      {"31", "05", "2024", "10", IDC_LASTMONTH, "30.04.2024 10:15"},
  };
  for (const Case& c : cases) {
    SetBegin(c.day, c.month, c.year, c.hour, "15");
    ApplyDatePreset(c.preset);
    EXPECT_EQ(Begin(), c.expected) << c.day << "." << c.month << "." << c.year << " " << c.preset;
  }
  SetBegin("10", "01", "2024");
  // The day typed does not matter: from 10.01. the result is the last day of the month before,
  // with the time unchanged.
  MonthMinusOneDay();
  EXPECT_EQ(Begin(), "31.12.2023 00:00");
}

// A KB is 1024 bytes, but each larger unit is 1000 times the one below: 5 MB is 5 * 1000 * 1024 =
// 5120000. An unknown unit gives 0, and -1 gives SIZE_NO_BOUND instead of being multiplied by its
// unit.
TEST(CriteriaEntry, SizeUnits) {
  struct Case {
    const char *value, *unit;
    LONGLONG bytes;
  } cases[] = {
      {"   5", "MB", 5120000LL},
      {"2", "TB", 2048000000000LL},
      {"500", "B", 500},
      {"500", "o", 500},
      {"3", "KB", 3072},
      {"3", "kB", 3072},
      {"1000", "GB", 1024000000000LL},
      {"7", "XB", 0},
      {"  -1", "MB", SIZE_NO_BOUND},
      {"0", "TB", 0},
  };
  for (const Case& c : cases) {
    // Starts at 1 so that an expected 0 proves that ConvertSize wrote the result.
    LONGLONG bytes = 1;
    ConvertSize(&bytes, c.value, c.unit);
    EXPECT_EQ(bytes, c.bytes) << c.value << " " << c.unit;
  }
}

}  // namespace
