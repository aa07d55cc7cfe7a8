// Anchor blocks, message queues, posted and sent messages, timers.
#include <os2layer.h>
#include <sched.h>

#include <algorithm>
#include <atomic>

#include "backend.h"
#include "thread_state.h"

namespace pm {

namespace {

using Clock = std::chrono::steady_clock;

// Thread states live as long as the process: windows, timers and senders may
// still point at the state of a thread that has ended.
struct Threads {
  std::mutex m;
  std::map<TID, ThreadState*> byTid;
};

Threads& AllThreads() {
  static Threads* t = new Threads;
  return *t;
}

constexpr HAB kHabBase = 0x10000;
constexpr HMQ kHmqBase = 0x20000;
constexpr auto kSendPoll = std::chrono::milliseconds(50);

Clock::time_point StartTime() {
  static const Clock::time_point start = Clock::now();
  return start;
}

ULONG NowMs() {
  return static_cast<ULONG>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - StartTime()).count());
}

bool MatchesFilter(const QMSG& q, HWND filter, ULONG first, ULONG last) {
  if (filter && q.hwnd != filter && !WinIsChild(q.hwnd, filter)) return false;
  if (first == 0 && last == 0) return true;
  if (q.msg == WM_QUIT) return true;  // the loop must end whatever it filters
  if (first <= last) return q.msg >= first && q.msg <= last;
  return q.msg >= first || q.msg <= last;  // a reversed range excludes the gap
}

// Takes the next message for the calling thread: posted ones first, then
// expired timers. Called with ts.m held.
bool TakeLocked(ThreadState& ts, QMSG* out, HWND filter, ULONG first, ULONG last, bool remove) {
  for (auto it = ts.posted.begin(); it != ts.posted.end(); ++it) {
    if (!MatchesFilter(*it, filter, first, last)) continue;
    *out = *it;
    if (remove) {
      ts.posted.erase(it);
      ts.postedCount.store(ts.posted.size(), std::memory_order_release);
    }
    return true;
  }
  auto now = Clock::now();
  for (auto& t : ts.timers) {
    if (t.due > now) continue;
    QMSG q{};
    q.hwnd = t.hwnd;
    q.msg = WM_TIMER;
    q.mp1 = MPFROMSHORT(t.id);
    q.time = NowMs();
    if (!MatchesFilter(q, filter, first, last)) continue;
    *out = q;
    if (remove) t.due = now + std::chrono::milliseconds(t.interval);
    return true;
  }
  return false;
}

// Milliseconds until the next timer of the thread, -1 when it has none.
int NextTimerDelayLocked(ThreadState& ts) {
  if (ts.timers.empty()) return -1;
  auto next = std::min_element(ts.timers.begin(), ts.timers.end(), [](auto& a, auto& b) {
                return a.due < b.due;
              })->due;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
  return ms < 0 ? 0 : static_cast<int>(ms) + 1;
}

// Counts the wake-ups of every queue thread, so that a thread that spins
// before it sleeps (SpinForMessage) sees news without taking its queue's lock.
std::atomic<uint64_t> wakeCount{0};
// The PM thread sleeps in the toolkit's event loop: only then does a posted
// message need the toolkit's wake-up (a system call); a PM thread at work
// finds the message when it next looks at its queue. Sent messages always
// wake it, as they are also served from inside the toolkit's own loops.
std::atomic<bool> pmSleeping{false};

void WakeThread(ThreadState& ts, bool sent) {
  wakeCount.fetch_add(1);  // sequentially consistent: pairs with pmSleeping
  ts.cv.notify_all();
  if (Backend* b = CurrentBackend(); b && &ts == PmThread() && (sent || pmSleeping.load()))
    b->Wake(sent);
}

void Answer(SentItem& item, MRESULT result) {
  ThreadState* sender = item.sender;
  {
    std::lock_guard lock(sender->m);
    item.result = result;
    item.done = true;
  }
  sender->cv.notify_all();
}

