// Row fields, sizes and keys formatted from a hit, and the colours and
// column geometry the drawing uses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "results/results.h"
#include "settings/settings_store.h"

namespace {

// Builds a hit from calendar values. The record keeps the year as an offset from 1980, so 2024 is
// stored as 44; the defaults stand for 31 January 2024, 09:05.
HitRecord Hit(int64_t size, int year = 2024, int month = 1, int day = 31, int hour = 9,
              int minute = 5) {
  HitRecord r{};
  r.cbFile = size;
  r.fdateLastWrite.year = static_cast<USHORT>(year - 1980);
  r.fdateLastWrite.month = static_cast<USHORT>(month);
  r.fdateLastWrite.day = static_cast<USHORT>(day);
  r.ftimeLastWrite.hours = static_cast<USHORT>(hour);
  r.ftimeLastWrite.minutes = static_cast<USHORT>(minute);
  return r;
}

TEST(RowFormat, DateTimeAndDateKey) {
  RowFields f{};
  FormatRowFields(Hit(0), f);
  EXPECT_STREQ(f.date, "31/01/2024");
  EXPECT_STREQ(f.time, "09:05");
  // Year, month and day in this order with leading zeros make comparison as text equal to
  // comparison by date.
  EXPECT_STREQ(f.dateKey, "20240131");
  // 1980 is stored as year 0, the lowest the field can hold.
  FormatRowFields(Hit(0, 1980, 12, 1, 23, 59), f);
  EXPECT_STREQ(f.date, "01/12/1980");
  EXPECT_STREQ(f.time, "23:59");
  EXPECT_STREQ(f.dateKey, "19801201");
}

TEST(RowFormat, SizesInEveryRange) {
  // Below 4 GiB the number is cut, not rounded: 1,999,999 shows as 1 MB. GB gives way to TB at 104
  // * 2^32, where 446 GB turns into 0.4 TB, and the number stops at 999. The key is padded to 16
  // digits so that text order is size order; unpadded, "999" would sort after "1000".
  struct Case {
    int64_t size;
    const char* number;
    const char* unit;
    const char* exact;
    const char* key;
  } cases[] = {
      {0, "  0", "B ", "0", "0000000000000000"},
      {999, "999", "B ", "999", "0000000000000999"},
      {1000, "  1", "KB", "1,000", "0000000000001000"},
      {1999999, "  1", "MB", "1,999,999", "0000000001999999"},
      {4294967295LL, "  4", "GB", "4,294,967,295", "0000004294967295"},
      // From 4 GiB on the number is the value in GB (or TB), one decimal below 10.
      {4294967296LL, "4.3", "GB", "4,294,967,296", "0000004294967296"},
      {103LL << 32 | 0xFFFFFFFFLL, "446", "GB", "446,676,598,783", "0000446676598783"},
      {104LL << 32, "0.4", "TB", "446,676,598,784", "0000446676598784"},
      {5000000000000000LL, "999", "TB", "5,000,000,000,000,000", "5000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    RowFields f{};
    FormatRowFields(Hit(c.size), f);
    EXPECT_STREQ(f.number, c.number);
    EXPECT_STREQ(f.unit, c.unit);
    EXPECT_STREQ(f.exact, c.exact);
    EXPECT_STREQ(f.sizeKey, c.key);
  }
}

TEST(RowFormat, SizeToStringLUsesTheHighWordOnlyWhenPositive) {
  CHAR text[24];
  EXPECT_EQ(SizeToStringL(text, 4294967295u, 0), 0);
  EXPECT_STREQ(text, "4294967295");
  // The value is high * 2^32 + low, here 1 * 4294967296 + 0. With the high word -1 below, the low
  // word 7 stands alone.
  SizeToStringL(text, 0, 1);
  EXPECT_STREQ(text, "4294967296");
  SizeToStringL(text, 7, -1);
  EXPECT_STREQ(text, "7");
  SizeToStringL(text, 0xFFFFFFFFu, 0x7FFFFFFF);
  EXPECT_STREQ(text, "9223372036854775807");
}

TEST(RowFormat, GroupThousandsCutsAtTheBuffer) {
  // Six bytes hold five characters and the terminator, so "1,234,567" ends after "1,234".
  CHAR out[6];
  GroupThousands("1234567", out, sizeof out);
  EXPECT_STREQ(out, "1,234");  // cut, never overrun
}

TEST(RowFormat, RowTextSplitsIntoSixOrSevenFields) {
  RowFields f{};
  FormatRowFields(Hit(1234567), f);
  CHAR row[kRowTextSize];
  ComposeRowText(f, "C:\\DATA\\A.ZIP\\sub\\f.txt\tz ", row, sizeof row);
  EXPECT_STREQ(row, "31/01/2024\t09:05\t  1\tMB\t1,234,567\tC:\\DATA\\A.ZIP\\sub\\f.txt\tz ");
  PSZ fields[7];
  // Five fields come from the hit; the line adds the path and, after its own tab, the marker. A
  // line without a marker gives six.
  ASSERT_EQ(SplitRowFields(row, fields), 7);
  EXPECT_STREQ(fields[5], "C:\\DATA\\A.ZIP\\sub\\f.txt");
  EXPECT_STREQ(fields[6], "z ");

  // A path of 400 characters does not fit, so the row is cut to leave room for the terminator.
  std::string longPath(400, 'x');
  ComposeRowText(f, longPath.c_str(), row, sizeof row);
  EXPECT_EQ(std::strlen(row), kRowTextSize - 1);
}

TEST(RowDrawing, ColoursByMarkerAndSelection) {
  // The marker "h " or "z " picks its own colour only while the row is not selected; a selected
  // row shows both in yellow.
  struct Case {
    BOOL selected;
    const char* marker;
    LONG fore, back;
  } cases[] = {
      {FALSE, nullptr, CLR_BLACK, CLR_WHITE}, {FALSE, "h ", CLR_RED, CLR_WHITE},
      {FALSE, "z ", CLR_BLUE, CLR_WHITE},     {TRUE, nullptr, CLR_WHITE, CLR_DARKGRAY},
      {TRUE, "h ", CLR_YELLOW, CLR_DARKGRAY}, {TRUE, "z ", CLR_YELLOW, CLR_DARKGRAY},
  };
  for (const Case& c : cases) {
    LONG fore = 0, back = 0;
    RowColours(c.selected, c.marker, &fore, &back);
    // The marker may be null, which must not be streamed as a string, so "-" takes its place.
    EXPECT_EQ(fore, c.fore) << c.selected << (c.marker ? c.marker : "-");
    EXPECT_EQ(back, c.back);
  }
}

TEST(RowDrawing, ColumnGeometryFromTheSeparators) {
  // cxChar is a global of the drawing code. Only EXPECT checks follow, so the line that restores
  // it is reached even when one fails.
  LONG saved = cxChar;
  cxChar = 7;
  SetDefaultColumnPositions();
  EXPECT_EQ(ColPos[0], 94);  // 13.5 characters, truncated
  EXPECT_EQ(ColPos[1], 140);
  EXPECT_EQ(ColPos[2], 196);
  // The caller supplies the width and the three separators; CalcColumns works out the other ten
  // values from them.
  LONG g[14] = {600, ColPos[0], ColPos[1], ColPos[2]};
  CalcColumns(g);
  // k = 56 / 7 = 8 characters: the number takes trunc(8 * 7 * 3.5 / 6) = 32.
  LONG expected[14] = {600, 94, 140, 196, 3, 91, 97, 137, 143, 172, 172, 193, 199, 597};
  // The edges keep 3 pixels from each separator: 94 gives 91 and 97, and the width 600 gives 597.
  // The number column ends at 140 + 32 = 172, where the unit begins.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(g[i], expected[i]) << i;
  cxChar = saved;
}

}  // namespace
