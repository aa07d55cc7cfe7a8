// dvxfind's receiver: an object window that plays the search dialog's part.
// It prints each hit and releases its sender, answers the workers'
// questions on stderr, runs the watchdog on timer 14, counts the four
// completions and stops the search on Ctrl-C as the Stop button does.
#pragma once

#include <os2.h>

#include "output.h"
#include "request.h"

#define TID_INTERRUPT_POLL 20  // looks for Ctrl-C every 100 ms

struct DvxOutcome {
  LONG hits = 0;
  bool setUpFailed = false;    // the receiver window could not be made
  bool internalError = false;  // a slot ended with an internal error
  bool writeFailed = false;    // the output could not be written: the search stopped
};

// Runs one search to its end on the calling thread. Each hit is printed in
// the given format and form, ended by a line end or, with print0, a NUL.
DvxOutcome RunSearch(HAB hab, DvxRequest& req, DvxFormat format, bool print0);
// Asks the running search to stop (safe to call from a signal handler).
void RequestStop();
// True when an error (a failed archive, an internal error) was reported: the
// hits may be incomplete.
bool SearchFailed();
