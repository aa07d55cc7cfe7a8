// The records of a search request and of one hit.
#pragma once

#include <os2.h>

// Bits of SearchCriteria.flags and of Enables.
#define SCF_DATE 0x01        // apply the date and time range
#define SCF_SIZE 0x02        // apply the size range
#define SCF_IGNORECASE 0x04  // compare the search text without regard to case
#define SCF_ZIP 0x08         // look into ZIP archives
#define SCF_ONLYZIP 0x10     // only archive members, files are not matched themselves
#define SCF_SUBDIRS 0x20     // descend into subdirectories

// "No bound" for the two sizes: high 32 bits all ones, low 32 bits zero.
#define SIZE_NO_BOUND ((LONGLONG)(int64_t)0xFFFFFFFF00000000ULL)

// Filled by the receiver at search start, read-only while the threads run.
// Years count from 1980.
typedef struct _SEARCHCRITERIA {
  UCHAR flags;
  LONG BeginDay;
  LONG BeginMonth;
  LONG BeginYear;
  LONG EndDay;
  LONG EndMonth;
  LONG EndYear;
  LONG BeginHour;
  LONG BeginMinute;
  LONG EndHour;
  LONG EndMinute;
  LONGLONG MinSize;  // negative: no lower bound
  LONGLONG MaxSize;  // negative: no upper bound
} SearchCriteria, *PSearchCriteria;

// One file's record, in the field order of the platform's 64-bit find record.
typedef FILEFINDBUF3L HitRecord, *PHitRecord;

// A hit's text: its full path and room for a marker of three characters.
#define RESULTLINE_SIZE (CCHMAXPATH + 4)
#define MARKER_HIDDEN "\th "
#define MARKER_ZIPMEMBER "\tz "

// Most hits of one hand-over (UM_RESULTBATCH): enough that a hand-over's
// cost spreads over many hits, few enough that a batch stays small (two
// per slot, about 72 KB each) and its first hit does not wait for long.
#define HIT_BATCH_SIZE 128

// The hits of one UM_RESULTBATCH: one slot's, in its walk order. The batch
// belongs to the sender, which leaves it alone until the receiver has
// copied it and posted TrigG.
typedef struct _RESULTBATCH {
  ULONG count;  // 1 to HIT_BATCH_SIZE
  HitRecord records[HIT_BATCH_SIZE];
  CHAR lines[HIT_BATCH_SIZE][RESULTLINE_SIZE];
} ResultBatch;

// Attribute tri-states and the EA test: 0 any, 1 must be set, 2 must be clear.
#define TRI_ANY 0
#define TRI_SET 1
#define TRI_CLEAR 2

// The attribute bits that the tri-states test.
#define ATTR_TESTED (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED)

#define SEARCHTEXT_SIZE 60  // 59 characters and the terminator
#define EANAME_SIZE 128     // 127 characters and the terminator
#define SLOT_COUNT 4
#define SLOT_DRIVES_SIZE 27  // 26 letters and the terminator
