// The name mask the walker lists a directory's files with.
#pragma once

#include <os2.h>

#include <cstddef>

// Writes into mask (size bytes) the mask for the first listing of a
// directory: one that lets through at least every name the search can use,
// so that the listing need not gather times, sizes and attributes of
// entries that the name test would drop. "*.*" when no narrower mask is
// sure to keep every such name.
void FirstPassMask(PCSZ pattern, ULONG enables, PSZ mask, size_t size);
