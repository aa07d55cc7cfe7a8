// Hits the search dialog has taken from their senders but not yet stored in
// the result lists, oldest first. A fast walk brings a hit every few
// microseconds, and storing one (a row, four sorted keys and a line) takes
// longer: the dialog releases each sender as soon as the hit is copied and
// stores the rows a list at a time while no message waits, so walking and
// storing overlap. Every other message of the dialog first stores what is
// left, so that it finds the lists as if each hit had been stored as it came.
#pragma once

#include <os2.h>

#include "search/search_types.h"

// Copies a hit's line into out, which holds RESULTLINE_SIZE bytes: the
// limit the sender's own line has.
void CopyResultLine(PSZ out, PCSZ line);
// TRUE while taken hits wait to be stored.
BOOL HitsPending();
// Copies a hit into the backlog; a full backlog first stores its oldest hit.
void TakeHit(HWND hwnd, const HitRecord& record, PCSZ line);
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
