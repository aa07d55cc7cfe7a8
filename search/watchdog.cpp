// The slots are written by their own search thread and decremented by the
// receiver's thread without a lock: a lost update only shifts a report by a
// tick, which the watchdog tolerates by design.
#include "search/watchdog.h"

#include <cstring>

TIMEOUTSLOT Timeout[4] = {};
LONG WasTimeout[4] = {};

LONG PutAccessInfo(PCSZ findPath, ULONG slot) {
  if (slot > 3) return -1;
  size_t n = std::strlen(findPath);
  if (n >= ACCESSINFO_SIZE) n = ACCESSINFO_SIZE - 1;  // only shown to the user: cut
  std::memcpy(Timeout[slot].findPath, findPath, n);
  Timeout[slot].findPath[n] = '\0';
  Timeout[slot].countdown = 5;
  return 0;
}

PCSZ GetAccessInfo(ULONG slot) { return slot > 3 ? "" : Timeout[slot].findPath; }

LONG DisableTimeoutTimer(ULONG slot) {
  if (slot > 3) return -1;
  Timeout[slot].countdown = -1;
  return 0;
}

LONG PauseTimeoutTimer(ULONG slot) {
  if (slot > 3) return -1;
  WasTimeout[slot] = Timeout[slot].countdown;
  Timeout[slot].countdown = -1;
  return 0;
}

LONG ResumeTimeoutTimer(ULONG slot) {
  if (slot > 3) return -1;
  Timeout[slot].countdown = WasTimeout[slot];
  return 0;
}

LONG DecrementTimers() {
  for (LONG i = 0; i < 4; ++i) {
    LONG& c = Timeout[i].countdown;
    if (c == -1) continue;
    if (c == 1) return i;  // the slots after it wait for the next tick
    --c;                   // a never-set 0 becomes -1
  }
  return -1;
}
