// The CD-ROM driver "CD-ROM2$" tells how many CD-ROM drives there are and
// which letter the first one has; the drives follow each other.
#include "drives/drives.h"

namespace {

struct CdromLetters {
  USHORT count;
  USHORT first;  // 0 = A:
};

// False when the driver is missing or does not answer.
bool QueryCdromLetters(CdromLetters& letters) {
  HFILE hf = 0;
  ULONG action = 0;
  if (DosOpen("CD-ROM2$", &hf, &action, 0, FILE_NORMAL,
              OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY,
              nullptr) != NO_ERROR)
    return false;
  letters = {};
  ULONG dataLen = sizeof letters;
  APIRET rc = DosDevIOCtl(hf, IOCTL_CDROMDISK2, CDROMDISK2_DRIVELETTERS, nullptr, 0, nullptr,
                          &letters, sizeof letters, &dataLen);
  DosClose(hf);
  return rc == NO_ERROR;
}

}  // namespace

ULONG GetCDROMDrives() {
  CdromLetters letters{};
  return QueryCdromLetters(letters) ? letters.count : 0;
}

CHAR FirstCDROMDrive() {
  CdromLetters letters{};
  // A first drive beyond Z: has no letter; the caller ignores it.
  if (!QueryCdromLetters(letters) || letters.first >= kDriveCount) return 0;
  return static_cast<CHAR>('A' + letters.first);
}
