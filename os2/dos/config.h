// Process-wide state of the emulated system: the prefix, the drive table and
// the current drive with a current directory per drive.
#pragma once

#include <os2layer.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace os2dos {

struct SystemState {
  std::string prefix;                       // host directory of the system prefix
  std::vector<os2layer::DriveInfo> drives;  // ordered by letter
  char bootDrive = 'C';
  char currentDrive = 'C';
  std::map<char, std::string> currentDirs;  // per drive, below the root, no leading '\'
};

// The state, built on first use. Callers hold StateMutex() while they read
// fields that ReloadConfiguration or the current-directory calls change.
SystemState& State();
std::mutex& StateMutex();

// Creates the prefix's directories and system files when they are missing.
void EnsurePrefix(const std::string& prefix);

// Creates the prefix once per configuration, on the first call that needs it.
void EnsurePrefixOnce();

// Absolute host path with "." and ".." folded and no symbolic link resolved.
std::string NormalizeHostPath(std::string_view host);

// Host directory of the prefix's system drive (the default C:).
std::string SystemDriveDir(const std::string& prefix);

// The default drive table: system drive, host root, further real mounts.
std::vector<os2layer::DriveInfo> DefaultDriveTable(const std::string& prefix);

// Host file system type and device of a path, from the mount table.
std::string FileSystemTypeOf(const std::string& hostPath);

// Os2PathFromHost against a given table (the state may still be in the making).
APIRET Os2PathFromHostIn(const std::vector<os2layer::DriveInfo>& drives, std::string_view host,
                         std::string& os2path);

// Network file systems report the driver name "LAN".
bool IsNetworkFsType(const std::string& type);

}  // namespace os2dos
