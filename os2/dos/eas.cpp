// Extended attributes on host xattrs, and DosEnumAttribute.
#include "eas.h"

#include <os2layer.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <exception>
#include <string_view>

#include "handles.h"

namespace os2dos {

namespace {

constexpr std::string_view kUserPrefix = "user.";
constexpr std::string_view kAttributeStore = "DOSATTRIB";
// Bytes before the name in each record. Only this much is copied from or to a buffer, since szName
// is merely the start of a name of varying length.
constexpr size_t kFea2Header = offsetof(FEA2, szName);
constexpr size_t kGea2Header = offsetof(GEA2, szName);
// These limits follow from the record fields: cbName is one byte and cbValue two.
constexpr size_t kMaxEaName = 255;
constexpr size_t kMaxEaValue = 0xFFFF;

// Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
ULONG Align4(size_t n) { return static_cast<ULONG>((n + 3) & ~size_t{3}); }

bool NoXattrSupport(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

std::string HostName(std::string_view name) {
  std::string key(kUserPrefix);
  key += name;
  return key;
}

// A size of 0 asks only for the length needed; GetRaw works the same way. A negative result leaves
// the reason in errno.
ssize_t ListRaw(const EaTarget& t, char* buf, size_t size) {
  return t.fd >= 0 ? flistxattr(t.fd, buf, size) : listxattr(t.host.c_str(), buf, size);
}

ssize_t GetRaw(const EaTarget& t, const std::string& key, void* buf, size_t size) {
  return t.fd >= 0 ? fgetxattr(t.fd, key.c_str(), buf, size)
                   : getxattr(t.host.c_str(), key.c_str(), buf, size);
}

// All host xattr names of the entry, NUL-separated.
APIRET ListAll(const EaTarget& t, std::string& names) {
  // The list can grow between asking for its size and reading it, which shows as ERANGE. The pair
  // of calls is then repeated, four times at most.
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t n = ListRaw(t, nullptr, 0);
    if (n < 0) {
      if (!NoXattrSupport(errno)) return os2layer::ApiRetFromErrno(errno);
      names.clear();  // a file system without user xattrs: no EAs
      return NO_ERROR;
    }
    names.resize(static_cast<size_t>(n));
    if (n == 0) return NO_ERROR;
    n = ListRaw(t, names.data(), names.size());
    if (n >= 0) {
      // The list may also have shrunk since the first call, so the string is cut to what was
      // really read.
      names.resize(static_cast<size_t>(n));
      return NO_ERROR;
    }
    if (errno != ERANGE) return os2layer::ApiRetFromErrno(errno);
  }
  return ERROR_EA_FILE_CORRUPT;
}

// Calls fn(name) for every xattr that is an OS/2 EA.
template <class Fn>
void ForEachEaName(const std::string& all, Fn fn) {
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find('\0', at);
    if (end == std::string::npos) end = all.size();
    // The view points into all, so fn must copy a name it wants to keep.
    std::string_view key(all.data() + at, end - at);
    at = end + 1;
    if (key.substr(0, kUserPrefix.size()) != kUserPrefix) continue;
    std::string_view name = key.substr(kUserPrefix.size());
    // From user.A, user.DOSATTRIB and security.x only A reaches fn. Longer names are dropped
    // because cbName could not hold their length.
    if (name.empty() || name == kAttributeStore || name.size() > kMaxEaName) continue;
    fn(name);
  }
}

APIRET SetOne(const EaTarget& t, const std::string& key, std::string_view value) {
  // Flag 0 creates the attribute or replaces an existing one.
  int rc = t.fd >= 0 ? fsetxattr(t.fd, key.c_str(), value.data(), value.size(), 0)
                     : setxattr(t.host.c_str(), key.c_str(), value.data(), value.size(), 0);
  if (rc == 0) return NO_ERROR;
  if (NoXattrSupport(errno)) return ERROR_EAS_NOT_SUPPORTED;
  if (errno == E2BIG || errno == ERANGE || errno == ENOSPC) return ERROR_EAS_DIDNT_FIT;
  return os2layer::ApiRetFromErrno(errno);
}

APIRET RemoveOne(const EaTarget& t, const std::string& key) {
  int rc = t.fd >= 0 ? fremovexattr(t.fd, key.c_str()) : removexattr(t.host.c_str(), key.c_str());
  // Removing an EA that does not exist succeeds, so a record without value can be written
  // repeatedly.
  if (rc == 0 || errno == ENODATA) return NO_ERROR;
  if (NoXattrSupport(errno)) return ERROR_EAS_NOT_SUPPORTED;
  return os2layer::ApiRetFromErrno(errno);
}

bool ValidEaName(std::string_view name) {
  if (name.empty() || name == kAttributeStore) return false;
  // unsigned char keeps bytes from 0x80 up out of the control range, so names in national code
  // pages pass.
  for (unsigned char c : name)
    if (c < 0x20) return false;
  return true;
}

// Walks the records of an FEA2 or GEA2 list within cbList bytes. fn gets the
// record's offset and returns an error or NO_ERROR to go on.
template <class Fn>
APIRET WalkList(const BYTE* base, ULONG cbList, size_t header, Fn fn) {
  // The first 4 bytes are the list's own cbList, so a list of exactly 4 holds no records and the
  // first record starts at offset 4.
  if (cbList < 4) return ERROR_EA_LIST_INCONSISTENT;
  if (cbList == 4) return NO_ERROR;
  for (size_t at = 4;;) {
    // Guarantees that the fixed header can be read before fn and the copy below touch it. Name and
    // value lie beyond it, and fn has to check them itself.
    if (at + header > cbList) return ERROR_EA_LIST_INCONSISTENT;
    APIRET rc = fn(at);
    if (rc != NO_ERROR) return rc;
    ULONG next;
    memcpy(&next, base + at, sizeof next);
    if (next == 0) return NO_ERROR;
    // The offset counts from the current record, not from the list's start. It is not 0 here, so
    // at grows with each round and the walk ends.
    at += next;
  }
}

}  // namespace

