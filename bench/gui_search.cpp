// GUI search benchmark: the whole program started offscreen, a pattern typed
// into the search dialog, Search pressed, and the time until the search has
// completed with every hit stored in the result list. Several runs, each a
// fresh search after the old bank has been emptied.
//
//   bench_gui_search PATTERN EXPECTED_ROWS [RUNS=3 [COMMAND ARGS...]]
//
// A COMMAND given (the command-line search of the same pattern) runs before
// each search, timed as a whole process with its output discarded, in the
// environment this program was started with: the two times of a run then
// come from the same moments of a machine whose speed may drift. Printed:
// one line "run SEARCH_NS COMMAND_NS" per run (COMMAND_NS 0 without a
// command), for the benchmark script to judge as paired runs.
//
// The drives come from DELVIX_DRIVES (the benchmark tree as T:, see
// bench/common.sh); the program's own system drive C: and its install source
// as F: are added below the build tree, with a prefix of their own, so the
// real home is never touched. Fails when a run does not complete, when the
// list does not hold exactly EXPECTED_ROWS rows (the command-line count of
// the same search) or when the program shows a message box.
#include <fcntl.h>
#include <os2layer.h>
#include <os2pm.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lang/lang_ids.h"
#include "lang/layout/search_ids.h"
#include "mainwin/mainwin.h"
#include "mainwin/search_run.h"
#include "results/results.h"
#include "search/messages.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr ULONG TID_SCRIPT = 77;  // the benchmark's own timers on the client
constexpr ULONG TID_BOXES = 78;
constexpr ULONG kStrWaitForClear = 1071;
constexpr USHORT kMostRows = 32765;  // the settings notebook's largest list
constexpr ULONG kRunLimitMs = 300000;
constexpr ULONG kClearLimitMs = 120000;

std::string pattern;
LONG expectedRows = 0;
int runs = 3;

PFNWP clientProc = nullptr;
PFNWP dialogProc = nullptr;
bool measuring = false;
bool completed = false;
Clock::time_point completedAt;

std::vector<char*> command;          // argv of the command to compare with
std::vector<std::string> startEnv;   // the environment as started
std::vector<double> commandSeconds;  // one per run of the command
std::vector<double> seconds;         // one per completed run
std::vector<std::string> faults;     // what went wrong, for the report
std::vector<std::string> boxes;      // texts of message boxes closed on the way

// Serves the program's queue as its main loop does (WinGetMsg waits for the
// next message, no polling) until pred holds; a slow timer bounds the wait.
template <typename Pred>
bool Pump(Pred pred, ULONG limitMs) {
  ULONG start = WinGetCurrentTime(hab);
  ULONG tick = WinStartTimer(hab, 0, 0, 50);
  QMSG q;
  bool ok = true;
  while (!pred()) {
    if (WinGetCurrentTime(hab) - start > limitMs) {
      ok = false;
      break;
    }
    if (!WinGetMsg(hab, &q, 0, 0, 0)) break;
    WinDispatchMsg(hab, &q);
  }
  WinStopTimer(hab, 0, tick);
  return ok && pred();
}

// Runs the command once; its time in seconds, or a negative value when it
// could not be started or failed.
double TimeCommand() {
  std::vector<char*> env;
  for (std::string& e : startEnv) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Clock::time_point start = Clock::now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, command[0], &actions, nullptr, command.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double t = std::chrono::duration<double>(Clock::now() - start).count();
  // Found something (0) or nothing (1) are both runs; anything else is not.
  bool ran = WIFEXITED(status) && WEXITSTATUS(status) <= 1;
  return ran ? t : -1;
}

LONG ItemCount(ULONG offset) {
  return SHORT1FROMMR(WinSendMsg(BankList(hwndDlg, Bank, offset), LM_QUERYITEMCOUNT, 0, 0));
}

void Script() {
  // The list must take every hit: the largest list a user can choose.
  usMaxRecs = kMostRows;
  if (expectedRows > kMostRows - 1) {
    faults.push_back(std::to_string(expectedRows) + " hits do not fit into a list of " +
                     std::to_string(kMostRows - 1) + " rows: choose a narrower pattern");
  }
  for (int run = 0; run < runs && faults.empty(); ++run) {
    // The previous search's bank empties in the background first, so that
    // the start does not wait in the clearing box.
    if (!Pump([] { return ClearDone == 1; }, kClearLimitMs)) {
      faults.push_back("the old bank was not emptied");
      break;
    }
    if (command.size() > 1) {
      double t = TimeCommand();
      if (t < 0) {
        faults.push_back(std::string("the command did not run: ") + command[0]);
        break;
      }
      commandSeconds.push_back(t);
    }
    WinSetDlgItemText(hwndDlg, IDC_FILENAME, pattern.c_str());
    completed = false;
    measuring = true;
    Clock::time_point pressed = Clock::now();
    WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_SEARCH), 0);
    bool done = Pump([] { return completed; }, kRunLimitMs);
    measuring = false;
    if (!done) {
      faults.push_back("run " + std::to_string(run + 1) + " did not complete");
      break;
    }
    seconds.push_back(std::chrono::duration<double>(completedAt - pressed).count());
    LONG shown = ItemCount(kBankVisible);
    LONG stored = ItemCount(kBankRowStore);
    if (shown != expectedRows || stored != expectedRows) {
      faults.push_back("run " + std::to_string(run + 1) + ": " + std::to_string(shown) +
                       " rows shown, " + std::to_string(stored) + " stored, expected " +
                       std::to_string(expectedRows));
    }
  }
  Pump([] { return ClearDone == 1; }, kClearLimitMs);
  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_EXIT), 0);
}

