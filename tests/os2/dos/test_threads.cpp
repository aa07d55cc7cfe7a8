// Threads: ids, forced end at the next layer call, suspension, waiting for a
// thread, priorities, and serving sent messages during layer waits.
#include <os2.h>
#include <os2layer.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "os2/fixture.h"

namespace {

class ThreadTest : public LayerFixture {};

// What these tests expect from DosWaitThread with DCWW_NOWAIT while the thread is still running.
constexpr APIRET kThreadNotTerminated = 294;

// Waits (bounded) until cond holds; the bound only keeps a broken build from
// hanging the suite.
template <typename Cond>
bool Eventually(Cond cond) {
  // At most 5000 sleeps of 1 ms, so the wait gives up after roughly five seconds. The call after
  // the loop catches a condition that became true during the last sleep; on success cond therefore
  // runs twice and must still hold the second time.
  for (int i = 0; i < 5000 && !cond(); ++i) usleep(1000);
  return cond();
}

// A worker that passes a check point and then counts, like a search thread
// that posts a message after every layer call.
struct Counter {
  // Both fields are atomic because the worker writes them while the test thread polls. The object
  // lives on the test's stack, so the thread has to be collected before the test returns.
  std::atomic<int> count{0};
  std::atomic<bool> destroyed{false};
};

// Turns stack unwinding into something a test can see: the flag is set only when the frame holding
// the guard is left. It keeps a reference, so the flag must outlive the thread.
struct SetOnDestroy {
  std::atomic<bool>& flag;
  ~SetOnDestroy() { flag = true; }
};

// Has no exit of its own; it ends only when CheckPoint unwinds the stack, which then runs the
// guard's destructor. The check point comes before the increment, so a thread ended or parked
// there doesn't count that round.
void CountingLoop(void* arg) {
  auto* c = static_cast<Counter*>(arg);
  SetOnDestroy guard{c->destroyed};
  for (;;) {
    os2layer::CheckPoint();
    ++c->count;
  }
}

TEST_F(ThreadTest, IdsAreLayerNumbersAndForeignThreadsGetOne) {
  // The thread that runs the tests is number 1. Later tests build on this when they try to kill
  // thread 1 or alert it.
  EXPECT_EQ(os2layer::CurrentTid(), 1u);
  std::atomic<TID> seen{0};
  int tid =
      _beginthread([](void* p) { *static_cast<std::atomic<TID>*>(p) = os2layer::CurrentTid(); },
                   nullptr, 4096, &seen);
  // An assertion, not an expectation: a negative result would turn into a huge TID in the cast
  // below.
  ASSERT_GT(tid, 1);
  TID waited = static_cast<TID>(tid);
  EXPECT_EQ(DosWaitThread(&waited, DCWW_WAIT), NO_ERROR);
  EXPECT_EQ(seen.load(), static_cast<TID>(tid));

  TID foreign = 0, again = 0;
  // A thread the layer didn't start gets its number when it asks for one. The second call must
  // return the same number, so it is kept per thread and not handed out per call.
  std::thread([&] {
    foreign = os2layer::CurrentTid();
    again = os2layer::CurrentTid();
  }).join();
  EXPECT_GT(foreign, 1u);
  EXPECT_NE(foreign, static_cast<TID>(tid));
  EXPECT_EQ(foreign, again);
}

TEST_F(ThreadTest, StackIsNeverSmallerThanTheCodeNeeds) {
  std::atomic<size_t> size{0};
  int tid = _beginthread(
      [](void* p) {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        size_t s = 0;
        pthread_attr_getstacksize(&attr, &s);
        pthread_attr_destroy(&attr);
        *static_cast<std::atomic<size_t>*>(p) = s;
      },
      nullptr, 4096, &size);
  TID waited = static_cast<TID>(tid);
  ASSERT_EQ(DosWaitThread(&waited, DCWW_WAIT), NO_ERROR);
  // The thread asked for 4096 bytes and must still get at least 1 MiB (1 << 20 = 1048576).
  EXPECT_GE(size.load(), size_t{1} << 20);
}

TEST_F(ThreadTest, KilledThreadStopsAtItsNextCallAndUnwinds) {
  Counter c;
  int tid = _beginthread(CountingLoop, nullptr, 100960, &c);
  // More than 100 rounds prove that the worker is inside its loop, with the guard built, before
  // the kill arrives.
  ASSERT_TRUE(Eventually([&] { return c.count > 100; }));
  ASSERT_EQ(DosKillThread(static_cast<TID>(tid)), NO_ERROR);
  // Asked before DosWaitThread, because that call collects the thread and its id is no longer
  // valid afterwards.
  EXPECT_TRUE(os2layer::IsThreadKilled(static_cast<TID>(tid)));
  TID waited = static_cast<TID>(tid);
  ASSERT_EQ(DosWaitThread(&waited, DCWW_WAIT), NO_ERROR);
  EXPECT_TRUE(c.destroyed) << "destructors of the thread's frames must run";
  int after = c.count;
  usleep(20000);
  EXPECT_EQ(c.count, after) << "a killed thread counted on";
}

// A handler that swallows everything around a layer call must not let a
// killed thread post again: it ends at its next layer call.
TEST_F(ThreadTest, KilledThreadEndsEvenWhenAHandlerSwallowsTheEnd) {
  struct Loop {
    std::atomic<int> swallowed{0};
    std::atomic<int> posted{0};
  } loop;
  int tid = _beginthread(
      [](void* p) {
        auto* l = static_cast<Loop*>(p);
        for (;;) {
          // The kill can arrive in DosSleep, where the catch-all stops it and the loop goes on, or
          // in CheckPoint, which lies outside the try block. In both cases CheckPoint must end the
          // thread before posted grows again.
          try {
            DosSleep(1);
          } catch (...) {
            ++l->swallowed;
            EXPECT_TRUE(os2layer::IsThreadEnding());
          }
          os2layer::CheckPoint();  // the "post"
          ++l->posted;
        }
      },
      nullptr, 0, &loop);
  ASSERT_TRUE(Eventually([&] { return loop.posted > 3; }));
  ASSERT_EQ(DosKillThread(static_cast<TID>(tid)), NO_ERROR);
  TID waited = static_cast<TID>(tid);
  ASSERT_EQ(DosWaitThread(&waited, DCWW_WAIT), NO_ERROR);
  int posted = loop.posted;
  usleep(10000);
  EXPECT_EQ(loop.posted, posted);
  // 0 if the kill was taken at CheckPoint, 1 if it was taken in DosSleep. A 2 would mean that the
  // thread got past a CheckPoint after being killed.
  EXPECT_LE(loop.swallowed, 1);
}

TEST_F(ThreadTest, ForeignThreadCanBeKilledToo) {
  std::atomic<TID> tid{0};
  std::atomic<bool> destroyed{false};
  // An ordinary exception that leaves a std::thread function calls std::terminate. The test passes
  // only if the forced end unwinds this frame and still lets join return.
  std::thread foreign([&] {
    SetOnDestroy guard{destroyed};
    // Stored after the guard is built, so once the test sees a nonzero id, the destructor it
    // checks for is already due.
    tid = os2layer::CurrentTid();
    for (;;) DosSleep(1);
  });
  ASSERT_TRUE(Eventually([&] { return tid != 0; }));
  ASSERT_EQ(DosKillThread(tid), NO_ERROR);
  foreign.join();
  EXPECT_TRUE(destroyed);
}

TEST_F(ThreadTest, KillWakesThreadsBlockedInLayerWaits) {
  HEV never = 0;
  ASSERT_EQ(DosCreateEventSem(nullptr, &never, 0, FALSE), NO_ERROR);
  // Neither body returns in any useful time by itself: the event is not posted, and the sleep is
  // one below the value for an endless wait. DosWaitThread can return only because the kill woke
  // the thread.
  struct Case {
    const char* what;
    PTHREADSTART body;
  } cases[] = {
      {"sleep", [](void*) { DosSleep(SEM_INDEFINITE_WAIT - 1); }},
      {"event wait", [](void* h) { DosWaitEventSem(*static_cast<HEV*>(h), SEM_INDEFINITE_WAIT); }},
  };
  for (const Case& c : cases) {
    int tid = _beginthread(c.body, nullptr, 4096, &never);
    // Nothing signals that the thread has blocked, so this pause gives it time to get into its
    // wait.
    usleep(20000);
    ASSERT_EQ(DosKillThread(static_cast<TID>(tid)), NO_ERROR) << c.what;
    TID waited = static_cast<TID>(tid);
    EXPECT_EQ(DosWaitThread(&waited, DCWW_WAIT), NO_ERROR) << c.what;
  }
  EXPECT_EQ(DosCloseEventSem(never), NO_ERROR)
      << "a killed waiter must not keep the semaphore busy";
}

TEST_F(ThreadTest, ThreadKilledInAHostCallEndsWhenItReturns) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  struct Block {
    int fd;
    std::atomic<bool> inCall{false};
    std::atomic<int> after{0};
  } block{fds[0]};
  int tid = _beginthread(
      [](void* p) {
        auto* b = static_cast<Block*>(p);
        char byte;
        // Set just before the read, so the kill comes after the thread's last layer call and
        // before CheckPoint.
        b->inCall = true;
        (void)!read(b->fd, &byte, 1);  // stands for a hung network call
        os2layer::CheckPoint();
        ++b->after;
      },
      nullptr, 4096, &block);
  ASSERT_TRUE(Eventually([&] { return block.inCall.load(); }));
  ASSERT_EQ(DosKillThread(static_cast<TID>(tid)), NO_ERROR);
  TID waited = static_cast<TID>(tid);
  // The kill does not break off the host's read, so the thread is still alive here.
  EXPECT_EQ(DosWaitThread(&waited, DCWW_NOWAIT), kThreadNotTerminated);
  // One byte lets the read return. CheckPoint then ends the thread before the increment, which is
  // why after stays 0.
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_EQ(DosWaitThread(&waited, DCWW_WAIT), NO_ERROR);
  EXPECT_EQ(block.after, 0);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(ThreadTest, SuspendedThreadParksAtItsNextCallUntilResumed) {
  Counter c;
  int tid = _beginthread(CountingLoop, nullptr, 4096, &c);
  ASSERT_TRUE(Eventually([&] { return c.count > 100; }));
  ASSERT_EQ(DosSuspendThread(static_cast<TID>(tid)), NO_ERROR);
  // The iteration in flight may still count once; then the thread parks.
  int atSuspend = c.count;
  usleep(30000);
  EXPECT_LE(c.count, atSuspend + 1);
  usleep(30000);
  // Sampled after a second pause, to show that the thread stays parked and hasn't just slowed
  // down. It is also the base for the resume check, which wants over 100 further rounds.
  int parked = c.count;
  EXPECT_LE(parked, atSuspend + 1);
  ASSERT_EQ(DosResumeThread(static_cast<TID>(tid)), NO_ERROR);
  EXPECT_TRUE(Eventually([&] { return c.count > parked + 100; }));

  // A suspended thread can still be ended.
  ASSERT_EQ(DosSuspendThread(static_cast<TID>(tid)), NO_ERROR);
  ASSERT_EQ(DosKillThread(static_cast<TID>(tid)), NO_ERROR);
  TID waited = static_cast<TID>(tid);
  EXPECT_EQ(DosWaitThread(&waited, DCWW_WAIT), NO_ERROR);
}

TEST_F(ThreadTest, RefusesInvalidThreadIds) {
  TID self = os2layer::CurrentTid();
  // The test itself runs on thread 1, so this and the next line refuse the same thread, once by
  // its fixed number and once as the caller.
  EXPECT_EQ(DosKillThread(1), ERROR_INVALID_THREADID);
  EXPECT_EQ(DosKillThread(self), ERROR_INVALID_THREADID);
  EXPECT_EQ(DosKillThread(999999), ERROR_INVALID_THREADID);
  EXPECT_EQ(DosSuspendThread(999999), ERROR_INVALID_THREADID);
  EXPECT_EQ(DosResumeThread(999999), ERROR_INVALID_THREADID);
  // A thread can't wait for its own end. DCWW_NOWAIT keeps the test from hanging should the id be
  // accepted.
  EXPECT_EQ(DosWaitThread(&self, DCWW_NOWAIT), ERROR_INVALID_THREADID);

  int tid = _beginthread([](void*) {}, nullptr, 0, nullptr);
  TID waited = static_cast<TID>(tid);
  ASSERT_EQ(DosWaitThread(&waited, DCWW_WAIT), NO_ERROR);
  EXPECT_EQ(DosWaitThread(&waited, DCWW_WAIT), ERROR_INVALID_THREADID) << "ended and collected";
}

TEST_F(ThreadTest, WaitForAnyThreadReportsWhichEnded) {
  int tid = _beginthread([](void*) { DosSleep(20); }, nullptr, 0, nullptr);
  // Zero asks for whichever thread ends first, and the call stores that id here. Other tests
  // collect the threads they start with _beginthread, so this one is the only candidate.
  TID any = 0;
  ASSERT_EQ(DosWaitThread(&any, DCWW_WAIT), NO_ERROR);
  EXPECT_EQ(any, static_cast<TID>(tid));
}

TEST_F(ThreadTest, ExceptionInAThreadBodyEndsOnlyThatThread) {
  // Throws a plain int, so a handler for std::exception alone would miss it. Uncaught, it would
  // end the whole process and not just this thread.
  int tid = _beginthread([](void*) { throw 42; }, nullptr, 0, nullptr);
  TID waited = static_cast<TID>(tid);
  EXPECT_EQ(DosWaitThread(&waited, DCWW_WAIT), NO_ERROR);
}

TEST_F(ThreadTest, IdlePriorityLowersTheThreadAndBadArgumentsAreRefused) {
  // -100 lies outside the range of nice values, so a thread that failed to store its result can't
  // pass the check below.
  std::atomic<int> nice{-100};
  int tid = _beginthread(
      [](void* p) {
        DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0);
        *static_cast<std::atomic<int>*>(p) = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
      },
      nullptr, 0, &nice);
  TID waited = static_cast<TID>(tid);
  ASSERT_EQ(DosWaitThread(&waited, DCWW_WAIT), NO_ERROR);
  EXPECT_GE(nice.load(), 15);

