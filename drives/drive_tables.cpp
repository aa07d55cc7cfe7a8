// The two drive tables; MapDrives fills them.
#include "drives/drives.h"

BYTE Drives[kDriveCount] = {};
CHAR DriveTypes[kDriveCount] = {};
