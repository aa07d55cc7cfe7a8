// Per-thread state of the core: anchor block, message queue with its posted
// messages and timers, and the inbox of messages that other threads send.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>

#include "window.h"

namespace pm {

constexpr size_t kDefaultQueueCapacity = 256;

// A message (or a call) that another thread waits on.
struct SentItem {
  HWND hwnd = 0;
  ULONG msg = 0;
  MPARAM mp1 = nullptr, mp2 = nullptr;
  std::function<void()> call;  // set for calls marshalled to the window's thread
  MRESULT result = nullptr;
  bool done = false;
  ThreadState* sender = nullptr;
};

struct TimerEntry {
  HWND hwnd = 0;
  ULONG id = 0;
  ULONG interval = 0;
  std::chrono::steady_clock::time_point due;
};

struct ThreadState {
  TID tid = 0;
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::shared_ptr<SentItem>> inbox;
  // inbox.size(), written under m: a thread looking for sent messages
  // (every look at its queue does) finds none without taking the lock.
  std::atomic<size_t> inboxCount{0};
  int initCount = 0;  // WinInitialize calls not yet ended by WinTerminate
  bool hasQueue = false;
  bool gone = false;  // the queue was destroyed: senders stop waiting
  size_t capacity = kDefaultQueueCapacity;
  std::deque<QMSG> posted;
  // posted.size(), written under m: WinQueryQueueStatus reads it without
  // the lock, so that a thread watching its queue does not hold up posters.
  std::atomic<size_t> postedCount{0};
  std::vector<TimerEntry> timers;
  ULONG codePage = 1208;
  int inSend = 0;  // depth of messages from other threads being handled
};

ThreadState& CurrentThread();
ThreadState* ThreadForHab(HAB hab);
ThreadState* ThreadForHmq(HMQ hmq);
HAB HabOf(const ThreadState& ts);
HMQ HmqOf(const ThreadState& ts);

// Handles the messages other threads sent to the calling thread's windows.
void ServeSentMessages();

// Calls the window procedure on the calling thread (the window's own).
MRESULT CallWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Runs fn on the thread that owns the window and waits for it. Runs it at
// once when that is the calling thread.
void RunOnWindowThread(const WindowPtr& w, const std::function<void()>& fn);
// True when a call touching the window's visible counterpart must move to
// the window's thread first.
bool NeedsMarshal(const WindowPtr& w);

// Puts a message in a thread's queue; false when the queue is full or gone.
// force ignores the capacity (input and WM_QUIT are never lost).
bool PostToThread(ThreadState& ts, const QMSG& q, bool force);

// Drops the timers and queued messages of a destroyed window.
void ForgetWindowMessages(HWND hwnd);

}  // namespace pm