// Header, name, terminating NUL and value, rounded up. With a header of 8 bytes, a name of 5 and a
// value of 3 the sum is 17 and the record takes 20.
ULONG Fea2RecordSize(size_t nameLength, size_t valueLength) {
  return Align4(kFea2Header + nameLength + 1 + valueLength);
}

ULONG Dena2RecordSize(size_t nameLength) { return Align4(kFea2Header + nameLength + 1); }

APIRET ListEaNames(const EaTarget& target, std::vector<std::string>& names) {
  names.clear();
  std::string all;
  APIRET rc = ListAll(target, all);
  if (rc != NO_ERROR) return rc;
  ForEachEaName(all, [&](std::string_view name) { names.emplace_back(name); });
  return NO_ERROR;
}

APIRET ListEaSizes(const EaTarget& target, std::vector<Ea>& eas) {
  eas.clear();
  std::string all;
  APIRET rc = ListAll(target, all);
  if (rc != NO_ERROR) return rc;
  ForEachEaName(all, [&](std::string_view name) {
    ssize_t n = GetRaw(target, HostName(name), nullptr, 0);
    // An EA that has vanished since the listing, cannot be queried or is too long for cbValue is
    // left out without an error.
    if (n < 0 || static_cast<size_t>(n) > kMaxEaValue) return;
    // The value is filled with zero bytes; only its length means something to callers.
    eas.push_back(Ea{std::string(name), std::string(static_cast<size_t>(n), '\0')});
  });
  return NO_ERROR;
}

// A missing EA, like a file system without xattrs, gives NO_ERROR with found false and an empty
// value, so callers that care must test found.
APIRET ReadEa(const EaTarget& target, const std::string& name, std::string& value, bool& found) {
  found = false;
  value.clear();
  std::string key = HostName(name);
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t n = GetRaw(target, key, nullptr, 0);
    if (n < 0) {
      if (errno == ENODATA || NoXattrSupport(errno)) return NO_ERROR;
      return os2layer::ApiRetFromErrno(errno);
    }
    value.resize(static_cast<size_t>(n));
    // ERANGE here means the value grew after its size was asked; the loop then starts over with
    // the new size.
    n = GetRaw(target, key, value.data(), value.size());
    if (n >= 0) {
      value.resize(static_cast<size_t>(n));
      found = true;
      return NO_ERROR;
    }
    if (errno == ENODATA) {  // removed meanwhile
      value.clear();
      return NO_ERROR;
    }
    if (errno != ERANGE) return os2layer::ApiRetFromErrno(errno);
  }
  return ERROR_EA_FILE_CORRUPT;
}

ULONG Fea2ListSize(const EaTarget& target) {
  std::vector<Ea> eas;
  // Counts the list's cbList field. Records of 20 and 16 bytes make 40. A failed listing is
  // answered with 4, like an entry without EAs.
  ULONG size = 4;
  if (ListEaSizes(target, eas) != NO_ERROR) return size;
  for (const Ea& ea : eas) size += Fea2RecordSize(ea.name.size(), ea.value.size());
  return size;
}

