// Drive classification: which drive letters exist and what kind of drive
// each one is. Both tables are indexed by drive (0 = A: ... 25 = Z:) and are
// only written here; readers tolerate an update in progress.
#pragma once

#include <os2.h>

constexpr ULONG kDriveCount = 26;

// Bits of a Drives entry; 0 means the drive does not exist.
constexpr BYTE DRIVE_PRESENT = 0x01;
constexpr BYTE DRIVE_NOT_DOS_DISK = 0x02;  // the system cannot read the medium
constexpr BYTE DRIVE_NO_MEDIUM = 0x04;     // kept by the media watch
constexpr BYTE DRIVE_NETWORK = 0x08;
constexpr BYTE DRIVE_REMOVABLE = 0x10;
constexpr BYTE DRIVE_CURRENT = 0x20;
constexpr BYTE DRIVE_CDROM = 0x40;
constexpr BYTE DRIVE_REMOVABLE_HARD = 0x80;

// Entry of a CD-ROM drive before its medium is probed: present, removable, CD-ROM.
constexpr BYTE DRIVE_CDROM_ENTRY = DRIVE_PRESENT | DRIVE_REMOVABLE | DRIVE_CDROM;

extern BYTE Drives[kDriveCount];
// One letter per drive: 'H' hard disk, 'D' unreadable medium, 'U' removable
// hard device, 'F' diskette or other removable medium, 'C' CD-ROM, 'N' network.
extern CHAR DriveTypes[kDriveCount];

void MapDrives();
void MapDrivesToTypes();

// Non-zero when the drive's file system driver is a network one.
ULONG IsLanDrive(CHAR chDrive);
// 1 when the medium in the drive (0 = A:) is removable, else 0.
ULONG IsRemoveableMedia(ULONG iDrive);
// 0 for a plain fixed disk, 1 for a removable device, or the error code of a
// failed probe (which the caller also counts as removable).
ULONG IsRemoveableDevice(ULONG iDrive);
// Number of CD-ROM drives and the letter of the first, from the CD-ROM driver.
ULONG GetCDROMDrives();
CHAR FirstCDROMDrive();
// 0 when the drive refuses its medium with ERROR_NOT_DOS_DISK (as a directory
// search of it would), else 1.
ULONG CheckOS2FS(CHAR chDrive);
CHAR GetBootDrive();
