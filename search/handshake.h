// The one-at-a-time hand-over between a search slot and its receiver, for
// the archive search's hits and the workers' questions (the walker's hits go
// in batches, hit_batch.h): under the mutex hmtx the sender waits until the
// receiver releases it (TrigG for a hit, TrigErr for a question).
#pragma once

#include <os2.h>

#include "search/search_types.h"

// Posts UM_RESULTLINE with the record and the line, both on the sender's
// stack, and waits until the receiver has copied them. The caller has sent
// its batch of walker hits first (hit_batch.h), so the order is kept.
void HandOverHit(HWND hwnd, HitRecord* rec, PSZ line);
// Posts msg (UM_ERRORTEXT or UM_WARNINGTEXT) with the text and waits for
// the receiver's answer.
void AskReceiver(HWND hwnd, ULONG msg, PCSZ text);
