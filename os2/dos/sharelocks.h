// Share modes across processes: every open of the layer holds shared
// open-file-description locks on marker bytes far beyond any real data (one
// marker for "has read access", "has write access", "denies read", "denies
// write"), and a new open tests the markers its own access and share mode
// collide with. Best effort: a file system without such locks is not checked.
#pragma once

#include <os2.h>

namespace os2dos {

// Takes the markers of an open with this access and share mode on lockFd
// (a descriptor open for reading on the file).
void TakeShareMarkers(int lockFd, ULONG access, ULONG share);

// True when an open of another description collides with an open of this
// access and share mode.
bool ShareConflictElsewhere(int lockFd, ULONG access, ULONG share);

// True when any open of the layer holds the file (any marker is taken).
bool OpenedElsewhere(int lockFd);

// The in-process rule: may an open (access, share) coexist with an existing
// open (otherAccess, otherShare)?
bool SharesCompatible(ULONG access, ULONG share, ULONG otherAccess, ULONG otherShare);

}  // namespace os2dos
