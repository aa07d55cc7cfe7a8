// Per-thread state of the layer and the one blocking wait that every layer
// wait (DosSleep, semaphores, child processes, beeps) goes through, so that a
// killed thread ends, a suspended thread parks and sent messages are served in
// one place.
#pragma once

#include <os2.h>
#include <os2layer.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace os2dos {

// Thrown at the check point of a killed thread that _beginthread started;
// its thread body catches it. Not a std::exception, so handlers for those let
// it pass.
struct ThreadKilled {};

// Ends the calling thread (see threads.cpp for how).
[[noreturn]] void EndCurrentThread();

struct ThreadState {
  TID tid = 0;
  bool layerStarted = false;  // started by _beginthread
  pid_t hostTid = 0;
  std::atomic<bool> killed{false};
  std::atomic<bool> suspended{false};
  std::atomic<bool> alerted{false};
  std::atomic<bool> ended{false};
  // Set once a foreign thread ends by pthread_exit.
  std::atomic<bool> exiting{false};
  // Touched by the owning thread only.
  bool serverSet = false;
  os2layer::SentMessageServer server = nullptr;
};

using SteadyTime = std::chrono::steady_clock::time_point;

// State of the calling thread (created on first use for threads that the
// layer did not start). Never call it while holding SyncMutex for the first
// time on a thread; CheckPoint at the start of every entry point does that.
ThreadState& Self();
std::shared_ptr<ThreadState> SelfShared();

// State of a living thread by its layer id; nullptr when there is none.
std::shared_ptr<ThreadState> FindThread(TID tid);

// The one lock of every semaphore and wait, and the condition variable that
// is notified whenever anything a wait may look at changes.
std::mutex& SyncMutex();
void NotifyWaiters();  // call with SyncMutex held

// Waits with SyncMutex held in lock until ready() holds (true) or the deadline
// passes (false). The lock is released while sent messages are served. A
// killed thread ends inside the wait; an unwinding thread never blocks.
bool WaitUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready,
               std::optional<SteadyTime> deadline);

// Deadline of a timeout in milliseconds; none for SEM_INDEFINITE_WAIT.
std::optional<SteadyTime> DeadlineAfter(ULONG ms);

// Calls the registered sent-message server if the thread was alerted.
void ServePendingMessages();

}  // namespace os2dos
