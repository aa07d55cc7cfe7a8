// Reading unzip's long listing (" -Z -l ") by column, one character at a
// time, with no buffering beyond the current line. The first line is a header
// and is skipped; entry lines begin with "-" (file) or "d" (directory); the
// first line that begins with anything else ends the entries, and everything
// after it is ignored. Columns, counted from 1:
//   1 "-" or "d"; 3 "w" writable, 5 "a" archived, 6 "h" hidden, 7 "s" system;
//   20-28 size; 47-48 day, 50-52 month (English, any case), 54-55 year;
//   57-58 hour, 60-61 minute; 63 to the end of the line the member path.
#pragma once

#include <os2.h>

#include "search/search_types.h"

// The first line after the entries is kept up to this size; longer lines are
// cut (it is only shown as a warning).
#define ZIPLISTING_LINE_SIZE 256

typedef struct _ZIPENTRY {
  BOOL directory;
  ULONG attributes;  // FILE_READONLY, FILE_HIDDEN, FILE_SYSTEM, FILE_ARCHIVED
  ULONG size;        // as listed: the listing caps it at 999999999
  ULONG day;
  ULONG month;  // 1-12; a month the line does not name is the previous line's
  ULONG year;   // in full: two digits above 70 are 19xx, the others 20xx
  ULONG hours;
  ULONG minutes;
  CHAR path[CCHMAXPATH];  // "/" between directories, as listed
  BOOL pathTooLong;       // path did not fit: it holds the first CCHMAXPATH - 1 bytes
} ZIPENTRY, *PZIPENTRY;

// Where the reader stands.
#define ZLP_HEADER 0   // in the header line
#define ZLP_ENTRIES 1  // in the entry lines
#define ZLP_TRAILER 2  // in the first line after the entries
#define ZLP_AFTER 3    // that line has ended: waiting to see whether more text follows
#define ZLP_DONE 4     // nothing more is read

typedef struct _ZIPLISTING {
  ULONG part;       // ZLP_*
  ULONG column;     // column of the next character
  BOOL entryLine;   // the current line is an entry line
  BOOL lineEnded;   // its carriage return was seen
  ULONG monthSum;   // the month letters folded to lower case, added up
  ULONG lastMonth;  // month of the previous entry line
  ULONG pathLength;
  ZIPENTRY entry;
  CHAR trailer[ZIPLISTING_LINE_SIZE];  // the first line after the entries
  ULONG trailerLength;
} ZIPLISTING, *PZIPLISTING;

// What a character completed.
#define ZLE_NONE 0
#define ZLE_ENTRY 1  // an entry line: listing->entry holds it
// The first line after the entries is followed by more text: listing->trailer
// holds it (reported once).
#define ZLE_TRAILER 2

void ZipListingInit(PZIPLISTING listing);
ULONG ZipListingFeed(PZIPLISTING listing, CHAR c);

// The month (1-12) of three letters by the sum of their lower-case codes
// modulo 256; 0 when no month has that sum.
ULONG ZipMonthFromSum(ULONG sum);

// The member's record for the tests and the result list: last write from the
// listing (seconds 0), size, attributes, everything else zero. A date before
// 1980, which the packed date cannot hold, becomes 1 January 1980.
void ZipEntryToRecord(const ZIPENTRY* entry, HitRecord* rec);
