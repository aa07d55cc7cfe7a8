// The drive table: letters mapped to host directories with their kind, read
// from DELVIX_DRIVES or from the prefix's table plus the mounted file systems.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "config.h"

namespace os2dos {
namespace {

// One line of /proc/self/mountinfo. mountPoint is unescaped, so it can be compared with host paths
// and passed to stat; source stays as the kernel writes it.
struct MountEntry {
  std::string mountPoint;
  std::string fsType;
  std::string source;
};

// Mount points in /proc/self/mountinfo escape blanks and a few more bytes as
// backslash and three octal digits.
std::string UnescapeMount(const std::string& s) {
  // A blank arrives as \040: 0 * 64 + 4 * 8 + 0 = 32. A backslash without three digits after it is
  // copied as it stands.
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && isdigit(static_cast<unsigned char>(s[i + 1])) &&
        isdigit(static_cast<unsigned char>(s[i + 2])) &&
        isdigit(static_cast<unsigned char>(s[i + 3]))) {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      // Skips the three digits; the loop's own increment steps over the backslash.
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Returns the mounts in the kernel's order, which decides the letters DefaultDriveTable gives out.
// If the file cannot be opened the list is empty.
std::vector<MountEntry> ReadMounts() {
  std::vector<MountEntry> mounts;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, devno, root, point, field;
    fields >> id >> parent >> devno >> root >> point;
    // The number of optional fields before the lone "-" varies from line to line, so they are read
    // until that mark; type and source come right after it.
    while (fields >> field && field != "-") {
    }
    MountEntry m;
    m.mountPoint = UnescapeMount(point);
    fields >> m.fsType >> m.source;
    mounts.push_back(m);
  }
  return mounts;
}

// Decides which mounts get no drive letter of their own: by type first, then by place. tmpfs,
// overlay and squashfs count here too, although they hold ordinary files.
bool IsPseudoFs(const MountEntry& m) {
  static const char* pseudo[] = {
      "proc",   "sysfs",       "devtmpfs", "devpts",   "cgroup",     "cgroup2",  "securityfs",
      "pstore", "debugfs",     "tracefs",  "mqueue",   "hugetlbfs",  "configfs", "fusectl",
      "bpf",    "binfmt_misc", "autofs",   "efivarfs", "rpc_pipefs", "nsfs",     "tmpfs",
      "ramfs",  "overlay",     "squashfs", "selinuxfs"};
  for (const char* p : pseudo)
    if (m.fsType == p) return true;
  // The slash is added before the prefix test so that /dev covers /dev/shm but not a directory
  // such as /devices.
  for (const char* dir : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot/efi"})
    if (m.mountPoint == dir || m.mountPoint.rfind(std::string(dir) + "/", 0) == 0) return true;
  return false;
}

// The type decides first; the device is looked at only when the type says neither network nor
// CD-ROM. Whatever stays undecided is Local.
os2layer::DriveKind KindOfFsType(const std::string& type, const std::string& source) {
  if (IsNetworkFsType(type)) return os2layer::DriveKind::Network;
  if (type == "iso9660" || type == "udf") return os2layer::DriveKind::CdRom;
  // /sys/block/<disk>/removable says whether the medium can be taken out.
  if (source.rfind("/dev/", 0) == 0) {
    std::string dev = source.substr(5);
    if (dev.rfind("sr", 0) == 0) return os2layer::DriveKind::CdRom;
    // /sys/block lists whole disks, so the partition number comes off: sdb1 becomes sdb, and
    // nvme0n1p2 becomes nvme0n1p and then, without the p, nvme0n1.
    std::string disk = dev;
    while (!disk.empty() && isdigit(static_cast<unsigned char>(disk.back()))) disk.pop_back();
    if (disk.size() > 1 && disk.back() == 'p' && dev.rfind("nvme", 0) == 0) disk.pop_back();
    std::ifstream rem("/sys/block/" + disk + "/removable");
    int removable = 0;
    // A file that is missing or cannot be read leaves the drive Local.
    if (rem >> removable && removable == 1) return os2layer::DriveKind::Removable;
  }
  return os2layer::DriveKind::Local;
}

// Makes a directory absolute and drops trailing slashes, because host roots are later compared as
// plain strings with "/" and with mount points. "/" itself keeps its slash.
std::string TrimmedHostDir(std::string dir) {
  if (!dir.empty() && dir[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) dir = std::string(cwd) + "/" + dir;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// kind is written only on a match, so a failed call leaves the drive's default in place and
// ParseEntry goes on to report the option as unknown.
bool ParseKind(const std::string& v, os2layer::DriveKind& kind) {
  using K = os2layer::DriveKind;
  static const std::pair<const char*, K> kinds[] = {
      {"local", K::Local},          {"network", K::Network},
      {"removable", K::Removable},  {"fixedremovable", K::FixedRemovable},
      {"cdrom", K::CdRom},          {"diskette", K::Diskette},
      {"unreadable", K::Unreadable}};
  for (auto& [name, k] : kinds)
    if (v == name) {
      kind = k;
      return true;
    }
  return false;
}

// Entries of the drive table list separated by ';' or line ends; '#' starts
// a comment line in the table file.
bool ParseEntry(std::string entry, std::vector<os2layer::DriveInfo>& drives, std::string& error) {
  while (!entry.empty() && isspace(static_cast<unsigned char>(entry.back()))) entry.pop_back();
  size_t start = entry.find_first_not_of(" \t");
  // Blank lines and comments succeed without adding a drive.
  if (start == std::string::npos || entry[start] == '#') return true;
  entry = entry.substr(start);
  // The shortest entry is a letter, '=' and one character, as in D=/.
  if (entry.size() < 3 || !isalpha(static_cast<unsigned char>(entry[0])) || entry[1] != '=') {
    error = "entry '" + entry + "' does not start with a drive letter and '='";
    return false;
  }
  os2layer::DriveInfo d;
  d.letter = static_cast<char>(toupper(static_cast<unsigned char>(entry[0])));
  std::vector<std::string> parts;
  std::stringstream ss(entry.substr(2));
  // Commas separate the options, so a host directory cannot contain one. C=/os2,boot,label=SYSTEM
  // gives the parts /os2, boot and label=SYSTEM.
  for (std::string part; std::getline(ss, part, ',');) parts.push_back(part);
  if (parts.empty() || parts[0].empty()) {
    error = "drive " + std::string(1, d.letter) + ": has no host directory";
    return false;
  }
  d.hostRoot = TrimmedHostDir(parts[0]);
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string& opt = parts[i];
    size_t eq = opt.find('=');
    std::string key = opt.substr(0, eq), value = eq == std::string::npos ? "" : opt.substr(eq + 1);
    // boot is a bare word; boot=1 falls through to the unknown option error.
    if (key == "boot" && eq == std::string::npos) {
      d.boot = true;
    } else if (key == "type" && ParseKind(value, d.kind)) {
    } else if (key == "media" && (value == "0" || value == "1")) {
      d.media = value == "1";
    } else if (key == "label") {
      d.label = value;
    } else {
      error = "drive " + std::string(1, d.letter) + ": unknown option '" + opt + "'";
      return false;
    }
  }
  // The drive is added only after every check has passed, so a rejected entry leaves drives
  // unchanged and the first use of a letter wins.
  for (auto& other : drives)
    if (other.letter == d.letter) {
      error = "drive " + std::string(1, d.letter) + ": given twice";
      return false;
    }
  drives.push_back(d);
  return true;
}

void SortByLetter(std::vector<os2layer::DriveInfo>& drives) {
  std::sort(drives.begin(), drives.end(),
            [](const auto& a, const auto& b) { return a.letter < b.letter; });
}

bool HasLetter(const std::vector<os2layer::DriveInfo>& drives, char letter) {
  for (auto& d : drives)
    if (d.letter == letter) return true;
  return false;
}

// Searches down from Z, so that a root drive added by BuildState stays away from the low letters.
// Returns 0 when C to Z are all taken; A and B are never given out.
char LastFreeLetter(const std::vector<os2layer::DriveInfo>& drives) {
  for (char l = 'Z'; l >= 'C'; --l)
    if (!HasLetter(drives, l)) return l;
  return 0;
}

// Searches up from C for mounted file systems, with 0 again meaning that no letter is left.
char NextFreeLetter(const std::vector<os2layer::DriveInfo>& drives) {
  for (char l = 'C'; l <= 'Z'; ++l)
    if (!HasLetter(drives, l)) return l;
  return 0;
}

void Warn(const std::string& text) {
  if (!getenv("DELVIX_QUIET")) std::cerr << text << '\n';
}

// Fills in the file system type of each drive and, for the boot flag, makes
// sure exactly one drive is the boot drive.
void Complete(std::vector<os2layer::DriveInfo>& drives, char& boot) {
  for (auto& d : drives) d.fsType = FileSystemTypeOf(d.hostRoot);
  // C is the boot letter when no entry carries the flag. With several flagged drives the first in
  // the list wins, which is the lowest letter because BuildState sorts beforehand.
  boot = 'C';
  for (auto& d : drives)
    if (d.boot) {
      boot = d.letter;
      break;
    }
  for (auto& d : drives) d.boot = d.letter == boot;
}

// Translates the host's working directory into drive and directory: D:\home\me gives drive D and
// home\me, without the first three characters. When that fails, the process starts on the boot
// drive with no directory recorded.
void ComputeCurrentDrive(SystemState& s) {
  char cwd[PATH_MAX];
  s.currentDrive = s.bootDrive;
  s.currentDirs.clear();
  if (!getcwd(cwd, sizeof cwd)) return;
  std::string here = cwd, os2;
  // Works on s.drives and must not go through State(): on the first call State() is still being
  // initialized by BuildState, and entering it again would be undefined.
  if (Os2PathFromHostIn(s.drives, here, os2) == NO_ERROR && os2.size() >= 3) {
    s.currentDrive = os2[0];
    s.currentDirs[os2[0]] = os2.substr(3);
  }
}

// Builds a complete state from the environment without touching the shared one. The order matters:
// the table is finished and sorted first, then Complete picks the boot drive, then
// ComputeCurrentDrive falls back on it.
SystemState BuildState() {
  SystemState s;
  const char* prefix = getenv("DELVIX_PREFIX");
  // An empty variable counts as not set, here and for the other variables below.
  if (prefix && *prefix) {
    s.prefix = TrimmedHostDir(prefix);
  } else {
    const char* data = getenv("XDG_DATA_HOME");
    const char* home = getenv("HOME");
    s.prefix = data && *data ? std::string(data) + "/delvix"
                             : std::string(home && *home ? home : "/tmp") + "/.local/share/delvix";
  }
  // DELVIX_DRIVES replaces the whole default table, so neither the prefix's drives file nor the
  // mounted file systems are consulted. Entries that parse are kept even when others are reported.
  const char* spec = getenv("DELVIX_DRIVES");
  if (spec && *spec) {
    std::string error;
    if (!os2layer::ParseDriveSpec(spec, s.drives, error)) Warn("DELVIX_DRIVES: " + error);
  } else {
    s.drives = DefaultDriveTable(s.prefix);
  }
  bool hasRoot = false;
  for (auto& d : s.drives) hasRoot |= d.hostRoot == "/";
  if (!hasRoot) {
    // Every host path must stay expressible, the program's own among them.
    os2layer::DriveInfo root;
    // With all letters from C to Z in use the result is 0 and no root drive is added.
    root.letter = LastFreeLetter(s.drives);
    root.hostRoot = "/";
    if (root.letter) s.drives.push_back(root);
  }
  SortByLetter(s.drives);
  Complete(s.drives, s.bootDrive);
  ComputeCurrentDrive(s);
  return s;
}

}  // namespace

bool IsNetworkFsType(const std::string& type) {
  static const char* network[] = {"nfs",   "nfs4",           "cifs",  "smb3",      "smbfs",
                                  "9p",    "ceph",           "afs",   "glusterfs", "fuse.sshfs",
                                  "sshfs", "fuse.glusterfs", "ncpfs", "davfs",     "fuse.rclone"};
  for (const char* n : network)
    if (type == n) return true;
  return false;
}

std::string FileSystemTypeOf(const std::string& hostPath) {
  // The mounts are read on the first call and reused for later ones.
  static const std::vector<MountEntry> mounts = ReadMounts();
  std::string best, type;
  for (auto& m : mounts) {
    const std::string& p = m.mountPoint;
    // The character after the mount point must be a slash, so /home holds /home/me but not /home2.
    // "/" is tested apart because it already ends in one.
    bool holds = hostPath == p || p == "/" ||
                 (hostPath.size() > p.size() && hostPath.compare(0, p.size(), p) == 0 &&
                  hostPath[p.size()] == '/');
    // The longest mount point wins: for /home/me, /home beats "/". With equal length the later
    // line wins, as a later mount on the same directory covers the earlier one.
    if (holds && p.size() >= best.size()) {
      best = p;
      type = m.fsType;
    }
  }
  return type;
}

std::vector<os2layer::DriveInfo> DefaultDriveTable(const std::string& prefix) {
  std::vector<os2layer::DriveInfo> drives;
  std::ifstream in(prefix + "/drives");
  // Until the prefix exists its table is the one it will be created with.
  std::istringstream builtin("C={prefix}/drive_c,boot,label=SYSTEM\nD=/\n");
  // Both streams are read through the same loop; the built-in text is used whenever the drives
  // file cannot be opened.
  std::istream& table = in ? static_cast<std::istream&>(in) : builtin;
  std::string line, error;
  while (std::getline(table, line)) {
    // 8 is the length of "{prefix}". The replacement comes before ParseEntry, which needs a
    // finished host directory.
    for (size_t at; (at = line.find("{prefix}")) != std::string::npos;) line.replace(at, 8, prefix);
    if (!ParseEntry(line, drives, error)) Warn(prefix + "/drives: " + error);
  }
  // Mounts come after the table's own entries and take only letters those left free. With just C
  // and D in the table, the first further mount becomes E.
  for (auto& m : ReadMounts()) {
    if (m.mountPoint == "/" || IsPseudoFs(m)) continue;
    struct stat st;
    if (stat(m.mountPoint.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    bool known = false;
    // A directory the table already maps does not get a second letter.
    for (auto& d : drives) known |= d.hostRoot == m.mountPoint;
    char letter = NextFreeLetter(drives);
    if (known || !letter) continue;
    os2layer::DriveInfo d;
    d.letter = letter;
    d.hostRoot = m.mountPoint;
    d.kind = KindOfFsType(m.fsType, m.source);
    drives.push_back(d);
  }
  return drives;
}

std::atomic<bool> g_prefixReady{false};

void EnsurePrefixOnce() {
  // exchange returns the old value, so only the first caller after the start or a reload runs
  // EnsurePrefix.
  if (!g_prefixReady.exchange(true)) EnsurePrefix(State().prefix);
}

// Built on first use; the language guarantees that threads arriving together see one
// initialization. Code that reads or changes the current drive or directories holds StateMutex()
// meanwhile.
SystemState& State() {
  static SystemState state = BuildState();
  return state;
}

std::mutex& StateMutex() {
  static std::mutex m;
  return m;
}

}  // namespace os2dos

namespace os2layer {

// Goes on after a bad entry and reports only the first error. C=/a;C=/b;D=/ yields C and D,
// returns false and says that C is given twice.
bool ParseDriveSpec(std::string_view spec, std::vector<DriveInfo>& drives, std::string& error) {
  bool ok = true;
  std::stringstream ss{std::string(spec)};
  for (std::string entry; std::getline(ss, entry, ';');) {
    std::string e;
    if (!os2dos::ParseEntry(entry, drives, e)) {
      if (ok) error = e;
      ok = false;
    }
  }
  return ok;
}

void ReloadConfiguration() {
  // Built before the lock is taken, so the mutex is not held while files are read.
  os2dos::SystemState fresh = os2dos::BuildState();
  std::lock_guard lock(os2dos::StateMutex());
  os2dos::State() = std::move(fresh);
  // The new state may name another prefix, so the next PrefixDir call must run EnsurePrefix again.
  os2dos::g_prefixReady = false;
}

std::string PrefixDir() {
  os2dos::EnsurePrefixOnce();
  return os2dos::State().prefix;
}

// The reference leads into the shared state; elements and pointers obtained from it do not survive
// ReloadConfiguration, which replaces the vector.
const std::vector<DriveInfo>& DriveTable() { return os2dos::State().drives; }

// Accepts either case and returns null for a letter without a drive. It must not lock
// StateMutex(): DosQueryCurrentDir calls it with that mutex held, and std::mutex cannot be locked
// twice by one thread.
const DriveInfo* FindDrive(char letter) {
  letter = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
  for (auto& d : os2dos::State().drives)
    if (d.letter == letter) return &d;
  return nullptr;
}

char BootDrive() { return os2dos::State().bootDrive; }

}  // namespace os2layer
