// Look-ahead for the costly tests: while a slot's walker goes on listing,
// helper threads run the text and EA tests of the files it has queued. Hits
// still leave in the order of the walk: the walker sends the head of its
// queue as soon as that file's tests are done, and waits only when the queue
// is full.
#pragma once

#include <os2.h>

#include "search/search_types.h"

// Starts the helpers of a slot when the search has a text or an EA test.
void LookaheadStart(ULONG slot, const SearchCriteria* crit);
// True while the slot's helpers run.
bool LookaheadActive(ULONG slot);
// Queues a file that passed the cheap tests. line is its full path. Sends
// the hits at the head of the queue that are ready. Returns 1 on a cancel.
LONG LookaheadSubmit(ULONG slot, HWND hwnd, const HitRecord& rec, PCSZ line);
// Sends every queued hit, waiting for its tests. Returns 1 on a cancel.
LONG LookaheadFlush(ULONG slot, HWND hwnd);
// Stops and releases the helpers; queued files are dropped.
void LookaheadEnd(ULONG slot);

// The costly tests of one file (text, then EA); the walker runs them itself
// without look-ahead.
bool PassesContentTests(PCSZ fullPath, LONG ignoreCase);
