#include "trash.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "desktop_dirs.h"

namespace os2wp {
namespace {

// Uniquely named entries tried before giving up on a trash directory.
constexpr int kMaxNameTries = 10000;

std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Device of a path, or of its nearest existing ancestor.
bool DeviceOf(std::string path, dev_t& dev) {
  struct stat st;
  while (lstat(path.c_str(), &st) != 0) {
    if (path == "/" || path.empty()) return false;
    path = Parent(path);
  }
  dev = st.st_dev;
  return true;
}

// The top directory of the filesystem that holds path (its mount point).
std::string TopDirectory(const std::string& path, dev_t dev) {
  std::string top = path;
  while (top != "/") {
    std::string up = Parent(top);
    struct stat st;
    if (lstat(up.c_str(), &st) != 0 || st.st_dev != dev) break;
    top = up;
  }
  return top;
}

// Links are followed: a home trash may be a link to another directory (the
// top directory trashes are checked for links where they are chosen).
bool IsWritableDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         access(path.c_str(), W_OK | X_OK) == 0;
}

// files/ and info/ below a trash directory, created when missing.
int PrepareTrash(const std::string& trash) {
  for (const char* sub : {"", "/files", "/info"}) {
    std::string dir = trash + sub;
    if (!MakeDirs(dir, 0700)) return errno ? errno : EACCES;
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ENOTDIR;
    if (access(dir.c_str(), W_OK | X_OK) != 0) return errno;
  }
  return 0;
}

// Cuts a name so that it and the suffix fit a file name, at a UTF-8
// character boundary.
std::string FitName(std::string stem, const std::string& suffix) {
  constexpr size_t kLimit = NAME_MAX - 10;  // room for ".trashinfo"
  if (stem.size() + suffix.size() <= kLimit) return stem + suffix;
  size_t keep = kLimit > suffix.size() ? kLimit - suffix.size() : 1;
  while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
  return stem.substr(0, keep) + suffix;
}

// name, then name.2.ext, name.3.ext, ... (the extension stays last, so the
// trash view still shows the type).
std::string Candidate(const std::string& base, int n, bool isDir) {
  if (n == 1) return FitName(base, "");
  size_t dot = isDir ? std::string::npos : base.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return FitName(base, "." + std::to_string(n));
  return FitName(base.substr(0, dot), "." + std::to_string(n) + base.substr(dot));
}

std::string DeletionDate() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
  return buf;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Copying a tree with its modes, times and extended attributes, for a trash
// on another filesystem.

void CopyXattrs(const std::string& from, const std::string& to) {
  std::vector<char> names(65536);
  ssize_t n = llistxattr(from.c_str(), names.data(), names.size());
  for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(strlen(names.data() + i)) + 1) {
    const char* name = names.data() + i;
    std::vector<char> value(65536);
    ssize_t len = lgetxattr(from.c_str(), name, value.data(), value.size());
    if (len >= 0) lsetxattr(to.c_str(), name, value.data(), static_cast<size_t>(len), 0);
  }
}

void CopyTimes(const struct stat& st, const std::string& to) {
  timespec times[2] = {st.st_atim, st.st_mtim};
  utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

int CopyFileData(const std::string& from, const std::string& to, mode_t mode) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
  if (out < 0) {
    int err = errno;
    close(in);
    return err;
  }
  int err = 0;
  std::vector<char> buf(1 << 16);
  while (true) {
    ssize_t n = read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    if (n == 0) break;
    if (!WriteAll(out, std::string(buf.data(), static_cast<size_t>(n)))) {
      err = errno ? errno : EIO;
      break;
    }
  }
  if (close(out) != 0 && err == 0) err = errno;
  close(in);
  return err;
}

int CopyTree(const std::string& from, const std::string& to) {
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return errno;
  int err = 0;
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> target(PATH_MAX + 1);
    ssize_t n = readlink(from.c_str(), target.data(), PATH_MAX);
    if (n < 0) return errno;
    if (symlink(std::string(target.data(), static_cast<size_t>(n)).c_str(), to.c_str()) != 0)
      return errno;
  } else if (S_ISREG(st.st_mode)) {
    if ((err = CopyFileData(from, to, st.st_mode)) != 0) return err;
  } else if (S_ISDIR(st.st_mode)) {
    if (mkdir(to.c_str(), 0700) != 0) return errno;
    DIR* dir = opendir(from.c_str());
    if (!dir) return errno;
    while (dirent* e = readdir(dir)) {
      if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
      if ((err = CopyTree(from + "/" + e->d_name, to + "/" + e->d_name)) != 0) break;
    }
    closedir(dir);
    if (err) return err;
    chmod(to.c_str(), st.st_mode & 07777);
  } else {
    return ENOTSUP;  // devices, pipes and sockets do not go to the trash
  }
  CopyXattrs(from, to);
  CopyTimes(st, to);
  return 0;
}

int RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 ? 0 : errno;
  DIR* dir = opendir(path.c_str());
  if (!dir) return errno;
  int err = 0;
  while (dirent* e = readdir(dir)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    if (int e2 = RemoveTree(path + "/" + e->d_name); e2 && !err) err = e2;
  }
  closedir(dir);
  if (err) return err;
  return rmdir(path.c_str()) == 0 ? 0 : errno;
}

// ---------------------------------------------------------------------------

enum class Transfer { Rename, Copy };

