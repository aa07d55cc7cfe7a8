/*
 * Turns a filled-in request into the state the search threads read, then starts them.
 * MakeSearchCriteria builds the criteria record, ApplySearchRequest copies flags, tri-states and
 * texts into the globals, and StartRequestSlot points SearchData at the request and launches one
 * slot. Apply has to succeed before the first slot starts. The slots share SearchData's directory,
 * pattern and criteria, so slots running together must come from the same request.
 */
#include "search/request.h"

#include <cstring>

#include "search/search_state.h"
#include "search/search_threads.h"

SearchCriteria MakeSearchCriteria(UCHAR flags, const DateBound& begin, const DateBound& end,
                                  LONGLONG minSize, LONGLONG maxSize) {
  SearchCriteria c{};
  c.flags = flags;
  // Years are stored as withindate compares them, so 2024 becomes 44.
  c.BeginDay = begin.day, c.BeginMonth = begin.month, c.BeginYear = begin.year - 1980;
  c.BeginHour = begin.hour, c.BeginMinute = begin.minute;
  c.EndDay = end.day, c.EndMonth = end.month, c.EndYear = end.year - 1980;
  c.EndHour = end.hour, c.EndMinute = end.minute;
  c.MinSize = (flags & SCF_SIZE) ? minSize : SIZE_NO_BOUND;
  c.MaxSize = (flags & SCF_SIZE) ? maxSize : SIZE_NO_BOUND;
  return c;
}

bool ApplySearchRequest(const SearchRequest& req) {
  // A length equal to the buffer size is refused too, as the terminating NUL needs a byte.
  if (req.text.size() >= SEARCHTEXT_SIZE || req.eaName.size() >= EANAME_SIZE) return false;
  Enables = req.criteria.flags;
  TriReadOnly = req.triReadOnly;
  TriHidden = req.triHidden;
  TriSystem = req.triSystem;
  TriArchive = req.triArchive;
  TriEA = req.triEA;
  std::memcpy(SearchText, req.text.c_str(), req.text.size() + 1);  // length checked
  std::memcpy(EAName, req.eaName.c_str(), req.eaName.size() + 1);  // length checked
  EnterHiddenDirs = req.enterHiddenDirs;
  HitFactsWanted = req.hitFacts ? 1 : 0;
  return true;
}

TID StartRequestSlot(const SearchRequest& req, ULONG slot, HWND receiver) {
  static TID (*const kStart[SLOT_COUNT])(PCSZ, PCSZ, PCSZ, HWND, const SearchCriteria*) = {
      Startgetrecursive, Startgetrecursive2, Startgetrecursive3, Startgetrecursive4};
  // Checked before slot indexes the drives and the start table, whose order is the slot order.
  if (slot >= SLOT_COUNT) return 0;
  SearchData.drives[slot] = req.drives[slot];
  SearchData.directory = req.dir.c_str();
  SearchData.pattern = req.pattern.c_str();
  SearchData.criteria = &req.criteria;
  return kStart[slot](req.drives[slot], req.pattern.c_str(), req.dir.c_str(), receiver,
                      &req.criteria);
}
