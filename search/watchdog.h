// The hang watchdog: each search slot counts down from 5 on every tick of the
// receiver's timer 14 after it began listing a directory; a slot that stays on
// one directory for five ticks is reported. A countdown of -1 is not watched.
#pragma once

#include <os2.h>

#define ACCESSINFO_SIZE 264  // 263 characters and the terminator

typedef struct _TIMEOUTSLOT {
  LONG countdown;
  CHAR findPath[ACCESSINFO_SIZE];  // the slot's last listing path
} TIMEOUTSLOT;

extern TIMEOUTSLOT Timeout[4];
extern LONG WasTimeout[4];

// All take a slot 0-3; a slot above 3 returns -1 and changes nothing.
LONG PutAccessInfo(PCSZ findPath, ULONG slot);  // longer texts are cut to 263 characters
PCSZ GetAccessInfo(ULONG slot);                 // empty text for a slot above 3
LONG DisableTimeoutTimer(ULONG slot);
LONG PauseTimeoutTimer(ULONG slot);
LONG ResumeTimeoutTimer(ULONG slot);
// One tick: returns the slot that expired, or -1.
LONG DecrementTimers();
