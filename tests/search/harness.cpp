/*
 * Runs the four search slots against an object window on the calling thread and records what they
 * send. RunSearchSlots resets the shared state, starts the slots and pumps messages; HarnessProc
 * notes each message and posts TrigG or TrigErr to release its sender, with Take applying the hit
 * policy. The loop ends when all slots have reported, or through a timer. Runs cannot overlap,
 * because S, CancelFlag, Enables and SearchThreadIds are shared.
 */
#include "harness.h"

#include <os2layer.h>

#include <cstring>
#include <string>

#include "search/messages.h"
#include "search/search_state.h"
#include "search/search_threads.h"
#include "search/watchdog.h"
#include "settings/lang_state.h"

namespace {

constexpr ULONG kTimerDeadline = 40;
constexpr ULONG kTimerKill = 41;
constexpr ULONG kTimerLinger = 42;

// Both pointers refer to objects of the running RunSearchSlots call and are valid only until it
// returns.
struct State {
  const SearchSetup* setup = nullptr;
  SearchRun* run = nullptr;
  HAB hab = 0;
  bool reported[SLOT_COUNT] = {};
  bool held = false;
};
State S;

void Finish(HWND hwnd) { WinPostMsg(hwnd, WM_QUIT, 0, 0); }

bool AllReported() {
  for (bool r : S.reported)
    if (!r) return false;
  return true;
}

// Takes one hit as the policy says; false when its sender is to be held.
bool Take(const HitRecord* rec, PCSZ line, HWND hwnd) {
  ++S.run->resultLinesSeen;
  S.run->hits.push_back(Hit{line, *rec});
  // Set before the caller posts TrigG, so the sender finds the stop request as soon as it wakes.
  if (S.setup->policy == HitPolicy::CancelOnFirst) CancelFlag = 1;
  if (S.setup->policy == HitPolicy::HoldFirst) {
    CancelFlag = 1;
    S.held = true;
    WinStartTimer(S.hab, hwnd, kTimerKill, S.setup->killAfterMs);
    return false;  // the sender stays in the handshake
  }
  return true;
}

MRESULT HarnessProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case UM_RESULTLINE:
      ++S.run->hitMessages;
      // Once CancelFlag is set the record is not read, as its sender may have given it up, but
      // TrigG is still posted so that nobody stays waiting.
      if (CancelFlag || Take(static_cast<const HitRecord*>(mp1), static_cast<PCSZ>(mp2), hwnd))
        DosPostEventSem(TrigG);
      return 0;
    case UM_RESULTBATCH: {
      ++S.run->hitMessages;
      const auto* batch = static_cast<const ResultBatch*>(mp1);
      if (CancelFlag) {
        DosPostEventSem(TrigG);  // not read: its sender may have left it
        return 0;
      }
      S.run->batchSizes.push_back(batch->count);
      // With CancelOnFirst the first hit sets CancelFlag, the rest of the batch is skipped and the
      // sender is still released below. Only a held hit returns without the post.
      for (ULONG i = 0; i < batch->count; ++i)
        if (!CancelFlag && !Take(&batch->records[i], batch->lines[i], hwnd)) return 0;
      DosPostEventSem(TrigG);  // once for the whole batch
      return 0;
    }
    case UM_ERRORTEXT:
    case UM_WARNINGTEXT:
      S.run->questions.push_back(static_cast<const char*>(PVOIDFROMMP(mp2)));
      DosPostEventSem(TrigErr);
      return 0;
    case UM_SEARCHDONE: {
      ULONG slot = LONGFROMMP(mp2);
      S.run->doneSlots.push_back(slot);
      DisableTimeoutTimer(slot);
      if (slot < SLOT_COUNT) S.reported[slot] = true;
      // While a hit is held its sender cannot finish normally, so the timers end the loop instead.
      if (AllReported() && !S.held) Finish(hwnd);
      return 0;
    }
    case WM_TIMER:
      switch (SHORT1FROMMP(mp1)) {
        case kTimerDeadline:
          S.run->timedOut = true;
          CancelFlag = 1;
          Finish(hwnd);
          break;
        case kTimerKill:
          // A timer repeats until it is stopped; a second kill round would restart the linger
          // timer.
          WinStopTimer(S.hab, hwnd, kTimerKill);
          // SearchThreadIds is counted from 1: slot 0 has its thread at index 1.
          for (ULONG i = 0; i < SLOT_COUNT; ++i)
            if (!S.reported[i] && SearchThreadIds[i + 1]) DosKillThread(SearchThreadIds[i + 1]);
          // Anything the killed thread might still post would arrive now.
          WinStartTimer(S.hab, hwnd, kTimerLinger, S.setup->killAfterMs + 500);
          break;
        case kTimerLinger:
          Finish(hwnd);
          break;
      }
      return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

SearchCriteria SearchSetup::DefaultCriteria() {
  SearchCriteria c{};
  c.flags = SCF_SUBDIRS;
  c.MinSize = SIZE_NO_BOUND;
  c.MaxSize = SIZE_NO_BOUND;
  return c;
}

// The engine's messages are texts of the English language module.
void LoadEnglishTexts() {
  std::string english;
  // The module is loaded once per process; later calls find langhmod set.
  if (!langhmod && os2layer::Os2PathFromHost(DELVIX_DIST_DIR "/DvxfndEN.dll", english) == NO_ERROR)
    DosLoadModule(nullptr, 0, english.c_str(), &langhmod);
}

HAB HarnessQueue() {
  // A message queue belongs to the thread that created it, so all runs must come from the thread
  // that called this first.
  static HAB hab = WinInitialize(0);
  static HMQ hmq = WinCreateMsgQueue(hab, 0);
  (void)hmq;
  return hab;
}

SearchRun RunSearchSlots(const SearchSetup& setup) {
  HAB hab = HarnessQueue();
  static bool registered = WinRegisterClass(hab, "SearchHarness", HarnessProc, 0, 0);
  (void)registered;
  LoadEnglishTexts();
  CreateSearchSemaphores();

  SearchRun run;
  S = State{};
  S.setup = &setup;
  S.run = &run;
  S.hab = hab;
  HWND hwnd =
      WinCreateWindow(HWND_OBJECT, "SearchHarness", "", 0, 0, 0, 0, 0, 0, 0, 1, nullptr, nullptr);
  CancelFlag = 0;
  Enables = setup.crit.flags;
  ULONG posts = 0;
  // A post left over from an earlier run would let the first sender through before its hit was
  // taken.
  DosResetEventSem(TrigG, &posts);
  // Stops early once a post fails, which leaves the queue as full as it can get.
  for (ULONG i = 0; i < setup.queueFiller && WinPostMsg(hwnd, WM_USER + 999, 0, 0); ++i) {
  }
  TID(*const start[SLOT_COUNT])
  (PCSZ, PCSZ, PCSZ, HWND, const SearchCriteria*) = {Startgetrecursive, Startgetrecursive2,
                                                     Startgetrecursive3, Startgetrecursive4};
  for (ULONG i = 0; i < SLOT_COUNT; ++i)
    SearchThreadIds[i + 1] =
        start[i](setup.drives[i], setup.pattern.c_str(), setup.dir.c_str(), hwnd, &setup.crit);
  WinStartTimer(hab, hwnd, kTimerDeadline, 20000);
  QMSG q;
  while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
  for (ULONG i = 0; i < SLOT_COUNT; ++i) {
    TID tid = SearchThreadIds[i + 1];
    // Only slots that reported are waited for; a killed or stuck one might never end the wait. The
    // others must be done before the window and the criteria go away.
    if (tid && S.reported[i]) DosWaitThread(&tid, DCWW_WAIT);
    SearchThreadIds[i + 1] = 0;
  }
  WinDestroyWindow(hwnd);
  return run;
}
