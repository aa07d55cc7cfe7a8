// The queue is a ring of fixed entries; an entry stays in place from its
// submission until the walker has sent or dropped it, so the receiver can
// read its record and line while the sender waits in the handshake.
#include "search/lookahead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "search/eatest.h"
#include "search/hit_batch.h"
#include "search/search_state.h"
#include "search/textsearch.h"
#include "search/walker.h"

namespace {

constexpr ULONG kQueueSize = 256;
constexpr ULONG kMaxHelpers = 8;  // more only contend for the platform's locks
constexpr ULONG kHelperStack = 65536;
// A helper takes up to this many files at once: one lock for several files.
constexpr ULONG kBatch = 16;
// An idle helper is woken once this many files wait: one wake then pays for
// several files rather than one each.
constexpr ULONG kWakeAt = 8;
// A walker that finds the queue full sleeps until this many entries can
// leave, not until the first one can.
constexpr ULONG kRoom = kQueueSize / 8;

enum : int { kQueued = 0, kPass = 1, kFail = 2 };

struct Entry {
  HitRecord rec;
  CHAR line[RESULTLINE_SIZE];
  std::atomic<int> state{kQueued};  // set by the helper that tested the file
};

struct Lookahead {
  std::mutex m;
  std::condition_variable work;   // idle helpers wait for entries
  std::condition_variable ready;  // the walker waits for an awaited entry
  Entry ring[kQueueSize];
  ULONGLONG head = 0;  // oldest entry not yet sent; the walker's own
  ULONGLONG next = 0;  // next entry a helper takes (under m)
  ULONGLONG tail = 0;  // next free entry (under m)
  ULONG idle = 0;      // helpers waiting for work (under m)
  ULONG woken = 0;     // of them, those already woken (under m)
  // 1 + the entry the walker sleeps on, 0 while it does not sleep: only
  // then does a finished test cost a wake.
  std::atomic<ULONGLONG> awaited{0};
  LONG ignoreCase = 0;
  ULONG pool = 1;  // helpers started
  bool stop = false;
  ULONG helpers = 0;  // helpers still running
  std::condition_variable gone;
};

std::shared_ptr<Lookahead> Slots[SLOT_COUNT];

struct HelperStart {
  std::shared_ptr<Lookahead> q;
};

void HelperThread(void* arg) {
  std::unique_ptr<HelperStart> start(static_cast<HelperStart*>(arg));
  std::shared_ptr<Lookahead> q = std::move(start->q);
  std::unique_lock lock(q->m);
  for (;;) {
    while (!q->stop && q->next == q->tail) {
      ++q->idle;
      q->work.wait(lock);
      --q->idle;
      if (q->woken > 0) --q->woken;
    }
    if (q->stop) break;
    // A share of what waits, so that the other helpers find work too.
    const ULONGLONG queued = q->tail - q->next;
    const ULONGLONG take = std::clamp<ULONGLONG>(queued / q->pool, 1, kBatch);
    const ULONGLONG first = q->next;
    q->next += take;
    lock.unlock();
    for (ULONGLONG i = first; i < first + take; ++i) {
      Entry& e = q->ring[i % kQueueSize];
      const bool pass = !CancelFlag && PassesContentTests(e.line, q->ignoreCase);
      e.state.store(pass ? kPass : kFail);
      // Taking the lock orders this wake after the walker's last look at
      // the state: it is either still looking or already asleep.
      if (q->awaited.load() == i + 1) {
        std::lock_guard wake(q->m);
        q->ready.notify_one();
      }
    }
    lock.lock();
  }
  if (--q->helpers == 0) q->gone.notify_all();
}

ULONG HelperCount() {
  ULONG n = 0;
  if (DosQuerySysInfo(QSV_NUMPROCESSORS, QSV_NUMPROCESSORS, &n, sizeof n) != NO_ERROR) n = 2;
  return n < 2 ? 2 : (n > kMaxHelpers ? kMaxHelpers : n);
}

// Wakes idle helpers for the queued files (under q.m); wakeAt is how many
// files must wait before one is woken.
void WakeHelpers(Lookahead& q, ULONGLONG wakeAt) {
  const ULONGLONG queued = q.tail - q.next;
  while (q.idle > q.woken && queued >= wakeAt * (q.woken + 1)) {
    ++q.woken;
    q.work.notify_one();
  }
}

enum class Wait { None, Room, All };

// Sleeps until entry index is tested, or for a while: CancelFlag is a plain
// flag nobody signals.
void AwaitEntry(Lookahead& q, ULONGLONG index) {
  Entry& e = q.ring[index % kQueueSize];
  std::unique_lock lock(q.m);
  WakeHelpers(q, 1);  // nothing more comes before the walker goes on
  q.awaited.store(index + 1);
  q.ready.wait_for(lock, std::chrono::milliseconds(50), [&] { return e.state.load() != kQueued; });
  q.awaited.store(0);
}

// Sends the tested entries at the head: Wait::Room waits until kRoom
// entries have left (or all), Wait::All until the queue is empty. Returns 1
// on a cancel.
LONG SendReady(Lookahead& q, ULONG slot, HWND hwnd, Wait wait) {
  ULONGLONG sent = 0;
  for (;;) {
    if (CancelFlag) return 1;
    if (wait == Wait::Room && sent >= kRoom) wait = Wait::None;
    const ULONGLONG tail = q.tail;  // the walker's own: no lock to read it
    if (q.head == tail) return 0;
    Entry& e = q.ring[q.head % kQueueSize];
    const int state = e.state.load(std::memory_order_acquire);
    if (state == kQueued) {
      if (wait == Wait::None) return 0;
      // The hits gathered so far go before this thread waits for a test.
      if (HitsWaiting()) {
        if (FlushHits()) return 1;
        continue;
      }
      // Making room waits for a run of entries at once, not for each.
      const ULONGLONG want =
          wait == Wait::Room ? std::min(tail - 1, q.head + (kRoom - sent) - 1) : q.head;
      if (q.ring[want % kQueueSize].state.load() == kQueued)
        AwaitEntry(q, want);
      else
        AwaitEntry(q, q.head);
      continue;
    }
    if (state == kPass && SendHit(hwnd, &e.rec, e.line,
                                  (e.rec.attrFile & FILE_HIDDEN) ? MARKER_HIDDEN : nullptr, slot))
      return 1;
    ++q.head;
    ++sent;
  }
}

}  // namespace

