// Messages across threads, bounded queues, timers and object windows on
// worker threads.
#include <os2layer.h>

#include <atomic>
#include <thread>

#include "pm_fixture.h"

namespace {

// Holds the thread that last ran EchoProc for UM_TEST. The tests compare it with their own thread
// id to prove where a send was served.
std::atomic<TID> procTid{0};

// Answers UM_TEST with mp1 + 1, so 41 gives 42 and 1 gives 2. A served send thus differs from the
// 0 that stands for no answer.
MRESULT EchoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Log().Add(hwnd, msg);
  if (msg == UM_TEST) {
    procTid = os2layer::CurrentTid();
    return MRFROMLONG(LONGFROMMP(mp1) + 1);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class ThreadsTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    ASSERT_TRUE(WinRegisterClass(hab, "Echo", EchoProc, 0, 0));
    // The thread that creates the window owns it, so sends from the workers below have to be
    // served by the test's thread.
    window = WinCreateWindow(HWND_OBJECT, "Echo", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, 0, 0);
    ASSERT_NE(window, 0u);
    Log().Name(window, "main");
  }

  HWND window = 0;
};

TEST_F(ThreadsTest, SendFromAWorkerRunsOnTheOwnerThread) {
  std::atomic<ULONG> answer{0};
  std::atomic<bool> finished{false};
  // finished is set after answer, so the result is in place once the pump sees the flag.
  std::thread worker([&] {
    answer = LONGFROMMR(WinSendMsg(window, UM_TEST, MPFROMLONG(41), 0));
    finished = true;
  });
  // The worker is blocked in WinSendMsg until this thread serves the message. Joining before
  // pumping would leave both waiting for each other.
  EXPECT_TRUE(PumpUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_EQ(answer, 42u);
  EXPECT_EQ(procTid, os2layer::CurrentTid());
}

TEST_F(ThreadsTest, PostsFromAWorkerArriveInOrder) {
  std::thread worker([&] {
    for (ULONG i = 0; i < 5; ++i) WinPostMsg(window, UM_TEST2, MPFROMLONG(i), 0);
  });
  // Posts do not wait for the receiver, so here the join can come first; all five messages are
  // queued before the reading starts.
  worker.join();
  std::vector<ULONG> seen;
  QMSG q;
  while (seen.size() < 5 && WinGetMsg(hab, &q, 0, 0, 0)) {
    if (q.msg == UM_TEST2) seen.push_back(LONGFROMMP(q.mp1));
  }
  EXPECT_EQ(seen, (std::vector<ULONG>{0, 1, 2, 3, 4}));
}

// Runs without the fixture, whose SetUp would already have given this thread its one queue; the
// test needs a queue of 3 messages.
TEST(PmQueue, AFullQueueRefusesPostsUntilItDrains) {
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 3);
  ASSERT_NE(hmq, 0u);
  EXPECT_EQ(WinCreateMsgQueue(hab, 0), 0u);  // one queue per thread
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(WinPostQueueMsg(hmq, UM_TEST, 0, 0)) << i;
  EXPECT_FALSE(WinPostQueueMsg(hmq, UM_TEST, 0, 0));
  // The limit holds for a post from another thread as well.
  std::thread other([&] { EXPECT_FALSE(WinPostQueueMsg(hmq, UM_TEST, 0, 0)); });
  other.join();
  QMSG q;
  // Taking one message out leaves two, so UM_TEST2 fills the queue to 3 again and WM_QUIT is
  // accepted on top of a full queue.
  EXPECT_TRUE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));
  EXPECT_TRUE(WinPostQueueMsg(hmq, UM_TEST2, 0, 0));
  EXPECT_TRUE(WinPostQueueMsg(hmq, WM_QUIT, 0, 0));  // the end of the loop is never lost
  WinDestroyMsgQueue(hmq);
  EXPECT_FALSE(WinPostQueueMsg(hmq, UM_TEST, 0, 0));
  WinTerminate(hab);
}

TEST_F(ThreadsTest, WorkerSendReachesAThreadWaitingInDosSleep) {
  std::atomic<ULONG> answer{0};
  // answer stays 0 until the send returns 1 + 1 = 2, which is what ends the sleep loop early;
  // otherwise it gives up after 100 rounds of 20 ms.
  std::thread worker([&] { answer = LONGFROMMR(WinSendMsg(window, UM_TEST, MPFROMLONG(1), 0)); });
  // The PM thread does not read its queue here: only the sleep serves the send.
  for (int i = 0; i < 100 && answer == 0; ++i) DosSleep(20);
  EXPECT_EQ(answer, 2u);
  worker.join();
  EXPECT_EQ(procTid, os2layer::CurrentTid());
}

// An object window on a worker, with its own queue, loop and timer; it sends
// to the main window, which sends back while the worker waits: no deadlock.
struct Watcher {
  // Set before the worker starts and not changed afterwards, so it needs no atomic, unlike the
  // fields that are written while both threads run.
  HWND mainWindow = 0;
  std::atomic<HWND> hwnd{0};
  std::atomic<int> ticks{0};
  std::atomic<int> callbacks{0};
  std::atomic<TID> procThread{0};
};
// Points to a local of the test below. It must be set before the worker's window gets messages,
// and the worker must be joined before that local goes away.
Watcher* watcher = nullptr;

