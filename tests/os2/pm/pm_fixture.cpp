/*
 * Records the messages that reach the test windows and gives each fixture test its PM thread
 * state. Both recording procedures add a message to the one shared log before they call the
 * default procedure, so messages sent from within it are logged later. The log keeps handles and
 * turns them into roles when read. A mutex guards it, as procedures may run on several threads.
 */
#include "pm_fixture.h"

#include <algorithm>
#include <ostream>

std::ostream& operator<<(std::ostream& os, const LoggedMsg& m) {
  return os << m.window << ":0x" << std::hex << m.msg << std::dec;
}

void MessageLog::Add(HWND hwnd, ULONG msg) {
  std::lock_guard lock(m_);
  entries_.emplace_back(hwnd, msg);
}

void MessageLog::Name(HWND hwnd, std::string role) {
  std::lock_guard lock(m_);
  names_.emplace_back(hwnd, std::move(role));
}

std::vector<LoggedMsg> MessageLog::Entries(const std::vector<ULONG>& watched) const {
  std::lock_guard lock(m_);
  std::vector<LoggedMsg> out;
  for (auto& [hwnd, msg] : entries_) {
    if (!watched.empty() && std::find(watched.begin(), watched.end(), msg) == watched.end())
      continue;
    std::string role = "?";
    // The search goes on after a match, so the last name given to a handle wins; an unnamed handle
    // stays "?".
    for (auto& [h, r] : names_) {
      if (h == hwnd) role = r;
    }
    out.push_back({role, msg});
  }
  return out;
}

// Names are kept, so windows named earlier still show their roles.
void MessageLog::Clear() {
  std::lock_guard lock(m_);
  entries_.clear();
}

MessageLog& Log() {
  static MessageLog log;
  return log;
}

MRESULT RecorderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Log().Add(hwnd, msg);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Log().Add(hwnd, msg);
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void PmTest::SetUp() {
  hab = WinInitialize(0);
  ASSERT_NE(hab, 0u);
  hmq = WinCreateMsgQueue(hab, 0);
  ASSERT_NE(hmq, 0u);
  ASSERT_TRUE(WinRegisterClass(hab, "Recorder", RecorderProc, 0, 8));
}

void PmTest::TearDown() {
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

os2res::DlgItem Control(const char* cls, const char* text, ULONG style, USHORT id, SHORT x, SHORT y,
                        SHORT cx, SHORT cy) {
  os2res::DlgItem i;
  i.className = cls;
  i.text = text;
  i.style = style | WS_VISIBLE;
  i.id = id;
  i.x = x;
  i.y = y;
  i.cx = cx;
  i.cy = cy;
  return i;
}
