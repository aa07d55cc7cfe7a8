// One search request as a plain record: the drives of each slot, the start
// directory, the name patterns, the criteria record and the tests each entry
// must pass. The search dialog and dvxfind each fill one and start it here;
// the engine's named globals that its threads read (Enables, the tri-states,
// SearchText, EAName, EnterHiddenDirs, SearchData) are written from the
// record in this one place.
#pragma once

#include <os2.h>

#include <string>

#include "search/search_types.h"

// A date bound with the full year (1980 to 2107).
struct DateBound {
  LONG year, month, day, hour, minute;
};

struct SearchRequest {
  CHAR drives[SLOT_COUNT][SLOT_DRIVES_SIZE] = {};  // drive letters per slot
  std::string pattern;                             // ';'-separated name patterns
  std::string dir;  // below the root, no leading or trailing backslash
  SearchCriteria criteria{};
  BYTE triReadOnly = TRI_ANY, triHidden = TRI_ANY, triSystem = TRI_ANY, triArchive = TRI_ANY;
  BYTE triEA = TRI_ANY;
  std::string text;    // the text a file must contain; empty: none
  std::string eaName;  // the extended attribute of the EA test
  ULONG enterHiddenDirs = 0;
  // The receiver shows each hit's size, times and attributes (the search
  // dialog's rows); false when it uses the path alone.
  bool hitFacts = true;
};

// The criteria record: the flags as given, the date bounds, the sizes. A
// range that the flags do not switch on is no bound.
SearchCriteria MakeSearchCriteria(UCHAR flags, const DateBound& begin, const DateBound& end,
                                  LONGLONG minSize, LONGLONG maxSize);

// Writes the engine's globals from the request. false, with nothing
// written, when the text or the EA name is longer than the engine takes:
// such a request is refused, never cut.
bool ApplySearchRequest(const SearchRequest& req);

// Starts slot 0-3 of an applied request for the receiver and returns the
// thread id (0 when the thread could not be made: the slot then reports as
// done). The request must outlive the search: SearchData points into it.
TID StartRequestSlot(const SearchRequest& req, ULONG slot, HWND receiver);
