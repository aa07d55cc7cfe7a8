// How dvxfind prints one hit.
#pragma once

#include <os2.h>

#include <string>

#include "search/search_types.h"

enum class DvxFormat { Os2Path, HostPath, Long };

// The line for one hit, without its line end. line is the ResultLine: the
// path, perhaps followed by the hidden or archive-member marker.
std::string FormatHit(const HitRecord& rec, const char* line, DvxFormat format);
// "1,234" for 1234.
std::string WithThousands(LONGLONG value);
