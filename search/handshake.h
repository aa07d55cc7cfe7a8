// The hand-over between a search slot and its receiver, for the walker and
// the archive search alike: under the mutex hmtx one hit, or one question,
// is in flight at a time, and the sender waits until the receiver releases
// it (TrigG for a hit, TrigErr for a question).
#pragma once

#include <os2.h>

#include "search/search_types.h"

// Posts UM_RESULTLINE with the record and the line, both on the sender's
// stack, and waits until the receiver has copied them. With a slot (0-3)
// the slot's watchdog is paused for the wait, which is the receiver's time.
void HandOverHit(HWND hwnd, HitRecord* rec, PSZ line, LONG slot);
// Posts msg (UM_ERRORTEXT or UM_WARNINGTEXT) with the text and waits for
// the receiver's answer.
void AskReceiver(HWND hwnd, ULONG msg, PCSZ text);
