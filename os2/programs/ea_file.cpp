/*
 * Moves extended attributes between a host file, a list of name and value pairs in memory, and a
 * byte string that can be stored as a file. Splitting runs ReadAttributes, Encode and SaveFile,
 * then optionally RemoveAttributes; joining runs LoadFile, Decode and WriteAttributes. Names lose
 * the "user." prefix on reading and get it back on writing. Failures return false with a message
 * in error, and values may hold zero bytes throughout.
 */
#include "ea_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace eafile {

namespace {

constexpr char kMagic[8] = {'D', 'V', 'X', 'E', 'A', '\x1a', '\x01', '\x00'};
constexpr const char* kUserPrefix = "user.";
constexpr size_t kUserPrefixSize = 5;
// The layer keeps the system and archive bits here; they are no extended attribute.
constexpr const char* kDosAttributeName = "DOSATTRIB";

std::string HostError(const std::string& what) { return what + ": " + std::strerror(errno); }

void PutU32(std::string& out, uint32_t v) {
  // Lowest byte first, whatever the host's byte order: 258 is stored as 02 01 00 00.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool GetU32(const std::string& in, size_t& pos, uint32_t& v) {
  // Needs pos to be at most in.size(), because the unsigned subtraction would wrap otherwise. Each
  // reader advances pos only after checking what is left, which keeps that true.
  if (in.size() - pos < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
  pos += 4;
  return true;
}

bool GetBytes(const std::string& in, size_t& pos, std::string& out) {
  uint32_t size;
  // The size comes from the file, so it is compared with the bytes that remain; adding it to pos
  // first could overflow where size_t has 32 bits.
  if (!GetU32(in, pos, size) || in.size() - pos < size) return false;
  out.assign(in, pos, size);
  pos += size;
  return true;
}

}  // namespace

bool ReadAttributes(const std::string& hostPath, std::vector<Attribute>& out, std::string& error) {
  out.clear();
  // A null buffer of size 0 asks only for the length needed. The l variants act on a symbolic link
  // itself, not on its target.
  ssize_t size = llistxattr(hostPath.c_str(), nullptr, 0);
  if (size < 0) {
    if (errno == ENOTSUP) return true;  // a file system without attributes has none
    error = HostError(hostPath);
    return false;
  }
  std::string names(static_cast<size_t>(size), '\0');
  size = llistxattr(hostPath.c_str(), names.data(), names.size());
  if (size < 0) {
    error = HostError(hostPath);
    return false;
  }
  // The list may have shrunk since the first call, so only the bytes reported by the second one
  // count.
  names.resize(static_cast<size_t>(size));
  for (size_t pos = 0; pos < names.size();) {
    // The list is a run of names that each end in a zero byte; the key stops at that byte and pos
    // steps over it.
    std::string key = names.c_str() + pos;
    pos += key.size() + 1;
    // Other namespaces, such as security or system, are left out.
    if (key.compare(0, kUserPrefixSize, kUserPrefix) != 0) continue;
    std::string name = key.substr(kUserPrefixSize);
    if (name == kDosAttributeName) continue;
    // The value may change between the two calls; ask again when it grew.
    for (int attempt = 0;; ++attempt) {
      ssize_t vsize = lgetxattr(hostPath.c_str(), key.c_str(), nullptr, 0);
      if (vsize < 0) {
        error = HostError(hostPath + " (" + name + ")");
        return false;
      }
      std::string value(static_cast<size_t>(vsize), '\0');
      vsize = lgetxattr(hostPath.c_str(), key.c_str(), value.data(), value.size());
      // ERANGE means the value outgrew the buffer. The size is asked for again, up to three more
      // times, so a value that keeps growing can't hold the loop forever.
      if (vsize < 0 && errno == ERANGE && attempt < 3) continue;
      if (vsize < 0) {
        error = HostError(hostPath + " (" + name + ")");
        return false;
      }
      value.resize(static_cast<size_t>(vsize));
      out.emplace_back(std::move(name), std::move(value));
      break;
    }
  }
  return true;
}

bool WriteAttributes(const std::string& hostPath, const std::vector<Attribute>& attributes,
                     bool overwrite, std::string& error) {
  // All names are checked before the first one is set, so a clash found here leaves the file as it
  // was.
  if (!overwrite) {
    for (const auto& [name, value] : attributes) {
      std::string key = kUserPrefix + name;
      if (lgetxattr(hostPath.c_str(), key.c_str(), nullptr, 0) >= 0) {
        error = hostPath + " already has the extended attribute " + name;
        return false;
      }
    }
  }
  for (const auto& [name, value] : attributes) {
    std::string key = kUserPrefix + name;
    // Flag 0 creates the attribute or replaces an existing one.
    if (lsetxattr(hostPath.c_str(), key.c_str(), value.data(), value.size(), 0) != 0) {
      error = errno == ENOTSUP ? hostPath + ": the file system holds no extended attributes"
                               : HostError(hostPath + " (" + name + ")");
      return false;
    }
  }
  return true;
}

bool RemoveAttributes(const std::string& hostPath, const std::vector<Attribute>& attributes,
                      std::string& error) {
  for (const auto& [name, value] : attributes) {
    std::string key = kUserPrefix + name;
    // An attribute that is already gone counts as removed.
    if (lremovexattr(hostPath.c_str(), key.c_str()) != 0 && errno != ENODATA) {
      error = HostError(hostPath + " (" + name + ")");
      return false;
    }
  }
  return true;
}

std::string Encode(const std::vector<Attribute>& attributes) {
  // The length is given because the magic ends in a zero byte, which a plain C string would lose.
  std::string out(kMagic, sizeof kMagic);
  PutU32(out, static_cast<uint32_t>(attributes.size()));
  for (const auto& [name, value] : attributes) {
    // Lengths precede the bytes, so no separator is needed. One attribute A with value xy takes 8
    // + 4 + 4 + 1 + 4 + 2 = 23 bytes in all.
    PutU32(out, static_cast<uint32_t>(name.size()));
    out += name;
    PutU32(out, static_cast<uint32_t>(value.size()));
    out += value;
  }
  return out;
}

bool Decode(const std::string& data, std::vector<Attribute>& out, std::string& error) {
  out.clear();
  if (data.size() < sizeof kMagic || data.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0) {
    error = "not an extended attribute file";
    return false;
  }
  size_t pos = sizeof kMagic;
  uint32_t count;
  if (!GetU32(data, pos, count)) {
    error = "extended attribute file truncated";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    Attribute a;
    // An empty name is refused, since it would leave a bare "user." as the host key. Entries
    // decoded before a failure remain in out, so callers must go by the result.
    if (!GetBytes(data, pos, a.first) || !GetBytes(data, pos, a.second) || a.first.empty()) {
      error = "extended attribute file truncated or damaged";
      return false;
    }
    out.push_back(std::move(a));
  }
  // The count must account for the whole file; leftover bytes mean that it doesn't match the
  // content.
  if (pos != data.size()) {
    error = "extended attribute file has trailing data";
    return false;
  }
  return true;
}

bool SaveFile(const std::string& hostPath, const std::string& data, std::string& error) {
  // The temporary file sits beside the target because rename works only within one file system.
  // The process id keeps two processes from sharing a name.
  std::string temp = hostPath + ".part-" + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = HostError(temp);
    return false;
  }
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = HostError(temp);
      close(fd);
      unlink(temp.c_str());
      return false;
    }
    // A write may take only part of the data; the next round continues from done.
    done += static_cast<size_t>(n);
  }
  // Closing can report a delayed write error, so the rename that replaces the target happens only
  // after a successful close.
  if (close(fd) != 0 || rename(temp.c_str(), hostPath.c_str()) != 0) {
    error = HostError(hostPath);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

bool LoadFile(const std::string& hostPath, std::string& data, std::string& error) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = HostError(hostPath);
    return false;
  }
  // Cleared only after the open succeeds, so a file that can't be opened leaves data unchanged.
  data.clear();
  char buf[65536];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = HostError(hostPath);
      close(fd);
      return false;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

}  // namespace eafile
