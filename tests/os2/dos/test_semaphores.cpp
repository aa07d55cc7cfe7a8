// Event and mutex semaphores: post counts, resets, timeouts, names, owners,
// and a mutex left behind by a thread that ended or was killed.
#include <os2.h>
#include <os2layer.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "os2/fixture.h"

namespace {

// Exercises event and mutex semaphores from the test's own thread against helper threads started
// with _beginthread. The helpers receive a pointer to data on the test's stack, so the tests wait
// for their threads before that data goes away. Results come back through atomics and are checked
// in the main thread. Short sleeps give a helper time to reach its wait, and a limit of 5000 ms in
// a helper turns a missed wake-up into a failed check.
class SemaphoreTest : public LayerFixture {};

// DosWaitThread takes the id through a pointer, hence the copy. A failed ASSERT leaves only this
// function, so the calling test goes on.
void WaitForThread(int tid) {
  TID waited = static_cast<TID>(tid);
  ASSERT_EQ(DosWaitThread(&waited, DCWW_WAIT), NO_ERROR);
}

TEST_F(SemaphoreTest, EventPostAndResetCount) {
  HEV hev = 0;
  ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
  EXPECT_EQ(DosPostEventSem(hev), NO_ERROR);
  // ERROR_ALREADY_POSTED is a notice and not a refusal: the post still counts, which is why three
  // posts give a count of 3.
  EXPECT_EQ(DosPostEventSem(hev), ERROR_ALREADY_POSTED);
  EXPECT_EQ(DosPostEventSem(hev), ERROR_ALREADY_POSTED);
  ULONG count = 0;
  EXPECT_EQ(DosQueryEventSem(hev, &count), NO_ERROR);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), NO_ERROR) << "a wait does not reset";
  // The reset hands back the posts counted so far and sets the count to zero, so a second reset
  // finds nothing to do and reports 0.
  EXPECT_EQ(DosResetEventSem(hev, &count), NO_ERROR);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(DosResetEventSem(hev, &count), ERROR_ALREADY_RESET);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
  EXPECT_EQ(DosPostEventSem(hev), ERROR_INVALID_HANDLE);

  HEV posted = 0;
  ASSERT_EQ(DosCreateEventSem(nullptr, &posted, DC_SEM_SHARED, TRUE), NO_ERROR);
  EXPECT_EQ(DosWaitEventSem(posted, SEM_IMMEDIATE_RETURN), NO_ERROR);
  EXPECT_EQ(DosCloseEventSem(posted), NO_ERROR);
  EXPECT_EQ(DosCreateEventSem(nullptr, &posted, 0x100, FALSE), ERROR_INVALID_PARAMETER);
}

TEST_F(SemaphoreTest, EventWaitTimesOutOrWakesOnPost) {
  HEV hev = 0;
  ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
  EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
  EXPECT_EQ(DosWaitEventSem(hev, 30), ERROR_TIMEOUT);

  // The delay lets the main thread start to wait first. Should the post come earlier, the wait
  // succeeds all the same, because the event stays posted. hev lives on this stack, so the thread
  // is joined before the test ends.
  int tid = _beginthread(
      [](void* h) {
        DosSleep(20);
        DosPostEventSem(*static_cast<HEV*>(h));
      },
      nullptr, 0, &hev);
  EXPECT_EQ(DosWaitEventSem(hev, SEM_INDEFINITE_WAIT), NO_ERROR);
  WaitForThread(tid);
  EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
}

TEST_F(SemaphoreTest, CloseIsRefusedWhileAThreadWaits) {
  HEV hev = 0;
  ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
  int tid =
      _beginthread([](void* h) { DosWaitEventSem(*static_cast<HEV*>(h), 5000); }, nullptr, 0, &hev);
  DosSleep(20);
  // The sleep gave the helper time to enter its wait. The refused close leaves the handle usable:
  // the post after it wakes the helper, and once that thread has ended the same close succeeds.
  EXPECT_EQ(DosCloseEventSem(hev), ERROR_SEM_BUSY);
  DosPostEventSem(hev);
  WaitForThread(tid);
  EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
}

