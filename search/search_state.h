// Process-wide state of the search engine: the search-time values that the
// receiver sets before it starts the threads, the cancel flag and the
// semaphores of the hit handshake.
#pragma once

#include <os2.h>

#include "search/search_types.h"

extern volatile LONG CancelFlag;  // 1 ends the search; cleared only by the next start
extern UCHAR Enables;             // the flags byte of the running search
extern BYTE TriReadOnly;
extern BYTE TriHidden;
extern BYTE TriSystem;
extern BYTE TriArchive;
extern BYTE TriEA;
extern CHAR SearchText[SEARCHTEXT_SIZE];
extern CHAR EAName[EANAME_SIZE];
extern LONGLONG MinSize;
extern LONGLONG MaxSize;
extern ULONG lfsupport;  // the large-file library is bound
// 1: the walker also enters hidden and dot directories (dvxfind -H); the
// search dialog leaves it 0.
extern ULONG EnterHiddenDirs;
// 1: the receiver shows the size, times and attributes of each hit; with 0
// a walk that tests none of them lists files by name alone.
extern ULONG HitFactsWanted;

extern HMTX hmtx;    // one slot's batch of hits in flight
extern HEV TrigG;    // the receiver has stored the hit
extern HEV TrigErr;  // the receiver has answered a worker's question

// The window that receives hits and questions of the running search.
extern HWND hwndSearchReceiver;

// Entry 0 stays 0, entries 1-4 hold the ids of slots 0-3, entry 5 ends the list.
extern TID SearchThreadIds[6];

// The running or last request, read by the export.
typedef struct _SEARCHDATA {
  PCSZ drives[SLOT_COUNT];
  PCSZ directory;
  PCSZ pattern;
  const SearchCriteria* criteria;
} SEARCHDATA;
extern SEARCHDATA SearchData;

// Creates hmtx, TrigG and TrigErr once; returns the first failing code.
APIRET CreateSearchSemaphores();
