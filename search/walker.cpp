// Each listed entry passes, in this order, the name test, the attribute test, the
// size and date tests, the text test and the EA test: the costly tests run
// only on entries that survived the cheap ones. Paths never exceed the
// platform limit: a directory whose listing path would not fit is
// not entered, and a file whose full path would not fit is not reported.
#include "search/walker.h"

#include <cstdio>
#include <cstring>

#include "search/hit_batch.h"
#include "search/listing_mask.h"
#include "search/lookahead.h"
#include "search/match.h"
#include "search/messages.h"
#include "search/predicates.h"
#include "search/search_state.h"
#include "search/search_threads.h"
#include "search/watchdog.h"
#include "search/zipsearch.h"

namespace {

// Closes a directory search on every way out of the pass.
struct FindHandle {
  HDIR hdir = HDIR_CREATE;
  bool open = false;
  ~FindHandle() {
    if (open) DosFindClose(hdir);
  }
};

// snprintf into a CCHMAXPATH buffer; false when the text would not fit.
template <typename... Args>
bool FormatPath(PSZ out, const char* format, Args... args) {
  int n = std::snprintf(out, CCHMAXPATH, format, args...);
  return n >= 0 && n < CCHMAXPATH;
}

void FillRecord(HitRecord& rec, const FILEFINDBUF3& fb) {
  rec.oNextEntryOffset = fb.oNextEntryOffset;
  rec.fdateCreation = fb.fdateCreation;
  rec.ftimeCreation = fb.ftimeCreation;
  rec.fdateLastAccess = fb.fdateLastAccess;
  rec.ftimeLastAccess = fb.ftimeLastAccess;
  rec.fdateLastWrite = fb.fdateLastWrite;
  rec.ftimeLastWrite = fb.ftimeLastWrite;
  rec.cbFile = fb.cbFile;
  rec.cbFileAlloc = fb.cbFileAlloc;
  rec.attrFile = fb.attrFile;
  rec.cchName = fb.cchName;
  std::memcpy(rec.achName, fb.achName, sizeof rec.achName);
  rec.achName[sizeof rec.achName - 1] = '\0';
}

// The cheap tests after the name test: attributes, size and date.
bool PassesCheapTests(const HitRecord& rec, HWND hwnd, const SearchCriteria* crit) {
  if (!AttributesPass(rec.attrFile)) return false;
  if ((crit->flags & SCF_SIZE) && !withinsize(&rec, hwnd, crit->MinSize, crit->MaxSize))
    return false;
  if ((crit->flags & SCF_DATE) &&
      !withindate(&rec, hwnd, crit->BeginDay, crit->BeginMonth, crit->BeginYear, crit->EndDay,
                  crit->EndMonth, crit->EndYear, crit->BeginHour, crit->BeginMinute, crit->EndHour,
                  crit->EndMinute))
    return false;
  return true;
}

}  // namespace

LONG SendHit(HWND hwnd, HitRecord* rec, PSZ line, PCSZ marker, ULONG slot) {
  return QueueHit(hwnd, *rec, line, marker, slot);
}