bool PassesContentTests(PCSZ fullPath, LONG ignoreCase) {
  if (SearchText[0] != '\0' && !TextInFile(fullPath, ignoreCase)) return false;
  if (TriEA != TRI_ANY) {
    ULONG rc = 0;
    LONG r = IsEAinFilePresent(&rc, lfsupport, fullPath, EAName);
    // A file whose attributes cannot be read is no hit either way: "absent"
    // would otherwise list every unreadable file.
    if (rc != NO_ERROR) return false;
    if (TriEA == TRI_CLEAR) r = !r;
    if (!r) return false;
  }
  return true;
}

void LookaheadStart(ULONG slot, const SearchCriteria* crit) {
  LookaheadEnd(slot);
  if (slot >= SLOT_COUNT || (SearchText[0] == '\0' && TriEA == TRI_ANY)) return;
  auto q = std::make_shared<Lookahead>();
  q->ignoreCase = (crit->flags & SCF_IGNORECASE) ? 1 : 0;
  ULONG wanted = HelperCount();
  for (ULONG i = 0; i < wanted; ++i) {
    auto* start = new HelperStart{q};
    {
      std::lock_guard lock(q->m);
      ++q->helpers;
    }
    if (_beginthread(HelperThread, nullptr, kHelperStack, start) <= 0) {
      delete start;
      std::lock_guard lock(q->m);
      --q->helpers;
    }
  }
  if (q->helpers == 0) return;  // no helper: the walker tests files itself
  Slots[slot] = std::move(q);
}

bool LookaheadActive(ULONG slot) { return slot < SLOT_COUNT && Slots[slot] != nullptr; }

LONG LookaheadSubmit(ULONG slot, HWND hwnd, const HitRecord& rec, PCSZ line) {
  Lookahead& q = *Slots[slot];
  // Only the walker moves head and tail, so the room it sees stays.
  if (q.tail - q.head >= kQueueSize && SendReady(q, slot, hwnd, Wait::Room)) return 1;
  Entry& e = q.ring[q.tail % kQueueSize];
  e.rec = rec;
  std::strcpy(e.line, line);  // line fits CCHMAXPATH, the entry holds RESULTLINE_SIZE
  e.state.store(kQueued, std::memory_order_relaxed);
  {
    std::lock_guard lock(q.m);
    ++q.tail;
    WakeHelpers(q, kWakeAt);
  }
  return SendReady(q, slot, hwnd, Wait::None);
}

LONG LookaheadFlush(ULONG slot, HWND hwnd) {
  if (LookaheadActive(slot) && SendReady(*Slots[slot], slot, hwnd, Wait::All)) return 1;
  return FlushHits();
}

void LookaheadEnd(ULONG slot) {
  if (slot >= SLOT_COUNT || !Slots[slot]) return;
  std::shared_ptr<Lookahead> q = std::move(Slots[slot]);
  std::unique_lock lock(q->m);
  q->stop = true;
  q->work.notify_all();
  // Each helper finishes the file it is testing; none touches the queue after.
  q->gone.wait(lock, [&] { return q->helpers == 0; });
}