APIRET WriteFea2List(const EaTarget& target, const FEA2LIST* list, ULONG* oError) {
  if (list == nullptr) return NO_ERROR;
  const BYTE* base = reinterpret_cast<const BYTE*>(list);
  ULONG cbList = list->cbList;
  size_t failedAt = 0;
  APIRET rc = WalkList(base, cbList, kFea2Header, [&](size_t at) -> APIRET {
    // Noted before any check, so an error inside the record reports its offset. If the walk fails
    // on reaching the next record, the offset is that of the record whose link led there.
    failedAt = at;
    FEA2 rec;
    memcpy(&rec, base + at, kFea2Header);
    // The + 1 is the NUL between name and value. Records already handled before a failure stay
    // written; nothing is rolled back.
    if (at + kFea2Header + rec.cbName + 1 + rec.cbValue > cbList) return ERROR_EA_LIST_INCONSISTENT;
    std::string_view name(reinterpret_cast<const char*>(base + at + kFea2Header), rec.cbName);
    if (!ValidEaName(name) || name.find('\0') != std::string_view::npos)
      return ERROR_INVALID_EA_NAME;
    std::string_view value(reinterpret_cast<const char*>(base + at + kFea2Header + rec.cbName + 1),
                           rec.cbValue);
    return rec.cbValue == 0 ? RemoveOne(target, HostName(name))
                            : SetOne(target, HostName(name), value);
  });
  if (rc != NO_ERROR && oError != nullptr) *oError = static_cast<ULONG>(failedAt);
  return rc;
}

APIRET QueryEasFromList(const EaTarget& target, EAOP2* eaop) {
  if (eaop == nullptr || eaop->fpFEA2List == nullptr) return ERROR_INVALID_PARAMETER;
  BYTE* out = reinterpret_cast<BYTE*>(eaop->fpFEA2List);
  // cbList has two roles: the buffer size on entry, and the length of the finished list on
  // success. After an error it keeps the entry value.
  ULONG capacity = eaop->fpFEA2List->cbList;
  if (capacity < 4) return ERROR_BUFFER_OVERFLOW;
  size_t used = 4;
  // 0 means no record has been written yet, as real records start at offset 4.
  size_t lastRecord = 0;
  APIRET rc = NO_ERROR;
  if (eaop->fpGEA2List != nullptr) {
    const BYTE* in = reinterpret_cast<const BYTE*>(eaop->fpGEA2List);
    ULONG cbIn = eaop->fpGEA2List->cbList;
    rc = WalkList(in, cbIn, kGea2Header, [&](size_t at) -> APIRET {
      GEA2 rec;
      memcpy(&rec, in + at, kGea2Header);
      if (at + kGea2Header + rec.cbName > cbIn) return ERROR_EA_LIST_INCONSISTENT;
      std::string name(reinterpret_cast<const char*>(in + at + kGea2Header), rec.cbName);
      if (!ValidEaName(name)) {
        eaop->oError = static_cast<ULONG>(at);
        return ERROR_INVALID_EA_NAME;
      }
      std::string value;
      bool found;
      // found is not looked at: for a missing EA ReadEa leaves the value empty, and that is what
      // the record must show.
      APIRET r = ReadEa(target, name, value, found);
      if (r != NO_ERROR) return r;
      if (value.size() > kMaxEaValue) return ERROR_EA_FILE_CORRUPT;
      ULONG size = Fea2RecordSize(name.size(), value.size());
      // Compares the size without padding, so a last record that exactly fills the buffer is
      // accepted.
      if (used + kFea2Header + name.size() + 1 + value.size() > capacity)
        return ERROR_BUFFER_OVERFLOW;
      if (lastRecord != 0) {
        // The previous record is linked only now that its successor is known to fit; until then
        // its offset of 0 marks the end. A first record of 20 bytes at 4 gets 20 when the second
        // starts at 24.
        ULONG next = static_cast<ULONG>(used - lastRecord);
        memcpy(out + lastRecord, &next, sizeof next);
      }
      FEA2 rec2{};
      rec2.oNextEntryOffset = 0;
      rec2.fEA = 0;
      rec2.cbName = static_cast<BYTE>(name.size());
      rec2.cbValue = static_cast<USHORT>(value.size());
      memcpy(out + used, &rec2, kFea2Header);
      memcpy(out + used + kFea2Header, name.data(), name.size());
      out[used + kFea2Header + name.size()] = 0;
      memcpy(out + used + kFea2Header + name.size() + 1, value.data(), value.size());
      lastRecord = used;
      // The padding of the last record may not fit; it is not needed then.
      used = used + size > capacity ? capacity : used + size;
      return NO_ERROR;
    });
  }
  if (rc != NO_ERROR) return rc;
  eaop->fpFEA2List->cbList = static_cast<ULONG>(used);
  return NO_ERROR;
}

