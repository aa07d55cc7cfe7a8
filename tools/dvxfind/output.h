// How dvxfind prints one hit.
#pragma once

#include <os2.h>

#include <string>

#include "request.h"
#include "search/search_types.h"

enum class DvxFormat { Path, Long };

// The line for one hit, without its line end. line is the ResultLine: the
// path, perhaps followed by the hidden or archive-member marker. A host form
// prints an archive member as the archive's host path, "//", and the
// member's path with '/', which no real path can be taken for.
std::string FormatHit(const HitRecord& rec, const char* line, DvxFormat format, PathForm form,
                      const std::string& relativeBase);
// "1,234" for 1234.
std::string WithThousands(LONGLONG value);