TEST_F(SemaphoreTest, NamedSemaphoresAreSharedByName) {
  HEV created = 0, opened = 0;
  ASSERT_EQ(DosCreateEventSem("\\SEM32\\DELVIX\\TRIG", &created, 0, FALSE), NO_ERROR);
  ASSERT_EQ(DosOpenEventSem("\\sem32\\delvix\\trig", &opened), NO_ERROR);
  // Opening by name in the same process gives the same handle, and the name is compared without
  // regard to case. A post through one is therefore seen through the other.
  EXPECT_EQ(opened, created);
  EXPECT_EQ(DosPostEventSem(opened), NO_ERROR);
  ULONG count = 0;
  EXPECT_EQ(DosQueryEventSem(created, &count), NO_ERROR);
  EXPECT_EQ(count, 1u);

  HEV other = 0;
  HMTX mtx = 0;
  EXPECT_EQ(DosCreateEventSem("\\SEM32\\DELVIX\\TRIG", &other, 0, FALSE), ERROR_DUPLICATE_NAME);
  // Events and mutexes share one set of names, so a mutex cannot take the name of an event.
  // Opening that name as a mutex still finds nothing, because the kind has to match.
  EXPECT_EQ(DosCreateMutexSem("\\SEM32\\DELVIX\\TRIG", &mtx, 0, FALSE), ERROR_DUPLICATE_NAME);
  EXPECT_EQ(DosOpenMutexSem("\\SEM32\\DELVIX\\TRIG", &mtx), ERROR_SEM_NOT_FOUND);
  EXPECT_EQ(DosOpenEventSem("\\SEM32\\NOSUCH", &other), ERROR_SEM_NOT_FOUND);
  EXPECT_EQ(DosCreateEventSem("TRIG", &other, 0, FALSE), ERROR_INVALID_NAME);

  // Each open is closed once; the semaphore lives until the last close.
  EXPECT_EQ(DosCloseEventSem(created), NO_ERROR);
  // Create and open each count as one use, so the semaphore is still there after the first of the
  // two closes.
  EXPECT_EQ(DosQueryEventSem(opened, &count), NO_ERROR);
  EXPECT_EQ(DosCloseEventSem(opened), NO_ERROR);
  EXPECT_EQ(DosOpenEventSem("\\SEM32\\DELVIX\\TRIG", &other), ERROR_SEM_NOT_FOUND);
}

TEST_F(SemaphoreTest, HandlesAreSmallAndKindsDoNotMix) {
  HEV hev = 0;
  HMTX hmtx = 0;
  ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
  ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, FALSE), NO_ERROR);
  EXPECT_GT(hev, 0u);
  EXPECT_LT(hev, 1000u);
  // Handles of the two kinds differ in number. A handle given to the wrong kind of call can then
  // be recognised and refused, where equal numbers would let it act on an unrelated semaphore.
  EXPECT_NE(hev, hmtx);
  EXPECT_EQ(DosRequestMutexSem(hev, 0), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosPostEventSem(hmtx), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
  EXPECT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
}

// Data shared between a test and its helper threads. The handle is set before a thread starts and
// not changed after that, so it is a plain field, while rc and owns are used with threads running
// and are atomic. In the test of ended owners rc is also an input: 1 tells the holder to keep the
// mutex and stay.
struct MutexCase {
  HMTX hmtx = 0;
  std::atomic<APIRET> rc{0};
  std::atomic<bool> owns{false};
};

