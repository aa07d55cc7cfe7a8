// The directory walker: one directory of one drive for one search slot,
// depth first, a directory's hits before those of its subdirectories.
#pragma once

#include <os2.h>

#include "search/search_types.h"

// Failure value of GetFileSizeL: low 32 bits 0, high 32 bits all ones.
#define FILESIZE_FAILED SIZE_NO_BOUND

// dir is a CCHMAXPATH buffer: the path below the drive root without leading
// and trailing backslash, empty for the root. It is extended while the walk
// descends and comes back as the caller gave it with subdirectories off, cut
// at its last backslash with them on. Returns 1 when CancelFlag stopped the
// walk, else 0.
LONG getrecursive(CHAR drive, PCSZ pattern, PSZ dir, HWND hwnd, const SearchCriteria* crit,
                  ULONG slot);
// The true 64-bit size of a file, FILESIZE_FAILED on failure.
LONGLONG GetFileSizeL(PCSZ path);
// Hands one hit to the receiver: into the slot thread's batch of hits
// (search/hit_batch.h), which goes to the receiver when it is full or due,
// or at once when the thread has none. line is the RESULTLINE_SIZE buffer
// with the full path; the marker is appended to the copy. Returns 1 when
// CancelFlag was set.
LONG SendHit(HWND hwnd, HitRecord* rec, PSZ line, PCSZ marker, ULONG slot);
