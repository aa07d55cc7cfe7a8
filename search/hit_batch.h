// Hits on their way from a slot thread to the receiver, handed over in
// bounded batches: one message, one copy and one release per batch
// (UM_RESULTBATCH) instead of a post and a wait for every hit.
#pragma once

#include <os2.h>

#include "search/search_types.h"

// Longest time in milliseconds the oldest hit of a batch waits for the
// others before the batch goes anyway.
#define HIT_BATCH_MS 1

// Copies a hit's line into out, which holds RESULTLINE_SIZE bytes: the
// limit the sender's own line has. For the receivers.
void CopyResultLine(PSZ out, PCSZ line);

// Gives the calling slot thread a batch of its own until EndHitBatch; without
// one, every hit is handed over alone.
void BeginHitBatch(ULONG slot);
// Forgets the batch and the hits still in it (a stopped or ended walk).
void EndHitBatch();

// Adds a hit (its record, its line and the marker appended to the line) to
// the batch of the calling thread and hands the batch over when it is full
// or its oldest hit has waited long enough; without a batch hands the hit
// over at once. A hand-over returns once the receiver has copied every hit
// of it. Returns 1 when CancelFlag was set, else 0.
LONG QueueHit(HWND hwnd, const HitRecord& rec, PCSZ line, PCSZ marker, ULONG slot);
// Hands over the hits still in the batch: before anything that must come
// after them (archive hits, the end of the slot). Returns 1 on CancelFlag.
LONG FlushHits();
// True when the calling thread's batch holds hits.
bool HitsWaiting();
// Hands them over only when the oldest has waited long enough: called by
// the walk between entries and before it may block for long.
LONG FlushHitsIfDue();
