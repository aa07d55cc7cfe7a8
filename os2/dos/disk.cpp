// Current drive and current directory per drive, as the process sees them.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config.h"

namespace {

// The host process follows the current directory of the current drive, so
// that programs started from here begin where the program stands.
void FollowOnHost() {
  std::string os2;
  {
    std::lock_guard lock(os2dos::StateMutex());
    auto& s = os2dos::State();
    os2 = std::string(1, s.currentDrive) + ":\\" + s.currentDirs[s.currentDrive];
  }
  std::string host;
  if (os2layer::HostPathFromOs2(os2, os2layer::Lookup::Existing, host) == NO_ERROR)
    (void)!chdir(host.c_str());
}

}  // namespace

extern "C" {

APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical) {
  os2layer::CheckPoint();
  if (!pdisknum || !plogical) return ERROR_INVALID_PARAMETER;
  ULONG map = 0;
  for (auto& d : os2layer::DriveTable()) map |= 1u << (d.letter - 'A');
  std::lock_guard lock(os2dos::StateMutex());
  *pdisknum = static_cast<ULONG>(os2dos::State().currentDrive - 'A' + 1);
  *plogical = map;
  return NO_ERROR;
}

APIRET DosSetDefaultDisk(ULONG disknum) {
  os2layer::CheckPoint();
  if (disknum < 1 || disknum > 26) return ERROR_INVALID_DRIVE;
  char letter = static_cast<char>('A' + disknum - 1);
  if (!os2layer::FindDrive(letter)) return ERROR_INVALID_DRIVE;
  {
    std::lock_guard lock(os2dos::StateMutex());
    os2dos::State().currentDrive = letter;
  }
  FollowOnHost();
  return NO_ERROR;
}

// The current directory of a drive without drive and leading backslash;
// disknum 0 is the current drive.
APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf) {
  os2layer::CheckPoint();
  if (!pcbBuf) return ERROR_INVALID_PARAMETER;
  std::string dir;
  {
    std::lock_guard lock(os2dos::StateMutex());
    char letter =
        disknum == 0 ? os2dos::State().currentDrive : static_cast<char>('A' + disknum - 1);
    if (disknum > 26 || !os2layer::FindDrive(letter)) return ERROR_INVALID_DRIVE;
    dir = os2dos::State().currentDirs[letter];
  }
  if (!pBuf || *pcbBuf < dir.size() + 1) {
    *pcbBuf = static_cast<ULONG>(dir.size() + 1);
    return ERROR_BUFFER_OVERFLOW;
  }
  std::memcpy(pBuf, dir.c_str(), dir.size() + 1);
  *pcbBuf = static_cast<ULONG>(dir.size() + 1);
  return NO_ERROR;
}

// Sets the current directory of the drive the path names (the current drive
// when it names none); the current drive itself does not change.
APIRET DosSetCurrentDir(PCSZ pszDir) {
  os2layer::CheckPoint();
  if (!pszDir || !*pszDir) return ERROR_INVALID_PARAMETER;
  std::string abs, host;
  if (APIRET rc = os2layer::AbsoluteOs2Path(pszDir, abs)) return rc;
  if (APIRET rc = os2layer::HostPathFromOs2(abs, os2layer::Lookup::Existing, host))
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  if (access(host.c_str(), X_OK) != 0) return os2layer::ApiRetFromErrno(errno);
  std::string real;
  // Keep the name as the file system spells it.
  if (os2layer::Os2PathFromHost(host, real) != NO_ERROR) real = abs;
  {
    std::lock_guard lock(os2dos::StateMutex());
    os2dos::State().currentDirs[abs[0]] =
        real.size() > 3 && real[0] == abs[0] ? real.substr(3) : abs.substr(3);
  }
  FollowOnHost();
  return NO_ERROR;
}

APIRET DosQueryHostPath(PCSZ pszOs2Path, PSZ pszHostPath, ULONG cbHostPath) {
  os2layer::CheckPoint();
  if (!pszOs2Path || !pszHostPath || cbHostPath == 0) return ERROR_INVALID_PARAMETER;
  std::string host;
  if (APIRET rc = os2layer::HostPathFromOs2(pszOs2Path, os2layer::Lookup::Existing, host))
    return rc;
  if (host.size() >= cbHostPath) return ERROR_BUFFER_OVERFLOW;
  std::memcpy(pszHostPath, host.c_str(), host.size() + 1);
  return NO_ERROR;
}

APIRET DosQueryOs2Path(PCSZ pszHostPath, PSZ pszOs2Path, ULONG cbOs2Path) {
  os2layer::CheckPoint();
  if (!pszHostPath || !pszOs2Path || cbOs2Path == 0) return ERROR_INVALID_PARAMETER;
  std::string os2;
  if (APIRET rc = os2layer::Os2PathFromHost(pszHostPath, os2)) return rc;
  if (os2.size() >= cbOs2Path) return ERROR_BUFFER_OVERFLOW;
  std::memcpy(pszOs2Path, os2.c_str(), os2.size() + 1);
  return NO_ERROR;
}

}  // extern "C"