  // Each of these three calls has one bad argument: the scope, the class, then the delta. 32 is
  // just past the 31 that the last call passes.
  EXPECT_EQ(DosSetPriority(7, PRTYC_REGULAR, 0, 0), ERROR_INVALID_SCOPE);
  EXPECT_EQ(DosSetPriority(PRTYS_THREAD, 9, 0, 0), ERROR_INVALID_PCLASS);
  EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 32, 0), ERROR_INVALID_PDELTA);
  // Raising needs privileges: refused by the host, still no error.
  EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, 0), NO_ERROR);
}

TEST_F(ThreadTest, BeepTakesItsDurationUnlessSilenced) {
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  // The fixture has set DELVIX_QUIET=1, so a beep of five seconds must return sooner than that.
  EXPECT_EQ(DosBeep(440, 5000), NO_ERROR);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(5000)) << "DELVIX_QUIET=1 waits";

  unsetenv("DELVIX_QUIET");
  unsetenv("XDG_RUNTIME_DIR");  // keeps the tone off the user's sound server
  start = Clock::now();
  EXPECT_EQ(DosBeep(440, 60), NO_ERROR);
  // 55 and not 60 leaves a little room for timer rounding.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(55));
  EXPECT_EQ(DosBeep(10, 60), ERROR_INVALID_PARAMETER);
  setenv("DELVIX_QUIET", "1", 1);
}

