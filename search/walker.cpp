// Each listed entry passes, in this order, the name test, the attribute test, the
// size and date tests, the text test and the EA test: the costly tests run
// only on entries that survived the cheap ones. Paths never exceed the
// platform limit: a directory whose listing path would not fit is
// not entered, and a file whose full path would not fit is not reported.
#include "search/walker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

// dir followed by name into a CCHMAXPATH buffer; false when it would not
// fit. A walk joins one path per listed file: no format string for that.
bool JoinPath(PSZ out, PCSZ dir, size_t dirLen, PCSZ name, size_t nameLen) {
  if (dirLen + nameLen >= CCHMAXPATH) return false;
  std::memcpy(out, dir, dirLen);
  std::memcpy(out + dirLen, name, nameLen);
  out[dirLen + nameLen] = '\0';
  return true;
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
  // The record may end right after its name (several records per call).
  const size_t len = std::min<size_t>(fb.cchName, sizeof rec.achName - 1);
  rec.cchName = static_cast<UCHAR>(len);
  std::memcpy(rec.achName, fb.achName, len);
  rec.achName[len] = '\0';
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

// True when the walk uses nothing of a file but its name: the listing then
// reads no status and no stored attributes for its files (most of a name
// search's system calls go to the hits' facts otherwise).
bool NamesSuffice(const SearchCriteria* crit) {
  return !HitFactsWanted && !(crit->flags & (SCF_SIZE | SCF_DATE)) && !AttributesTested();
}

// Records taken per listing call: the layer's per-call work is paid once
// for all of them.
constexpr ULONG kRecordsPerCall = 256;

// A listing's records, 4-byte aligned as the layer places them.
struct RecordBuffer {
  alignas(4) BYTE data[16 * 1024];
};

RecordBuffer& ThreadRecords() {
  thread_local std::unique_ptr<RecordBuffer> records;  // slot threads have small stacks
  if (!records) records = std::make_unique<RecordBuffer>();
  return *records;
}

// Keeps a listed directory for the descent when the walk enters it: never
// "." or "..", dot, hidden and system directories only when asked, and only
// when the child's listing "X:\dir\name\*.*" fits the platform limit.
// dirLen is the length of the walked path below the root, 0 at the root.
void NoteSubdirectory(const FILEFINDBUF3& fb, size_t dirLen, std::vector<std::string>& subdirs) {
  if (fb.achName[0] == '.' && (!EnterHiddenDirs || fb.achName[1] == '\0' ||
                               (fb.achName[1] == '.' && fb.achName[2] == '\0')))
    return;
  if (!EnterHiddenDirs && (fb.attrFile & (FILE_HIDDEN | FILE_SYSTEM))) return;
  const size_t childLen = dirLen == 0 ? fb.cchName : dirLen + 1 + fb.cchName;
  if (3 + childLen + 4 >= CCHMAXPATH) return;
  subdirs.emplace_back(fb.achName, fb.cchName);
}

// One listed file through the tests of the walk, in the order above; an
// archive is searched where it is listed. findPath is the directory's
// listing path for the access information. Returns 1 on a cancel.
LONG WalkFile(const FILEFINDBUF3& fb, PCSZ pattern, PCSZ dirPath, size_t dirPathLen, PCSZ findPath,
              HWND hwnd, const SearchCriteria* crit, ULONG slot) {
  HitRecord rec;
  FillRecord(rec, fb);
  CHAR line[RESULTLINE_SIZE];
  static_assert(RESULTLINE_SIZE >= CCHMAXPATH);
  if (!JoinPath(line, dirPath, dirPathLen, rec.achName, rec.cchName)) return 0;  // beyond the limit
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
  if (Enables & SCF_ONLYZIP) return 0;
  if (!MatchMultiFilter(pattern, rec.achName)) return 0;
  if (!PassesCheapTests(rec, hwnd, crit)) return 0;
  if (LookaheadActive(slot)) return LookaheadSubmit(slot, hwnd, rec, line);
  if (FlushHitsIfDue()) return 1;  // a content test may take long
  if (!PassesContentTests(line, (crit->flags & SCF_IGNORECASE) ? 1 : 0)) return 0;
  return SendHit(hwnd, &rec, line, (rec.attrFile & FILE_HIDDEN) ? MARKER_HIDDEN : nullptr, slot);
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

  // One listing gives this directory's files through the mask and every
  // subdirectory whatever its name; the subdirectories are entered after the
  // last file, in listing order, so every hit of a directory comes before
  // those below it.
  std::vector<std::string> subdirs;
  const size_t dirLen = std::strlen(dir);
  const size_t dirPathLen = std::strlen(dirPath);
  {
    FindHandle find;
    // The records are read in place: nothing that handles a file lists
    // with this buffer, the subdirectories are entered after the loop.
    RecordBuffer& records = ThreadRecords();
    ULONG count = kRecordsPerCall;
    // Every directory is listed (and read ahead) only for a walk that
    // enters them.
    const ULONG attributes = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY |
                             ((Enables & SCF_SUBDIRS) ? FIND_EVERY_DIRECTORY : 0) |
                             (NamesSuffice(crit) ? FIND_NAMES_ONLY : 0);
    APIRET rc = DosFindFirst(listPath, &find.hdir, attributes, records.data, sizeof records.data,
                             &count, FIL_STANDARD);
    find.open = rc == NO_ERROR;
    for (; rc == NO_ERROR && count > 0;
         count = kRecordsPerCall,
         rc = DosFindNext(find.hdir, records.data, sizeof records.data, &count)) {
      if (CancelFlag) return 1;  // a long listing may hold no hit
      const BYTE* at = records.data;
      for (ULONG i = 0; i < count; ++i) {
        const auto* fb = reinterpret_cast<const FILEFINDBUF3*>(at);
        if (fb->attrFile & FILE_DIRECTORY) {
          if (attributes & FIND_EVERY_DIRECTORY) NoteSubdirectory(*fb, dirLen, subdirs);
        } else if (WalkFile(*fb, pattern, dirPath, dirPathLen, findPath, hwnd, crit, slot)) {
          return 1;
        }
        at += fb->oNextEntryOffset;
      }
    }
  }

  if (!(Enables & SCF_SUBDIRS)) return 0;

  for (const std::string& name : subdirs) {
    if (!atRoot) dir[dirLen] = '\\';
    std::memcpy(dir + dirLen + (atRoot ? 0 : 1), name.c_str(), name.size() + 1);
    LONG stopped = getrecursive(drive, pattern, dir, hwnd, crit, slot);
    dir[dirLen] = '\0';  // as this level had it, however the call ended
    if (stopped) return 1;
  }

  // The caller appended this level's name: take it away again.
  PSZ last = std::strrchr(dir, '\\');
  dir[last ? last - dir : 0] = '\0';
  return 0;
}
