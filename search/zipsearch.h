// Looking into ZIP archives: each archive the walker meets is listed with
// unzip (through the command processor, into a listing file in the fixed
// temporary directory), and each member is tested like a file. Matching
// members are handed to the receiver as "archive path\member path" with the
// archive-member marker.
#pragma once

#include <os2.h>

#include "search/search_types.h"

// 1 when the name ends in ".zip" in any case.
LONG isarchieve(PCSZ name);

// Lists the archive (name as listed, in directory dirPath with drive and
// trailing backslash) and reports its matching members; returns 0. A cancel
// during the listing ends the unzip process tree and removes the listing
// file. When the command processor cannot be started the receiver gets
// UM_FATALCODE 398 and the calling thread ends. prefix is not used (empty).
LONG LookInZip(PCSZ name, PCSZ pattern, const SearchCriteria* crit, HWND hwnd, PCSZ dirPath,
               PCSZ prefix);

// Parses one listing file in a single pass and posts the matching members;
// unzipCode 1 lets the first line after the entries show as a warning.
// Returns 0.
LONG ExtractFileInfo(HWND hwnd, const SearchCriteria* crit, PCSZ pattern, PCSZ dirPath, PCSZ name,
                     PCSZ listingFile, ULONG unzipCode, PCSZ prefix);

// Extracts the member (path with "\" between directories) and searches its
// copy for SearchText; the result of TextInFile.
LONG LookInsideZipFile(PCSZ dirPath, PCSZ name, PCSZ memberPath, LONG ignoreCase);
