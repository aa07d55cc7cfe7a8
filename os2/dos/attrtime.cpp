#include "attrtime.h"

#include <fcntl.h>
#include <os2layer.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace os2dos {

namespace {

constexpr char kDosAttrib[] = "user.DOSATTRIB";

bool NoXattrSupport(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yy + (m <= 2));
}

long OffsetAt(time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_gmtoff;
}

// localtime_r takes a lock and is the dearest part of a listing entry, so the
// offset from UTC is cached per day for the whole process: a day is cached
// only when the offset is the same at both of its ends (no transition inside
// it). A slot holds the day and its offset in one word, so that threads share
// the cache without a lock; the day is stored plus one, 0 marks a free slot.
class OffsetCache {
 public:
  bool Lookup(int64_t seconds, long& offset) {
    if (seconds < 0 || seconds / 86400 >= kMaxDay) return false;
    uint64_t day = static_cast<uint64_t>(seconds / 86400);
    std::atomic<uint64_t>& slot = slots_[day % kSlots];
    uint64_t packed = slot.load(std::memory_order_relaxed);
    if ((packed >> 32) == day + 1) {
      offset = static_cast<int32_t>(static_cast<uint32_t>(packed));
      return true;
    }
    long a = OffsetAt(static_cast<time_t>(day * 86400));
    long b = OffsetAt(static_cast<time_t>(day * 86400 + 86399));
    if (a != b) return false;
    slot.store(((day + 1) << 32) | static_cast<uint32_t>(static_cast<int32_t>(a)),
               std::memory_order_relaxed);
    offset = a;
    return true;
  }

 private:
  static constexpr int64_t kMaxDay = 0x7FFFFFFF;
  static constexpr size_t kSlots = 8192;  // over 22 years of distinct days
  std::array<std::atomic<uint64_t>, kSlots> slots_{};
};

OffsetCache& Offsets() {
  static OffsetCache* cache = new OffsetCache;  // outlives static teardown
  return *cache;
}

}  // namespace

bool StatPath(const std::string& host, struct statx& sx) {
  return statx(AT_FDCWD, host.c_str(), AT_STATX_SYNC_AS_STAT, kStatxMask, &sx) == 0;
}

bool StatFd(int fd, struct statx& sx) {
  return statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, kStatxMask, &sx) == 0;
}

