// Event and mutex semaphores. Handles are small integers shared by both kinds
// (a mutex handle given to an event call is an invalid handle). Named
// semaphores ("\SEM32\...", compared without regard to case) are process-wide:
// opening a name gives the handle of the existing semaphore and counts the
// open. All state lives under the layer's one wait lock, so that waits, kills
// and the end of an owner thread are seen together. Each semaphore knows the
// threads that wait on it: a post wakes those (an event) or the first of
// them (a mutex), never the rest of the process.
#include <os2.h>
#include <os2layer.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "threads.h"

namespace os2dos {
namespace {

constexpr ULONG kMaxPosts = 0xFFFF;
constexpr ULONG kMaxRequests = 0xFFFF;
constexpr APIRET kTooManySemRequests = 103;
constexpr std::string_view kNamePrefix = "\\SEM32\\";

struct Semaphore {
  enum Kind { Event, Mutex } kind = Event;
  std::string name;  // upper case; empty for an anonymous semaphore
  ULONG opens = 1;
  ULONG waiters = 0;
  std::vector<std::shared_ptr<ThreadState>> sleepers;  // the waiting threads, oldest first
  ULONG posts = 0;                                     // event
  std::shared_ptr<ThreadState> owner;                  // mutex: null when free
  ULONG requests = 0;                                  // mutex: recursion depth of the owner
};

// Slot i holds handle i + 1; freed slots are reused, so handles stay small.
std::vector<std::shared_ptr<Semaphore>>& Table() {
  static auto* table = new std::vector<std::shared_ptr<Semaphore>>;
  return *table;
}

std::shared_ptr<Semaphore> Find(ULONG handle, Semaphore::Kind kind) {
  auto& table = Table();
  if (handle == 0 || handle > table.size()) return nullptr;
  auto& sem = table[handle - 1];
  return sem && sem->kind == kind ? sem : nullptr;
}

// Find without taking a share: the semaphore stays valid only while the
// caller holds SyncMutex. The calls that never let go of it use this one, so
// that two threads passing a semaphore back and forth do not also pass its
// share count.
Semaphore* FindHeld(ULONG handle, Semaphore::Kind kind) {
  auto& table = Table();
  if (handle == 0 || handle > table.size()) return nullptr;
  Semaphore* sem = table[handle - 1].get();
  return sem && sem->kind == kind ? sem : nullptr;
}

ULONG HandleOf(const Semaphore* sem) {
  auto& table = Table();
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].get() == sem) return static_cast<ULONG>(i + 1);
  return 0;
}

ULONG Insert(std::shared_ptr<Semaphore> sem) {
  auto& table = Table();
  for (size_t i = 0; i < table.size(); ++i)
    if (!table[i]) {
      table[i] = std::move(sem);
      return static_cast<ULONG>(i + 1);
    }
  table.push_back(std::move(sem));
  return static_cast<ULONG>(table.size());
}

std::shared_ptr<Semaphore> FindName(const std::string& name) {
  for (auto& sem : Table())
    if (sem && sem->name == name) return sem;
  return nullptr;
}

// Checks a semaphore name and gives its upper-case form.
APIRET NormalName(PCSZ name, std::string& normal) {
  std::string_view view(name);
  if (view.size() <= kNamePrefix.size() || view.size() >= CCHMAXPATH) return ERROR_INVALID_NAME;
  normal = os2layer::UpperCase(view);
  if (normal.compare(0, kNamePrefix.size(), kNamePrefix) != 0) return ERROR_INVALID_NAME;
  return NO_ERROR;
}

bool OwnerGone(const Semaphore& sem) { return !sem.owner || sem.owner->ended || sem.owner->killed; }

