// Bounded batches of hits: the slot thread gathers up to HIT_BATCH_SIZE hits
// or HIT_BATCH_MS of them, posts the batch as one UM_RESULTBATCH and walks
// on, filling a second buffer, while the receiver copies the first. The
// receiver copies every hit of the batch and posts TrigG once for it; the
// sender waits for that post only when its next buffer is due before it
// came, so most releases find nobody waiting and cost the receiver no
// wake-up. hmtx is held from a batch's post to its release: the slots'
// batches never mix, each slot's hits arrive in its walk order, and the
// release the sender sees is that of its own batch.
#include "search/hit_batch.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "search/handshake.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "search/search_threads.h"
#include "search/watchdog.h"

namespace {

using Clock = std::chrono::steady_clock;

// The batch that is out with the receiver.
struct InFlight {
  HWND hwnd = 0;
  ResultBatch* batch = nullptr;  // nullptr: none out, hmtx not held
  bool posted = false;
};

struct HitBatch {
  ULONG slot = 0;
  HWND hwnd = 0;
  ResultBatch buffers[2];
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

void Release(InFlight& f) {
  f.batch = nullptr;
  f.posted = false;
  DosReleaseMutexSem(hmtx);
}

// Posts the batch out unless it is out already and takes its release; with
// block set, waits for it. A queue full of other messages leaves the batch
// here until the next look (or, with block, until there is room). After a
// stop a batch not yet posted stays here, and one posted is still released
// (the receiver drops it). Returns 1 when the receiver is gone: nobody
// would ever release the batch.
LONG Collect(InFlight& f, ULONG slot, bool block) {
  if (!f.batch) return 0;
  for (;;) {
    if (!f.posted && !CancelFlag)
      f.posted = WinPostMsg(f.hwnd, UM_RESULTBATCH, MPFROMP(f.batch), 0) != FALSE;
    if (!f.posted && CancelFlag) break;
    if (f.posted) {
      ULONG posts = 0;
      DosResetEventSem(TrigG, &posts);
      if (posts > 0) break;
    }
    if (!block) return 0;
    if (!f.posted) {
      if (!WinIsWindow(0, f.hwnd)) {
        Release(f);
        return 1;
      }
      PostMsg(f.hwnd, UM_RESULTBATCH, MPFROMP(f.batch), 0);  // waits for room
      f.posted = true;
    }
    PauseTimeoutTimer(slot);
    DosWaitEventSem(TrigG, SEM_INDEFINITE_WAIT);
    ResumeTimeoutTimer(slot);
  }
  Release(f);
  return 0;
}

// Sends the gathering buffer out, once the one before is released.
LONG Send(HitBatch& b) {
  if (Collect(b.out, b.slot, true)) return 1;
  if (b.count == 0) return 0;
  DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);  // an owner that died still grants it
  b.out.hwnd = b.hwnd;
  b.out.batch = &b.buffers[b.filling];
  b.out.batch->count = b.count;
  b.out.posted = false;
  b.filling ^= 1;
  b.count = 0;
  return Collect(b.out, b.slot, false);
}

bool Due(const HitBatch& b) {
  return b.count > 0 && Clock::now() - b.oldest >= std::chrono::milliseconds(HIT_BATCH_MS);
}

}  // namespace

void CopyResultLine(PSZ out, PCSZ line) { CopyLine(out, line, nullptr); }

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
  // A receiver reads a batch only while no stop is set: after a stop the
  // buffers may go at once, else the batch out is released first.
  if (!CancelFlag) Collect(batch->out, batch->slot, true);
  if (batch->out.batch) Release(batch->out);
  batch.reset();
}

LONG QueueHit(HWND hwnd, const HitRecord& rec, PCSZ line, PCSZ marker, ULONG slot) {
  if (CancelFlag) {
    if (batch) batch->count = 0;
    return 1;
  }
  if (!batch) {
    // One hit alone, released before this returns.
    HitRecord single = rec;
    CHAR text[RESULTLINE_SIZE];
    CopyLine(text, line, marker);
    PauseTimeoutTimer(slot);
    HandOverHit(hwnd, &single, text);
    ResumeTimeoutTimer(slot);
    return CancelFlag ? 1 : 0;
  }
  HitBatch& b = *batch;
  if (b.count > 0 && b.hwnd != hwnd && Send(b)) return 1;  // each receiver its own hits
  if (b.count == 0) b.oldest = Clock::now();
  b.hwnd = hwnd;
  ResultBatch& buffer = b.buffers[b.filling];
  buffer.records[b.count] = rec;
  CopyLine(buffer.lines[b.count], line, marker);
  ++b.count;
  // The clock is read every kClockEvery hits only: a fast walk brings a hit
  // every few hundred nanoseconds, and the walker looks at the time between
  // directories anyway.
  constexpr ULONG kClockEvery = 16;
  if (b.count == HIT_BATCH_SIZE || (b.count % kClockEvery == 0 && Due(b)))
    return (Send(b) || CancelFlag) ? 1 : 0;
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

bool HitsWaiting() { return batch && (batch->count > 0 || batch->out.batch); }

LONG FlushHitsIfDue() {
  if (CancelFlag) return 1;
  if (!batch) return 0;
  // Releases that came meanwhile free hmtx for the other slots.
  if (Collect(batch->out, batch->slot, false)) return 1;
  if (!Due(*batch)) return 0;
  return (Send(*batch) || CancelFlag) ? 1 : 0;
}