// Waits until the item is answered, serving what others send to this thread
// meanwhile. Gives up when the target can no longer answer.
MRESULT WaitForAnswer(ThreadState& self, ThreadState& target,
                      const std::shared_ptr<SentItem>& item) {
  std::unique_lock lock(self.m);
  for (;;) {
    if (item->done) return item->result;
    if (!self.inbox.empty()) {
      lock.unlock();
      ServeSentMessages();
      lock.lock();
      continue;
    }
    self.cv.wait_for(lock, kSendPoll);
    if (item->done) return item->result;
    bool targetGone;
    {
      std::lock_guard tl(target.m);
      targetGone = target.gone || os2layer::IsThreadKilled(target.tid) ||
                   (item->hwnd && !FindWindow(item->hwnd));
      if (targetGone) {
        auto& in = target.inbox;
        in.erase(std::remove(in.begin(), in.end(), item), in.end());
        target.inboxCount.store(in.size(), std::memory_order_release);
      }
    }
    if (targetGone) return nullptr;
    if (&target == PmThread()) WakeThread(target, true);  // a wake may have come too early
  }
}

MRESULT SendAcross(ThreadState& target, const std::shared_ptr<SentItem>& item) {
  ThreadState& self = CurrentThread();
  item->sender = &self;
  {
    std::lock_guard lock(target.m);
    if (target.gone) return nullptr;
    target.inbox.push_back(item);
    target.inboxCount.store(target.inbox.size(), std::memory_order_release);
  }
  WakeThread(target, true);
  os2layer::AlertThread(target.tid);
  return WaitForAnswer(self, target, item);
}

void ServeSentServer() { ServeSentMessages(); }

}  // namespace

ThreadState& CurrentThread() {
  thread_local ThreadState* current = nullptr;
  if (!current) {
    auto* ts = new ThreadState;
    ts->tid = os2layer::CurrentTid();
    std::lock_guard lock(AllThreads().m);
    AllThreads().byTid[ts->tid] = ts;
    current = ts;
  }
  return *current;
}

static ThreadState* ThreadForHandle(LHANDLE h, LHANDLE base) {
  if (h <= base || h > base + 0xFFFF) return nullptr;
  std::lock_guard lock(AllThreads().m);
  auto it = AllThreads().byTid.find(h - base);
  return it == AllThreads().byTid.end() ? nullptr : it->second;
}

ThreadState* ThreadForHab(HAB hab) { return ThreadForHandle(hab, kHabBase); }
ThreadState* ThreadForHmq(HMQ hmq) { return ThreadForHandle(hmq, kHmqBase); }
HAB HabOf(const ThreadState& ts) { return kHabBase + ts.tid; }
HMQ HmqOf(const ThreadState& ts) { return kHmqBase + ts.tid; }

void ServeSentMessages() {
  ThreadState& ts = CurrentThread();
  for (;;) {
    // A message sent after this look wakes the thread, which looks again.
    if (ts.inboxCount.load(std::memory_order_acquire) == 0) return;
    std::shared_ptr<SentItem> item;
    {
      std::lock_guard lock(ts.m);
      if (ts.inbox.empty()) return;
      item = ts.inbox.front();
      ts.inbox.pop_front();
      ts.inboxCount.store(ts.inbox.size(), std::memory_order_release);
    }
    MRESULT r = nullptr;
    ++ts.inSend;
    try {
      if (item->call) {
        item->call();
      } else {
        r = CallWindowProc(item->hwnd, item->msg, item->mp1, item->mp2);
      }
    } catch (...) {
      r = nullptr;
    }
    --ts.inSend;
    Answer(*item, r);
  }
}