// Claims a unique name in trash (its .trashinfo is created exclusively
// first, as the Trash standard asks), then moves or copies the path there.
TrashOutcome TrashInto(const std::string& trash, const std::string& hostPath,
                       const std::string& recordedPath, Transfer transfer) {
  TrashOutcome out;
  if ((out.error = PrepareTrash(trash)) != 0) return out;
  struct stat st;
  if (lstat(hostPath.c_str(), &st) != 0) {
    out.error = errno;
    return out;
  }
  std::string info = "[Trash Info]\nPath=" + EncodeTrashPath(recordedPath) +
                     "\nDeletionDate=" + DeletionDate() + "\n";
  std::string base = BaseName(hostPath);
  for (int n = 1; n <= kMaxNameTries; ++n) {
    std::string name = Candidate(base, n, S_ISDIR(st.st_mode));
    std::string infoPath = trash + "/info/" + name + ".trashinfo";
    std::string filePath = trash + "/files/" + name;
    int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      out.error = errno;
      return out;
    }
    struct stat taken;
    if (lstat(filePath.c_str(), &taken) == 0) {  // a stray entry without info
      close(fd);
      unlink(infoPath.c_str());
      continue;
    }
    bool written = WriteAll(fd, info);
    if (close(fd) != 0 || !written) {
      out.error = errno ? errno : EIO;
      unlink(infoPath.c_str());
      return out;
    }
    if (transfer == Transfer::Rename) {
      if (rename(hostPath.c_str(), filePath.c_str()) != 0) {
        out.error = errno;
        unlink(infoPath.c_str());
        return out;
      }
    } else {
      if (int err = CopyTree(hostPath, filePath); err != 0) {
        RemoveTree(filePath);
        unlink(infoPath.c_str());
        out.error = err;
        return out;
      }
      if (int err = RemoveTree(hostPath); err != 0) {
        out.error = err;  // the copy stays in the trash: nothing is lost
        out.trashedFile = filePath;
        out.infoFile = infoPath;
        return out;
      }
    }
    out.trashedFile = filePath;
    out.infoFile = infoPath;
    return out;
  }
  out.error = EEXIST;
  return out;
}

// The trash of another filesystem's top directory, when it may be used.
std::string TopdirTrash(const std::string& top) {
  std::string uid = std::to_string(getuid());
  std::string shared = (top == "/" ? "" : top) + "/.Trash";
  struct stat st;
  // A shared .Trash counts only as a real sticky directory (never a link).
  if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    std::string mine = shared + "/" + uid;
    if (PrepareTrash(mine) == 0) return mine;
  }
  std::string own = (top == "/" ? "" : top) + "/.Trash-" + uid;
  if (lstat(own.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
  } else if (mkdir(own.c_str(), 0700) != 0) {
    return {};
  }
  return PrepareTrash(own) == 0 ? own : std::string();
}

bool IsSameOrAncestor(const std::string& ancestor, const std::string& path) {
  if (ancestor == "/") return true;
  return path == ancestor ||
         (path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 &&
          path[ancestor.size()] == '/');
}

}  // namespace

std::string HomeTrashDir() { return DataHome() + "/Trash"; }

bool HomeTrashUsable() {
  std::string trash = HomeTrashDir();
  struct stat st;
  if (stat(trash.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode) || !IsWritableDir(trash)) return false;
    for (const char* sub : {"/files", "/info"}) {
      std::string dir = trash + sub;
      if (stat(dir.c_str(), &st) == 0 && !IsWritableDir(dir)) return false;
    }
    return true;
  }
  // Not there yet: usable when its nearest existing ancestor is writable.
  std::string up = trash;
  do {
    up = Parent(up);
  } while (up != "/" && lstat(up.c_str(), &st) != 0);
  return IsWritableDir(up);
}

TrashOutcome MoveToTrash(const std::string& hostPath) {
  TrashOutcome out;
  if (hostPath.empty() || hostPath[0] != '/') {
    out.error = EINVAL;
    return out;
  }
  std::string path = hostPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    out.error = errno;
    return out;
  }
  std::string home = HomeTrashDir();
  // The trash itself, or a directory that holds it, cannot go into it.
  if (path == "/" || IsSameOrAncestor(path, home)) {
    out.error = EINVAL;
    return out;
  }
  dev_t homeDev = 0;
  bool homeKnown = DeviceOf(DataHome(), homeDev);
  if (homeKnown && st.st_dev == homeDev) {
    out = TrashInto(home, path, path, Transfer::Rename);
    // Same device but another mount of it (a bind mount): copy instead.
    if (out.error == EXDEV) out = TrashInto(home, path, path, Transfer::Copy);
    return out;
  }
  std::string top = TopDirectory(path, st.st_dev);
  if (top == path) {  // a mount point cannot be moved
    out.error = EBUSY;
    return out;
  }
  if (std::string trash = TopdirTrash(top); !trash.empty()) {
    std::string relative = path.substr(top == "/" ? 1 : top.size() + 1);
    out = TrashInto(trash, path, relative, Transfer::Rename);
    if (out.error != EXDEV) return out;
  }
  return TrashInto(home, path, path, Transfer::Copy);
}

std::string EncodeTrashPath(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                strchr("/-_.~!*'()", c) != nullptr;
    if (keep && c != 0) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string DecodeTrashPath(const std::string& encoded) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size() && hex(encoded[i + 1]) >= 0 &&
        hex(encoded[i + 2]) >= 0) {
      out += static_cast<char>(hex(encoded[i + 1]) * 16 + hex(encoded[i + 2]));
      i += 2;
    } else {
      out += encoded[i];
    }
  }
  return out;
}

}  // namespace os2wp
