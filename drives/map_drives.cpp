// MapDrives and MapDrivesToTypes: the two drive tables built from the probes.
#include "drives/drives.h"
#include "settings/settings_store.h"

namespace {

constexpr ULONG kDriveA = 0;
constexpr ULONG kDriveB = 1;
constexpr ULONG kDriveC = 2;

CHAR DriveLetter(ULONG iDrive) { return static_cast<CHAR>('A' + iDrive); }

// Drops diskette entries the system does not declare: 0 drives clear A: and
// B:, one drive clears B:.
void DropMissingDiskettes() {
  ULONG diskettes = 0;  // the answer may be narrower than a ULONG; the rest stays zero
  if (DosDevConfig(&diskettes, DEVINFO_FLOPPY) != NO_ERROR) return;
  if (diskettes == 0) Drives[kDriveA] = 0;
  if (diskettes <= 1) Drives[kDriveB] = 0;
}

void MarkCdromDrives() {
  ULONG count = GetCDROMDrives();
  if (count == 0) return;
  CHAR first = FirstCDROMDrive();
  if (first < 'A' || first > 'Z') return;
  for (ULONG i = static_cast<ULONG>(first - 'A'); i < kDriveCount && count > 0; ++i, --count)
    Drives[i] = DRIVE_CDROM_ENTRY;
}

}  // namespace

void MapDrives() {
  ULONG current = 0;
  ULONG logical = 0;
  if (DosQueryCurrentDisk(&current, &logical) != NO_ERROR) {
    current = 0;
    logical = 0;
  }

  for (ULONG i = 0; i < kDriveCount; ++i) {
    Drives[i] = 0;
    if (!(logical & (1UL << i))) continue;
    Drives[i] = DRIVE_PRESENT;
    if (i >= kDriveC && IsLanDrive(DriveLetter(i))) Drives[i] |= DRIVE_NETWORK;
    if (IsRemoveableMedia(i) && !(Drives[i] & DRIVE_NETWORK)) Drives[i] |= DRIVE_REMOVABLE;
    if (IsRemoveableDevice(i) != 0)
      Drives[i] |= i < kDriveC ? DRIVE_REMOVABLE : DRIVE_REMOVABLE_HARD;
  }
  if (current >= 1 && current <= kDriveCount) Drives[current - 1] |= DRIVE_CURRENT;

  DropMissingDiskettes();
  MarkCdromDrives();

  for (ULONG i = 0; i < kDriveCount; ++i) {
    if (Drives[i] == 0) continue;
    if (i <= kDriveB && DriveMap[kDriveMapProbeFloppy] == 0) continue;
    if (CheckOS2FS(DriveLetter(i)) == 0) Drives[i] |= DRIVE_NOT_DOS_DISK;
  }

  MapDrivesToTypes();
}

void MapDrivesToTypes() {
  for (ULONG i = 0; i < kDriveCount; ++i) {
    const BYTE bits = Drives[i];
    if (bits == 0) continue;  // absent drives keep their old letter
    CHAR type = 'H';
    if (bits & DRIVE_NOT_DOS_DISK) type = 'D';
    if (bits & DRIVE_REMOVABLE_HARD) type = 'U';
    if ((bits & DRIVE_REMOVABLE) && !(bits & DRIVE_CDROM)) type = 'F';
    if ((bits & DRIVE_REMOVABLE) && (bits & DRIVE_CDROM)) type = 'C';
    if (bits & DRIVE_NETWORK) type = 'N';
    DriveTypes[i] = type;
  }
}
