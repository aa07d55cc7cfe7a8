// The process's file handle table: OS/2 handles are small integers that name
// an open host descriptor or a device open. Handle 0 is never handed out by an
// open (0, 1 and 2 start as the standard handles).
#pragma once

#include <os2.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "devices.h"

namespace os2dos {

struct OpenFile {
  int fd = -1;         // host descriptor; -1 for a device open
  bool ownsFd = true;  // false for the standard handles: the host keeps them
  int lockFd = -1;     // descriptor holding the share-mode marker locks (may be fd)
  DeviceOpen device;   // kind None for files
  std::string host;    // host path as opened
  ULONG access = 0;    // OPEN_ACCESS_* bits
  ULONG share = 0;     // OPEN_SHARE_* bits
  bool noInherit = false;
  dev_t dev = 0;  // identity of the file, for share checks
  ino_t ino = 0;
  mode_t mode = 0;  // the file type at the open; 0 for the standard handles
  bool archived = false;  // the archive bit was set after the first write
  off_t size = 0;         // the file's bytes at the open

  ~OpenFile();
  bool CanRead() const;
  bool CanWrite() const;
};

// Adds an open to the table. conflict is called for every open of the
// process under the table's lock; its first non-zero answer refuses the new
// open with that code. Answers ERROR_TOO_MANY_OPEN_FILES when full.
APIRET AddHandle(std::shared_ptr<OpenFile> file,
                 const std::function<APIRET(const OpenFile& other)>& conflict, HFILE& handle);

// nullptr for an unknown handle.
std::shared_ptr<OpenFile> LookupHandle(HFILE handle);
// Removes the handle; nullptr when it was not open. The host descriptor is
// closed when the last user drops the returned pointer.
std::shared_ptr<OpenFile> RemoveHandle(HFILE handle);

// Calls fn for every open of the process (opens wait meanwhile).
void ForEachOpen(const std::function<void(const OpenFile&)>& fn);

}  // namespace os2dos
