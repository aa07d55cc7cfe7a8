// Looking into ZIP archives. This build finds no members: the walker keeps
// its calls in their place so that archive search drops in unchanged.
#pragma once

#include <os2.h>

#include "search/search_types.h"

// 1 when the name ends in ".zip" in any case.
LONG isarchieve(PCSZ name);
// Tests the members of the archive (name as listed, in directory dirPath with
// drive and trailing backslash); returns 0 or the cancel result 1.
LONG LookInZip(PCSZ name, PCSZ pattern, const SearchCriteria* crit, HWND hwnd, PCSZ dirPath,
               PCSZ member);
