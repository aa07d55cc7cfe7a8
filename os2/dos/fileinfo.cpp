// File and path information: the standard levels, EA sizes and values,
// full names; setting attributes, times and EAs.
#include <fcntl.h>
#include <os2layer.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "attrtime.h"
#include "eas.h"
#include "guarded.h"
#include "handles.h"

namespace os2dos {

namespace {

// Works in two passes over the level: the first refuses unknown levels and short buffers before
// the file is touched, the second builds the record. Each status record is filled in a local and
// copied out whole, so the caller's buffer needs no alignment and stays untouched when the stat
// fails.
APIRET QueryInfo(const EaTarget& target, std::string_view name, ULONG level, PVOID buf, ULONG cb) {
  if (buf == nullptr) return ERROR_INVALID_PARAMETER;
  size_t need;
  switch (level) {
    case FIL_STANDARD:
      need = sizeof(FILESTATUS3);
      break;
    case FIL_QUERYEASIZE:
      need = sizeof(FILESTATUS4);
      break;
    case FIL_QUERYEASFROMLIST:
      need = sizeof(EAOP2);
      break;
    case FIL_STANDARDL:
      need = sizeof(FILESTATUS3L);
      break;
    case FIL_QUERYEASIZEL:
      need = sizeof(FILESTATUS4L);
      break;
    default:
      return ERROR_INVALID_LEVEL;
  }
  if (cb < need) return ERROR_BUFFER_OVERFLOW;
  // This level reads and answers through the caller's EAOP2 in place and needs no stat, so it
  // leaves here, but only after the size check has shown that the whole structure is there.
  if (level == FIL_QUERYEASFROMLIST) return QueryEasFromList(target, static_cast<EAOP2*>(buf));

  struct statx sx {};
  // A descriptor takes precedence over the path, so a query by handle still reaches the open file
  // after its name has changed.
  if (!(target.fd >= 0 ? StatFd(target.fd, sx) : StatPath(target.host, sx)))
    return os2layer::ApiRetFromErrno(errno);
  EntryFacts facts = FactsOf(sx, name, ReadStoredAttributes(target.fd, target.host));
  bool large = LargeFileSupport();
  switch (level) {
    case FIL_STANDARD: {
      FILESTATUS3 rec{};
      FillStatus(rec, facts, large);
      memcpy(buf, &rec, sizeof rec);
      break;
    }
    case FIL_QUERYEASIZE: {
      FILESTATUS4 rec{};
      FillStatus(rec, facts, large);
      // Measuring the EAs is a separate look at the target, so only the two EA size levels do it.
      rec.cbList = Fea2ListSize(target);
      memcpy(buf, &rec, sizeof rec);
      break;
    }
    case FIL_STANDARDL: {
      FILESTATUS3L rec{};
      FillStatus(rec, facts, large);
      memcpy(buf, &rec, sizeof rec);
      break;
    }
    // Only FIL_QUERYEASIZEL can arrive here: the first switch refused unknown levels and the list
    // level has already returned. A new level therefore needs a case in both switches, or it would
    // be answered with this record.
    default: {
      FILESTATUS4L rec{};
      FillStatus(rec, facts, large);
      rec.cbList = Fea2ListSize(target);
      memcpy(buf, &rec, sizeof rec);
      break;
    }
  }
  return NO_ERROR;
}

// Applies the times and attributes of a level 1 or 11 record. Zero date and
// time fields leave that time as it is; the host cannot change a creation time.
template <class Record>
APIRET SetStatus(const EaTarget& target, std::string_view name, const Record& rec) {
  // The order is fixed by futimens and utimensat: access time first, write time second.
  struct timespec times[2];
  auto pick = [](FDATE d, FTIME t, struct timespec& ts) -> APIRET {
    // The omit mark is set before anything else, so a zero date and time returns with an entry
    // that tells the host to leave that time alone.
    ts.tv_nsec = UTIME_OMIT;
    ts.tv_sec = 0;
    if (IsZero(d) && IsZero(t)) return NO_ERROR;
    int64_t seconds;
    if (!UnpackTime(d, t, seconds)) return ERROR_INVALID_PARAMETER;
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = 0;
    return NO_ERROR;
  };
  // Both stamps are unpacked before either is applied, so an invalid write date leaves the access
  // time unchanged too.
  if (APIRET rc = pick(rec.fdateLastAccess, rec.ftimeLastAccess, times[0])) return rc;
  if (APIRET rc = pick(rec.fdateLastWrite, rec.ftimeLastWrite, times[1])) return rc;
  // With only a write date given, times[0] stays omitted and times[1] carries the new value; with
  // neither given, the host call is skipped.
  if (times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT) {
    int r = target.fd >= 0 ? futimens(target.fd, times)
                           : utimensat(AT_FDCWD, target.host.c_str(), times, 0);
    if (r != 0) return os2layer::ApiRetFromErrno(errno);
  }
  // Attributes are applied even when every time field is zero, so a caller changing only times
  // must still supply the attributes it wants. If this step fails, times set above stay changed.
  return ApplyAttributes(target.fd, target.host, name, rec.attrFile);
}

// A short buffer is answered with ERROR_INSUFFICIENT_BUFFER here, whereas QueryInfo answers
// ERROR_BUFFER_OVERFLOW.
APIRET SetInfo(const EaTarget& target, std::string_view name, ULONG level, PVOID buf, ULONG cb) {
  if (buf == nullptr) return ERROR_INVALID_PARAMETER;
  switch (level) {
    case FIL_STANDARD: {
      if (cb < sizeof(FILESTATUS3)) return ERROR_INSUFFICIENT_BUFFER;
      FILESTATUS3 rec;
      memcpy(&rec, buf, sizeof rec);
      return SetStatus(target, name, rec);
    }
    case FIL_STANDARDL: {
      if (cb < sizeof(FILESTATUS3L)) return ERROR_INSUFFICIENT_BUFFER;
      FILESTATUS3L rec;
      memcpy(&rec, buf, sizeof rec);
      return SetStatus(target, name, rec);
    }
    // For setting, this level takes an EAOP2 with the EAs to write, not the FILESTATUS4 it returns
    // on a query. The block is used in place rather than copied, because oError has to reach the
    // caller.
    case FIL_QUERYEASIZE: {
      if (cb < sizeof(EAOP2)) return ERROR_INSUFFICIENT_BUFFER;
      EAOP2* eaop = static_cast<EAOP2*>(buf);
      return WriteFea2List(target, eaop->fpFEA2List, &eaop->oError);
    }
    default:
      return ERROR_INVALID_LEVEL;
  }
}

// Hands back the shared pointer along with the target: target.fd is a bare copy of the number, so
// the caller must keep file alive for as long as it uses target. Entries with a negative fd, such
// as the layer's own devices, have no host file to ask.
APIRET TargetOfHandle(HFILE hf, std::shared_ptr<OpenFile>& file, EaTarget& target) {
  file = LookupHandle(hf);
  if (!file || file->fd < 0) return ERROR_INVALID_HANDLE;
  target.fd = file->fd;
  target.host = file->host;
  return NO_ERROR;
}

}  // namespace

}  // namespace os2dos

