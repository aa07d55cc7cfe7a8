// The host side of a drag's records, for the toolkit backend.
#pragma once

#include <os2.h>

#include <string>
#include <vector>

namespace pm {

// The host paths of the items that are files (DRM_OS2FILE) and exist:
// container name and source name joined as an OS/2 path.
std::vector<std::string> DragHostPaths(PDRAGINFO pdinfo);

}  // namespace pm