namespace {

// Calls a window procedure looked up before; no exception leaves it.
MRESULT CallProc(PFNWP proc, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (!proc) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  try {
    return proc(hwnd, msg, mp1, mp2);
  } catch (...) {
    return nullptr;
  }
}

// Where a message to a window goes: the window's thread and procedure.
struct Route {
  HWND hwnd = 0;
  uint64_t generation = 0;
  ThreadState* target = nullptr;
  PFNWP proc = nullptr;
};

// The route of a window; nullptr when there is no such window. Sends and
// dispatches (a dialog talking to its controls, a loop handing out its
// messages) keep the routes of the last few windows: while no window
// changed its procedure or went, a kept route needs no look into the
// registry.
const Route* RouteOf(HWND hwnd) {
  thread_local Route routes[8];
  Route& kept = routes[hwnd & 7];
  if (kept.hwnd == hwnd && kept.generation == RouteGeneration()) return &kept;
  std::lock_guard lock(RegistryLock());
  Window* w = FindWindowLocked(hwnd);
  if (!w) return nullptr;
  // Read under the lock: the route as it was at this generation.
  kept = Route{hwnd, RouteGeneration(), w->thread, w->proc};
  return &kept;
}

}  // namespace

MRESULT CallWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  const Route* route = RouteOf(hwnd);
  return route ? CallProc(route->proc, hwnd, msg, mp1, mp2) : nullptr;
}

bool NeedsMarshal(const WindowPtr& w) {
  return w && w->native && w->thread && w->thread != &CurrentThread();
}

void RunOnWindowThread(const WindowPtr& w, const std::function<void()>& fn) {
  if (!w->thread || w->thread == &CurrentThread()) {
    fn();
    return;
  }
  auto item = std::make_shared<SentItem>();
  item->call = fn;
  SendAcross(*w->thread, item);
}

bool PostToThread(ThreadState& ts, const QMSG& q, bool force) {
  {
    std::lock_guard lock(ts.m);
    if (!ts.hasQueue || ts.gone) return false;
    if (!force && ts.posted.size() >= ts.capacity) return false;
    ts.posted.push_back(q);
    ts.postedCount.store(ts.posted.size(), std::memory_order_release);
  }
  WakeThread(ts, false);
  return true;
}

void ForgetWindowMessages(HWND hwnd) {
  std::vector<ThreadState*> all;
  {
    std::lock_guard lock(AllThreads().m);
    for (auto& [tid, ts] : AllThreads().byTid) all.push_back(ts);
  }
  for (ThreadState* ts : all) {
    std::lock_guard lock(ts->m);
    auto& t = ts->timers;
    t.erase(std::remove_if(t.begin(), t.end(), [&](auto& e) { return e.hwnd == hwnd; }), t.end());
    auto& p = ts->posted;
    p.erase(std::remove_if(p.begin(), p.end(),
                           [&](auto& q) { return q.hwnd == hwnd && q.msg != WM_QUIT; }),
            p.end());
  }
}

void RegisterSentServerOnce() {
  static std::once_flag once;
  std::call_once(once, [] { os2layer::SetSentMessageServer(&ServeSentServer); });
}

}  // namespace pm

using namespace pm;

