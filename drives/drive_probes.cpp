// Per-drive probes: file system driver name, block-device requests and the
// readability search. None of them reports an error to the user.
#include <array>
#include <cstring>
#include <string_view>

#include "drives/drives.h"

namespace {

// The disk requests go to no handle: the drive is named in the parameters.
constexpr HFILE kNoHandle = static_cast<HFILE>(-1);
constexpr ULONG kDeviceParamsSize = 42;
constexpr ULONG kDeviceAttrOffset = 34;
constexpr ULONG kFsAttachBufferSize = 792;

// Asks for the device parameters (a BIOS parameter block) and returns the
// device-attribute word.
APIRET QueryDeviceAttributes(ULONG iDrive, USHORT& attributes) {
  BYTE params[2] = {0, static_cast<BYTE>(iDrive)};
  ULONG paramLen = sizeof params;
  std::array<BYTE, kDeviceParamsSize> data{};
  ULONG dataLen = data.size();
  APIRET rc = DosDevIOCtl(kNoHandle, IOCTL_DISK, DSK_GETDEVICEPARAMS, params, sizeof params,
                          &paramLen, data.data(), data.size(), &dataLen);
  if (rc != NO_ERROR) return rc;
  std::memcpy(&attributes, data.data() + kDeviceAttrOffset, sizeof attributes);
  return NO_ERROR;
}

}  // namespace

ULONG IsLanDrive(CHAR chDrive) {
  CHAR name[3] = {chDrive, ':', 0};
  alignas(FSQBUFFER2) BYTE buffer[kFsAttachBufferSize] = {};
  ULONG len = sizeof buffer;
  auto* info = reinterpret_cast<PFSQBUFFER2>(buffer);
  if (DosQueryFSAttach(name, 0, FSAIL_QUERYNAME, info, &len) != NO_ERROR) return 0;

  // The driver name follows the drive name and its terminator.
  const ULONG at = 8 + ULONG{info->cbName} + 1;
  if (at >= sizeof buffer) return 0;
  const char* driver = reinterpret_cast<const char*>(buffer + at);
  const std::string_view fsd(driver, strnlen(driver, sizeof buffer - at));
  for (std::string_view lan : {"LAN", "NETWARE", "NDFS32", "EVFS"})
    if (fsd == lan) return 1;
  return 0;
}

ULONG IsRemoveableMedia(ULONG iDrive) {
  USHORT attributes = 0;
  // A drive that does not answer the request is not counted as removable
  // media; the device probe decides about it.
  if (QueryDeviceAttributes(iDrive, attributes) != NO_ERROR) return 0;
  return (attributes & DEVATTR_NONREMOVABLE) ? 0 : 1;
}

ULONG IsRemoveableDevice(ULONG iDrive) {
  BYTE params[2] = {0, static_cast<BYTE>(iDrive)};
  ULONG paramLen = sizeof params;
  BYTE fixed = 0;
  ULONG dataLen = sizeof fixed;
  APIRET rc = DosDevIOCtl(kNoHandle, IOCTL_DISK, DSK_BLOCKREMOVABLE, params, sizeof params,
                          &paramLen, &fixed, sizeof fixed, &dataLen);
  if (rc != NO_ERROR) return rc;
  if (fixed == 0) return 1;

  USHORT attributes = 0;
  rc = QueryDeviceAttributes(iDrive, attributes);
  if (rc != NO_ERROR) return rc;
  return (attributes & DEVATTR_PARTITIONALREMOVABLE) ? 1 : 0;
}

// The volume query meets the same refusal as a directory search of the root
// (an unreadable medium answers ERROR_NOT_DOS_DISK before anything else),
// without listing the root: every start probes every drive this way.
ULONG CheckOS2FS(CHAR chDrive) {
  const CHAR letter = static_cast<CHAR>(chDrive >= 'a' && chDrive <= 'z' ? chDrive - 32 : chDrive);
  if (letter < 'A' || letter > 'Z') return 1;
  FSINFO info{};
  APIRET rc = DosQueryFSInfo(static_cast<ULONG>(letter - 'A' + 1), FSIL_VOLSER, &info, sizeof info);
  return rc == ERROR_NOT_DOS_DISK ? 0 : 1;
}
