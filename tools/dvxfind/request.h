// Turns the command line's pattern and directory into a search request:
// drives spread over the four slots, a start directory, the name pattern,
// and the form in which hits are printed.
#pragma once

#include <os2.h>

#include <string>

#include "envlist.h"
#include "search/request.h"
#include "search/search_types.h"

// How a hit's path is printed: as an OS/2 path, as an absolute host path, or
// as a host path relative to the current directory (as a relative start was
// written).
enum class PathForm { Os2, HostAbsolute, HostRelative };

struct DvxRequest {
  SearchRequest search;  // drives, start directory, patterns; the criteria come later
  bool envListMode = false;
  std::string envFilter;
  EnvPathList envList;
  PathForm form = PathForm::Os2;
  std::string relativeBase;  // host path of the current directory, with a trailing '/'
};

// false with a one-line message in error when the text cannot start a
// search. startDir is the directory argument (haveStartDir: it was given).
bool BuildRequest(const std::string& text, const std::string& startDir, bool haveStartDir,
                  DvxRequest& req, std::string& error);
// The next directory of an environment path list for slot 0 alone; false at
// the end of the list.
bool NextEnvRequest(DvxRequest& req);
// The slot (0-3) that searches a drive by its type letter, -1 for none.
int SlotForDriveType(CHAR type);
