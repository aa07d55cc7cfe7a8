#include "sharelocks.h"

#include <fcntl.h>

#include <cstdint>

namespace os2dos {

namespace {

// The marker bytes: far beyond any file's data, below the largest offset.
constexpr off_t kMarkerBase = INT64_MAX - 64;
enum Marker { kHasRead = 0, kHasWrite = 1, kDeniesRead = 2, kDeniesWrite = 3 };

bool Reads(ULONG access) {
  ULONG a = access & 7;
  return a == OPEN_ACCESS_READONLY || a == OPEN_ACCESS_READWRITE;
}
bool Writes(ULONG access) {
  ULONG a = access & 7;
  return a == OPEN_ACCESS_WRITEONLY || a == OPEN_ACCESS_READWRITE;
}
bool DeniesRead(ULONG share) {
  return share == OPEN_SHARE_DENYREAD || share == OPEN_SHARE_DENYREADWRITE;
}
bool DeniesWrite(ULONG share) {
  return share == OPEN_SHARE_DENYWRITE || share == OPEN_SHARE_DENYREADWRITE;
}

void Take(int fd, Marker m) {
  struct flock fl {};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kMarkerBase + m;
  fl.l_len = 1;
  fcntl(fd, F_OFD_SETLK, &fl);  // best effort
}

// True when another open file description holds a lock on the markers.
bool Held(int fd, Marker m, off_t len = 1) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kMarkerBase + m;
  fl.l_len = len;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

}  // namespace

void TakeShareMarkers(int lockFd, ULONG access, ULONG share) {
  if (lockFd < 0) return;
  if (Reads(access)) Take(lockFd, kHasRead);
  if (Writes(access)) Take(lockFd, kHasWrite);
  if (DeniesRead(share)) Take(lockFd, kDeniesRead);
  if (DeniesWrite(share)) Take(lockFd, kDeniesWrite);
}

bool ShareConflictElsewhere(int lockFd, ULONG access, ULONG share) {
  if (lockFd < 0) return false;
  // The markers another open must not hold, one bit each.
  unsigned wanted = 0;
  if (Reads(access)) wanted |= 1u << kDeniesRead;
  if (Writes(access)) wanted |= 1u << kDeniesWrite;
  if (DeniesRead(share)) wanted |= 1u << kHasRead;
  if (DeniesWrite(share)) wanted |= 1u << kHasWrite;
  if (wanted == 0) return false;
  // Adjacent markers are asked for in one request (a plain read that denies
  // writers wants exactly the two in the middle): files are opened often.
  const int first = __builtin_ctz(wanted);
  const unsigned run = wanted >> first;
  if ((run & (run + 1)) == 0)
    return Held(lockFd, static_cast<Marker>(first), __builtin_popcount(run));
  for (int m = first; m <= kDeniesWrite; ++m)
    if ((wanted & (1u << m)) && Held(lockFd, static_cast<Marker>(m))) return true;
  return false;
}

bool OpenedElsewhere(int lockFd) { return lockFd >= 0 && Held(lockFd, kHasRead, 4); }

bool SharesCompatible(ULONG access, ULONG share, ULONG otherAccess, ULONG otherShare) {
  return !(
      (Reads(access) && DeniesRead(otherShare)) || (Writes(access) && DeniesWrite(otherShare)) ||
      (DeniesRead(share) && Reads(otherAccess)) || (DeniesWrite(share) && Writes(otherAccess)));
}

}  // namespace os2dos
