// Threads of the control program: layer thread ids, _beginthread, the check
// point that every entry point passes, kill, suspend, priorities and the
// cooperation of layer waits with the presentation manager's sent messages.
//
// How a killed thread ends: DosKillThread only marks the thread and wakes it
// if it waits in the layer. The thread ends at its next check point (the start
// of every layer call, or inside a layer wait):
// - a thread started by _beginthread throws os2dos::ThreadKilled, which its
//   thread body catches; C++ destructors of every frame run on the way. A
//   catch (...) that swallows it on the way does no harm: the thread goes on
//   to its next layer call, which throws again. Rethrowing is still better
//   (os2layer::IsThreadEnding() tells such a handler).
// - a thread the layer did not start (std::thread, Qt) ends by pthread_exit,
//   whose forced unwinding also runs destructors; a catch (...) on its way
//   must rethrow, or the runtime aborts.
// While the thread unwinds, check points and waits let it pass, so that
// destructors may still call the layer. A thread that is killed inside a
// blocking host call (a hung network mount) is left alone; it ends at the next
// check point after the call returns, which the layer's blocking calls place
// right after the host call, before they write any result.
#include "threads.h"

#include <dirent.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>

namespace os2dos {
namespace {

// Returned by DosWaitThread with DCWW_NOWAIT while the thread runs.
constexpr APIRET kThreadNotTerminated = 294;
// Threads keep at least this much stack: sanitizers and the host's C library
// need far more than the sizes the program asks for.
constexpr size_t kMinimumStack = 2u << 20;
// Ended threads remembered for DosWaitThread on "any thread".
constexpr size_t kEndedMemory = 64;

struct Registry {
  std::mutex mutex;  // guards threads and nextTid; taken after sync, never before
  std::map<TID, std::shared_ptr<ThreadState>> threads;
  TID nextTid = 2;

  std::mutex sync;
  std::deque<TID> ended;  // guarded by sync
  std::atomic<os2layer::SentMessageServer> lastServer{nullptr};
};

// Never destroyed: threads may still end while the process exits.
Registry& Reg() {
  static Registry* registry = new Registry;
  return *registry;
}

void MarkEnded(const std::shared_ptr<ThreadState>& state) {
  Registry& reg = Reg();
  // Both under the wait lock, so that a waiter sees the thread either living
  // or among the ended ones.
  std::lock_guard lock(reg.sync);
  {
    std::lock_guard registryLock(reg.mutex);
    reg.threads.erase(state->tid);
  }
  state->ended = true;
  reg.ended.push_back(state->tid);
  if (reg.ended.size() > kEndedMemory) reg.ended.pop_front();
  // Waits for this thread and for mutexes it owned may go on now.
  NotifyWaiters();
}

// Ties a thread's state to the thread: marked ended when the thread ends,
// however it ends (return, pthread_exit, end of a foreign thread).
struct Binding {
  std::shared_ptr<ThreadState> state;
  ~Binding() {
    if (state) MarkEnded(state);
  }
};
thread_local Binding binding;

std::shared_ptr<ThreadState> NewState(TID tid) {
  auto state = std::make_shared<ThreadState>();
  state->tid = tid;
  return state;
}

void Bind(std::shared_ptr<ThreadState> state) {
  state->hostTid = gettid();
  binding.state = std::move(state);
}

// True while the thread unwinds: its check points no longer end it.
bool Unwinding(const ThreadState& self) { return self.exiting || std::uncaught_exceptions() > 0; }

}  // namespace

[[noreturn]] void EndCurrentThread() {
  ThreadState& self = Self();
  if (self.layerStarted) throw ThreadKilled{};
  self.exiting = true;
  pthread_exit(nullptr);
}

namespace {

struct StartBlock {
  PTHREADSTART start;
  void* arg;
  std::shared_ptr<ThreadState> state;
};

void* ThreadBody(void* raw) {
  std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(raw));
  Bind(block->state);
  PTHREADSTART start = block->start;
  void* arg = block->arg;
  block.reset();
  try {
    os2layer::CheckPoint();
    start(arg);
  } catch (const ThreadKilled&) {
    // Killed or DosExit: the thread ends here.
  } catch (...) {
    // Any other exception ends only this thread.
  }
  return nullptr;
}

int NiceFor(ULONG priorityClass, LONG delta, int current) {
  // Within a class, a higher delta means a higher priority: spread the 63
  // deltas over a few nice steps around the class's base.
  int shift = -delta / 8;
  switch (priorityClass) {
    case PRTYC_IDLETIME:
      return std::clamp(17 + shift, 15, 19);
    case PRTYC_REGULAR:
      return std::clamp(shift, -4, 4);
    case PRTYC_FOREGROUNDSERVER:
      return std::clamp(-5 + shift, -9, -1);
    case PRTYC_TIMECRITICAL:
      return std::clamp(-15 + shift, -20, -11);
    default:
      return std::clamp(current + shift, -20, 19);  // PRTYC_NOCHANGE
  }
}

void SetHostNice(pid_t hostTid, ULONG priorityClass, LONG delta) {
  errno = 0;
  int current = getpriority(PRIO_PROCESS, static_cast<id_t>(hostTid));
  if (errno != 0) return;
  // Raising the priority needs privileges the program rarely has: errors are
  // ignored, the thread then keeps its priority.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(hostTid),
                    NiceFor(priorityClass, delta, current));
}

