// The four search slots: their start operations, the thread body, the
// persistent post and the suspension of the running search threads.
#pragma once

#include <os2.h>

#include "search/search_types.h"

#define SEARCH_STACK_SIZE 100960
#define SLOT_PATTERN_SIZE 263  // the receiver's pattern text: 262 characters

// The parameter block of one slot, filled by its start operation.
typedef struct _SEARCHSLOT {
  HWND hwnd;
  PSZ drives;
  PSZ directory;
  PSZ pattern;
  ULONG slot;
  const SearchCriteria* criteria;
} SEARCHSLOT, *PSEARCHSLOT;

// Copy the strings into the slot's own buffers and start GetRecursiveThread.
// They return the thread id. A start directory that does not fit the
// platform limit gives the slot no drives, so it reports at once; a thread
// that cannot be created is reported done by the start itself (id 0), so the
// receiver still counts four completions.
TID Startgetrecursive(PCSZ drives, PCSZ pattern, PCSZ dir, HWND hwnd, const SearchCriteria* crit);
TID Startgetrecursive2(PCSZ drives, PCSZ pattern, PCSZ dir, HWND hwnd, const SearchCriteria* crit);
TID Startgetrecursive3(PCSZ drives, PCSZ pattern, PCSZ dir, HWND hwnd, const SearchCriteria* crit);
TID Startgetrecursive4(PCSZ drives, PCSZ pattern, PCSZ dir, HWND hwnd, const SearchCriteria* crit);

void GetRecursiveThread(void* block);

// Posts and does not give up while the receiving queue is full: retries
// every 5 ms, with four beeps before each try from the third failure on.
void PostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// suspend != 0: suspend each id of the table from entry 1 until an entry is
// 0. suspend == 0: sleep 2000 ms, then resume the same ids.
void SuspendSearchThreads(const TID* ids, ULONG suspend);