// The presentation manager's role, reduced: a worker "sends" to the main
// thread by alerting it and waits for the answer; the main thread is busy in
// a layer wait and must serve the send from there.
std::atomic<int> served{0};
std::atomic<TID> servedOn{0};
// At namespace scope because ServeSent takes no arguments and could not be handed the semaphore.
HEV answered = 0;

// Called by the layer from inside a wait. It posts last, so both records are already written when
// the sender wakes up.
void ServeSent() {
  ++served;
  servedOn = os2layer::CurrentTid();
  DosPostEventSem(answered);
}

struct Sender {
  // Starts as a value other than NO_ERROR, so a sender that stored nothing is noticed.
  std::atomic<APIRET> rc{1};
};

// The answer may come before the wait begins; an event semaphore stays posted until it is reset,
// so it isn't lost.
void SendToMain(void* arg) {
  os2layer::AlertThread(1);
  static_cast<Sender*>(arg)->rc = DosWaitEventSem(answered, 5000);
}

TEST_F(ThreadTest, LayerWaitsServeMessagesSentToTheWaitingThread) {
  ASSERT_EQ(DosCreateEventSem(nullptr, &answered, 0, FALSE), NO_ERROR);
  HEV never = 0;
  ASSERT_EQ(DosCreateEventSem(nullptr, &never, 0, FALSE), NO_ERROR);
  os2layer::SetSentMessageServer(ServeSent);
  struct Case {
    const char* what;
    std::function<void()> wait;
  } cases[] = {
      {"DosSleep", [] { DosSleep(300); }},
      {"DosWaitEventSem", [&] { DosWaitEventSem(never, 300); }},
  };
  for (const Case& c : cases) {
    served = 0;
    ULONG posts;
    // The previous case left the semaphore posted. Without the reset the next sender would return
    // at once, served or not.
    DosResetEventSem(answered, &posts);
    Sender sender;
    int tid = _beginthread(SendToMain, nullptr, 0, &sender);
    c.wait();
    TID waited = static_cast<TID>(tid);
    ASSERT_EQ(DosWaitThread(&waited, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(sender.rc.load(), NO_ERROR) << c.what << ": the send was not served in time";
    EXPECT_EQ(served.load(), 1) << c.what;
    EXPECT_EQ(servedOn.load(), 1u) << c.what;
  }
  // Removed before the semaphores are closed, so that no later wait can call ServeSent with a
  // closed handle.
  os2layer::SetSentMessageServer(nullptr);
  DosCloseEventSem(never);
  DosCloseEventSem(answered);
}

}  // namespace
