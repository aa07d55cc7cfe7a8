// The installed toolkit backend and the PM thread it serves.
#include "backend.h"

#include <atomic>

#include "thread_state.h"

namespace pm {

namespace {
std::atomic<Backend*> installed{nullptr};
std::atomic<ThreadState*> pmThread{nullptr};
}  // namespace

void InstallBackend(Backend* backend) { installed = backend; }
Backend* CurrentBackend() { return installed.load(); }
ThreadState* PmThread() { return pmThread.load(); }

// The first thread with a message queue while a backend is installed runs
// the toolkit; the core calls StartOnPmThread right after this.
void BecomePmThread(ThreadState& ts) {
  ThreadState* expected = nullptr;
  pmThread.compare_exchange_strong(expected, &ts);
}

}  // namespace pm
