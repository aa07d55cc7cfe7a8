#include "search/search_threads.h"

#include <cstring>

#include "search/hit_batch.h"
#include "search/lookahead.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "search/walker.h"

namespace {

SEARCHSLOT SlotBlock[SLOT_COUNT];
CHAR SlotDrives[SLOT_COUNT][SLOT_DRIVES_SIZE];
CHAR SlotPattern[SLOT_COUNT][SLOT_PATTERN_SIZE];
CHAR SlotDirectory[SLOT_COUNT][CCHMAXPATH];

// Copies src into a buffer of size bytes; false (and an empty text) when it
// does not fit, so nothing ever works on a cut text.
bool CopyWhole(PSZ dest, PCSZ src, size_t size) {
  size_t n = std::strlen(src);
  if (n >= size) {
    dest[0] = '\0';
    return false;
  }
  std::memcpy(dest, src, n + 1);
  return true;
}

TID StartSlot(ULONG slot, PCSZ drives, PCSZ pattern, PCSZ dir, HWND hwnd,
              const SearchCriteria* crit) {
  hwndSearchReceiver = hwnd;
  bool ok = CopyWhole(SlotDrives[slot], drives, SLOT_DRIVES_SIZE);
  ok = CopyWhole(SlotPattern[slot], pattern, SLOT_PATTERN_SIZE) && ok;
  ok = CopyWhole(SlotDirectory[slot], dir, CCHMAXPATH) && ok;
  if (!ok) SlotDrives[slot][0] = '\0';  // walk nothing rather than a wrong path
  SEARCHSLOT& b = SlotBlock[slot];
  b.hwnd = hwnd;
  b.drives = SlotDrives[slot];
  b.directory = SlotDirectory[slot];
  b.pattern = SlotPattern[slot];
  b.slot = slot;
  b.criteria = crit;
  int tid = _beginthread(GetRecursiveThread, nullptr, SEARCH_STACK_SIZE, &b);
  if (tid <= 0) {
    PostMsg(hwnd, UM_SEARCHDONE, 0, MPFROMLONG(slot));
    return 0;
  }
  return static_cast<TID>(tid);
}

}  // namespace

TID Startgetrecursive(PCSZ drives, PCSZ pattern, PCSZ dir, HWND hwnd, const SearchCriteria* crit) {
  return StartSlot(0, drives, pattern, dir, hwnd, crit);
}
TID Startgetrecursive2(PCSZ drives, PCSZ pattern, PCSZ dir, HWND hwnd, const SearchCriteria* crit) {
  return StartSlot(1, drives, pattern, dir, hwnd, crit);
}
TID Startgetrecursive3(PCSZ drives, PCSZ pattern, PCSZ dir, HWND hwnd, const SearchCriteria* crit) {
  return StartSlot(2, drives, pattern, dir, hwnd, crit);
}
TID Startgetrecursive4(PCSZ drives, PCSZ pattern, PCSZ dir, HWND hwnd, const SearchCriteria* crit) {
  return StartSlot(3, drives, pattern, dir, hwnd, crit);
}

void GetRecursiveThread(void* block) {
  HAB hab = WinInitialize(0);
  const SEARCHSLOT* b = static_cast<const SEARCHSLOT*>(block);
  HWND hwnd = b->hwnd;
  PSZ drives = b->drives;
  PSZ directory = b->directory;
  PCSZ pattern = b->pattern;
  ULONG slot = b->slot;
  const SearchCriteria* crit = b->criteria;
  // The walker shortens the buffer; every drive starts where the slot began.
  CHAR start[CCHMAXPATH];
  std::memcpy(start, directory, std::strlen(directory) + 1);

  WinStartTimer(hab, hwnd, TID_WATCHDOG, 1500);
  {
    // Ends the helpers and the batch of hits also when the thread is ended
    // by force.
    struct LookaheadGuard {
      ULONG slot;
      ~LookaheadGuard() {
        LookaheadEnd(slot);
        EndHitBatch();
      }
    } guard{slot};
    BeginHitBatch(slot);
    LookaheadStart(slot, crit);
    LONG stopped = 0;
    for (PCSZ d = drives; *d && !stopped; ++d) {
      stopped = getrecursive(*d, pattern, directory, hwnd, crit, slot);
      if (!stopped) std::memcpy(directory, start, std::strlen(start) + 1);
    }
    if (!stopped) LookaheadFlush(slot, hwnd);
  }
  // Posted persistently: a lost completion would leave the search running.
  PostMsg(hwnd, UM_SEARCHDONE, 0, MPFROMLONG(slot));
  DosSleep(400);
  WinTerminate(hab);
}

void PostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  ULONG failures = 0;
  while (!WinPostMsg(hwnd, msg, mp1, mp2)) {
    if (!WinIsWindow(0, hwnd)) return;  // a receiver that is gone never empties its queue
    ++failures;
    DosSleep(5);
    if (failures >= 3) {
      DosBeep(261, 100);
      DosBeep(330, 100);
      DosBeep(392, 100);
      DosBeep(523, 500);
    }
  }
}

void SuspendSearchThreads(const TID* ids, ULONG suspend) {
  if (!suspend) DosSleep(2000);
  for (ULONG i = 1; ids[i] != 0; ++i) {
    if (suspend)
      DosSuspendThread(ids[i]);
    else
      DosResumeThread(ids[i]);
  }
}
