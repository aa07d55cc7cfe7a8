#include "handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "adaptive_mutex.h"

namespace os2dos {

namespace {

// OS/2 grows a process's table on request; a fixed generous bound keeps a
// runaway program from exhausting host descriptors silently.
constexpr size_t kMaxHandles = 4096;

// Reads, writes and queries look a handle up many times a second from many
// threads (the text search's readers): a slot is read without the table's
// lock. The lock serialises opens only, so that two opens of one file see
// each other in their share checks.
struct Table {
  AdaptiveMutex lock;
  std::unique_ptr<std::atomic<std::shared_ptr<OpenFile>>[]> slots {
    new std::atomic<std::shared_ptr<OpenFile>>[ kMaxHandles ]
  };
  std::atomic<size_t> used{0};  // slots at or above this were never taken

  Table() {
    for (int fd = 0; fd < 3; ++fd) {
      auto f = std::make_shared<OpenFile>();
      f->fd = fd;
      f->ownsFd = false;
      f->access = fd == 0 ? OPEN_ACCESS_READONLY : OPEN_ACCESS_WRITEONLY;
      f->share = OPEN_SHARE_DENYNONE;
      slots[fd].store(std::move(f));
    }
    used = 3;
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
  const size_t used = t.used.load();
  // One pass finds the first free slot and asks every open whether it
  // conflicts. Handle 0 is never given out: the program takes 0 for "no
  // file". A slot is emptied only by a close, never filled but here.
  size_t free = 0;
  for (size_t i = 0; i < used; ++i) {
    std::shared_ptr<OpenFile> other = t.slots[i].load();
    if (!other) {
      if (free == 0 && i > 0) free = i;
      continue;
    }
    if (conflict)
      if (APIRET rc = conflict(*other); rc != NO_ERROR) return rc;
  }
  if (free != 0) {
    t.slots[free].store(std::move(file));
    handle = static_cast<HFILE>(free);
    return NO_ERROR;
  }
  if (used >= kMaxHandles) return ERROR_TOO_MANY_OPEN_FILES;
  t.slots[used].store(std::move(file));
  t.used.store(used + 1);
  handle = static_cast<HFILE>(used);
  return NO_ERROR;
}

std::shared_ptr<OpenFile> LookupHandle(HFILE handle) {
  Table& t = TheTable();
  if (handle >= t.used.load()) return nullptr;
  return t.slots[handle].load();
}

std::shared_ptr<OpenFile> RemoveHandle(HFILE handle) {
  Table& t = TheTable();
  if (handle >= t.used.load()) return nullptr;
  return t.slots[handle].exchange(nullptr);
}

void ForEachOpen(const std::function<void(const OpenFile&)>& fn) {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  const size_t used = t.used.load();
  for (size_t i = 0; i < used; ++i)
    if (auto f = t.slots[i].load()) fn(*f);
}

bool DeviceForHandle(HFILE hf, DeviceOpen& dev) {
  auto f = LookupHandle(hf);
  if (!f || f->device.kind == DeviceOpen::None) return false;
  dev = f->device;
  return true;
}

}  // namespace os2dos
