// A receiver for tests: an object window on the test's thread that plays the
// search dialog's part in the hit handshake and counts the completions.
#pragma once

#include <os2.h>

#include <string>
#include <vector>

#include "search/search_types.h"

struct Hit {
  std::string line;  // the ResultLine as received
  HitRecord rec;
};

struct SearchRun {
  std::vector<Hit> hits;
  std::vector<std::string> questions;  // UM_ERRORTEXT and UM_WARNINGTEXT texts
  std::vector<ULONG> doneSlots;        // UM_SEARCHDONE in arrival order
  ULONG resultLinesSeen = 0;           // hits read, kept or dropped after a stop
  ULONG hitMessages = 0;               // UM_RESULTLINE and UM_RESULTBATCH, read or not
  std::vector<ULONG> batchSizes;       // hits of each UM_RESULTBATCH read
  bool timedOut = false;
};

enum class HitPolicy {
  Store,          // store every hit and release its sender
  CancelOnFirst,  // store the first hit, set CancelFlag, then release the sender
  HoldFirst,      // store the first hit, set CancelFlag and never release it
};

struct SearchSetup {
  const char* drives[SLOT_COUNT] = {"", "", "", ""};
  std::string pattern = "*";
  std::string dir;
  SearchCriteria crit = DefaultCriteria();
  HitPolicy policy = HitPolicy::Store;
  // With HoldFirst: end the slots that have not reported by force this long
  // after the hold, then wait this long again for stray messages.
  ULONG killAfterMs = 100;
  // Messages of no meaning in the receiver's queue before the slots start,
  // so that the first hits find it (nearly) full.
  ULONG queueFiller = 0;

  static SearchCriteria DefaultCriteria();
};

// Runs the four slots to their end (at most 20 s). Sets Enables from the
// criteria flags; the caller sets the tri-states, SearchText and EAName.
// Loads the English language module whose texts the engine reports with.
void LoadEnglishTexts();

SearchRun RunSearchSlots(const SearchSetup& setup);
// The anchor block of the test's thread, with its message queue.
HAB HarnessQueue();