APIRET Create(PCSZ name, ULONG* handle, ULONG attributes, Semaphore::Kind kind, bool initial) {
  os2layer::CheckPoint();
  if (!handle || (attributes & ~ULONG{DC_SEM_SHARED}) != 0) return ERROR_INVALID_PARAMETER;
  try {
    auto sem = std::make_shared<Semaphore>();
    sem->kind = kind;
    if (name && *name) {
      APIRET rc = NormalName(name, sem->name);
      if (rc != NO_ERROR) return rc;
    }
    if (initial && kind == Semaphore::Event) sem->posts = 1;
    if (initial && kind == Semaphore::Mutex) {
      sem->owner = SelfShared();
      sem->requests = 1;
    }
    std::lock_guard lock(SyncMutex());
    if (!sem->name.empty() && FindName(sem->name)) return ERROR_DUPLICATE_NAME;
    *handle = Insert(std::move(sem));
    return NO_ERROR;
  } catch (const os2dos::ThreadKilled&) {
    throw;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

APIRET Open(PCSZ name, ULONG* handle, Semaphore::Kind kind) {
  os2layer::CheckPoint();
  if (!handle) return ERROR_INVALID_PARAMETER;
  try {
    std::lock_guard lock(SyncMutex());
    std::shared_ptr<Semaphore> sem;
    if (name && *name) {
      std::string normal;
      APIRET rc = NormalName(name, normal);
      if (rc != NO_ERROR) return rc;
      sem = FindName(normal);
      if (!sem || sem->kind != kind) return ERROR_SEM_NOT_FOUND;
    } else {
      sem = Find(*handle, kind);  // opening by handle
      if (!sem) return ERROR_INVALID_HANDLE;
    }
    if (sem->opens == 0xFFFF) return ERROR_TOO_MANY_OPENS;
    ++sem->opens;
    *handle = HandleOf(sem.get());
    return NO_ERROR;
  } catch (const os2dos::ThreadKilled&) {
    throw;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

APIRET Close(ULONG handle, Semaphore::Kind kind) {
  os2layer::CheckPoint();
  std::lock_guard lock(SyncMutex());
  auto sem = Find(handle, kind);
  if (!sem) return ERROR_INVALID_HANDLE;
  if (sem->opens == 1) {
    if (sem->waiters > 0) return ERROR_SEM_BUSY;
    if (kind == Semaphore::Mutex && !OwnerGone(*sem) && sem->owner.get() != &Self())
      return ERROR_SEM_BUSY;
    Table()[handle - 1].reset();
    return NO_ERROR;
  }
  --sem->opens;
  return NO_ERROR;
}

// Threads to wake once SyncMutex is released, so that they do not wake up
// only to wait for the lock.
class WakeAfterUnlock {
 public:
  ~WakeAfterUnlock() {
    if (first_) first_->parker.Unpark();
    for (auto& thread : more_) thread->parker.Unpark();
  }
  void Add(const std::shared_ptr<ThreadState>& thread) {
    if (!first_)
      first_ = thread;  // the usual case, without an allocation
    else
      more_.push_back(thread);
  }

 private:
  std::shared_ptr<ThreadState> first_;
  std::vector<std::shared_ptr<ThreadState>> more_;
};

// Counts a waiter and lists its thread for as long as it waits, also when
// the thread ends inside the wait (it then leaves while its stack unwinds).
class WaiterCount {
 public:
  WaiterCount(std::unique_lock<std::mutex>& lock, Semaphore& sem, std::shared_ptr<ThreadState> self)
      : lock_(lock), sem_(sem), self_(std::move(self)) {
    ++sem_.waiters;
    sem_.sleepers.push_back(self_);
  }
  ~WaiterCount() {
    if (!lock_.owns_lock()) lock_.lock();
    --sem_.waiters;
    auto& list = sem_.sleepers;
    list.erase(std::find(list.begin(), list.end(), self_));
    // A mutex release wakes one waiter; one that leaves without the mutex
    // (timed out or killed) hands that wake-up on.
    if (sem_.kind == Semaphore::Mutex && sem_.owner != self_ && OwnerGone(sem_) && !list.empty())
      list.front()->parker.Unpark();
  }
  WaiterCount(const WaiterCount&) = delete;
  WaiterCount& operator=(const WaiterCount&) = delete;

 private:
  std::unique_lock<std::mutex>& lock_;
  Semaphore& sem_;
  std::shared_ptr<ThreadState> self_;
};

}  // namespace
}  // namespace os2dos

using os2dos::Semaphore;

extern "C" {

APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL fState) {
  return os2dos::Create(pszName, phev, flAttr, Semaphore::Event, fState != FALSE);
}

APIRET DosOpenEventSem(PCSZ pszName, PHEV phev) {
  return os2dos::Open(pszName, phev, Semaphore::Event);
}

APIRET DosCloseEventSem(HEV hev) { return os2dos::Close(hev, Semaphore::Event); }

APIRET DosPostEventSem(HEV hev) {
  os2layer::CheckPoint();
  os2dos::WakeAfterUnlock wake;
  std::lock_guard lock(os2dos::SyncMutex());
  auto sem = os2dos::FindHeld(hev, Semaphore::Event);
  if (!sem) return ERROR_INVALID_HANDLE;
  if (sem->posts >= os2dos::kMaxPosts) return ERROR_TOO_MANY_POSTS;
  APIRET rc = sem->posts > 0 ? ERROR_ALREADY_POSTED : NO_ERROR;
  ++sem->posts;
  for (auto& thread : sem->sleepers) wake.Add(thread);
  return rc;
}

APIRET DosResetEventSem(HEV hev, PULONG pulPostCt) {
  os2layer::CheckPoint();
  std::lock_guard lock(os2dos::SyncMutex());
  auto sem = os2dos::FindHeld(hev, Semaphore::Event);
  if (!sem) return ERROR_INVALID_HANDLE;
  ULONG posts = sem->posts;
  sem->posts = 0;
  if (pulPostCt) *pulPostCt = posts;
  return posts == 0 ? ERROR_ALREADY_RESET : NO_ERROR;
}

APIRET DosQueryEventSem(HEV hev, PULONG pulPostCt) {
  os2layer::CheckPoint();
  if (!pulPostCt) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(os2dos::SyncMutex());
  auto sem = os2dos::FindHeld(hev, Semaphore::Event);
  if (!sem) return ERROR_INVALID_HANDLE;
  *pulPostCt = sem->posts;
  return NO_ERROR;
}

APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout) {
  os2layer::CheckPoint();
  auto deadline = os2dos::DeadlineAfter(ulTimeout);
  std::unique_lock lock(os2dos::SyncMutex());
  Semaphore* held = os2dos::FindHeld(hev, Semaphore::Event);
  if (!held) return ERROR_INVALID_HANDLE;
  if (held->posts > 0) return NO_ERROR;
  // A wait lets go of SyncMutex: it keeps a share, the semaphore may be
  // closed meanwhile.
  auto sem = os2dos::Find(hev, Semaphore::Event);
  os2dos::WaiterCount counted(lock, *sem, os2dos::SelfShared());
  bool posted = os2dos::WaitUntil(
      lock, [&] { return sem->posts > 0; }, deadline);
  return posted ? NO_ERROR : ERROR_TIMEOUT;
}

APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL fState) {
  return os2dos::Create(pszName, phmtx, flAttr, Semaphore::Mutex, fState != FALSE);
}

