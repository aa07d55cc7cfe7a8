// The per-process temporary directory: choosing DvxfndTmp, the lock that
// tells a live instance from a dead one, recovery of dead ones.
#include "search/instance_tempdir.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "settings/settings_store.h"

namespace {

constexpr ULONG kAllEntries = FILE_ARCHIVED | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY;
constexpr PCSZ kLockSuffix = ".LCK";

std::string OwnDir;
HFILE OwnLock = 0;
bool Claimed = false;

struct FoundEntry {
  std::string name;
  bool directory;
  ULONG attributes;
};

std::vector<FoundEntry> ListDirectory(const std::string& dir, PCSZ pattern) {
  std::vector<FoundEntry> entries;
  const std::string spec = dir + "\\" + pattern;
  HDIR hdir = HDIR_CREATE;
  FILEFINDBUF3 found{};
  ULONG count = 1;
  APIRET rc = DosFindFirst(spec.c_str(), &hdir, kAllEntries | FILE_DIRECTORY, &found, sizeof found,
                           &count, FIL_STANDARD);
  while (rc == NO_ERROR) {
    if (std::strcmp(found.achName, ".") != 0 && std::strcmp(found.achName, "..") != 0)
      entries.push_back({found.achName, (found.attrFile & FILE_DIRECTORY) != 0, found.attrFile});
    count = 1;
    rc = DosFindNext(hdir, &found, sizeof found, &count);
  }
  if (hdir != HDIR_CREATE) DosFindClose(hdir);
  return entries;
}

bool HoldsMarker(const std::string& dir) {
  for (const FoundEntry& e : ListDirectory(dir, "*")) {
    if (e.directory ? HoldsMarker(dir + "\\" + e.name) : e.name == kZipMarkerName) return true;
  }
  return false;
}

bool DeleteBelow(const std::string& dir) {
  bool all = true;
  for (const FoundEntry& e : ListDirectory(dir, "*")) {
    const std::string path = dir + "\\" + e.name;
    if (e.directory) {
      all = DeleteBelow(path) && all;
      all = DosDeleteDir(path.c_str()) == NO_ERROR && all;
      continue;
    }
    all = DeleteTempFile(path.c_str(), e.attributes) == NO_ERROR && all;
  }
  return all;
}

// Opens (creating it when missing) the lock of an instance directory so that
// no other open can share it. ERROR_SHARING_VIOLATION: a live instance has it.
APIRET OpenLock(const std::string& lockPath, HFILE* hf) {
  ULONG action = 0;
  return DosOpen(lockPath.c_str(), hf, &action, 0, FILE_NORMAL,
                 OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                 OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE | OPEN_FLAGS_NOINHERIT, nullptr);
}

// A directory of a program that no longer runs: recovered, removed, and its
// lock file with it. The lock is held meanwhile, so that a program starting
// at the same time leaves it to us.
void RecoverStale(const std::string& base, const std::string& name, StaleTempDirRecovery recover,
                  const std::string& ownName) {
  const std::string dir = base + "\\" + name;
  const std::string lock = dir + kLockSuffix;
  HFILE hf = 0;
  if (OpenLock(lock, &hf) != NO_ERROR) return;  // live, or not ours to judge
  bool gone = false;
  FILESTATUS3 fs{};
  if (DosQueryPathInfo(dir.c_str(), FIL_STANDARD, &fs, sizeof fs) != NO_ERROR) {
    gone = true;  // its program removed it meanwhile: only the lock taken here is left
  } else if (recover ? recover(dir.c_str()) : !HoldsMarker(dir)) {
    gone = RemoveTempTree(dir.c_str());
  }
  DosClose(hf);
  // The own name's lock file is taken again at once; another one goes with
  // its directory.
  if (gone && name != ownName) DosForceDelete(lock.c_str());
}

bool IsInstanceName(const std::string& name) {
  if (name.size() < 2 || (name[0] != 'I' && name[0] != 'i')) return false;
  return name.find_first_not_of("0123456789", 1) == std::string::npos;
}

// The instance name of a lock file "I<pid>.LCK"; empty for another name.
std::string LockStem(const std::string& name) {
  const size_t n = std::strlen(kLockSuffix);
  if (name.size() <= n) return {};
  for (size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kLockSuffix[i]) return {};
  }
  return name.substr(0, name.size() - n);
}