namespace {

// Before a queue thread sleeps it watches for wake-ups for a short while: a
// message that arrives meanwhile (the reply of a busy worker) then costs
// neither side a trip through the kernel. The while doubles when that paid
// off and halves when it did not, and stays within a few microseconds: a
// longer watch burns a processor for a poster that is not coming soon (a
// walk between two directories, a stream of hits that comes in batches
// anyway). No watch where the process has one processor only. Called with
// lock held; true when ready() came to hold.
template <class Ready>
bool SpinForMessage(std::unique_lock<std::mutex>& lock, const Ready& ready) {
  constexpr std::chrono::nanoseconds kMinSpin = std::chrono::microseconds(1);
  constexpr std::chrono::nanoseconds kMaxSpin = std::chrono::microseconds(5);
  thread_local std::chrono::nanoseconds budget = std::chrono::microseconds(2);
  if (!os2layer::SeveralProcessors()) {
    // One turn for a poster that is runnable: a stream of posts (a batch of
    // hits) then goes into the queue whole instead of one wake-up each.
    lock.unlock();
    sched_yield();
    lock.lock();
    return ready();
  }
  auto until = Clock::now() + budget;
  uint64_t seen = wakeCount.load(std::memory_order_acquire);
  lock.unlock();
  bool got = false;
  for (unsigned round = 1;; ++round) {
    uint64_t now = wakeCount.load(std::memory_order_acquire);
    if (now != seen) {
      seen = now;
      lock.lock();
      if (ready()) {
        got = true;
        break;
      }
      lock.unlock();
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if ((round & 31) == 0 && Clock::now() >= until) {
      lock.lock();
      break;
    }
  }
  budget = got ? std::min(budget * 2, kMaxSpin) : std::max(budget / 2, kMinSpin);
  return got || ready();
}

// The PM thread's watch before it sleeps in the toolkit: the toolkit's sleep
// and wake-up cost more than a queue thread's, so the watch may last a little
// longer, but no longer than a short reply takes. It watches the wake-up
// count alone, without the queue's lock; true when a wake-up came.
bool SpinForWake(uint64_t seen) {
  constexpr std::chrono::nanoseconds kMinSpin = std::chrono::microseconds(2);
  constexpr std::chrono::nanoseconds kMaxSpin = std::chrono::microseconds(10);
  static std::chrono::nanoseconds budget = std::chrono::microseconds(5);  // PM thread only
  if (!os2layer::SeveralProcessors()) return false;
  auto until = Clock::now() + budget;
  bool got = false;
  for (unsigned round = 1;; ++round) {
    if (wakeCount.load(std::memory_order_acquire) != seen) {
      got = true;
      break;
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if ((round & 31) == 0 && Clock::now() >= until) break;
  }
  budget = got ? std::min(budget * 2, kMaxSpin) : std::max(budget / 2, kMinSpin);
  return got;
}

// When the PM thread last let the toolkit handle its events.
Clock::time_point lastPump;

// A stream of messages that never leaves the queue empty (hits of a fast
// search) must not starve the toolkit: painting, input and its timers get
// their turn at least this often.
void KeepToolkitEventsFlowing(Backend& backend) {
  constexpr std::chrono::milliseconds kMostBetweenPumps(10);
  Clock::time_point now = Clock::now();
  if (now - lastPump < kMostBetweenPumps) return;
  lastPump = now;
  backend.PumpEvents(0);
}

// Waits for the next message of the calling thread. Returns false only if
// remove is false and nothing is there (a peek).
bool NextMessage(ThreadState& ts, QMSG* out, HWND filter, ULONG first, ULONG last, bool remove,
                 bool wait) {
  Backend* backend = CurrentBackend();
  bool pm = backend && &ts == PmThread();
  for (;;) {
    os2layer::CheckPoint();
    ServeSentMessages();
    if (pm) KeepToolkitEventsFlowing(*backend);
    int delay;
    // Read before the look at the queue, by a thread that may wait only: a
    // look that only peeks needs no wake-ups, and the count is written by
    // every poster (a cache miss for each peek of a stream of messages).
    uint64_t seen = wait ? wakeCount.load() : 0;
    {
      std::unique_lock lock(ts.m);
      if (TakeLocked(ts, out, filter, first, last, remove)) return true;
      delay = NextTimerDelayLocked(ts);
      if (!wait && !pm) return false;
      if (!pm) {
        auto ready = [&] { return !ts.inbox.empty() || !ts.posted.empty(); };
        if (delay != 0 && SpinForMessage(lock, ready)) continue;
        if (delay < 0) {
          ts.cv.wait(lock, ready);
        } else {
          ts.cv.wait_for(lock, std::chrono::milliseconds(delay), ready);
        }
        continue;
      }
    }
    // The PM thread keeps the toolkit's events flowing while it waits. It
    // says that it sleeps, then looks whether a message came meanwhile: a
    // poster either sees it sleeping and wakes it, or posted before the look.
    if (wait) {
      if (delay != 0 && SpinForWake(seen)) continue;
      pmSleeping.store(true);
      if (wakeCount.load() == seen) backend->PumpEvents(delay);
      pmSleeping.store(false);
      lastPump = Clock::now();
      continue;
    }
    backend->PumpEvents(0);
    lastPump = Clock::now();
    {
      ServeSentMessages();
      std::lock_guard lock(ts.m);
      return TakeLocked(ts, out, filter, first, last, remove);
    }
  }
}

}  // namespace

extern "C" {

HAB WinInitialize(ULONG) {
  os2layer::CheckPoint();
  ThreadState& ts = CurrentThread();
  RegisterSentServerOnce();
  RegisterCoreClasses();
  ++ts.initCount;
  return HabOf(ts);
}

BOOL WinTerminate(HAB hab) {
  ThreadState* ts = ThreadForHab(hab);
  if (!ts || ts != &CurrentThread() || ts->initCount == 0) return FALSE;
  --ts->initCount;
  return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG cmsg) {
  os2layer::CheckPoint();
  ThreadState& ts = CurrentThread();
  if (ThreadForHab(hab) != &ts) return 0;
  {
    std::lock_guard lock(ts.m);
    if (ts.hasQueue) return 0;  // one queue per thread
    ts.hasQueue = true;
    ts.gone = false;
    ts.capacity = cmsg > 0 ? static_cast<size_t>(cmsg) : kDefaultQueueCapacity;
    ts.posted.clear();
    ts.postedCount.store(0, std::memory_order_release);
  }
  Backend* backend = CurrentBackend();
  if (backend && !PmThread()) {
    BecomePmThread(ts);
    backend->StartOnPmThread();
  }
  return HmqOf(ts);
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
  ThreadState* ts = ThreadForHmq(hmq);
  if (!ts || ts != &CurrentThread()) return FALSE;
  // Windows of the thread go with their queue.
  std::vector<HWND> own;
  for (HWND root : {static_cast<HWND>(HWND_OBJECT), static_cast<HWND>(HWND_DESKTOP)}) {
    for (HWND h : ChildrenOf(root)) {
      WindowPtr w = FindWindow(h);
      if (w && w->thread == ts) own.push_back(h);
    }
  }
  for (HWND h : own) WinDestroyWindow(h);
  ServeSentMessages();
  std::deque<std::shared_ptr<SentItem>> pending;
  {
    std::lock_guard lock(ts->m);
    ts->hasQueue = false;
    ts->gone = true;
    ts->posted.clear();
    ts->postedCount.store(0, std::memory_order_release);
    ts->timers.clear();
    pending.swap(ts->inbox);
    ts->inboxCount.store(0, std::memory_order_release);
  }
  for (auto& item : pending) Answer(*item, nullptr);
  return TRUE;
}

BOOL WinSetCp(HMQ hmq, ULONG idCodePage) {
  ThreadState* ts = ThreadForHmq(hmq);
  if (!ts || idCodePage == 0) return FALSE;
  ts->codePage = idCodePage;  // texts stay UTF-8; the number is only remembered
  return TRUE;
}

ULONG WinQueryCp(HMQ hmq) {
  ThreadState* ts = ThreadForHmq(hmq);
  return ts ? ts->codePage : 0;
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  os2layer::CheckPoint();
  QMSG q{};
  q.hwnd = hwnd;
  q.msg = msg;
  q.mp1 = mp1;
  q.mp2 = mp2;
  q.time = NowMs();
  ThreadState* target;
  if (hwnd == 0) {
    target = &CurrentThread();
  } else {
    std::lock_guard lock(RegistryLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || w->destroying || !w->thread) return FALSE;
    target = w->thread;
  }
  return PostToThread(*target, q, msg == WM_QUIT);
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
  os2layer::CheckPoint();
  ThreadState* ts = ThreadForHmq(hmq);
  if (!ts) return FALSE;
  QMSG q{};
  q.msg = msg;
  q.mp1 = mp1;
  q.mp2 = mp2;
  q.time = NowMs();
  return PostToThread(*ts, q, msg == WM_QUIT);
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  os2layer::CheckPoint();
  // A message to a window of this thread (the common case, a dialog talking
  // to its controls) goes straight to its procedure.
  const Route* route = RouteOf(hwnd);
  if (!route) return nullptr;
  ThreadState* target = route->target;
  PFNWP proc = route->proc;
  if (!target || target == &CurrentThread()) return CallProc(proc, hwnd, msg, mp1, mp2);
  auto item = std::make_shared<SentItem>();
  item->hwnd = hwnd;
  item->msg = msg;
  item->mp1 = mp1;
  item->mp2 = mp2;
  return SendAcross(*target, item);
}

BOOL WinInSendMsg(HAB) { return CurrentThread().inSend > 0; }

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast) {
  ThreadState& ts = CurrentThread();
  QMSG q{};
  if (!ts.hasQueue) {
    if (pqmsg) *pqmsg = q;
    return FALSE;
  }
  NextMessage(ts, &q, hwndFilter, msgFilterFirst, msgFilterLast, true, true);
  if (pqmsg) *pqmsg = q;
  return q.msg != WM_QUIT;
}

BOOL WinPeekMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast,
                ULONG fl) {
  ThreadState& ts = CurrentThread();
  if (!ts.hasQueue) return FALSE;
  QMSG q{};
  bool got = NextMessage(ts, &q, hwndFilter, msgFilterFirst, msgFilterLast, fl & PM_REMOVE, false);
  if (got && pqmsg) *pqmsg = q;
  return got;
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg) {
  if (!pqmsg || pqmsg->hwnd == 0) return nullptr;
  return CallWindowProc(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

ULONG WinQueryQueueStatus(HWND) {
  ThreadState& ts = CurrentThread();
  return ts.postedCount.load(std::memory_order_acquire) ? 1 : 0;
}

ULONG WinStartTimer(HAB, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
  os2layer::CheckPoint();
  ThreadState* target = &CurrentThread();
  if (hwnd) {
    WindowPtr w = FindWindow(hwnd);
    if (!w || !w->thread) return 0;
    target = w->thread;
  }
  {
    std::lock_guard lock(target->m);
    if (!target->hasQueue) return 0;
    if (!hwnd) {
      // A timer without a window gets a fresh id of the thread's own.
      idTimer = 0x7FFF;
      while (std::any_of(target->timers.begin(), target->timers.end(),
                         [&](auto& t) { return t.hwnd == 0 && t.id == idTimer; }))
        --idTimer;
    }
    auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(dtTimeout);
    auto it = std::find_if(target->timers.begin(), target->timers.end(),
                           [&](auto& t) { return t.hwnd == hwnd && t.id == idTimer; });
    if (it != target->timers.end()) {
      it->interval = dtTimeout;  // restarting an id replaces the running timer
      it->due = due;
    } else {
      target->timers.push_back(TimerEntry{hwnd, idTimer, dtTimeout, due});
    }
  }
  WakeThread(*target, false);
  return idTimer ? idTimer : 1;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG idTimer) {
  ThreadState* target = &CurrentThread();
  if (hwnd) {
    WindowPtr w = FindWindow(hwnd);
    if (!w || !w->thread) return FALSE;
    target = w->thread;
  }
  std::lock_guard lock(target->m);
  auto& t = target->timers;
  auto it =
      std::find_if(t.begin(), t.end(), [&](auto& e) { return e.hwnd == hwnd && e.id == idTimer; });
  if (it == t.end()) return FALSE;
  t.erase(it);
  return TRUE;
}

ULONG WinGetCurrentTime(HAB) { return NowMs(); }

}  // extern "C"