TEST_F(SemaphoreTest, MutexCountsRequestsAndBelongsToItsOwner) {
  MutexCase m;
  ASSERT_EQ(DosCreateMutexSem(nullptr, &m.hmtx, 0, FALSE), NO_ERROR);
  ASSERT_EQ(DosRequestMutexSem(m.hmtx, SEM_INDEFINITE_WAIT), NO_ERROR);
  // The owner may request again without blocking. Each request adds one to the count and needs a
  // release of its own, so the mutex becomes free only after the second release below.
  ASSERT_EQ(DosRequestMutexSem(m.hmtx, SEM_INDEFINITE_WAIT), NO_ERROR);
  PID pid = 0;
  TID tid = 0;
  ULONG count = 0;
  EXPECT_EQ(DosQueryMutexSem(m.hmtx, &pid, &tid, &count), NO_ERROR);
  EXPECT_EQ(pid, static_cast<PID>(getpid()));
  EXPECT_EQ(tid, os2layer::CurrentTid());
  EXPECT_EQ(count, 2u);

  // Another thread can neither release nor get it.
  int other = _beginthread(
      [](void* p) {
        auto* mc = static_cast<MutexCase*>(p);
        APIRET release = DosReleaseMutexSem(mc->hmtx);
        APIRET request = DosRequestMutexSem(mc->hmtx, 30);
        // Both results are folded into one value, 0 if the release was refused and the request
        // timed out, so that the main thread can check them after the join.
        mc->rc = release == ERROR_NOT_OWNER && request == ERROR_TIMEOUT ? 0 : 1;
      },
      nullptr, 0, &m);
  WaitForThread(other);
  EXPECT_EQ(m.rc.load(), 0u);

  EXPECT_EQ(DosReleaseMutexSem(m.hmtx), NO_ERROR);
  EXPECT_EQ(DosQueryMutexSem(m.hmtx, &pid, &tid, &count), NO_ERROR);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(DosReleaseMutexSem(m.hmtx), NO_ERROR);
  EXPECT_EQ(DosQueryMutexSem(m.hmtx, &pid, &tid, &count), NO_ERROR);
  // Thread id 0 means that nobody owns the mutex, and from then on even the former owner cannot
  // release it.
  EXPECT_EQ(tid, 0u);
  EXPECT_EQ(DosReleaseMutexSem(m.hmtx), ERROR_NOT_OWNER);
  EXPECT_EQ(DosCloseMutexSem(m.hmtx), NO_ERROR);
}

TEST_F(SemaphoreTest, WaitingRequesterGetsTheMutexOnRelease) {
  MutexCase m;
  ASSERT_EQ(DosCreateMutexSem(nullptr, &m.hmtx, 0, TRUE), NO_ERROR) << "created owned";
  int tid = _beginthread(
      [](void* p) {
        auto* mc = static_cast<MutexCase*>(p);
        mc->rc = DosRequestMutexSem(mc->hmtx, 5000);
        // Set only after the request has returned, so it must still be false while the main thread
        // holds the mutex.
        mc->owns = true;
        // The helper gives the mutex back before it ends; otherwise it would be left behind by an
        // ended owner.
        DosReleaseMutexSem(mc->hmtx);
      },
      nullptr, 0, &m);
  DosSleep(20);
  EXPECT_FALSE(m.owns);
  EXPECT_EQ(DosReleaseMutexSem(m.hmtx), NO_ERROR);
  WaitForThread(tid);
  EXPECT_EQ(m.rc.load(), NO_ERROR);
  EXPECT_EQ(DosCloseMutexSem(m.hmtx), NO_ERROR);
}

