// Device names that DosOpen hands to the device code instead of the file
// system: the CD-ROM driver "CD-ROM2$" and, with OPEN_FLAGS_DASD, a drive "X:".
#pragma once

#include <os2.h>

#include <string_view>

namespace os2dos {

struct DeviceOpen {
  enum Kind { None, CdromDriver, Drive } kind = None;
  char drive = 0;  // for Drive: the upper-case letter
};

// Sets dev.kind to None (and returns NO_ERROR) when name is not a device name;
// otherwise opens the device and returns the open's result.
APIRET OpenDevice(std::string_view name, ULONG openMode, DeviceOpen& dev);

// Implemented by the handle table: the device behind a handle, false for
// files and unknown handles.
bool DeviceForHandle(HFILE hf, DeviceOpen& dev);

}  // namespace os2dos