void SetProcessNice(ULONG priorityClass, LONG delta) {
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    SetHostNice(static_cast<pid_t>(atoi(entry->d_name)), priorityClass, delta);
  }
  closedir(dir);
}

}  // namespace

ThreadState& Self() {
  if (!binding.state) {
    Registry& reg = Reg();
    std::shared_ptr<ThreadState> state;
    {
      std::lock_guard lock(reg.mutex);
      state = NewState(gettid() == getpid() ? 1 : reg.nextTid++);
      reg.threads[state->tid] = state;
    }
    Bind(std::move(state));
  }
  return *binding.state;
}

std::shared_ptr<ThreadState> SelfShared() {
  Self();
  return binding.state;
}

std::shared_ptr<ThreadState> FindThread(TID tid) {
  Registry& reg = Reg();
  std::lock_guard lock(reg.mutex);
  auto it = reg.threads.find(tid);
  return it == reg.threads.end() ? nullptr : it->second;
}

std::mutex& SyncMutex() { return Reg().sync; }

void NotifyWaiters() {
  Registry& reg = Reg();
  // Waking a thread that does not wait only costs it one more look later.
  std::lock_guard registryLock(reg.mutex);
  for (auto& [tid, state] : reg.threads) state->parker.Unpark();
}

namespace {

// Spinning pays off only when the waker is about to come and runs meanwhile
// on another processor (a reply from a busy thread): it spares both sides a
// trip through the kernel. Anything longer than a few microseconds burns a
// processor that other work (or the waker itself) could use, so the budget
// stays short; it doubles when a spin saw the wake-up and halves when it did
// not, between these bounds. With a single processor to run on the waker
// cannot run while this thread spins: no spin at all.
constexpr std::chrono::nanoseconds kMinSpin = std::chrono::microseconds(1);
constexpr std::chrono::nanoseconds kMaxSpin = std::chrono::microseconds(5);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

// Sleeps while *word holds value, until a wake or the absolute deadline of
// the monotonic clock (the clock of std::chrono::steady_clock).
void FutexWait(std::atomic<uint32_t>* word, uint32_t value, std::optional<SteadyTime> deadline) {
  timespec at{};
  timespec* timeout = nullptr;
  if (deadline) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline->time_since_epoch());
    if (ns.count() < 0) ns = std::chrono::nanoseconds(0);
    at.tv_sec = static_cast<time_t>(ns.count() / 1000000000);
    at.tv_nsec = static_cast<long>(ns.count() % 1000000000);
    timeout = &at;
  }
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG,
          value, timeout, nullptr, FUTEX_BITSET_MATCH_ANY);
}

void FutexWakeOne(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 1, nullptr,
          nullptr, 0);
}

}  // namespace

void Parker::Park(std::optional<SteadyTime> deadline, bool spin) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  if (spin && os2layer::SeveralProcessors()) {
    auto start = std::chrono::steady_clock::now();
    auto until = start + spinBudget_;
    if (deadline && *deadline < until) until = *deadline;
    for (unsigned round = 0;; ++round) {
      if (state_.load(std::memory_order_acquire) == kWoken) {
        spinBudget_ = std::min(spinBudget_ * 2, kMaxSpin);
        return;
      }
      CpuRelax();
      if ((round & 31) == 31 && std::chrono::steady_clock::now() >= until) break;
    }
    spinBudget_ = std::max(spinBudget_ / 2, kMinSpin);
  }
  uint32_t expected = kArmed;
  if (!state_.compare_exchange_strong(expected, kSleeping, std::memory_order_acq_rel)) return;
  FutexWait(&state_, kSleeping, deadline);
}

void Parker::Unpark() {
  if (state_.exchange(kWoken, std::memory_order_acq_rel) == kSleeping) FutexWakeOne(&state_);
}

