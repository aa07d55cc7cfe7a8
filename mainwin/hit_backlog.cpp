#include "mainwin/hit_backlog.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>

#include "mainwin/search_run.h"
#include "results/results.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "settings/lang_state.h"

namespace {

struct TakenHit {
  HitRecord record;
  CHAR line[RESULTLINE_SIZE];
  RowInProgress row;
};

// The hits in arrival order, in chunks of a batch's size, up to as many as
// the list can take (usMaxRecs is at most 32767): a walk that finds hits
// faster than they are stored walks on to its end instead of waiting, and
// the last rows go in right after it. Taking a hit never moves the others
// (copying a backlog of thousands to make room would hold up the next
// sender for milliseconds), and a chunk costs one allocation for many hits.
constexpr size_t kMostHits = 32767;
constexpr size_t kChunkHits = HIT_BATCH_SIZE;
struct Chunk {
  TakenHit hits[kChunkHits];
  size_t first = 0, end = 0;  // the hits still waiting: [first, end)
};
std::deque<std::unique_ptr<Chunk>> chunks;
std::unique_ptr<Chunk> spare;  // an emptied chunk, for the next hits
size_t waiting = 0;

// The hits of the message being taken that found no room: their sender is
// released before they go in. One message brings a batch at most.
struct AsideHit {
  HitRecord record;
  CHAR line[RESULTLINE_SIZE];
};
AsideHit aside[HIT_BATCH_SIZE];
size_t asideCount = 0;

// A step may send to the dialog (a list telling its owner): a message that
// comes in while a step runs does not start storing again.
bool storing = false;
bool callPosted = false;

// What one pass of storing knows of the visible list without asking it:
// only these rows change it while the pass runs (no other message is
// handled meanwhile), so its item count follows from the rows stored and
// its top index stays. A pass that gives way to a message box forgets.
struct KnownList {
  LONG rows = -1;  // -1: ask
  SHORT top = 0;
  bool topKnown = false;
};
KnownList known;

// Storing while idle hands over to the message loop this often, so that
// painting, input and timers get their turns however long the backlog and
// however fast the hits come.
constexpr auto kStoreSlice = std::chrono::milliseconds(5);

// The batches of a fast walk come a few dozen microseconds apart, less
// than the thread takes to fall asleep in the toolkit's event loop and to
// be woken again: with every hit stored, the dialog watches its queue that
// long for the next one itself. Between two bursts the walk needs far
// longer than any watch should last (the watch burns a processor
// meanwhile), so it stays within a few microseconds: after a message came
// within it the watch lasts as long as it may again, after a watch in vain
// it shortens by a quarter.
constexpr std::chrono::nanoseconds kShortestWatch = std::chrono::microseconds(1);
constexpr std::chrono::nanoseconds kLongestWatch = std::chrono::microseconds(10);
std::chrono::nanoseconds watch = std::chrono::microseconds(5);

// True when a message came within the watch.
bool MessageWithinWatch() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + watch;
  while (!WinQueryQueueStatus(HWND_DESKTOP)) {
    if (Clock::now() >= until) {
      watch = std::max(watch - watch / 4, kShortestWatch);
      return false;
    }
  }
  watch = kLongestWatch;
  return true;
}

// Room for one more hit at the end; nullptr when the backlog is at its
// largest or no memory is left for another chunk.
TakenHit* MakeRoom() {
  if (waiting >= kMostHits) return nullptr;
  if (chunks.empty() || chunks.back()->end == kChunkHits) {
    try {
      std::unique_ptr<Chunk> next = spare ? std::move(spare) : std::make_unique<Chunk>();
      next->first = next->end = 0;
      chunks.push_back(std::move(next));
    } catch (...) {
      return nullptr;
    }
  }
  Chunk& last = *chunks.back();
  TakenHit& hit = last.hits[last.end++];
  hit.row = RowInProgress{};
  ++waiting;
  return &hit;
}

TakenHit& Oldest() { return chunks.front()->hits[chunks.front()->first]; }

void DropOldest() {
  Chunk& front = *chunks.front();
  ++front.first;
  --waiting;
  if (front.first < front.end) return;
  if (chunks.size() == 1) {
    front.first = front.end = 0;  // the only chunk fills again from its start
    return;
  }
  if (!spare) spare = std::move(chunks.front());
  chunks.pop_front();
}

void DropAll() {
  while (!chunks.empty()) {
    if (!spare) spare = std::move(chunks.front());
    chunks.pop_front();
  }
  waiting = 0;
}

void Fill(HitRecord& record, PSZ line, const HitRecord& from, PCSZ fromLine) {
  record = from;
  CopyResultLine(line, fromLine);
}

// One step of a row with the dialog's current order; TRUE when the row is
// done, with FillListBoxes' result in *result.
BOOL StoreStep(HWND hwnd, RowInProgress& row, const HitRecord& record, PCSZ line, SHORT* result) {
  bool sorted = SortColumn >= kSortDate && SortColumn <= kSortName;
  // The top index serves the repaint decision of a sorted list only; in
  // arrival order (the order while a search runs) it is not asked for.
  if (sorted && !known.topKnown) {
    known.top = static_cast<SHORT>(
        SHORT1FROMMR(WinSendMsg(BankList(hwnd, Bank, kBankVisible), LM_QUERYTOPINDEX, 0, 0)));
    known.topKnown = true;
  }
  if (row.stepsDone == 0) row.rowsKnown = known.rows;
  BOOL ascending = sorted ? SortAscending[SortColumn] : TRUE;
  BOOL done =
      FillListBoxesStep(row, record, line, hwnd, sorted ? known.top : 0,
                        static_cast<SHORT>(ResultVisibleRows), SortColumn, ascending, result);
  if (done) known.rows = *result >= 0 ? row.rowsBefore + 1 : -1;
  return done;
}

