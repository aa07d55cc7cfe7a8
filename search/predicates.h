// The attribute, date and size tests of one HitRecord.
#pragma once

#include <os2.h>

#include "search/search_types.h"

// 1 when every attribute with tri-state 1 is set and every one with tri-state
// 2 is clear (TriReadOnly, TriHidden, TriSystem, TriArchive).
LONG AttributesPass(ULONG attributes);
// True when AttributesPass can refuse anything: some tri-state is not "any".
bool AttributesTested();
// Last write inside the range, both ends inclusive to the minute; the begin
// time applies only on the begin date, the end time only on the end date.
// Years count from 1980. The window is not used.
LONG withindate(const HitRecord* rec, HWND hwnd, LONG bday, LONG bmonth, LONG byear, LONG eday,
                LONG emonth, LONG eyear, LONG bhour, LONG bmin, LONG ehour, LONG emin);
// Size inside [min, max]; a negative bound is no bound. The window is not used.
LONG withinsize(const HitRecord* rec, HWND hwnd, LONGLONG min, LONGLONG max);
// Name, attributes, size and date of one archive member.
LONG MeetsCriteria(PCSZ name, const SearchCriteria* crit, PCSZ pattern, HWND hwnd,
                   const HitRecord* rec);
