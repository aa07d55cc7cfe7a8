// Bounded batches of hits: the slot thread gathers up to HIT_BATCH_SIZE hits
// or HIT_BATCH_MS of them, posts one UM_RESULTLINE per hit and walks on,
// filling a second buffer, while the receiver copies the first. The
// receiver's rule stays as it was: it copies a hit and posts TrigG once for
// it. The sender counts those posts; it waits only when the next buffer is
// full before the last one is released, so that most posts find nobody
// waiting and cost the receiver no wake-up. hmtx is held from a buffer's
// first post to its last release: the slots' batches never mix, each slot's
// hits arrive in its walk order, and the posts counted are this slot's.
#include "search/hit_batch.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "search/messages.h"
#include "search/search_state.h"
#include "search/search_threads.h"
#include "search/watchdog.h"

namespace {

using Clock = std::chrono::steady_clock;

struct HitBuffer {
  HitRecord records[HIT_BATCH_SIZE];
  CHAR lines[HIT_BATCH_SIZE][RESULTLINE_SIZE];
};

// The hits of the buffer that is out with the receiver.
struct InFlight {
  HWND hwnd = 0;
  HitBuffer* buffer = nullptr;  // nullptr: none out, hmtx not held
  ULONG total = 0, posted = 0, released = 0;
};

struct HitBatch {
  ULONG slot = 0;
  HWND hwnd = 0;
  HitBuffer buffers[2];
  int filling = 0;  // the buffer that gathers
  ULONG count = 0;
  Clock::time_point oldest;
  InFlight out;
};

// The calling slot thread's batch; owned by it, so that a slot thread that
// was abandoned (ended by force) never shares one with its successor.
thread_local std::unique_ptr<HitBatch> batch;

// The line with its marker, cut to RESULTLINE_SIZE on purpose: a walker's
// line fits CCHMAXPATH and RESULTLINE_SIZE keeps room for a marker, so only
// a malformed caller loses characters.
void CopyLine(PSZ out, PCSZ line, PCSZ marker) {
  size_t n = line ? strnlen(line, RESULTLINE_SIZE - 1) : 0;
  std::memcpy(out, line ? line : "", n);
  if (marker) {
    size_t m = std::min(std::strlen(marker), RESULTLINE_SIZE - 1 - n);
    std::memcpy(out + n, marker, m);
    n += m;
  }
  out[n] = '\0';
}

// Posts what fits of the buffer out and counts its releases; with block set,
// until every hit is released. A queue full of other messages takes what
// fits; the rest follows as released hits make room. Returns 1 when the
// receiver is gone (nobody would ever release the hits).
LONG Collect(InFlight& f, ULONG slot, bool block) {
  if (!f.buffer) return 0;
  LONG gone = 0;
  while (f.released < f.total) {
    // After a stop the receiver drops every hit: the rest stays here.
    if (CancelFlag) f.total = f.posted;
    while (f.posted < f.total &&
           WinPostMsg(f.hwnd, UM_RESULTLINE, MPFROMP(&f.buffer->records[f.posted]),
                      MPFROMP(f.buffer->lines[f.posted])))
      ++f.posted;
    ULONG posts = 0;
    DosResetEventSem(TrigG, &posts);
    f.released += posts;
    if (f.released >= f.total || !block) break;
    if (CancelFlag) f.total = f.posted;
    if (posts > 0 && f.posted > f.released) {
      // The receiver is at it: a turn for it rather than a wake-up for
      // each hit it releases. Once a look finds no progress this thread
      // sleeps until the next release.
      DosSleep(0);
      continue;
    }
    if (f.posted == f.released) {
      // Nothing in flight and no room: the queue is full of other messages.
      if (!WinIsWindow(0, f.hwnd)) {
        gone = 1;
        break;
      }
      PostMsg(f.hwnd, UM_RESULTLINE, MPFROMP(&f.buffer->records[f.posted]),
              MPFROMP(f.buffer->lines[f.posted]));
      ++f.posted;
    }
    PauseTimeoutTimer(slot);
    DosWaitEventSem(TrigG, SEM_INDEFINITE_WAIT);
    ResumeTimeoutTimer(slot);
  }
  if (f.released >= f.total || gone) {
    f.buffer = nullptr;
    DosReleaseMutexSem(hmtx);
  }
  return gone;
}

// Sends the gathering buffer out, once the one before is released.
LONG Send(HitBatch& b) {
  if (Collect(b.out, b.slot, true)) return 1;
  if (b.count == 0) return 0;
  DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);  // an owner that died still grants it
  b.out.hwnd = b.hwnd;
  b.out.buffer = &b.buffers[b.filling];
  b.out.total = b.count;
  b.out.posted = b.out.released = 0;
  b.filling ^= 1;
  b.count = 0;
  return Collect(b.out, b.slot, false);
}

bool Due(const HitBatch& b) {
  return b.count > 0 && Clock::now() - b.oldest >= std::chrono::milliseconds(HIT_BATCH_MS);
}

}  // namespace

void BeginHitBatch(ULONG slot) {
  try {
    batch = std::make_unique<HitBatch>();
    batch->slot = slot;
  } catch (...) {
    batch.reset();  // no memory: hits go one by one
  }
}

void EndHitBatch() {
  if (!batch) return;
  // A receiver reads a hit only while no stop is set: after a stop its
  // buffer may go at once, else the hits out are released first.
  if (!CancelFlag) Collect(batch->out, batch->slot, true);
  if (batch->out.buffer) DosReleaseMutexSem(hmtx);
  batch.reset();
}

LONG QueueHit(HWND hwnd, const HitRecord& rec, PCSZ line, PCSZ marker, ULONG slot) {
  if (CancelFlag) {
    if (batch) batch->count = 0;
    return 1;
  }
  if (!batch) {
    // One hit alone, released before this returns.
    auto single = std::make_unique<HitBuffer>();
    single->records[0] = rec;
    CopyLine(single->lines[0], line, marker);
    DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);
    InFlight f{hwnd, single.get(), 1, 0, 0};
    return Collect(f, slot, true);
  }
  HitBatch& b = *batch;
  if (b.count > 0 && b.hwnd != hwnd && Send(b)) return 1;  // each receiver its own hits
  if (b.count == 0) b.oldest = Clock::now();
  b.hwnd = hwnd;
  HitBuffer& buffer = b.buffers[b.filling];
  buffer.records[b.count] = rec;
  CopyLine(buffer.lines[b.count], line, marker);
  ++b.count;
  if (b.count == HIT_BATCH_SIZE || Due(b)) return (Send(b) || CancelFlag) ? 1 : 0;
  return 0;
}

LONG FlushHits() {
  if (CancelFlag) {
    if (batch) batch->count = 0;
    return 1;
  }
  if (!batch) return 0;
  if (Send(*batch) || Collect(batch->out, batch->slot, true)) return 1;
  return CancelFlag ? 1 : 0;
}

bool HitsWaiting() { return batch && (batch->count > 0 || batch->out.buffer); }

LONG FlushHitsIfDue() {
  if (CancelFlag) return 1;
  if (!batch) return 0;
  // Releases that came meanwhile free hmtx for the other slots.
  if (Collect(batch->out, batch->slot, false)) return 1;
  if (!Due(*batch)) return 0;
  return (Send(*batch) || CancelFlag) ? 1 : 0;
}