APIRET CopyAllXattrs(int from, int to, bool& eaMissed) {
  eaMissed = false;
  EaTarget src{from, {}}, dst{to, {}};
  std::string all;
  APIRET rc = ListAll(src, all);
  if (rc != NO_ERROR) return rc;
  // Walks the names itself because ForEachEaName would drop user.DOSATTRIB, which has to be copied
  // too. Attributes outside "user." are not copied.
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find('\0', at);
    if (end == std::string::npos) end = all.size();
    std::string key = all.substr(at, end - at);
    at = end + 1;
    if (key.compare(0, kUserPrefix.size(), kUserPrefix) != 0) continue;
    std::string name = key.substr(kUserPrefix.size());
    std::string value;
    bool found;
    if (ReadEa(src, name, value, found) != NO_ERROR || !found) continue;
    // A failed write does not stop the copy. Losing user.DOSATTRIB does not count as a missed EA,
    // since it only carries the attribute bits.
    if (SetOne(dst, key, value) != NO_ERROR && name != kAttributeStore) eaMissed = true;
  }
  return NO_ERROR;
}

}  // namespace os2dos

using os2dos::EaTarget;

// Lists EAs as records without values, starting at the 1-based position ulEntry. *pulCount is the
// number wanted on entry and the number delivered on return, so a caller continues at ulEntry plus
// that count.
extern "C" APIRET DosEnumAttribute(ULONG ulRefType, PVOID pvFile, ULONG ulEntry, PVOID pvBuf,
                                   ULONG cbBuf, PULONG pulCount, ULONG ulInfoLevel) {
  os2layer::CheckPoint();
  // Strings and vectors can throw, and no exception may leave through the C interface.
  try {
    if (ulInfoLevel != ENUMEA_LEVEL_NO_VALUE) return ERROR_INVALID_LEVEL;
    if (pvFile == nullptr || pulCount == nullptr || ulEntry == 0) return ERROR_INVALID_PARAMETER;
    if (pvBuf == nullptr && cbBuf != 0) return ERROR_INVALID_PARAMETER;
    EaTarget target;
    // Declared outside the branch so that the OpenFile object lives until the return, as long as
    // its descriptor is in use.
    std::shared_ptr<os2dos::OpenFile> file;
    if (ulRefType == ENUMEA_REFTYPE_FHANDLE) {
      file = os2dos::LookupHandle(*static_cast<const HFILE*>(pvFile));
      if (!file || file->fd < 0) return ERROR_INVALID_HANDLE;
      target.fd = file->fd;
    } else if (ulRefType == ENUMEA_REFTYPE_PATH) {
      APIRET rc = os2layer::HostPathFromOs2(static_cast<const char*>(pvFile),
                                            os2layer::Lookup::Existing, target.host);
      if (rc != NO_ERROR) return rc;
    } else {
      return ERROR_INVALID_PARAMETER;
    }
    std::vector<os2dos::Ea> eas;
    APIRET rc = os2dos::ListEaSizes(target, eas);
    if (rc != NO_ERROR) return rc;

    ULONG wanted = *pulCount;
    ULONG count = 0;
    BYTE* out = static_cast<BYTE*>(pvBuf);
    size_t used = 0, lastRecord = 0;
    // A start position past the last EA is no error: the loop does not run and the count returned
    // is 0.
    for (size_t i = ulEntry - 1; i < eas.size() && count < wanted; ++i) {
      const os2dos::Ea& ea = eas[i];
      size_t bare = offsetof(FEA2, szName) + ea.name.size() + 1;
      // Needs room for the unpadded record only. With a header of 8, names A and BC need 12 + 11 =
      // 23 bytes. A null pvBuf comes with cbBuf 0, so this check also prevents any write through
      // it.
      if (used + bare > cbBuf) {
        if (count == 0) {
          *pulCount = 0;
          return ERROR_BUFFER_OVERFLOW;
        }
        // Records that did fit are delivered with NO_ERROR; only a buffer too small for the first
        // one is an overflow.
        break;
      }
      if (count > 0) {
        ULONG next = static_cast<ULONG>(used - lastRecord);
        memcpy(out + lastRecord, &next, sizeof next);
      }
      FEA2 rec{};
      // Neither cast loses anything: ListEaSizes has already left out names over 255 bytes and
      // values over 65535.
      rec.cbName = static_cast<BYTE>(ea.name.size());
      rec.cbValue = static_cast<USHORT>(ea.value.size());
      memcpy(out + used, &rec, offsetof(FEA2, szName));
      memcpy(out + used + offsetof(FEA2, szName), ea.name.c_str(), ea.name.size() + 1);
      lastRecord = used;
      // The padding can push used beyond cbBuf after the last record; the check above then ends
      // the loop before anything is written there.
      used += os2dos::Dena2RecordSize(ea.name.size());
      ++count;
    }
    *pulCount = count;
    return NO_ERROR;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}
