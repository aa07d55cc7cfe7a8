// Hits the search dialog has taken from their senders but not yet stored in
// the result lists, oldest first. A fast walk brings a batch of hits every
// few hundred microseconds, and storing one hit (a row, four sorted keys and
// a line) takes microseconds: the dialog releases each sender as soon as its
// hits are copied and stores the rows a list at a time while no message
// waits, so walking and storing overlap. Every other message of the dialog
// first stores what is left, so that it finds the lists as if each hit had
// been stored as it came.
#pragma once

#include <os2.h>

#include "search/hit_batch.h"
#include "search/search_types.h"

// TRUE while taken hits wait to be stored.
BOOL HitsPending();
// Copy a message's hits into the backlog, in their order, storing nothing:
// their sender may go on as soon as they return. Hits that find the backlog
// full (or no memory) wait aside until TakeHitsSetAside.
void CopyHits(const ResultBatch& batch);
void CopyHit(const HitRecord& record, PCSZ line);
// Takes the hits set aside by the last copy, each once the oldest rows have
// made room for it; after a stop (a full list) the rest is dropped.
void TakeHitsSetAside(HWND hwnd);
// Stores step by step until a message waits or no hit is left. Hits left
// over are taken up again when the dialog's WM_NULL, posted behind the
// waiting messages, arrives.
void StoreHitsWhileIdle(HWND hwnd);
// Stores every waiting hit.
void StoreAllHits(HWND hwnd);
// The dialog's WM_NULL: the backlog's call to come back.
void OnStoreHitsCall(HWND hwnd);
// After a search: an empty backlog gives its memory back.
void ReleaseHitBacklog();
