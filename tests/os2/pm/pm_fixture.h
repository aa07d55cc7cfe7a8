// A PM thread for one test: anchor block and queue, a recording window
// class, and a message log that the tests compare with expected tables.
#pragma once

#include <gtest/gtest.h>
#include <os2.h>
#include <templates.h>

#include <mutex>
#include <string>
#include <vector>

struct LoggedMsg {
  std::string window;  // the window's role in the test ("frame", "client", ...)
  ULONG msg;
  bool operator==(const LoggedMsg&) const = default;
};

std::ostream& operator<<(std::ostream& os, const LoggedMsg& m);

class MessageLog {
 public:
  void Add(HWND hwnd, ULONG msg);
  void Name(HWND hwnd, std::string role);
  // The entries whose message is in the watched set (all when empty).
  std::vector<LoggedMsg> Entries(const std::vector<ULONG>& watched = {}) const;
  void Clear();

 private:
  mutable std::mutex m_;
  std::vector<std::pair<HWND, std::string>> names_;
  std::vector<std::pair<HWND, ULONG>> entries_;  // roles are looked up when read
};

MessageLog& Log();

// Window procedure of the class "Recorder": logs every message, then
// leaves it to the default procedure.
MRESULT RecorderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Dialog procedure that logs and leaves the rest to WinDefDlgProc.
MRESULT RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

class PmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the thread's message loop until pred is true or the loop has
  // waited `limitMs` in total (a safety net, not a time measurement).
  template <class Pred>
  bool PumpUntil(Pred pred, int limitMs = 5000) {
    ULONG start = WinGetCurrentTime(hab);
    ULONG tick = WinStartTimer(hab, 0, 0, 20);  // keeps WinGetMsg from waiting for ever
    QMSG q;
    bool ok = true;
    while (!pred()) {
      if (WinGetCurrentTime(hab) - start > static_cast<ULONG>(limitMs)) {
        ok = false;
        break;
      }
      if (!WinGetMsg(hab, &q, 0, 0, 0)) {
        ok = pred();
        break;
      }
      WinDispatchMsg(hab, &q);
    }
    WinStopTimer(hab, 0, tick);
    return ok;
  }

  HAB hab = 0;
  HMQ hmq = 0;
};

constexpr ULONG UM_TEST = WM_USER + 1;
constexpr ULONG UM_TEST2 = WM_USER + 2;

// A visible dialog item for templates built in code.
os2res::DlgItem Control(const char* cls, const char* text, ULONG style, USHORT id, SHORT x, SHORT y,
                        SHORT cx, SHORT cy);