// The hit handshake after a forced stop: the killed (or ended) owner left the
// mutex behind, the next requester gets it with ERROR_SEM_OWNER_DIED.
TEST_F(SemaphoreTest, MutexOfAnEndedOrKilledOwnerGoesToTheNextRequester) {
  struct Case {
    const char* what;
    bool kill;
    bool requesterWaits;  // already waiting when the owner goes
  } cases[] = {
      {"owner killed, requester waiting", true, true},
      {"owner killed before the request", true, false},
      {"owner returned without release", false, false},
  };
  for (const Case& c : cases) {
    MutexCase m;
    ASSERT_EQ(DosCreateMutexSem(nullptr, &m.hmtx, 0, FALSE), NO_ERROR);
    PTHREADSTART holder = [](void* p) {
      auto* mc = static_cast<MutexCase*>(p);
      DosRequestMutexSem(mc->hmtx, SEM_INDEFINITE_WAIT);
      // Tells the main thread that the mutex is held. The main thread polls for this, since ending
      // the owner any earlier would leave no abandoned mutex to test.
      mc->owns = true;
      // One less than the value for an endless wait, so this is a very long but finite sleep,
      // which the kill cuts short.
      if (mc->rc == 1) DosSleep(SEM_INDEFINITE_WAIT - 1);  // asked to stay
    };
    // Has to be set before the thread starts, because the holder reads it to decide whether to
    // stay.
    m.rc = c.kill ? 1 : 0;
    int owner = _beginthread(holder, nullptr, 0, &m);
    while (!m.owns) DosSleep(1);

    std::atomic<APIRET> got{0};
    // The requester reports through a variable of its own, since rc in MutexCase already carries
    // the order to the holder.
    struct Req {
      HMTX h;
      std::atomic<APIRET>* rc;
    } req{m.hmtx, &got};
    int requester = -1;
    if (c.requesterWaits) {
      requester = _beginthread(
          [](void* p) {
            auto* r = static_cast<Req*>(p);
            *r->rc = DosRequestMutexSem(r->h, 5000);
            DosReleaseMutexSem(r->h);
          },
          nullptr, 0, &req);
      // Gives the requester time to be waiting when the owner goes, which is the point of this
      // case.
      DosSleep(20);
    }
    if (c.kill) {
      ASSERT_EQ(DosKillThread(static_cast<TID>(owner)), NO_ERROR);
    }
    // The owner must have ended completely before the mutex is looked at, in the killed and in the
    // returning case alike.
    WaitForThread(owner);
    if (c.requesterWaits) {
      WaitForThread(requester);
      EXPECT_EQ(got.load(), ERROR_SEM_OWNER_DIED) << c.what;
    } else {
      PID pid;
      TID tid;
      ULONG count;
      EXPECT_EQ(DosQueryMutexSem(m.hmtx, &pid, &tid, &count), ERROR_SEM_OWNER_DIED) << c.what;
      // ERROR_SEM_OWNER_DIED comes with ownership: the caller holds the mutex after it and must
      // release it. The query before it only reports the state and changes nothing, and the one
      // after it is normal again.
      EXPECT_EQ(DosRequestMutexSem(m.hmtx, 0), ERROR_SEM_OWNER_DIED) << c.what;
      EXPECT_EQ(DosQueryMutexSem(m.hmtx, &pid, &tid, &count), NO_ERROR) << c.what;
      EXPECT_EQ(tid, os2layer::CurrentTid()) << c.what << ": the requester owns it now";
      EXPECT_EQ(DosReleaseMutexSem(m.hmtx), NO_ERROR) << c.what;
    }
    EXPECT_EQ(DosCloseMutexSem(m.hmtx), NO_ERROR) << c.what;
  }
}