std::optional<SteadyTime> DeadlineAfter(ULONG ms) {
  if (ms == SEM_INDEFINITE_WAIT) return std::nullopt;
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

void ServePendingMessages() {
  ThreadState& self = Self();
  if (!self.alerted.exchange(false)) return;
  os2layer::SentMessageServer server = self.serverSet ? self.server : Reg().lastServer.load();
  if (!server) return;
  try {
    server();
  } catch (const ThreadKilled&) {
    throw;  // killed inside the server
  } catch (...) {
    if (self.exiting) throw;
    // A failing server must not end the wait that called it.
  }
}

bool WaitUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready,
               std::optional<SteadyTime> deadline, bool spin) {
  ThreadState& self = Self();
  self.parker.Arm();
  for (;;) {
    bool unwinding = Unwinding(self);
    if (self.killed && !unwinding) {
      lock.unlock();
      EndCurrentThread();
    }
    if (ready()) return true;
    if (self.killed && unwinding) return false;
    if (self.alerted) {
      lock.unlock();
      ServePendingMessages();
      lock.lock();
      continue;
    }
    if (deadline && std::chrono::steady_clock::now() >= *deadline) return false;
    lock.unlock();
    self.parker.Park(deadline, spin);
    lock.lock();
    // Armed again with the lock held, before ready() looks once more.
    self.parker.Arm();
  }
}

}  // namespace os2dos

namespace os2layer {

using os2dos::Reg;

TID CurrentTid() { return os2dos::Self().tid; }

void CheckPoint() {
  os2dos::ThreadState& self = os2dos::Self();
  if (!self.killed && !self.suspended) return;
  if (os2dos::Unwinding(self)) return;
  if (self.killed) os2dos::EndCurrentThread();
  std::unique_lock lock(Reg().sync);
  for (;;) {
    self.parker.Arm();
    if (!self.suspended || self.killed) break;
    lock.unlock();
    self.parker.Park(std::nullopt, false);  // parked for long: no spinning
    lock.lock();
  }
  if (self.killed) {
    lock.unlock();
    os2dos::EndCurrentThread();
  }
}

bool IsThreadEnding() { return os2dos::Self().killed; }

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

bool SeveralProcessors() {
  // Looked at every few hundred milliseconds: the set of processors the
  // process may use changes rarely (taskset, a container's limits), and
  // asking on every wait would cost more than the spin saves.
  static std::atomic<int64_t> checkedAt{-1'000'000};
  static std::atomic<bool> several{true};
  int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
  if (now - checkedAt.load(std::memory_order_relaxed) >= 250) {
    checkedAt.store(now, std::memory_order_relaxed);
    several.store(UsableProcessors() > 1, std::memory_order_relaxed);
  }
  return several.load(std::memory_order_relaxed);
}

bool IsThreadKilled(TID tid) {
  auto state = os2dos::FindThread(tid);
  return state && state->killed;
}

void SetSentMessageServer(SentMessageServer server) {
  os2dos::ThreadState& self = os2dos::Self();
  self.server = server;
  self.serverSet = true;
  if (server) Reg().lastServer = server;
}

void AlertThread(TID tid) {
  auto state = os2dos::FindThread(tid);
  if (!state) return;
  {
    std::lock_guard lock(Reg().sync);
    state->alerted = true;
  }
  state->parker.Unpark();
}

}  // namespace os2layer

using os2dos::Reg;

