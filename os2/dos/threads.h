// Per-thread state of the layer and the one blocking wait that every layer
// wait (DosSleep, semaphores, child processes, beeps) goes through, so that a
// killed thread ends, a suspended thread parks and sent messages are served in
// one place. Every waiting thread sleeps on a wake-up word of its own: a post
// wakes only the threads that wait for what it changed.
#pragma once

#include <os2.h>
#include <os2layer.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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

// Wakes one thread out of its wait. The waiter arms it (with SyncMutex held)
// before it looks at its condition, so a wake-up given after that look is
// never lost; a wake-up without a change is harmless, the waiter looks again.
class Parker {
 public:
  void Arm() { state_.store(kArmed, std::memory_order_relaxed); }
  // Returns at a wake-up, at the deadline or spuriously. With spin set, the
  // thread first spins for a while that adapts to how often that pays off.
  void Park(std::optional<std::chrono::steady_clock::time_point> deadline, bool spin);
  // May be called from any thread, with or without SyncMutex held.
  void Unpark();

 private:
  static constexpr uint32_t kArmed = 0, kWoken = 1, kSleeping = 2;
  std::atomic<uint32_t> state_{kArmed};
  // Touched by the owning thread only.
  std::chrono::nanoseconds spinBudget_{std::chrono::microseconds(2)};
};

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
  Parker parker;
};

using SteadyTime = std::chrono::steady_clock::time_point;

// State of the calling thread (created on first use for threads that the
// layer did not start). Never call it while holding SyncMutex for the first
// time on a thread; CheckPoint at the start of every entry point does that.
ThreadState& Self();
std::shared_ptr<ThreadState> SelfShared();

// State of a living thread by its layer id; nullptr when there is none.
std::shared_ptr<ThreadState> FindThread(TID tid);

// The one lock of every semaphore and wait.
std::mutex& SyncMutex();
// Wakes every waiting thread: for the rare changes that no single waiter
// list covers (a thread ends or is killed, a child process ends). Call with
// SyncMutex held.
void NotifyWaiters();

// Waits with SyncMutex held in lock until ready() holds (true) or the deadline
// passes (false). The lock is released while sent messages are served. A
// killed thread ends inside the wait; an unwinding thread never blocks.
// Without spin the thread goes to sleep at once (a plain sleep, which only a
// kill or a sent message ends early).
bool WaitUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready,
               std::optional<SteadyTime> deadline, bool spin = true);

// Deadline of a timeout in milliseconds; none for SEM_INDEFINITE_WAIT.
std::optional<SteadyTime> DeadlineAfter(ULONG ms);

// Calls the registered sent-message server if the thread was alerted.
void ServePendingMessages();

}  // namespace os2dos
