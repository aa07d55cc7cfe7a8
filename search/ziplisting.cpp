/*
 * Reads a listing as a state machine fed one character at a time. ZipListingInit must come first;
 * ZipListingFeed then moves from header to entries to trailer, and EntryColumn sorts the
 * characters of an entry line into fields by their column. An entry is complete only when
 * ZLE_ENTRY is returned, and the caller must use it before the next entry line, whose first
 * character clears it. All state lives in the caller's ZIPLISTING, apart from constant tables.
 */
#include "search/ziplisting.h"

#include <cstring>

namespace {

// Sums of "jan" to "dec", each letter folded to lower case, modulo 256. The
// sums differ from each other, so one number names the month.
constexpr ULONG kMonthSums[12] = {57, 45, 64, 67, 71, 77, 75, 61, 72, 70, 83, 44};

constexpr ULONG kSizeFirst = 20, kSizeLast = 28;
constexpr ULONG kDayFirst = 47, kDayLast = 48;
constexpr ULONG kMonthFirst = 50, kMonthLast = 52;
constexpr ULONG kYearFirst = 54, kYearLast = 55;
constexpr ULONG kHourFirst = 57, kHourLast = 58;
constexpr ULONG kMinuteFirst = 60, kMinuteLast = 61;
constexpr ULONG kPathFirst = 63;
constexpr ULONG kTwoDigitYearPivot = 70;

bool IsDigit(CHAR c) { return c >= '0' && c <= '9'; }

// Padding blanks are skipped, so "      512" gives 512; nine size columns reach at most 999999999,
// which fits a ULONG.
void AddDigit(ULONG& value, CHAR c) {
  if (IsDigit(c)) value = value * 10 + static_cast<ULONG>(c - '0');
}

CHAR LowerAscii(CHAR c) { return (c >= 'A' && c <= 'Z') ? static_cast<CHAR>(c + 32) : c; }

void StartEntry(PZIPLISTING l, CHAR first) {
  l->entryLine = TRUE;
  l->monthSum = 0;
  l->pathLength = 0;
  std::memset(&l->entry, 0, sizeof l->entry);
  l->entry.directory = first == 'd';
  l->entry.attributes = FILE_READONLY;  // unless column 3 says writable
}

// Must run just once per line: a second run would take 1996 for a two-digit year and add 1900
// again. The lineEnded flag sees to that.
void FinishEntry(PZIPLISTING l) {
  ZIPENTRY& e = l->entry;
  e.path[l->pathLength] = '\0';
  ULONG month = ZipMonthFromSum(l->monthSum % 256);
  if (month != 0) l->lastMonth = month;
  e.month = l->lastMonth;
  // 96 becomes 1996, while 70 itself becomes 2070.
  e.year += e.year > kTwoDigitYearPivot ? 1900 : 2000;
}

void EntryColumn(PZIPLISTING l, ULONG col, CHAR c) {
  ZIPENTRY& e = l->entry;
  if (col >= kPathFirst) {
    if (l->pathLength < sizeof e.path - 1)
      e.path[l->pathLength++] = c;
    else
      e.pathTooLong = TRUE;
    return;
  }
  switch (col) {
    case 3:
      if (c == 'w') e.attributes &= ~FILE_READONLY;
      return;
    case 5:
      if (c == 'a') e.attributes |= FILE_ARCHIVED;
      return;
    case 6:
      if (c == 'h') e.attributes |= FILE_HIDDEN;
      return;
    case 7:
      if (c == 's') e.attributes |= FILE_SYSTEM;
      return;
  }
  if (col >= kSizeFirst && col <= kSizeLast) {
    AddDigit(e.size, c);
  } else if (col >= kDayFirst && col <= kDayLast) {
    AddDigit(e.day, c);
  } else if (col >= kMonthFirst && col <= kMonthLast) {
    l->monthSum += static_cast<UCHAR>(LowerAscii(c));
  } else if (col >= kYearFirst && col <= kYearLast) {
    AddDigit(e.year, c);
  } else if (col >= kHourFirst && col <= kHourLast) {
    AddDigit(e.hours, c);
  } else if (col >= kMinuteFirst && col <= kMinuteLast) {
    AddDigit(e.minutes, c);
  }
}

ULONG EndLine(PZIPLISTING l) {
  ULONG event = ZLE_NONE;
  switch (l->part) {
    case ZLP_HEADER:
      l->part = ZLP_ENTRIES;
      break;
    case ZLP_ENTRIES:
      // Column 1 at a line feed means the line held nothing, not even a carriage return.
      if (l->column == 1) {
        l->part = ZLP_AFTER;  // an empty line ends the entries too
      } else if (l->entryLine && !l->lineEnded) {
        FinishEntry(l);  // a line end without carriage return
        event = ZLE_ENTRY;
      }
      break;
    case ZLP_TRAILER:
      l->part = ZLP_AFTER;
      break;
  }
  l->column = 1;
  l->entryLine = FALSE;
  l->lineEnded = FALSE;
  return event;
}

}  // namespace

