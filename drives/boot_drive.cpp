/*
 * Turns the boot drive number into its letter, 0 on failure.
 */
#include "drives/drives.h"

CHAR GetBootDrive() {
  ULONG drive = 0;  // 1 = A:
  if (DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &drive, sizeof drive) != NO_ERROR) return 0;
  return static_cast<CHAR>(0x40 + drive);
}