ULONG ParseStoredAttributes(std::string_view value) {
  if (value.size() < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return 0;
  ULONG bits = 0;
  for (size_t i = 2; i < value.size() && i < 10; ++i) {
    char c = value[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    bits = bits * 16 + static_cast<ULONG>(digit);
  }
  return bits & kStoredAttributeBits;
}

ULONG ReadStoredAttributes(int fd, const std::string& host) {
  char value[64];
  ssize_t n = fd >= 0 ? fgetxattr(fd, kDosAttrib, value, sizeof value)
                      : getxattr(host.c_str(), kDosAttrib, value, sizeof value);
  if (n <= 0) return 0;
  return ParseStoredAttributes(std::string_view(value, static_cast<size_t>(n)));
}

namespace {

// getxattrat (Linux 6.13) reads an xattr of a name relative to a directory
// descriptor: a listing then walks one path component per entry, not all.
#if defined(__x86_64__) || defined(__aarch64__)
constexpr long kGetxattratCall = 464;
#else
constexpr long kGetxattratCall = -1;
#endif
std::atomic<bool> getxattratMissing{kGetxattratCall < 0};

struct XattrArgs {
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};

}  // namespace

ULONG ReadStoredAttributesAt(int dirFd, const char* name, std::string_view hostDir,
                             std::string_view entryName, bool* supported) {
  char value[64];
  ssize_t n = -1;
  if (!getxattratMissing.load(std::memory_order_relaxed)) {
    XattrArgs args{reinterpret_cast<uintptr_t>(value), sizeof value, 0};
    n = syscall(kGetxattratCall, dirFd, name, 0, kDosAttrib, &args, sizeof args);
    if (n < 0 && errno == ENOSYS) getxattratMissing.store(true, std::memory_order_relaxed);
  }
  if (getxattratMissing.load(std::memory_order_relaxed)) {
    std::string path(hostDir == "/" ? std::string_view() : hostDir);
    path += '/';
    path += entryName;
    n = getxattr(path.c_str(), kDosAttrib, value, sizeof value);
  }
  if (n < 0 && NoXattrSupport(errno) && supported) *supported = false;
  if (n <= 0) return 0;
  return ParseStoredAttributes(std::string_view(value, static_cast<size_t>(n)));
}

APIRET WriteStoredAttributes(int fd, const std::string& host, ULONG bits) {
  bits &= kStoredAttributeBits;
  int rc;
  if (bits == 0) {
    rc = fd >= 0 ? fremovexattr(fd, kDosAttrib) : removexattr(host.c_str(), kDosAttrib);
    if (rc != 0 && errno == ENODATA) rc = 0;
  } else {
    char text[16];
    int len = snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(bits));
    // Samba writes the text with its terminating NUL; readers accept both.
    size_t size = static_cast<size_t>(len) + 1;
    rc = fd >= 0 ? fsetxattr(fd, kDosAttrib, text, size, 0)
                 : setxattr(host.c_str(), kDosAttrib, text, size, 0);
  }
  if (rc == 0 || NoXattrSupport(errno)) return NO_ERROR;
  return os2layer::ApiRetFromErrno(errno);
}

void MarkArchived(int fd, const std::string& host) {
  ULONG stored = ReadStoredAttributes(fd, host);
  if (!(stored & FILE_ARCHIVED)) WriteStoredAttributes(fd, host, stored | FILE_ARCHIVED);
}

ULONG AttributesOf(std::string_view name, uint32_t mode, ULONG stored) {
  ULONG attr = stored & kStoredAttributeBits;
  if (!(mode & S_IWUSR)) attr |= FILE_READONLY;
  if (!name.empty() && name[0] == '.') attr |= FILE_HIDDEN;
  if (S_ISDIR(mode)) attr |= FILE_DIRECTORY;
  return attr;
}

APIRET ApplyAttributes(int fd, const std::string& host, std::string_view name, ULONG attr) {
  struct statx sx {};
  if (!(fd >= 0 ? StatFd(fd, sx) : StatPath(host, sx))) return os2layer::ApiRetFromErrno(errno);
  ULONG stored = attr & kStoredAttributeBits;
  // A leading full stop makes a name hidden anyway; no need to store it.
  if (!name.empty() && name[0] == '.') stored &= ~static_cast<ULONG>(FILE_HIDDEN);
  mode_t mode = sx.stx_mode & 07777;
  mode_t wanted = (attr & FILE_READONLY) ? mode & ~static_cast<mode_t>(0222) : mode | S_IWUSR;
  auto chmodTo = [&](mode_t m) {
    int rc = fd >= 0 ? fchmod(fd, m) : chmod(host.c_str(), m);
    return rc == 0 ? NO_ERROR : os2layer::ApiRetFromErrno(errno);
  };
  // Without the owner's write bit an unprivileged owner may not change
  // xattrs: the bit is given for the write and taken again after it.
  APIRET rc = NO_ERROR;
  mode_t now = mode;
  if (stored != ReadStoredAttributes(fd, host)) {
    if (!(now & S_IWUSR)) {
      now |= S_IWUSR;
      rc = chmodTo(now);
    }
    if (rc == NO_ERROR) rc = WriteStoredAttributes(fd, host, stored);
  }
  APIRET modeRc = now != wanted ? chmodTo(wanted) : NO_ERROR;
  return rc != NO_ERROR ? rc : modeRc;
}

void PackTime(int64_t seconds, FDATE& date, FTIME& time) {
  long offset;
  int year;
  unsigned month, day;
  int64_t local;
  if (Offsets().Lookup(seconds, offset)) {
    local = seconds + offset;
  } else {
    local = seconds + OffsetAt(static_cast<time_t>(seconds));
  }
  int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  int64_t secOfDay = local - days * 86400;
  CivilFromDays(days, year, month, day);
  unsigned hour = static_cast<unsigned>(secOfDay / 3600);
  unsigned minute = static_cast<unsigned>(secOfDay / 60 % 60);
  unsigned second = static_cast<unsigned>(secOfDay % 60);
  if (year < 1980) {
    year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  } else if (year > 2107) {
    year = 2107, month = 12, day = 31, hour = 23, minute = 59, second = 58;
  }
  date.year = static_cast<USHORT>(year - 1980);
  date.month = static_cast<USHORT>(month);
  date.day = static_cast<USHORT>(day);
  time.hours = static_cast<USHORT>(hour);
  time.minutes = static_cast<USHORT>(minute);
  time.twosecs = static_cast<USHORT>(second / 2);
}

bool UnpackTime(FDATE date, FTIME time, int64_t& seconds) {
  if (date.month < 1 || date.month > 12 || date.day < 1 || time.hours > 23 || time.minutes > 59 ||
      time.twosecs > 29)
    return false;
  std::tm tm{};
  tm.tm_year = date.year + 80;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  tm.tm_hour = time.hours;
  tm.tm_min = time.minutes;
  tm.tm_sec = time.twosecs * 2;
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  if (t == static_cast<time_t>(-1) && tm.tm_year != 69) return false;
  seconds = t;
  return true;
}

bool IsZero(FDATE date) { return date.day == 0 && date.month == 0 && date.year == 0; }
bool IsZero(FTIME time) { return time.twosecs == 0 && time.minutes == 0 && time.hours == 0; }

bool LargeFileSupport() {
  ULONG minor = 0;
  if (DosQuerySysInfo(QSV_VERSION_MINOR, QSV_VERSION_MINOR, &minor, sizeof minor) != NO_ERROR)
    return false;
  return minor == 45;
}

ULONG Narrow(int64_t size, bool largeFiles) {
  constexpr int64_t kTwoGiB = int64_t{1} << 31;
  if (size < kTwoGiB) return static_cast<ULONG>(size < 0 ? 0 : size);
  // With large-file support the program asks for the true size of a file
  // listed as 1; without it no file this large can exist for it, so the
  // largest 32-bit signed size stands in.
  return largeFiles ? 1 : static_cast<ULONG>(kTwoGiB - 1);
}

EntryFacts FactsOf(const struct statx& sx, std::string_view name, ULONG stored) {
  EntryFacts f;
  int64_t birth = (sx.stx_mask & STATX_BTIME) && sx.stx_btime.tv_sec != 0 ? sx.stx_btime.tv_sec
                                                                          : sx.stx_mtime.tv_sec;
  // The three times are often the same second: each is packed once.
  PackTime(sx.stx_mtime.tv_sec, f.writeDate, f.writeTime);
  if (sx.stx_atime.tv_sec == sx.stx_mtime.tv_sec) {
    f.accessDate = f.writeDate;
    f.accessTime = f.writeTime;
  } else {
    PackTime(sx.stx_atime.tv_sec, f.accessDate, f.accessTime);
  }
  if (birth == sx.stx_mtime.tv_sec) {
    f.creationDate = f.writeDate;
    f.creationTime = f.writeTime;
  } else if (birth == sx.stx_atime.tv_sec) {
    f.creationDate = f.accessDate;
    f.creationTime = f.accessTime;
  } else {
    PackTime(birth, f.creationDate, f.creationTime);
  }
  bool dir = S_ISDIR(sx.stx_mode);
  f.size = dir ? 0 : static_cast<int64_t>(sx.stx_size);
  f.alloc = dir ? 0 : static_cast<int64_t>(sx.stx_blocks) * 512;
  f.attributes = AttributesOf(name, sx.stx_mode, stored);
  return f;
}

std::string_view BaseName(std::string_view host) {
  size_t slash = host.find_last_of('/');
  return slash == std::string_view::npos ? host : host.substr(slash + 1);
}

}  // namespace os2dos