using namespace os2dos;

extern "C" {

APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
  return Guarded([&]() -> APIRET {
    std::shared_ptr<OpenFile> file;
    EaTarget target;
    if (APIRET rc = TargetOfHandle(hf, file, target)) return rc;
    return QueryInfo(target, BaseName(target.host), ulInfoLevel, pInfo, cbInfoBuf);
  });
}

APIRET DosSetFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
  return Guarded([&]() -> APIRET {
    std::shared_ptr<OpenFile> file;
    EaTarget target;
    if (APIRET rc = TargetOfHandle(hf, file, target)) return rc;
    return SetInfo(target, BaseName(target.host), ulInfoLevel, pInfoBuf, cbInfoBuf);
  });
}

APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
  return Guarded([&]() -> APIRET {
    if (pszPathName == nullptr || pInfoBuf == nullptr) return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel == FIL_QUERYFULLNAME) {
      // The full name of a path, whether or not it exists.
      std::string full;
      if (APIRET rc = os2layer::AbsoluteOs2Path(pszPathName, full)) return rc;
      // The terminating zero counts: C:\A.TXT has 8 characters and needs a buffer of 9 bytes.
      if (full.size() + 1 > cbInfoBuf) return ERROR_BUFFER_OVERFLOW;
      memcpy(pInfoBuf, full.c_str(), full.size() + 1);
      return NO_ERROR;
    }
    // Only the host path is filled in, so QueryInfo takes its path branch on the strength of
    // EaTarget starting out with a negative fd.
    EaTarget target;
    APIRET rc = os2layer::HostPathFromOs2(pszPathName, os2layer::Lookup::Existing, target.host);
    if (rc != NO_ERROR) return rc;
    return QueryInfo(target, BaseName(target.host), ulInfoLevel, pInfoBuf, cbInfoBuf);
  });
}

APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                      ULONG flOptions) {
  return Guarded([&]() -> APIRET {
    // A null buffer is left to SetInfo, so a path that cannot be found is reported ahead of it.
    if (pszPathName == nullptr) return ERROR_INVALID_PARAMETER;
    // Host metadata changes are not cached, so write-through asks for nothing more.
    if (flOptions & ~static_cast<ULONG>(DSPI_WRTTHRU)) return ERROR_INVALID_PARAMETER;
    EaTarget target;
    APIRET rc = os2layer::HostPathFromOs2(pszPathName, os2layer::Lookup::Existing, target.host);
    if (rc != NO_ERROR) return rc;
    return SetInfo(target, BaseName(target.host), ulInfoLevel, pInfoBuf, cbInfoBuf);
  });
}

}  // extern "C"