LONG getrecursive(CHAR drive, PCSZ pattern, PSZ dir, HWND hwnd, const SearchCriteria* crit,
                  ULONG slot) {
  if (CancelFlag) return 1;
  if (FlushHitsIfDue()) return 1;  // the next listing may take long
  const bool atRoot = dir[0] == '\0';
  CHAR findPath[CCHMAXPATH];
  CHAR dirPath[CCHMAXPATH];
  bool fits =
      atRoot ? FormatPath(findPath, "%c:\\%s", drive, (Enables & SCF_ONLYZIP) ? "*.zip" : "*.*")
             : FormatPath(findPath, "%c:\\%s\\*.*", drive, dir);
  fits = fits && (atRoot ? FormatPath(dirPath, "%c:\\", drive)
                         : FormatPath(dirPath, "%c:\\%s\\", drive, dir));
  if (!fits) return 0;  // too deep for the platform: not entered
  PutAccessInfo(findPath, slot);
  // The files are listed through a mask made from the pattern (the access
  // information keeps the find path above); a mask too long for the path
  // falls back to that find path.
  CHAR mask[CCHMAXPATHCOMP];
  FirstPassMask(pattern, Enables, mask, sizeof mask);
  CHAR listPath[CCHMAXPATH];
  if (!FormatPath(listPath, "%s%s", dirPath, mask)) std::strcpy(listPath, findPath);

  {
    FindHandle find;
    FILEFINDBUF3 fb;
    ULONG count = 1;
    APIRET rc = DosFindFirst(listPath, &find.hdir, FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY, &fb,
                             sizeof fb, &count, FIL_STANDARD);
    find.open = rc == NO_ERROR;
    for (; rc == NO_ERROR && count == 1;
         count = 1, rc = DosFindNext(find.hdir, &fb, sizeof fb, &count)) {
      HitRecord rec;
      FillRecord(rec, fb);
      if (rec.attrFile & FILE_DIRECTORY) continue;
      CHAR line[RESULTLINE_SIZE];
      if (!FormatPath(line, "%s%s", dirPath, rec.achName)) continue;  // beyond the limit
      if (lfsupport && rec.cbFile == 1) {
        LONGLONG size = GetFileSizeL(line);
        if (size != FILESIZE_FAILED) rec.cbFile = size;  // else the listing's size stands
      }
      if ((Enables & SCF_ZIP) && isarchieve(rec.achName)) {
        if (LookaheadFlush(slot, hwnd)) return 1;  // archive hits follow the files before
        PutAccessInfo(findPath, slot);
        PauseTimeoutTimer(slot);
        LookInZip(rec.achName, pattern, crit, hwnd, dirPath, "");
        ResumeTimeoutTimer(slot);
        if (CancelFlag) return 1;
      }
      if (Enables & SCF_ONLYZIP) continue;
      if (!MatchMultiFilter(pattern, rec.achName)) continue;
      if (!PassesCheapTests(rec, hwnd, crit)) continue;
      if (LookaheadActive(slot)) {
        if (LookaheadSubmit(slot, hwnd, rec, line)) return 1;
        continue;
      }
      if (FlushHitsIfDue()) return 1;  // a content test may take long
      if (!PassesContentTests(line, (crit->flags & SCF_IGNORECASE) ? 1 : 0)) continue;
      if (SendHit(hwnd, &rec, line, (rec.attrFile & FILE_HIDDEN) ? MARKER_HIDDEN : nullptr, slot))
        return 1;
    }
  }

  if (!(Enables & SCF_SUBDIRS)) return 0;

  const size_t dirLen = std::strlen(dir);
  {
    if (!(atRoot ? FormatPath(findPath, "%c:\\*.*", drive)
                 : FormatPath(findPath, "%c:\\%s\\*.*", drive, dir)))
      return 0;
    FindHandle find;
    FILEFINDBUF3 fb;
    ULONG count = 1;
    const ULONG hidden = EnterHiddenDirs ? FILE_HIDDEN | FILE_SYSTEM : 0;
    APIRET rc = DosFindFirst(findPath, &find.hdir, MUST_HAVE_DIRECTORY | FILE_DIRECTORY | hidden,
                             &fb, sizeof fb, &count, FIL_STANDARD);
    find.open = rc == NO_ERROR;
    for (; rc == NO_ERROR && count == 1;
         count = 1, rc = DosFindNext(find.hdir, &fb, sizeof fb, &count)) {
      if (fb.achName[0] == '.' && (!EnterHiddenDirs || fb.achName[1] == '\0' ||
                                   (fb.achName[1] == '.' && fb.achName[2] == '\0')))
        continue;  // ".", ".." and, unless asked for, dot directories
      const size_t nameLen = std::strlen(fb.achName);
      // The child's listing "X:\dir\name\*.*" must fit the platform limit.
      const size_t childLen = atRoot ? nameLen : dirLen + 1 + nameLen;
      if (3 + childLen + 4 >= CCHMAXPATH) continue;
      if (!atRoot) dir[dirLen] = '\\';
      std::memcpy(dir + dirLen + (atRoot ? 0 : 1), fb.achName, nameLen + 1);
      LONG stopped = getrecursive(drive, pattern, dir, hwnd, crit, slot);
      dir[dirLen] = '\0';  // as this level had it, however the call ended
      if (stopped) return 1;
    }
  }

  // The caller appended this level's name: take it away again.
  PSZ last = std::strrchr(dir, '\\');
  dir[last ? last - dir : 0] = '\0';
  return 0;
}
