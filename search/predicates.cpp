/*
 * Decides whether a file's record passes the cheap tests of a search. MeetsCriteria runs the name,
 * attribute, size and date tests in turn and stops at the first refusal. The attribute tests read
 * the global tri-states at each call, while size and date bounds come from the criteria record, so
 * both must be filled in beforehand.
 */
#include "search/predicates.h"

#include <array>

#include "search/match.h"
#include "search/search_state.h"

namespace {

// A tri-state that is neither TRI_SET nor TRI_ANY leaves the bit in care but not in must, so the
// attribute has to be clear.
void AddTri(BYTE tri, ULONG bit, ULONG& must, ULONG& care) {
  if (tri == TRI_SET) must |= bit;
  if (tri == TRI_ANY) care &= ~bit;
}

}  // namespace

LONG AttributesPass(ULONG attributes) {
  ULONG must = 0, care = ATTR_TESTED;
  AddTri(TriReadOnly, FILE_READONLY, must, care);
  AddTri(TriHidden, FILE_HIDDEN, must, care);
  AddTri(TriSystem, FILE_SYSTEM, must, care);
  AddTri(TriArchive, FILE_ARCHIVED, must, care);
  // The XOR marks bits that differ from the wanted value, and care drops those that don't matter.
  // With TriHidden at TRI_CLEAR, a hidden file leaves its bit standing and is refused.
  return ((must ^ attributes) & care) == 0 ? 1 : 0;
}

bool AttributesTested() {
  return TriReadOnly != TRI_ANY || TriHidden != TRI_ANY || TriSystem != TRI_ANY ||
         TriArchive != TRI_ANY;
}

LONG withindate(const HitRecord* rec, HWND, LONG bday, LONG bmonth, LONG byear, LONG eday,
                LONG emonth, LONG eyear, LONG bhour, LONG bmin, LONG ehour, LONG emin) {
  // (year, month, day, hour, minute) compared lexicographically; seconds never count.
  const std::array<LONG, 5> at = {rec->fdateLastWrite.year, rec->fdateLastWrite.month,
                                  rec->fdateLastWrite.day, rec->ftimeLastWrite.hours,
                                  rec->ftimeLastWrite.minutes};
  // The first differing field decides: with a begin of day 10 at 08:00, a file of day 11 at 07:00
  // passes.
  if (at < std::array<LONG, 5>{byear, bmonth, bday, bhour, bmin}) return 0;
  if (at > std::array<LONG, 5>{eyear, emonth, eday, ehour, emin}) return 0;
  return 1;
}

LONG withinsize(const HitRecord* rec, HWND, LONGLONG min, LONGLONG max) {
  // A max of 0 is a real bound that only empty files meet.
  if (max >= 0 && rec->cbFile > max) return 0;
  if (rec->cbFile < min) return 0;
  return 1;
}

LONG MeetsCriteria(PCSZ name, const SearchCriteria* crit, PCSZ pattern, HWND hwnd,
                   const HitRecord* rec) {
  if (MatchMultiFilter(pattern, name) == 0) return 0;
  if (!AttributesPass(rec->attrFile)) return 0;
  if ((crit->flags & SCF_SIZE) && !withinsize(rec, hwnd, crit->MinSize, crit->MaxSize)) return 0;
  if ((crit->flags & SCF_DATE) &&
      !withindate(rec, hwnd, crit->BeginDay, crit->BeginMonth, crit->BeginYear, crit->EndDay,
                  crit->EndMonth, crit->EndYear, crit->BeginHour, crit->BeginMinute, crit->EndHour,
                  crit->EndMinute))
    return 0;
  return 1;
}