extern "C" {

int _beginthread(PTHREADSTART start, void* /*stack*/, unsigned stack_size, void* arg) {
  os2layer::CheckPoint();
  if (!start) return -1;
  try {
    os2dos::Registry& reg = Reg();
    auto block = std::make_unique<os2dos::StartBlock>();
    block->start = start;
    block->arg = arg;
    {
      std::lock_guard lock(reg.mutex);
      block->state = os2dos::NewState(reg.nextTid++);
      block->state->layerStarted = true;
      reg.threads[block->state->tid] = block->state;
    }
    TID tid = block->state->tid;

    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t size = std::max<size_t>(stack_size, os2dos::kMinimumStack);
    size = (size + page - 1) / page * page;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t handle;
    int rc = pthread_create(&handle, &attr, os2dos::ThreadBody, block.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) {
      std::lock_guard lock(reg.mutex);
      reg.threads.erase(tid);
      return -1;
    }
    block.release();  // the thread owns it now
    return static_cast<int>(tid);
  } catch (...) {
    return -1;
  }
}

APIRET DosKillThread(TID tid) {
  os2layer::CheckPoint();
  if (tid == 1 || tid == os2layer::CurrentTid()) return ERROR_INVALID_THREADID;
  auto state = os2dos::FindThread(tid);
  if (!state) return ERROR_INVALID_THREADID;
  std::lock_guard lock(Reg().sync);
  state->killed = true;
  // Wakes the thread if it waits or is parked, and every other waiter: the
  // mutexes it owns go to their next requesters.
  os2dos::NotifyWaiters();
  return NO_ERROR;
}

APIRET DosSuspendThread(TID tid) {
  os2layer::CheckPoint();
  auto state = os2dos::FindThread(tid);
  if (!state) return ERROR_INVALID_THREADID;
  state->suspended = true;
  return NO_ERROR;
}

APIRET DosResumeThread(TID tid) {
  os2layer::CheckPoint();
  auto state = os2dos::FindThread(tid);
  if (!state) return ERROR_INVALID_THREADID;
  {
    std::lock_guard lock(Reg().sync);
    state->suspended = false;
  }
  state->parker.Unpark();
  return NO_ERROR;
}

APIRET DosSetPriority(ULONG scope, ULONG priorityClass, LONG delta, ULONG PorTid) {
  os2layer::CheckPoint();
  if (scope > PRTYS_THREAD) return ERROR_INVALID_SCOPE;
  if (priorityClass > PRTYC_FOREGROUNDSERVER) return ERROR_INVALID_PCLASS;
  if (delta < -31 || delta > 31) return ERROR_INVALID_PDELTA;
  if (scope == PRTYS_THREAD) {
    pid_t hostTid = 0;
    if (PorTid == 0) {
      hostTid = os2dos::Self().hostTid;
    } else {
      auto state = os2dos::FindThread(PorTid);
      if (!state) return ERROR_INVALID_THREADID;
      hostTid = state->hostTid;
    }
    if (hostTid != 0) os2dos::SetHostNice(hostTid, priorityClass, delta);
    return NO_ERROR;
  }
  if (PorTid != 0 && PorTid != static_cast<ULONG>(getpid())) return ERROR_INVALID_PROCID;
  os2dos::SetProcessNice(priorityClass, delta);
  return NO_ERROR;
}

APIRET DosWaitThread(PTID ptid, ULONG option) {
  os2layer::CheckPoint();
  if (!ptid || option > DCWW_NOWAIT) return ERROR_INVALID_PARAMETER;
  os2dos::ThreadState& self = os2dos::Self();
  os2dos::Registry& reg = Reg();
  std::unique_lock lock(reg.sync);
  auto forget = [&reg](TID tid) {
    reg.ended.erase(std::remove(reg.ended.begin(), reg.ended.end(), tid), reg.ended.end());
  };
  if (*ptid == 0) {
    auto anyEnded = [&] {
      return std::any_of(reg.ended.begin(), reg.ended.end(),
                         [&](TID tid) { return tid != self.tid; });
    };
    if (option == DCWW_NOWAIT ? !anyEnded() : !os2dos::WaitUntil(lock, anyEnded, std::nullopt))
      return os2dos::kThreadNotTerminated;
    auto it =
        std::find_if(reg.ended.begin(), reg.ended.end(), [&](TID tid) { return tid != self.tid; });
    *ptid = *it;
    reg.ended.erase(it);
    return NO_ERROR;
  }
  if (*ptid == self.tid) return ERROR_INVALID_THREADID;
  auto state = os2dos::FindThread(*ptid);  // the wait lock may be held for it
  if (!state) {
    // Ended before the wait: reported once, like a wait that saw it end.
    if (std::find(reg.ended.begin(), reg.ended.end(), *ptid) == reg.ended.end())
      return ERROR_INVALID_THREADID;
    forget(*ptid);
    return NO_ERROR;
  }
  auto ended = [&] { return state->ended.load(); };
  if (option == DCWW_NOWAIT ? !ended() : !os2dos::WaitUntil(lock, ended, std::nullopt))
    return os2dos::kThreadNotTerminated;
  forget(state->tid);
  return NO_ERROR;
}

void DosExit(ULONG action, ULONG result) {
  os2layer::CheckPoint();
  if (action == EXIT_THREAD && os2layer::CurrentTid() != 1) os2dos::EndCurrentThread();
  // Ending thread 1 ends the process, as does EXIT_PROCESS. Other threads may
  // still run, so static destructors are not run; buffered output is written.
  fflush(nullptr);
  _exit(static_cast<int>(result & 0xFF));
}

}  // extern "C"