MRESULT WatchProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_TIMER:
      watcher->procThread = os2layer::CurrentTid();
      if (++watcher->ticks == 3) {
        // The timer is stopped before the send, since the test expects exactly 3 ticks and the
        // send can take a while.
        WinStopTimer(0, hwnd, 5);
        WinSendMsg(watcher->mainWindow, UM_TEST2, MPFROMHWND(hwnd), 0);
        WinPostMsg(hwnd, WM_CLOSE, 0, 0);
      }
      return nullptr;
    case UM_TEST:
      ++watcher->callbacks;
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT CallbackProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Log().Add(hwnd, msg);
  // Runs on the main thread while the worker still waits in its own send. The worker must serve
  // this UM_TEST from inside that wait, or neither send would return.
  if (msg == UM_TEST2) return WinSendMsg(HWNDFROMMP(mp1), UM_TEST, 0, 0);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(PmTest, ObjectWindowOnAWorkerHasItsOwnLoopAndTimer) {
  Watcher w;
  watcher = &w;
  ASSERT_TRUE(WinRegisterClass(hab, "Callback", CallbackProc, 0, 0));
  w.mainWindow = WinCreateWindow(HWND_OBJECT, "Callback", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, 0, 0);
  std::atomic<TID> workerTid{0};
  std::atomic<bool> ended{false};
  std::thread worker([&] {
    workerTid = os2layer::CurrentTid();
    HAB wab = WinInitialize(0);
    HMQ wmq = WinCreateMsgQueue(wab, 0);
    WinRegisterClass(wab, "Watch", WatchProc, 0, 0);
    HWND hwnd = WinCreateWindow(HWND_OBJECT, "Watch", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 5, 0, 0);
    WinStartTimer(wab, hwnd, 5, 10);
    w.hwnd = hwnd;
    QMSG q;
    while (WinGetMsg(wab, &q, 0, 0, 0)) WinDispatchMsg(wab, &q);
    WinDestroyMsgQueue(wmq);
    WinTerminate(wab);
    ended = true;
  });
  // Pumping here is what serves the UM_TEST2 sent by the worker; the worker's loop could not end
  // without it.
  EXPECT_TRUE(PumpUntil([&] { return ended.load(); }));
  worker.join();
  EXPECT_EQ(w.ticks, 3);
  EXPECT_EQ(w.callbacks, 1);
  EXPECT_EQ(w.procThread, workerTid);
  EXPECT_FALSE(WinIsWindow(0, w.hwnd));  // its queue took it along
}

TEST_F(ThreadsTest, RestartingATimerReplacesIt) {
  WinStartTimer(hab, window, 14, 60000);
  WinStartTimer(hab, window, 14, 10);  // replaces the minute timer
  WinStartTimer(hab, window, 15, 60000);
  QMSG q;
  // If the second start had not replaced the first, or timer 15 were mixed up with 14, the first
  // tick would not be the 10 ms one with id 14.
  ASSERT_TRUE(WinGetMsg(hab, &q, 0, 0, 0));
  EXPECT_EQ(q.msg, static_cast<ULONG>(WM_TIMER));
  EXPECT_EQ(q.hwnd, window);
  EXPECT_EQ(SHORT1FROMMP(q.mp1), 14);
  EXPECT_TRUE(WinStopTimer(hab, window, 14));
  EXPECT_FALSE(WinStopTimer(hab, window, 14));  // only one timer had that id
  EXPECT_TRUE(WinStopTimer(hab, window, 15));
}

TEST_F(ThreadsTest, AWorkerStartsATimerOnAWindowOfTheMainThread) {
  std::thread worker([&] {
    HAB wab = WinInitialize(0);  // an anchor block only, no queue
    // The tick belongs to the window's thread, not to the one that started the timer, and it still
    // comes after the worker's anchor block is gone.
    EXPECT_NE(WinStartTimer(wab, window, 14, 10), 0u);
    WinTerminate(wab);
  });
  worker.join();
  QMSG q;
  ASSERT_TRUE(WinGetMsg(hab, &q, window, WM_TIMER, WM_TIMER));
  EXPECT_EQ(SHORT1FROMMP(q.mp1), 14);
}

TEST_F(ThreadsTest, SendToAWindowDestroyedMeanwhileReturnsZero) {
  std::atomic<bool> sent{false};
  // Starts at 99, a value no outcome gives, so an answer that was never stored would fail the
  // test.
  std::atomic<ULONG> answer{99};
  std::thread worker([&] {
    // The flag goes up before the send, so the main thread knows only that the send is near. It
    // may arrive before, during or after the destruction.
    sent = true;
    answer = LONGFROMMR(WinSendMsg(window, UM_TEST, MPFROMLONG(1), 0));
  });
  while (!sent) std::this_thread::yield();
  DosSleep(0);
  WinDestroyWindow(window);
  worker.join();
  // Either it was served before the destruction or it was given up.
  EXPECT_TRUE(answer == 0 || answer == 2) << answer;
}

}  // namespace