bool Refused(SHORT result) { return result == LIT_ERROR || result == LIT_MEMERROR; }

// A new pass of storing asks the list again.
void BeginPass() {
  if (!storing) known = KnownList{};
}

// Runs one step of the oldest hit; true when that hit is done.
bool StepOldest(HWND hwnd) {
  TakenHit& hit = Oldest();  // stays in place while hits come and go
  SHORT result = 0;
  if (!StoreStep(hwnd, hit.row, hit.record, hit.line, &result)) return false;
  DropOldest();
  if (Refused(result)) {
    // The hits after a refused one are dropped, as after Stop.
    DropAll();
    asideCount = 0;
    storing = false;  // the box's own message loop may bring more messages
    known = KnownList{};
    OnListFull(hwnd);
  }
  return true;
}

// The next waiting hit message for the dialog, taken from here as the
// dialog takes it, so that its sender is released without the way out to
// the message loop and back. Hits keep their order; other messages wait
// for the loop.
bool TakeWaitingHit(HWND hwnd) {
  static_assert(UM_RESULTBATCH == UM_RESULTLINE + 1, "one range takes both");
  QMSG q;
  if (!WinPeekMsg(hab, &q, hwnd, UM_RESULTLINE, UM_RESULTBATCH, PM_REMOVE)) return false;
  if (q.msg == UM_RESULTBATCH)
    OnResultBatch(hwnd, static_cast<const ResultBatch*>(PVOIDFROMMP(q.mp1)));
  else
    OnResultLine(hwnd, static_cast<PHitRecord>(PVOIDFROMMP(q.mp1)),
                 static_cast<PCSZ>(PVOIDFROMMP(q.mp2)));
  return true;
}

// A hit set aside goes in once the oldest rows have made room.
void TakeAside(HWND hwnd, const AsideHit& from) {
  TakenHit* hit = MakeRoom();
  if (!hit) {
    // The next sender waits until the oldest hit is stored.
    BeginPass();
    bool outer = storing;
    storing = true;
    while (waiting >= kMostHits) StepOldest(hwnd);
    storing = outer;
    if (CancelFlag) return;  // that hit found the list full
    hit = MakeRoom();
  }
  if (!hit) {
    // No memory for the hit: stored right now, after the older ones.
    BeginPass();
    bool outer = storing;
    storing = true;
    while (waiting > 0 && !CancelFlag) StepOldest(hwnd);
    storing = outer;
    if (CancelFlag) return;
    RowInProgress row;
    SHORT result = 0;
    while (!StoreStep(hwnd, row, from.record, from.line, &result)) {
    }
    if (Refused(result)) {
      known = KnownList{};
      OnListFull(hwnd);
    }
    return;
  }
  hit->record = from.record;
  std::memcpy(hit->line, from.line, sizeof hit->line);
}

}  // namespace

BOOL HitsPending() { return waiting > 0; }

void CopyHit(const HitRecord& record, PCSZ line) {
  // Once one hit is aside the others follow it there: the order stays.
  TakenHit* hit = asideCount == 0 ? MakeRoom() : nullptr;
  if (hit) {
    Fill(hit->record, hit->line, record, line);
  } else if (asideCount < HIT_BATCH_SIZE) {
    AsideHit& a = aside[asideCount++];
    Fill(a.record, a.line, record, line);
  }
}

void CopyHits(const ResultBatch& batch) {
  ULONG count = std::min<ULONG>(batch.count, HIT_BATCH_SIZE);
  for (ULONG i = 0; i < count; ++i) CopyHit(batch.records[i], batch.lines[i]);
}

void TakeHitsSetAside(HWND hwnd) {
  for (size_t i = 0; i < asideCount && !CancelFlag; ++i) TakeAside(hwnd, aside[i]);
  asideCount = 0;
}

void StoreHitsWhileIdle(HWND hwnd) {
  if (storing) return;
  BeginPass();
  storing = true;
  auto until = std::chrono::steady_clock::now() + kStoreSlice;
  for (unsigned steps = 1;; ++steps) {
    if (WinQueryQueueStatus(HWND_DESKTOP)) {
      if (!TakeWaitingHit(hwnd)) break;  // another message: the loop's turn
    } else if (waiting > 0) {
      StepOldest(hwnd);
    } else if (!MessageWithinWatch()) {
      break;  // the walk pauses: the loop may sleep
    }
    if ((steps & 15) == 0 && std::chrono::steady_clock::now() >= until) break;
  }
  storing = false;
  if (waiting > 0 && !callPosted) callPosted = WinPostMsg(hwnd, WM_NULL, 0, 0);
}

void StoreAllHits(HWND hwnd) {
  if (storing) return;
  BeginPass();
  storing = true;
  while (waiting > 0) StepOldest(hwnd);
  storing = false;
}

void OnStoreHitsCall(HWND hwnd) {
  callPosted = false;
  StoreHitsWhileIdle(hwnd);
}

void ReleaseHitBacklog() {
  if (waiting > 0 || storing) return;  // still in use
  chunks.clear();
  spare.reset();
}
