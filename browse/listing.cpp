// One directory listing for the browser's tree, file list and delete walk.
#include <os2.h>

#include "browse_int.h"

void ForEachEntry(const std::string& listing, ULONG attributes,
                  const std::function<bool(const FILEFINDBUF3&)>& each) {
  HDIR hdir = HDIR_CREATE;
  FILEFINDBUF3 ffb{};
  ULONG count = 1;
  APIRET rc =
      DosFindFirst(listing.c_str(), &hdir, attributes, &ffb, sizeof ffb, &count, FIL_STANDARD);
  // A read error ends the listing, as its end does.
  while (rc == NO_ERROR && count == 1 && each(ffb)) {
    count = 1;
    rc = DosFindNext(hdir, &ffb, sizeof ffb, &count);
  }
  if (hdir != HDIR_CREATE) DosFindClose(hdir);
}
