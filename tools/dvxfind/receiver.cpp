#include "receiver.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "search/hit_batch.h"
#include "search/messages.h"
#include "search/request.h"
#include "search/search_state.h"
#include "search/search_threads.h"
#include "search/watchdog.h"
#include "search/zipcommand.h"
#include "settings/lang_text.h"

namespace {

volatile std::sig_atomic_t StopRequested = 0;
bool Failed = false;  // an error or internal error was reported: hits may be missing

struct ReceiverState {
  HAB hab = 0;
  DvxRequest* req = nullptr;
  DvxFormat format = DvxFormat::Path;
  char lineEnd = '\n';
  DvxOutcome outcome;
  LONG threadsDone = 0;
  bool started[SLOT_COUNT] = {};
  bool reported[SLOT_COUNT] = {};
  bool stopping = false;
  bool completed = false;
};
ReceiverState R;

void StartSlot(HWND hwnd, ULONG slot) {
  R.started[slot] = true;
  R.reported[slot] = false;
  SearchThreadIds[slot + 1] = StartRequestSlot(R.req->search, slot, hwnd);
}

void Complete(HWND hwnd) {
  if (R.completed) return;
  R.completed = true;
  WinStopTimer(R.hab, hwnd, TID_FORCESTOP);
  WinStopTimer(R.hab, hwnd, TID_WATCHDOG);
  WinStopTimer(R.hab, hwnd, TID_INTERRUPT_POLL);
  WinPostMsg(hwnd, WM_QUIT, 0, 0);
}

bool AllStartedReported() {
  for (ULONG i = 0; i < SLOT_COUNT; ++i)
    if (R.started[i] && !R.reported[i]) return false;
  return true;
}

void OnSearchDone(HWND hwnd, ULONG slot) {
  if (R.completed || slot >= SLOT_COUNT) return;
  DisableTimeoutTimer(slot);
  R.reported[slot] = true;
  ++R.threadsDone;
  if (CancelFlag) {
    if (AllStartedReported()) Complete(hwnd);
    return;
  }
  if (R.threadsDone < SLOT_COUNT) return;
  if (R.req->envListMode && NextEnvRequest(*R.req)) {
    StartSlot(hwnd, 0);  // the next directory of the list, slot 0 alone
    return;
  }
  Complete(hwnd);
}

// Writes the lines of count hits as one piece; a failed write stops the
// search as Stop does (a full disk or a closed pipe: nothing more can be
// shown).
void WriteHits(const HitRecord* records, const CHAR (*lines)[RESULTLINE_SIZE], ULONG count) {
  if (R.outcome.writeFailed) return;
  std::string out;
  for (ULONG i = 0; i < count; ++i) {
    out += FormatHit(records[i], lines[i], R.format, R.req->form, R.req->relativeBase);
    out += R.lineEnd;
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::ferror(stdout)) {
    R.outcome.writeFailed = true;
    RequestStop();
    return;
  }
  R.outcome.hits += static_cast<LONG>(count);
}

void OnHit(const HitRecord* rec, const char* line) {
  if (CancelFlag) {
    DosPostEventSem(TrigG);
    return;
  }
  // Record and line live on the sender's stack: copied, they let the sender
  // go on walking while the hit is written.
  const HitRecord hit = *rec;
  CHAR text[1][RESULTLINE_SIZE];
  CopyResultLine(text[0], line);
  DosPostEventSem(TrigG);
  WriteHits(&hit, text, 1);
}

// The copy of the batch being written: the sender refills its own buffer
// meanwhile.
ResultBatch copied;

void OnBatch(const ResultBatch* batch) {
  // After a stop the batch is not read: its sender may have left it.
  if (CancelFlag) {
    DosPostEventSem(TrigG);
    return;
  }
  ULONG count = std::min<ULONG>(batch->count, HIT_BATCH_SIZE);
  std::memcpy(copied.records, batch->records, count * sizeof copied.records[0]);
  std::memcpy(copied.lines, batch->lines, count * sizeof copied.lines[0]);
  DosPostEventSem(TrigG);
  WriteHits(copied.records, copied.lines, count);
}

void ForceStop(HWND hwnd) {
  // Threads still busy 500 ms after the stop are abandoned: they end at
  // their next call into the platform and never post again.
  for (ULONG i = 0; i < SLOT_COUNT; ++i)
    if (R.started[i] && !R.reported[i] && SearchThreadIds[i + 1]) {
      DosKillThread(SearchThreadIds[i + 1]);
      SearchThreadIds[i + 1] = 0;
    }
  EndRunningCommands();  // an archive listing or extraction of an ended thread
  Complete(hwnd);
}

MRESULT ReceiverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case UM_RESULTLINE:
      OnHit(static_cast<const HitRecord*>(PVOIDFROMMP(mp1)),
            static_cast<const char*>(PVOIDFROMMP(mp2)));
      return 0;
    case UM_RESULTBATCH:
      OnBatch(static_cast<const ResultBatch*>(PVOIDFROMMP(mp1)));
      return 0;
    case UM_ERRORTEXT:
      Failed = true;  // something was not searched
      [[fallthrough]];
    case UM_WARNINGTEXT:
      std::fflush(stdout);
      std::fprintf(stderr, "dvxfind: %s\n", static_cast<const char*>(PVOIDFROMMP(mp2)));
      DosPostEventSem(TrigErr);
      return 0;
    case UM_SEARCHDONE:
      OnSearchDone(hwnd, LONGFROMMP(mp2));
      return 0;
    case UM_FATALCODE:
      // The worker that posted it has ended: report and stop the search.
      std::fflush(stdout);
      std::fprintf(stderr, "dvxfind: internal error %li\n", static_cast<long>(LONGFROMMP(mp1)));
      R.outcome.internalError = true;
      Failed = true;
      CancelFlag = 1;
      ForceStop(hwnd);
      return 0;
    case WM_TIMER:
      switch (SHORT1FROMMP(mp1)) {
        case TID_WATCHDOG: {
          LONG slot = DecrementTimers();
          if (slot >= 0) {
            WinStopTimer(R.hab, hwnd, TID_WATCHDOG);  // one report per search
            if (!CancelFlag) {
              std::fflush(stdout);
              std::fprintf(stderr, "dvxfind: %s %i\n'%s'\n", GetMsgString(1185),
                           static_cast<int>(slot + 1), GetAccessInfo(slot));
            }
          }
          return 0;
        }
        case TID_FORCESTOP:
          ForceStop(hwnd);
          return 0;
        case TID_INTERRUPT_POLL:
          if (StopRequested && !R.stopping) {
            R.stopping = true;
            CancelFlag = 1;
            WinStartTimer(R.hab, hwnd, TID_FORCESTOP, 500);
          }
          return 0;
      }
      return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void RequestStop() {
  StopRequested = 1;
  // The walk stops at its next entry rather than at the next poll, which
  // may come after a fast walk has ended. An aligned 32-bit store is what
  // a signal handler may do with a sig_atomic_t.
  static_assert(sizeof CancelFlag == sizeof(std::sig_atomic_t));
  CancelFlag = 1;
}

bool SearchFailed() { return Failed; }

DvxOutcome RunSearch(HAB hab, DvxRequest& req, DvxFormat format, bool print0) {
  R = ReceiverState{};
  R.lineEnd = print0 ? '\0' : '\n';
  Failed = false;
  R.hab = hab;
  R.req = &req;
  R.format = format;
  R.outcome.setUpFailed = true;
  if (!WinRegisterClass(hab, "DvxfindReceiver", ReceiverProc, 0, 0)) return R.outcome;
  HWND hwnd =
      WinCreateWindow(HWND_OBJECT, "DvxfindReceiver", "", 0, 0, 0, 0, 0, 0, 0, 1, nullptr, nullptr);
  if (!hwnd) return R.outcome;
  R.outcome.setUpFailed = false;

  CancelFlag = 0;
  ULONG posts = 0;
  DosResetEventSem(TrigG, &posts);  // no release left over from an abandoned sender
  DosResetEventSem(TrigErr, &posts);
  for (ULONG i = 0; i < SLOT_COUNT; ++i) StartSlot(hwnd, i);
  WinStartTimer(hab, hwnd, TID_INTERRUPT_POLL, 100);

  QMSG q;
  while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);

  // The search threads still sleep after their last report; the program
  // ends without waiting for them (main leaves with _Exit).
  WinDestroyWindow(hwnd);
  if (std::fflush(stdout) != 0) R.outcome.writeFailed = true;
  return R.outcome;
}