APIRET DosOpenMutexSem(PCSZ pszName, PHMTX phmtx) {
  return os2dos::Open(pszName, phmtx, Semaphore::Mutex);
}

APIRET DosCloseMutexSem(HMTX hmtx) { return os2dos::Close(hmtx, Semaphore::Mutex); }

APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout) {
  os2layer::CheckPoint();
  auto deadline = os2dos::DeadlineAfter(ulTimeout);
  auto self = os2dos::SelfShared();
  std::unique_lock lock(os2dos::SyncMutex());
  auto sem = os2dos::Find(hmtx, Semaphore::Mutex);
  if (!sem) return ERROR_INVALID_HANDLE;
  if (sem->owner == self) {
    if (sem->requests >= os2dos::kMaxRequests) return os2dos::kTooManySemRequests;
    ++sem->requests;
    return NO_ERROR;
  }
  // An owner that ended or was killed left the mutex behind: the new owner
  // gets it, and is told so.
  auto take = [&] {
    bool ownerDied = sem->owner != nullptr;
    sem->owner = self;
    sem->requests = 1;
    return ownerDied ? ERROR_SEM_OWNER_DIED : NO_ERROR;
  };
  if (os2dos::OwnerGone(*sem)) return take();
  os2dos::WaiterCount counted(lock, *sem, self);
  if (!os2dos::WaitUntil(
          lock, [&] { return os2dos::OwnerGone(*sem); }, deadline))
    return ERROR_TIMEOUT;
  return take();  // before counted leaves, so that it hands no wake-up on
}

APIRET DosReleaseMutexSem(HMTX hmtx) {
  os2layer::CheckPoint();
  os2dos::ThreadState& self = os2dos::Self();
  os2dos::WakeAfterUnlock wake;
  std::lock_guard lock(os2dos::SyncMutex());
  auto sem = os2dos::FindHeld(hmtx, Semaphore::Mutex);
  if (!sem) return ERROR_INVALID_HANDLE;
  if (sem->owner.get() != &self) return ERROR_NOT_OWNER;
  if (--sem->requests == 0) {
    sem->owner.reset();
    if (!sem->sleepers.empty()) wake.Add(sem->sleepers.front());
  }
  return NO_ERROR;
}

APIRET DosQueryMutexSem(HMTX hmtx, PPID ppid, PTID ptid, PULONG pulCount) {
  os2layer::CheckPoint();
  std::lock_guard lock(os2dos::SyncMutex());
  auto sem = os2dos::FindHeld(hmtx, Semaphore::Mutex);
  if (!sem) return ERROR_INVALID_HANDLE;
  bool owned = sem->owner != nullptr;
  if (ppid) *ppid = owned ? static_cast<PID>(getpid()) : 0;
  if (ptid) *ptid = owned ? sem->owner->tid : 0;
  if (pulCount) *pulCount = sem->requests;
  return owned && os2dos::OwnerGone(*sem) ? ERROR_SEM_OWNER_DIED : NO_ERROR;
}

}  // extern "C"
