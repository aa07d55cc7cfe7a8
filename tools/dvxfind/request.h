// Turns the name text into a search request: drives spread over the four
// slots, a start directory and the name pattern.
#pragma once

#include <os2.h>

#include <string>

#include "envlist.h"
#include "search/search_types.h"

struct DvxRequest {
  CHAR drives[SLOT_COUNT][SLOT_DRIVES_SIZE] = {};
  std::string pattern;  // the name pattern(s)
  std::string dir;      // below the root, no leading or trailing backslash
  bool envListMode = false;
  std::string envFilter;
  EnvPathList envList;
};

// false with a message in error when the text cannot start a search.
bool BuildRequest(const std::string& text, DvxRequest& req, std::string& error);
// The next directory of an environment path list for slot 0 alone; false at
// the end of the list.
bool NextEnvRequest(DvxRequest& req);
// The slot (0-3) that searches a drive by its type letter, -1 for none.
int SlotForDriveType(CHAR type);