// The dialog as the program has it; the completion is taken at the slot
// report that ends the search.
MRESULT TimingDialog(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  MRESULT r = dialogProc(hwnd, msg, mp1, mp2);
  if (msg == UM_SEARCHDONE && measuring && !completed && !SearchIsRunning(hwnd)) {
    completedAt = Clock::now();
    completed = true;
  }
  return r;
}

MRESULT ScriptClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER && SHORT1FROMMP(mp1) == TID_SCRIPT) {
    WinStopTimer(hab, hwnd, TID_SCRIPT);
    Script();
    return 0;
  }
  if (msg == WM_TIMER && SHORT1FROMMP(mp1) == TID_BOXES) {
    // A box other than the clearing wait (which closes by itself) means the
    // search did not run as measured: it is closed and reported.
    if (MyMsgHwnd) {
      CHAR text[300] = "";
      WinQueryDlgItemText(MyMsgHwnd, IDT_MSG_TEXT, sizeof text, text);
      if (std::string(text) != GetMsgString(kStrWaitForClear)) {
        boxes.push_back(text);
        WinDismissDlg(MyMsgHwnd, MBID_OK);
      }
    }
    return 0;
  }
  return clientProc(hwnd, msg, mp1, mp2);
}

// Boxes of the start-up (before the dialog exists) are recorded, not shown.
ULONG RecordStartupBox(HWND, HWND, PCSZ text, PCSZ, ULONG, ULONG) {
  boxes.push_back(text ? text : "");
  return MBID_OK;
}

void Step(int number, PCSZ) {
  // A first start without a settings file has chosen no language: English,
  // as a user would pick it.
  if (number == 6 && !autolangflg && SelectLang[0] == '\0') std::snprintf(SelectLang, 3, "en");
  if (number == 10) clientProc = WinSubclassWindow(hwndClient, ScriptClient);
  if (number == 12 && hwndDlg) dialogProc = WinSubclassWindow(hwndDlg, TimingDialog);
  if (number == 15) {
    WinStartTimer(hab, hwndClient, TID_SCRIPT, 400);
    WinStartTimer(hab, hwndClient, TID_BOXES, 50);
  }
}

// The program's own system below the build tree: drive C: with CONFIG.SYS
// naming the install source F: for the language modules, the help file in
// the program's directory, and home and desktop directories of its own.
bool MakeSystem() {
  const std::string root = BENCH_BUILD_DIR "/bench-gui-prefix";
  std::error_code ec;
  fs::remove_all(root + "/c", ec);
  fs::create_directories(root + "/c/DELVIX", ec);
  fs::create_directories(root + "/home", ec);
  if (ec) {
    std::fprintf(stderr, "cannot create %s: %s\n", root.c_str(), ec.message().c_str());
    return false;
  }
  std::ofstream(root + "/c/CONFIG.SYS", std::ios::binary) << "LIBPATH=F:\\;\r\n";
  fs::copy_file(DELVIX_DIST_DIR "/DvxfndEN.hlp", root + "/c/DELVIX/DvxfndEN.hlp",
                fs::copy_options::overwrite_existing, ec);
  setenv("DELVIX_PREFIX", (root + "/prefix").c_str(), 1);
  setenv("HOME", (root + "/home").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/home/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/home/config").c_str(), 1);
  setenv("XDG_DESKTOP_DIR", (root + "/home/Desktop").c_str(), 1);
  setenv("LANG", "en_US.UTF-8", 1);
  setenv("DELVIX_QUIET", "1", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const char* given = std::getenv("DELVIX_DRIVES");
  std::string drives = "C=" + root + "/c,boot;F=" DELVIX_DIST_DIR ";" +
                       (given && *given ? given : "T=" BENCH_BUILD_DIR "/bench-tree");
  setenv("DELVIX_DRIVES", drives.c_str(), 1);
  os2layer::ReloadConfiguration();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PATTERN EXPECTED_ROWS [RUNS=3 [COMMAND ARGS...]]\n", argv[0]);
    return 2;
  }
  pattern = argv[1];
  expectedRows = std::atol(argv[2]);
  if (argc >= 4) runs = std::max(1, std::atoi(argv[3]));
  for (int i = 4; i < argc; ++i) command.push_back(argv[i]);
  command.push_back(nullptr);
  for (char** e = environ; *e; ++e) startEnv.emplace_back(*e);
  if (!MakeSystem()) return 2;

  Startup.step = Step;
  LangMessageBox = RecordStartupBox;
  char program[] = "C:\\DELVIX\\Delvix.exe";
  char* args[] = {program, nullptr};
  int rc = DelvixMain(1, args);
  Startup.step = nullptr;

  if (rc != 0) faults.push_back("the program ended with " + std::to_string(rc));
  for (const std::string& b : boxes) faults.push_back("message box: " + b);
  if (seconds.empty() && faults.empty()) faults.push_back("no run completed");
  for (size_t i = 0; i < seconds.size(); ++i)
    std::printf("run %.0f %.0f\n", seconds[i] * 1e9,
                i < commandSeconds.size() ? commandSeconds[i] * 1e9 : 0.0);
  for (const std::string& f : faults) std::fprintf(stderr, "FAIL: %s\n", f.c_str());
  std::fflush(stdout);
  // The search threads may still sleep after their last report: end without
  // waiting for them, as the command-line tool does.
  std::_Exit(faults.empty() ? 0 : 1);
}
