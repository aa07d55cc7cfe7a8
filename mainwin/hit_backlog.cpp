#include "mainwin/hit_backlog.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>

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

// The hits in arrival order, up to as many as the list can take (usMaxRecs
// is at most 32767): a walk that finds hits faster than they are stored
// walks on to its end instead of waiting, and the last rows go in right
// after it. Taking a hit never moves the others: copying a backlog of
// thousands to make room would hold up the next sender for milliseconds.
constexpr size_t kMostHits = 32767;
std::deque<TakenHit> hits;
// A step may send to the dialog (a list telling its owner): a message that
// comes in while a step runs does not start storing again.
bool storing = false;
bool callPosted = false;

// Storing while idle hands over to the message loop this often, so that
// painting, input and timers get their turns however long the backlog and
// however fast the hits come.
constexpr auto kStoreSlice = std::chrono::milliseconds(5);

// The hits of a batch come a few microseconds apart, less than the thread
// takes to fall asleep in the toolkit's event loop and to be woken again:
// with every hit stored, the dialog watches its queue that long for the
// next one itself. Between two batches the walk needs far longer than any
// watch should last (the watch burns a processor meanwhile), so it stays
// within a few microseconds: after a message came within it the watch
// lasts as long as it may again, after a watch in vain it shortens by a
// quarter.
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

// Room for one more hit; false when the backlog is at its largest or no
// memory is left for another hit.
bool MakeRoom() {
  if (hits.size() >= kMostHits) return false;
  try {
    hits.emplace_back();
    return true;
  } catch (...) {
    return false;
  }
}

// One step of a row with the dialog's current order; TRUE when the row is
// done, with FillListBoxes' result in *result.
BOOL StoreStep(HWND hwnd, RowInProgress& row, const HitRecord& record, PCSZ line, SHORT* result) {
  bool sorted = SortColumn >= kSortDate && SortColumn <= kSortName;
  // The top index serves the repaint decision of a sorted list only; in
  // arrival order (the order while a search runs) it is not asked for.
  SHORT top = sorted ? static_cast<SHORT>(SHORT1FROMMR(
                           WinSendMsg(BankList(hwnd, Bank, kBankVisible), LM_QUERYTOPINDEX, 0, 0)))
                     : 0;
  BOOL ascending = sorted ? SortAscending[SortColumn] : TRUE;
  return FillListBoxesStep(row, record, line, hwnd, top, static_cast<SHORT>(ResultVisibleRows),
                           SortColumn, ascending, result);
}

bool Refused(SHORT result) { return result == LIT_ERROR || result == LIT_MEMERROR; }

// Runs one step of the oldest hit; true when that hit is done.
bool StepOldest(HWND hwnd) {
  TakenHit& hit = hits.front();  // stays in place while hits come and go
  SHORT result = 0;
  if (!StoreStep(hwnd, hit.row, hit.record, hit.line, &result)) return false;
  hits.pop_front();
  if (Refused(result)) {
    // The hits after a refused one are dropped, as after Stop.
    hits.clear();
    storing = false;  // the box's own message loop may bring more messages
    OnListFull(hwnd);
  }
  return true;
}

// The next waiting hit for the dialog, taken from here as the dialog takes
// it, so that its sender is released without the way out to the message
// loop and back. Hits keep their order; other messages wait for the loop.
bool TakeWaitingHit(HWND hwnd) {
  QMSG q;
  if (!WinPeekMsg(hab, &q, hwnd, UM_RESULTLINE, UM_RESULTLINE, PM_REMOVE)) return false;
  OnResultLine(hwnd, static_cast<PHitRecord>(PVOIDFROMMP(q.mp1)),
               static_cast<PCSZ>(PVOIDFROMMP(q.mp2)));
  return true;
}

}  // namespace

void CopyResultLine(PSZ out, PCSZ line) {
  size_t n = line ? strnlen(line, RESULTLINE_SIZE - 1) : 0;
  std::memcpy(out, line ? line : "", n);
  out[n] = '\0';
}

BOOL HitsPending() { return !hits.empty(); }

void TakeHit(HWND hwnd, const HitRecord& record, PCSZ line) {
  if (!MakeRoom()) {
    // The next sender waits until the oldest hit is stored.
    bool outer = storing;
    storing = true;
    while (hits.size() >= kMostHits) StepOldest(hwnd);
    storing = outer;
    if (CancelFlag) return;  // that hit found the list full
    if (!MakeRoom()) {
      // No memory for the hit: stored right now.
      RowInProgress row;
      SHORT result = 0;
      while (!StoreStep(hwnd, row, record, line ? line : "", &result)) {
      }
      if (Refused(result)) OnListFull(hwnd);
      return;
    }
  }
  TakenHit& hit = hits.back();
  hit.record = record;
  CopyResultLine(hit.line, line);
}

void StoreHitsWhileIdle(HWND hwnd) {
  if (storing) return;
  storing = true;
  auto until = std::chrono::steady_clock::now() + kStoreSlice;
  for (unsigned steps = 1;; ++steps) {
    if (WinQueryQueueStatus(HWND_DESKTOP)) {
      if (!TakeWaitingHit(hwnd)) break;  // another message: the loop's turn
    } else if (!hits.empty()) {
      StepOldest(hwnd);
    } else if (!MessageWithinWatch()) {
      break;  // the walk pauses: the loop may sleep
    }
    if ((steps & 15) == 0 && std::chrono::steady_clock::now() >= until) break;
  }
  storing = false;
  if (!hits.empty() && !callPosted) callPosted = WinPostMsg(hwnd, WM_NULL, 0, 0);
}

void StoreAllHits(HWND hwnd) {
  if (storing) return;
  storing = true;
  while (!hits.empty()) StepOldest(hwnd);
  storing = false;
}

void OnStoreHitsCall(HWND hwnd) {
  callPosted = false;
  StoreHitsWhileIdle(hwnd);
}

void ReleaseHitBacklog() {
  if (!hits.empty() || storing) return;  // still in use
  std::deque<TakenHit>().swap(hits);
}
