// System values and the clock.
#include <os2layer.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "config.h"

namespace {

// The kernel reports version 20.45 unless DELVIX_VERSION_MINOR says otherwise:
// minor version 45 is the kernel with the large-file open.
ULONG VersionMinor() {
  const char* v = getenv("DELVIX_VERSION_MINOR");
  // An unset or empty variable falls through to 45; text that does not start with a number parses
  // as 0.
  if (v && *v) return static_cast<ULONG>(strtoul(v, nullptr, 10));
  return 45;
}

// Saturates instead of wrapping: 8 GiB is 0x200000000, whose low 32 bits are 0, so a plain cast
// would report no memory at all.
ULONG Clamp32(unsigned long long v) {
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(v);
}

// Computes one value afresh per call. An index without a case yields 0 and no error, so
// DosQuerySysInfo can fill a whole range without stopping.
ULONG SysValue(ULONG index) {
  struct sysinfo si {};
  switch (index) {
    case QSV_MAX_PATH_LENGTH:
      return CCHMAXPATH;
    case QSV_MAX_TEXT_SESSIONS:
    case QSV_MAX_PM_SESSIONS:
      return 16;
    case QSV_MAX_VDM_SESSIONS:
      return 0;
    case QSV_BOOT_DRIVE:
      // Drives count from 1 for A, so a boot drive of 'C' gives 3.
      return static_cast<ULONG>(os2layer::BootDrive() - 'A' + 1);
    case QSV_DYN_PRI_VARIATION:
      return 1;
    case QSV_MAX_WAIT:
      return 3;
    case QSV_MIN_SLICE:
      return 32;
    case QSV_MAX_SLICE:
      return 248;
    case QSV_PAGE_SIZE:
      return static_cast<ULONG>(sysconf(_SC_PAGESIZE));
    case QSV_VERSION_MAJOR:
      return 20;
    case QSV_VERSION_MINOR:
      return VersionMinor();
    case QSV_VERSION_REVISION:
      return 0;
    case QSV_MS_COUNT: {
      timespec ts;
      clock_gettime(CLOCK_MONOTONIC, &ts);
      // Multiplied in 64 bits, then cut to 32, so the count wraps to 0 after about 49.7 days. The
      // monotonic clock keeps it from jumping when the wall clock is set.
      return static_cast<ULONG>(static_cast<unsigned long long>(ts.tv_sec) * 1000 +
                                ts.tv_nsec / 1000000);
    }
    case QSV_TIME_LOW:
      return static_cast<ULONG>(static_cast<unsigned long long>(time(nullptr)));
    case QSV_TIME_HIGH:
      return static_cast<ULONG>(static_cast<unsigned long long>(time(nullptr)) >> 32);
    case QSV_TOTPHYSMEM:
    case QSV_TOTRESMEM:
      sysinfo(&si);
      // The kernel counts memory in blocks of mem_unit bytes; widening before the multiplication
      // keeps the product from overflowing on a 32-bit host.
      return Clamp32(static_cast<unsigned long long>(si.totalram) * si.mem_unit);
    case QSV_TOTAVAILMEM:
    case QSV_MAXPRMEM:
    case QSV_MAXSHMEM:
      sysinfo(&si);
      return Clamp32(static_cast<unsigned long long>(si.freeram) * si.mem_unit);
    case QSV_TIMER_INTERVAL:
      return 310;  // tenths of a millisecond
    case QSV_MAX_COMP_LENGTH:
      return CCHMAXPATHCOMP - 1;
    case QSV_FOREGROUND_FS_SESSION:
      return 1;
    case QSV_FOREGROUND_PROCESS:
      return static_cast<ULONG>(getpid());
    case QSV_NUMPROCESSORS:
      // The processors this process may run on: a program pinned to one
      // core (taskset) sizes its thread pools for one.
      return os2layer::UsableProcessors();
    default:
      return 0;
  }
}

}  // namespace

extern "C" {

APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf) {
  os2layer::CheckPoint();
  // These checks also protect the arithmetic below: iStart <= iLast keeps count from underflowing,
  // and the QSV_MAX bound keeps it small.
  if (iStart < 1 || iLast > QSV_MAX || iStart > iLast || !pBuf) return ERROR_INVALID_PARAMETER;
  ULONG count = iLast - iStart + 1;
  // Tested before anything is written, so a short buffer stays untouched. Indices 5 to 7 need 3 *
  // 4 = 12 bytes.
  if (cbBuf < count * sizeof(ULONG)) return ERROR_BUFFER_OVERFLOW;
  for (ULONG i = 0; i < count; ++i) {
    ULONG v = SysValue(iStart + i);
    // Copied bytewise, as pBuf need not be aligned for a ULONG.
    std::memcpy(static_cast<char*>(pBuf) + i * sizeof(ULONG), &v, sizeof v);
  }
  return NO_ERROR;
}

APIRET DosGetDateTime(PDATETIME pdt) {
  os2layer::CheckPoint();
  if (!pdt) return ERROR_INVALID_PARAMETER;
  timespec ts;
  // One reading supplies both the calendar fields and the hundredths, so they belong to the same
  // instant.
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local;
  localtime_r(&ts.tv_sec, &local);
  pdt->hours = static_cast<UCHAR>(local.tm_hour);
  pdt->minutes = static_cast<UCHAR>(local.tm_min);
  pdt->seconds = static_cast<UCHAR>(local.tm_sec);
  // Nanoseconds to hundredths, rounded down: 987654321 gives 98, and the result never reaches 100.
  pdt->hundredths = static_cast<UCHAR>(ts.tv_nsec / 10000000);
  pdt->day = static_cast<UCHAR>(local.tm_mday);
  pdt->month = static_cast<UCHAR>(local.tm_mon + 1);
  pdt->year = static_cast<USHORT>(local.tm_year + 1900);
  // tm_gmtoff is in seconds east of UTC, daylight saving included, hence the sign change: 7200
  // becomes -120.
  pdt->timezone = static_cast<SHORT>(-local.tm_gmtoff / 60);  // minutes west of UTC
  pdt->weekday = static_cast<UCHAR>(local.tm_wday);
  return NO_ERROR;
}

}  // extern "C"
