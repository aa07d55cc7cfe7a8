// OS/2 paths ("X:\DIR\NAME", case-insensitive) to host paths and back. This
// is the only place where the two kinds of path meet.
#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "config.h"

namespace os2dos {
namespace {

std::vector<std::string> SplitOs2(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Folds "." and ".." lexically; ".." at the root stays at the root.
void Fold(std::vector<std::string>& parts) {
  std::vector<std::string> out;
  for (auto& p : parts) {
    if (p == ".") continue;
    if (p == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(p);
  }
  parts.swap(out);
}

// For a path that is its own absolute form but for a closing separator:
// "X:\" and names each within the limit, separated by single backslashes,
// none "." or "..". Nearly every path a walk or a search hands in is one:
// it is taken as it stands, without splitting and joining it. Returns its
// length without the closing separator ("X:\" keeps its own), 0 for any
// other path.
size_t PlainAbsoluteLength(std::string_view p) {
  if (p.size() < 3 || p.size() >= CCHMAXPATH || !isalpha(static_cast<unsigned char>(p[0])) ||
      p[1] != ':' || p[2] != '\\')
    return 0;
  size_t start = 3;
  for (size_t i = 3; i <= p.size(); ++i) {
    if (i < p.size() && p[i] == '/') return 0;
    if (i < p.size() && p[i] != '\\') continue;
    const size_t len = i - start;
    if (i == p.size() && len == 0) return i == 3 ? 3 : i - 1;  // "X:\" or a closing separator
    if (len == 0 || len >= CCHMAXPATHCOMP) return 0;
    if (p[start] == '.' && (len == 1 || (len == 2 && p[start + 1] == '.'))) return 0;
    start = i + 1;
  }
  return p.size();
}

}  // namespace

std::string NormalizeHostPath(std::string_view host) {
  std::string path(host);
  if (path.empty() || path[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
  }
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path + "/") {
    if (c == '/') {
      if (cur == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!cur.empty() && cur != ".") {
        parts.push_back(cur);
      }
      cur.clear();
    } else {
      cur += c;
    }
  }
  std::string out;
  for (auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

namespace {

bool IsDirectory(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Looks for an entry of dir whose name equals want without regard to case.
bool FindCaseBlind(const std::string& dir, const std::string& want, std::string& found) {
  DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = readdir(d)) {
    if (os2layer::EqualCaseBlind(e->d_name, want)) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
}

}  // namespace

APIRET Os2PathFromHostIn(const std::vector<os2layer::DriveInfo>& drives, std::string_view host,
                         std::string& os2path) {
  std::string path = NormalizeHostPath(host);
  const os2layer::DriveInfo* best = nullptr;
  for (auto& d : drives) {
    const std::string& r = d.hostRoot;
    bool holds =
        r == "/" || path == r ||
        (path.size() > r.size() && path.compare(0, r.size(), r) == 0 && path[r.size()] == '/');
    if (holds && (!best || r.size() > best->hostRoot.size())) best = &d;
  }
  if (!best) return ERROR_PATH_NOT_FOUND;
  std::string rest = best->hostRoot == "/" ? path.substr(1) : path.substr(best->hostRoot.size());
  std::string out = std::string(1, best->letter) + ":\\";
  size_t start = rest.find_first_not_of('/');
  bool first = true;
  while (start != std::string::npos && start < rest.size()) {
    size_t end = rest.find('/', start);
    std::string name = rest.substr(start, end == std::string::npos ? end : end - start);
    if (!os2layer::IsExpressibleName(name)) return ERROR_INVALID_NAME;
    if (name.size() >= CCHMAXPATHCOMP) return ERROR_FILENAME_EXCED_RANGE;
    if (!first) out += '\\';
    out += name;
    first = false;
    start = end == std::string::npos ? end : end + 1;
  }
  if (out.size() >= CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
  os2path = out;
  return NO_ERROR;
}

}  // namespace os2dos

namespace os2layer {

bool IsExpressibleName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c == '\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}

APIRET AbsoluteOs2Path(std::string_view os2path, std::string& absolute) {
  if (size_t plain = os2dos::PlainAbsoluteLength(os2path)) {
    if (!FindDrive(os2path[0])) return ERROR_INVALID_DRIVE;
    absolute.assign(os2path.substr(0, plain));
    absolute[0] = static_cast<char>(toupper(static_cast<unsigned char>(absolute[0])));
    return NO_ERROR;
  }
  char drive;
  std::string_view rest = os2path;
  if (os2path.size() >= 2 && isalpha(static_cast<unsigned char>(os2path[0])) && os2path[1] == ':') {
    drive = static_cast<char>(toupper(static_cast<unsigned char>(os2path[0])));
    rest = os2path.substr(2);
  } else {
    std::lock_guard lock(os2dos::StateMutex());
    drive = os2dos::State().currentDrive;
  }
  if (!FindDrive(drive)) return ERROR_INVALID_DRIVE;
  bool rooted = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  if (rooted && rest.size() >= 2 && (rest[1] == '\\' || rest[1] == '/') &&
      os2path.size() == rest.size())
    return ERROR_BAD_NETPATH;  // "\\server\share" names are not served
  std::vector<std::string> parts;
  if (!rooted) {
    std::lock_guard lock(os2dos::StateMutex());
    auto& dirs = os2dos::State().currentDirs;
    auto it = dirs.find(drive);
    if (it != dirs.end()) parts = os2dos::SplitOs2(it->second);
  }
  for (auto& p : os2dos::SplitOs2(rest)) parts.push_back(p);
  os2dos::Fold(parts);
  std::string out = std::string(1, drive) + ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].size() >= CCHMAXPATHCOMP) return ERROR_FILENAME_EXCED_RANGE;
    if (i) out += '\\';
    out += parts[i];
  }
  if (out.size() >= CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
  absolute = out;
  return NO_ERROR;
}

namespace {

// The host root of a drive that can be read (empty for "/").
APIRET HostRootOf(char letter, std::string& root) {
  const DriveInfo* drive = FindDrive(letter);
  if (!drive) return ERROR_INVALID_DRIVE;
  if (drive->kind == DriveKind::Unreadable) return ERROR_NOT_DOS_DISK;
  if (!drive->media) return ERROR_NOT_READY;
  os2dos::EnsurePrefixOnce();
  root = drive->hostRoot == "/" ? "" : drive->hostRoot;
  return NO_ERROR;
}

// The drive's host root (empty for "/") and the components of the path.
APIRET SplitHostPath(std::string_view os2path, std::string& root, std::vector<std::string>& parts) {
  std::string abs;
  if (APIRET rc = AbsoluteOs2Path(os2path, abs)) return rc;
  if (APIRET rc = HostRootOf(abs[0], root)) return rc;
  parts = os2dos::SplitOs2(abs.substr(3));
  return NO_ERROR;
}

std::string JoinHostPath(const std::string& root, const std::vector<std::string>& parts) {
  std::string exact = root;
  for (auto& p : parts) exact += "/" + p;
  return exact.empty() ? "/" : exact;
}

// The host path of a plain absolute OS/2 path (see PlainAbsoluteLength): the
// drive's root and the names as they stand.
APIRET PlainHostPath(std::string_view os2path, std::string& host) {
  if (APIRET rc = HostRootOf(os2path[0], host)) return rc;
  if (os2path.size() == 3) {
    if (host.empty()) host = "/";
    return NO_ERROR;
  }
  const size_t at = host.size();
  host += '/';
  host.append(os2path.substr(3));
  std::replace(host.begin() + static_cast<std::ptrdiff_t>(at), host.end(), '\\', '/');
  return NO_ERROR;
}

}  // namespace

APIRET ExactHostPathFromOs2(std::string_view os2path, std::string& host) {
  if (size_t plain = os2dos::PlainAbsoluteLength(os2path))
    return PlainHostPath(os2path.substr(0, plain), host);
  std::string root;
  std::vector<std::string> parts;
  if (APIRET rc = SplitHostPath(os2path, root, parts)) return rc;
  host = JoinHostPath(root, parts);
  return NO_ERROR;
}

APIRET HostPathFromOs2(std::string_view os2path, Lookup lookup, std::string& host) {
  // Exact case first: one lstat answers the common case. A plain path is
  // split into its names only when the lookup goes on name by name.
  const size_t plain = os2dos::PlainAbsoluteLength(os2path);
  std::string root, exact;
  std::vector<std::string> parts;
  if (plain) {
    if (APIRET rc = PlainHostPath(os2path.substr(0, plain), exact)) return rc;
  } else {
    if (APIRET rc = SplitHostPath(os2path, root, parts)) return rc;
    exact = JoinHostPath(root, parts);
  }
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0) {
    host = std::move(exact);
    return NO_ERROR;
  }
  if (plain)
    if (APIRET rc = SplitHostPath(os2path, root, parts)) return rc;
  if (parts.empty()) return ERROR_PATH_NOT_FOUND;  // the drive's root directory is missing

  std::string cur = root;
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    if (!os2dos::IsDirectory(cur.empty() ? "/" : cur)) return ERROR_PATH_NOT_FOUND;
    std::string next = cur + "/" + parts[i];
    std::string found;
    if (lstat(next.c_str(), &st) == 0) {
      cur = next;
    } else if (os2dos::FindCaseBlind(cur, parts[i], found)) {
      cur += "/" + found;
    } else if (last && lookup == Lookup::Parent) {
      cur = next;
    } else {
      return last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
  }
  host = cur;
  return NO_ERROR;
}

APIRET Os2PathFromHost(std::string_view host, std::string& os2path) {
  return os2dos::Os2PathFromHostIn(DriveTable(), host, os2path);
}

std::string ProgramHostDir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string exe(buf, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/'));
}

std::string ProgramOs2Path() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string os2;
  if (n <= 0 || Os2PathFromHost(std::string_view(buf, static_cast<size_t>(n)), os2) != NO_ERROR)
    return "";
  return os2;
}

std::string LayerProgramDir() {
  // The layer's programs are installed beside this library.
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&LayerProgramDir), &info) && info.dli_fname) {
    std::string lib = os2dos::NormalizeHostPath(info.dli_fname);
    return lib.substr(0, lib.rfind('/'));
  }
  return ProgramHostDir();
}

}  // namespace os2layer