// DvxfndTmp beside the program, or below %TMP% when that cannot be written.
// Empty when neither can be made.
std::string ChooseBase(const std::string& ownName) {
  std::vector<std::string> candidates;
  candidates.push_back(std::string(ProgramLocationPath) + kTempDirName);
  PCSZ tmp = nullptr;
  if (DosScanEnv("TMP", &tmp) == NO_ERROR && tmp[0] != '\0') {
    std::string dir = tmp;
    if (dir.back() != '\\') dir += '\\';
    candidates.push_back(dir + kTempDirName);
  }
  for (const std::string& base : candidates) {
    if (base.size() + 16 >= CCHMAXPATH) continue;  // room for "\I<pid>.LCK"
    DosCreateDir(base.c_str(), nullptr);           // fails harmlessly when it exists
    // Writable only when a file can be made in it.
    const std::string probe = base + "\\" + ownName + ".PRB";
    HFILE hf = 0;
    ULONG action = 0;
    if (DosOpen(probe.c_str(), &hf, &action, 0, FILE_NORMAL,
                OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT,
                nullptr) != NO_ERROR)
      continue;
    DosClose(hf);
    DosDelete(probe.c_str());
    return base;
  }
  return candidates.front();
}

}  // namespace

APIRET ClaimInstanceTempDir(StaleTempDirRecovery recover) {
  if (Claimed) return NO_ERROR;
  PTIB tib = nullptr;
  PPIB pib = nullptr;
  DosGetInfoBlocks(&tib, &pib);
  const std::string ownName = "I" + std::to_string(pib ? pib->pib_ulpid : 0);
  const std::string base = ChooseBase(ownName);
  OwnDir = base + "\\" + ownName;
  if (OwnDir.size() >= CCHMAXPATH) {
    OwnDir.clear();
    return ERROR_FILENAME_EXCED_RANGE;
  }
  const std::vector<FoundEntry> entries = ListDirectory(base, "I*");
  std::set<std::string> dirs;
  for (const FoundEntry& e : entries)
    if (e.directory && IsInstanceName(e.name)) {
      dirs.insert(e.name);
      RecoverStale(base, e.name, recover, ownName);
    }
  // A lock file alone is what a program killed before it made its
  // directory, or after it removed it, leaves behind.
  for (const FoundEntry& e : entries) {
    const std::string stem = LockStem(e.name);
    if (!e.directory && IsInstanceName(stem) && !dirs.count(stem))
      RecoverStale(base, stem, recover, ownName);
  }

  APIRET rc = OpenLock(OwnDir + kLockSuffix, &OwnLock);
  if (rc != NO_ERROR) return rc;
  rc = DosCreateDir(OwnDir.c_str(), nullptr);
  if (rc != NO_ERROR) {
    FILESTATUS3 info{};
    // A directory left by an earlier process of the same id that could not
    // be recovered is used as it is.
    if (DosQueryPathInfo(OwnDir.c_str(), FIL_STANDARD, &info, sizeof info) != NO_ERROR ||
        !(info.attrFile & FILE_DIRECTORY))
      return rc;
  }
  Claimed = true;
  return NO_ERROR;
}

PCSZ InstanceTempDir() { return OwnDir.c_str(); }

void ReleaseInstanceTempDir() {
  if (!Claimed) return;
  bool gone = RemoveTempTree(OwnDir.c_str());
  DosClose(OwnLock);
  OwnLock = 0;
  if (gone) DosForceDelete((OwnDir + kLockSuffix).c_str());
  Claimed = false;
}

APIRET DeleteTempFile(PCSZ pszPath, ULONG attrFile) {
  if (attrFile & FILE_READONLY) {
    FILESTATUS3 info{};
    if (DosQueryPathInfo(pszPath, FIL_STANDARD, &info, sizeof info) == NO_ERROR) {
      info.attrFile &= ~static_cast<ULONG>(FILE_READONLY);
      DosSetPathInfo(pszPath, FIL_STANDARD, &info, sizeof info, 0);
    }
  }
  return DosForceDelete(pszPath);
}

BOOL RemoveTempTree(PCSZ pszDir) {
  const std::string dir = pszDir;
  if (dir.empty() || HoldsMarker(dir)) return FALSE;
  DeleteBelow(dir);
  return DosDeleteDir(dir.c_str()) == NO_ERROR;
}