// Posts and releases wake only the threads that wait on the semaphore: every
// waiter of an event, and for a mutex the next requester, also when others
// give up waiting (timeouts) or are killed meanwhile.
TEST_F(SemaphoreTest, OnePostReleasesEveryWaiterOfTheEvent) {
  struct Shared {
    HEV hev = 0;
    std::atomic<int> released{0};
  } shared;
  ASSERT_EQ(DosCreateEventSem(nullptr, &shared.hev, 0, FALSE), NO_ERROR);
  HEV other = 0;
  ASSERT_EQ(DosCreateEventSem(nullptr, &other, 0, FALSE), NO_ERROR);
  std::vector<int> waiters;
  for (int i = 0; i < 4; ++i)
    waiters.push_back(_beginthread(
        [](void* p) {
          auto* sh = static_cast<Shared*>(p);
          if (DosWaitEventSem(sh->hev, 5000) == NO_ERROR) ++sh->released;
        },
        nullptr, 0, &shared));
  DosSleep(20);                                 // they wait by now (or see the post later)
  EXPECT_EQ(DosPostEventSem(other), NO_ERROR);  // another semaphore releases nobody
  DosSleep(20);
  EXPECT_EQ(shared.released.load(), 0);
  EXPECT_EQ(DosPostEventSem(shared.hev), NO_ERROR);
  for (int tid : waiters) WaitForThread(tid);
  // Nothing resets the event, so one post serves all four threads, including one that began to
  // wait late.
  EXPECT_EQ(shared.released.load(), 4);
  EXPECT_EQ(DosCloseEventSem(shared.hev), NO_ERROR);
  EXPECT_EQ(DosCloseEventSem(other), NO_ERROR);
}

TEST_F(SemaphoreTest, ContendedMutexReachesEveryRequester) {
  struct Shared {
    HMTX hmtx = 0;
    long counter = 0;  // guarded by hmtx alone
    std::atomic<int> failures{0};
    std::atomic<int> quickTakes{0};
  } shared;
  ASSERT_EQ(DosCreateMutexSem(nullptr, &shared.hmtx, 0, FALSE), NO_ERROR);
  constexpr int kRounds = 300;
  std::vector<int> threads;
  for (int i = 0; i < 4; ++i)
    threads.push_back(_beginthread(
        [](void* p) {
          auto* sh = static_cast<Shared*>(p);
          for (int r = 0; r < kRounds; ++r) {
            // A lost wake-up shows as a timeout, not as a hang.
            if (DosRequestMutexSem(sh->hmtx, 5000) != NO_ERROR) {
              ++sh->failures;
              return;
            }
            ++sh->counter;
            DosReleaseMutexSem(sh->hmtx);
          }
        },
        nullptr, 0, &shared));
  // Requesters that give up after a millisecond leave while they may just
  // have been picked for the wake-up of a release.
  threads.push_back(_beginthread(
      [](void* p) {
        auto* sh = static_cast<Shared*>(p);
        for (int r = 0; r < kRounds; ++r) {
          // Giving up is expected here and is no failure. Only rounds that got the mutex are
          // counted, in quickTakes as well, so that the total can be checked.
          if (DosRequestMutexSem(sh->hmtx, 1) != NO_ERROR) continue;
          ++sh->counter;
          ++sh->quickTakes;
          DosReleaseMutexSem(sh->hmtx);
        }
      },
      nullptr, 0, &shared));
  // One more waiter is killed while it waits behind the main thread.
  ASSERT_EQ(DosRequestMutexSem(shared.hmtx, 5000), NO_ERROR);
  int doomed = _beginthread(
      [](void* p) { DosRequestMutexSem(static_cast<Shared*>(p)->hmtx, SEM_INDEFINITE_WAIT); },
      nullptr, 0, &shared);
  DosSleep(10);
  // The main thread still holds the mutex, so the doomed thread can only be waiting. After its
  // death the release below must reach one of the remaining threads and not be lost on the dead
  // one.
  ASSERT_EQ(DosKillThread(static_cast<TID>(doomed)), NO_ERROR);
  WaitForThread(doomed);
  ASSERT_EQ(DosReleaseMutexSem(shared.hmtx), NO_ERROR);
  for (int tid : threads) WaitForThread(tid);
  EXPECT_EQ(shared.failures.load(), 0);
  // The four steady threads add 4 * 300 = 1200, and the impatient one adds its successful rounds.
  // A smaller sum would mean that two threads were inside the mutex at once. The plain counter can
  // be read without the mutex because all threads have been joined.
  EXPECT_EQ(shared.counter, 4 * kRounds + shared.quickTakes.load());
  EXPECT_EQ(DosCloseMutexSem(shared.hmtx), NO_ERROR);
}

}  // namespace
