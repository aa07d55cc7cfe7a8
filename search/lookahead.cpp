// The queue is a ring of fixed entries; an entry stays in place from its
// submission until the walker has sent or dropped it, so the receiver can
// read its record and line while the sender waits in the handshake.
#include "search/lookahead.h"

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
constexpr ULONG kMaxHelpers = 4;  // more only contend for the platform's locks
constexpr ULONG kHelperStack = 65536;

struct Entry {
  HitRecord rec;
  CHAR line[RESULTLINE_SIZE];
  bool done;
  bool pass;
};

struct Lookahead {
  std::mutex m;
  std::condition_variable work;   // helpers wait for entries
  std::condition_variable ready;  // the walker waits for the head
  Entry ring[kQueueSize];
  ULONGLONG head = 0;  // oldest entry not yet sent
  ULONGLONG next = 0;  // next entry a helper takes
  ULONGLONG tail = 0;  // next free entry
  LONG ignoreCase = 0;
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
    q->work.wait(lock, [&] { return q->stop || q->next < q->tail; });
    if (q->stop) break;
    Entry& e = q->ring[q->next++ % kQueueSize];
    lock.unlock();
    bool pass = !CancelFlag && PassesContentTests(e.line, q->ignoreCase);
    lock.lock();
    e.pass = pass;
    e.done = true;
    q->ready.notify_all();
  }
  if (--q->helpers == 0) q->gone.notify_all();
}

ULONG HelperCount() {
  ULONG n = 0;
  if (DosQuerySysInfo(QSV_NUMPROCESSORS, QSV_NUMPROCESSORS, &n, sizeof n) != NO_ERROR) n = 2;
  return n < 2 ? 2 : (n > kMaxHelpers ? kMaxHelpers : n);
}

enum class Wait { None, Head, All };

// Sends the ready entries at the head: Wait::Head waits until at least one
// entry has left, Wait::All until the queue is empty. Returns 1 on a cancel.
LONG SendReady(Lookahead& q, ULONG slot, HWND hwnd, Wait wait) {
  std::unique_lock lock(q.m);
  for (;;) {
    if (CancelFlag) return 1;
    if (q.head == q.tail) return 0;
    Entry& e = q.ring[q.head % kQueueSize];
    if (!e.done) {
      if (wait == Wait::None) return 0;
      // The hits gathered so far go before this thread waits for a test.
      if (HitsWaiting()) {
        lock.unlock();
        if (FlushHits()) return 1;
        lock.lock();
        continue;
      }
      // CancelFlag is a plain flag nobody signals: look at it now and then.
      q.ready.wait_for(lock, std::chrono::milliseconds(50), [&] { return e.done; });
      continue;
    }
    lock.unlock();
    LONG stopped = 0;
    if (e.pass)
      stopped = SendHit(hwnd, &e.rec, e.line,
                        (e.rec.attrFile & FILE_HIDDEN) ? MARKER_HIDDEN : nullptr, slot);
    lock.lock();
    ++q.head;
    if (stopped) return 1;
    if (wait == Wait::Head) wait = Wait::None;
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
  {
    std::unique_lock lock(q.m);
    while (q.tail - q.head >= kQueueSize) {
      lock.unlock();
      if (SendReady(q, slot, hwnd, Wait::Head)) return 1;
      lock.lock();
    }
    Entry& e = q.ring[q.tail % kQueueSize];
    e.rec = rec;
    std::strcpy(e.line, line);  // line fits CCHMAXPATH, the entry holds RESULTLINE_SIZE
    e.done = false;
    e.pass = false;
    ++q.tail;
    q.work.notify_one();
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