// For example "jan" is 106 + 97 + 110 = 313, and 313 - 256 = 57, the first table value, so the
// result is 1.
ULONG ZipMonthFromSum(ULONG sum) {
  for (ULONG i = 0; i < 12; ++i)
    if (kMonthSums[i] == sum) return i + 1;
  return 0;
}

void ZipListingInit(PZIPLISTING listing) {
  std::memset(listing, 0, sizeof *listing);
  listing->part = ZLP_HEADER;
  listing->column = 1;
  // A first entry whose month cannot be read thus counts as January.
  listing->lastMonth = 1;
}

ULONG ZipListingFeed(PZIPLISTING l, CHAR c) {
  if (l->part == ZLP_DONE) return ZLE_NONE;
  // The character that arrives here is dropped; it only proves that text follows. A trailer that
  // ends the file is therefore not reported.
  if (l->part == ZLP_AFTER) {
    l->part = ZLP_DONE;
    return l->trailerLength > 0 ? ZLE_TRAILER : ZLE_NONE;
  }
  if (c == '\n') return EndLine(l);
  const ULONG col = l->column++;
  if (l->part == ZLP_HEADER || l->lineEnded) return ZLE_NONE;
  if (l->part == ZLP_ENTRIES && col == 1) {
    if (c == '-' || c == 'd') {
      StartEntry(l, c);
      return ZLE_NONE;
    }
    // Falls through on purpose: this first character belongs to the trailer text and is stored
    // below.
    l->part = ZLP_TRAILER;
  }
  // The entry is reported here, before the line feed; lineEnded keeps EndLine from reporting it
  // twice.
  if (c == '\r') {
    l->lineEnded = TRUE;
    if (l->part != ZLP_ENTRIES) return ZLE_NONE;
    FinishEntry(l);
    return ZLE_ENTRY;
  }
  if (l->part == ZLP_TRAILER) {
    if (l->trailerLength < sizeof l->trailer - 1) {
      l->trailer[l->trailerLength++] = c;
      l->trailer[l->trailerLength] = '\0';
    }
    return ZLE_NONE;
  }
  EntryColumn(l, col, c);
  return ZLE_NONE;
}

void ZipEntryToRecord(const ZIPENTRY* entry, HitRecord* rec) {
  std::memset(rec, 0, sizeof *rec);
  ULONG year = entry->year, month = entry->month, day = entry->day;
  // Only the date is replaced, the time of day stays. The listing's years end at 2070, so year -
  // 1980 is at most 90 and fits the seven bits.
  if (year < 1980) year = 1980, month = 1, day = 1;
  rec->fdateLastWrite.year = static_cast<USHORT>((year - 1980) & 0x7F);
  rec->fdateLastWrite.month = static_cast<USHORT>(month & 0x0F);
  rec->fdateLastWrite.day = static_cast<USHORT>(day & 0x1F);
  rec->ftimeLastWrite.hours = static_cast<USHORT>(entry->hours & 0x1F);
  rec->ftimeLastWrite.minutes = static_cast<USHORT>(entry->minutes & 0x3F);
  rec->cbFile = entry->size;
  rec->attrFile = entry->attributes;
}
