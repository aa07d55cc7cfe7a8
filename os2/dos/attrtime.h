// Host file facts in OS/2 terms: attribute bits from mode, name and the
// user.DOSATTRIB extended attribute; packed local dates and times from host
// time stamps; the information records built from one statx result.
#pragma once

#include <os2.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace os2dos {

// The bits that live in user.DOSATTRIB (read-only and directory come from the
// host's own facts).
constexpr ULONG kStoredAttributeBits = FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;
constexpr ULONG kAllAttributeBits =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

// What the layer asks statx for.
constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_BLOCKS |
                                STATX_ATIME | STATX_MTIME | STATX_BTIME;

// statx of a path (following a final link) or of an open descriptor.
bool StatPath(const std::string& host, struct statx& sx);
bool StatFd(int fd, struct statx& sx);

// The stored bits of user.DOSATTRIB, 0 when absent or unreadable. Exactly one
// xattr read. fd is used when >= 0, else the path.
ULONG ReadStoredAttributes(int fd, const std::string& host);
// The same for the entry name of the directory dirFd; its host directory
// and entry name make the full path for kernels without a
// directory-relative xattr call. *supported is cleared when the file system
// keeps no user xattrs at all.
ULONG ReadStoredAttributesAt(int dirFd, const char* name, std::string_view hostDir,
                             std::string_view entryName, bool* supported);
// Parses the text form "0x20" (Samba's convention); anything else gives 0.
ULONG ParseStoredAttributes(std::string_view value);

// Writes the stored bits (removing the attribute when none is left). A file
// system without user xattrs cannot keep them: that is not an error.
APIRET WriteStoredAttributes(int fd, const std::string& host, ULONG bits);

// Sets the archive bit unless it is set already (after a create or a write).
void MarkArchived(int fd, const std::string& host);

// The OS/2 attribute word of an entry named name (its last path component).
ULONG AttributesOf(std::string_view name, uint32_t mode, ULONG stored);

// Changes the attributes of an existing entry to attr: read-only through the
// owner's write bit, the rest through user.DOSATTRIB. Directory bit ignored.
APIRET ApplyAttributes(int fd, const std::string& host, std::string_view name, ULONG attr);

// Packed local date and time of a host time, clamped to 1980-01-01 00:00:00
// .. 2107-12-31 23:59:58.
void PackTime(int64_t seconds, FDATE& date, FTIME& time);
// Host time of a packed local date and time; false for an invalid date.
bool UnpackTime(FDATE date, FTIME time, int64_t& seconds);
bool IsZero(FDATE date);
bool IsZero(FTIME time);

// True while large-file support is on (kernel minor version 45): the 32-bit
// levels then report files of 2 GiB or more as size 1.
bool LargeFileSupport();
// The 32-bit size to report for a 64-bit size.
ULONG Narrow(int64_t size, bool largeFiles);

// The common fields of the information and find records, computed once.
struct EntryFacts {
  FDATE creationDate{}, accessDate{}, writeDate{};
  FTIME creationTime{}, accessTime{}, writeTime{};
  int64_t size = 0;
  int64_t alloc = 0;
  ULONG attributes = 0;
};
EntryFacts FactsOf(const struct statx& sx, std::string_view name, ULONG stored);

// Fills the level 1/2/11/12 record layouts (FILESTATUS3 .. FILESTATUS4L).
template <class Record>
void FillStatus(Record& rec, const EntryFacts& f, bool largeFiles) {
  rec.fdateCreation = f.creationDate;
  rec.ftimeCreation = f.creationTime;
  rec.fdateLastAccess = f.accessDate;
  rec.ftimeLastAccess = f.accessTime;
  rec.fdateLastWrite = f.writeDate;
  rec.ftimeLastWrite = f.writeTime;
  if constexpr (sizeof(rec.cbFile) == 8) {
    rec.cbFile = f.size;
    rec.cbFileAlloc = f.alloc;
  } else {
    rec.cbFile = Narrow(f.size, largeFiles);
    rec.cbFileAlloc = Narrow(f.alloc, largeFiles);
  }
  rec.attrFile = f.attributes;
}

// Last path component of a host path.
std::string_view BaseName(std::string_view host);

}  // namespace os2dos
