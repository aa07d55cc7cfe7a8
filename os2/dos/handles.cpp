#include "handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "adaptive_mutex.h"

namespace os2dos {

namespace {

// OS/2 grows a process's table on request; a fixed generous bound keeps a
// runaway program from exhausting host descriptors silently.
constexpr size_t kMaxHandles = 4096;

struct Table {
  AdaptiveMutex lock;
  std::vector<std::shared_ptr<OpenFile>> slots;

  Table() {
    for (int fd = 0; fd < 3; ++fd) {
      auto f = std::make_shared<OpenFile>();
      f->fd = fd;
      f->ownsFd = false;
      f->access = fd == 0 ? OPEN_ACCESS_READONLY : OPEN_ACCESS_WRITEONLY;
      f->share = OPEN_SHARE_DENYNONE;
      slots.push_back(std::move(f));
    }
  }
};

Table& TheTable() {
  static Table* table = new Table;  // never destroyed: handles outlive static teardown
  return *table;
}

}  // namespace

OpenFile::~OpenFile() {
  if (lockFd >= 0 && lockFd != fd) close(lockFd);
  if (fd >= 0 && ownsFd) close(fd);
}

bool OpenFile::CanRead() const {
  ULONG a = access & 7;
  return a == OPEN_ACCESS_READONLY || a == OPEN_ACCESS_READWRITE;
}

bool OpenFile::CanWrite() const {
  ULONG a = access & 7;
  return a == OPEN_ACCESS_WRITEONLY || a == OPEN_ACCESS_READWRITE;
}

APIRET AddHandle(std::shared_ptr<OpenFile> file,
                 const std::function<APIRET(const OpenFile& other)>& conflict, HFILE& handle) {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  if (conflict) {
    for (const auto& other : t.slots)
      if (other) {
        APIRET rc = conflict(*other);
        if (rc != NO_ERROR) return rc;
      }
  }
  // Handle 0 is never given out: the program takes 0 for "no file".
  for (size_t i = 1; i < t.slots.size(); ++i)
    if (!t.slots[i]) {
      t.slots[i] = std::move(file);
      handle = static_cast<HFILE>(i);
      return NO_ERROR;
    }
  if (t.slots.size() >= kMaxHandles) return ERROR_TOO_MANY_OPEN_FILES;
  t.slots.push_back(std::move(file));
  handle = static_cast<HFILE>(t.slots.size() - 1);
  return NO_ERROR;
}

std::shared_ptr<OpenFile> LookupHandle(HFILE handle) {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  if (handle >= t.slots.size()) return nullptr;
  return t.slots[handle];
}

std::shared_ptr<OpenFile> RemoveHandle(HFILE handle) {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  if (handle >= t.slots.size()) return nullptr;
  return std::move(t.slots[handle]);
}

void ForEachOpen(const std::function<void(const OpenFile&)>& fn) {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  for (const auto& f : t.slots)
    if (f) fn(*f);
}

bool DeviceForHandle(HFILE hf, DeviceOpen& dev) {
  auto f = LookupHandle(hf);
  if (!f || f->device.kind == DeviceOpen::None) return false;
  dev = f->device;
  return true;
}

}  // namespace os2dos
