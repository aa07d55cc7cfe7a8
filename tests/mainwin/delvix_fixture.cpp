/*
 * Runs Delvix, or parts of it, inside a test on a prepared drive table and takes over its message
 * boxes through function pointers. For a whole-program run, StartScript hooks the start-up steps,
 * RunDelvix enters the program, and the subclassed client turns two timers into calls of the
 * script and the tick. These hooks and the recorded texts are process-wide state, so StopScript
 * and TearDown have to undo the hooks before the next test. A script waits with PumpProgram, while
 * a test that owns its queue waits with Pump.
 */
#include "delvix_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "actions/actions.h"
#include "lang/lang_ids.h"
#include "mainwin/mainwin.h"
#include "settings/lang_state.h"

// The toolkit's font library keeps a cache for the whole process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

ULONG RecordBox(HWND, HWND, PCSZ pszText, PCSZ, ULONG, ULONG) {
  RecordedBoxes().push_back(pszText ? pszText : "");
  return MBID_OK;
}

using BoxFunction = ULONG (*)(HWND, HWND, PCSZ, PCSZ, ULONG, ULONG);
BoxFunction programActionBox = nullptr;  // set while action boxes are recorded

ULONG RecordActionBox(HWND, HWND, PCSZ pszText, PCSZ, ULONG, ULONG) {
  ActionBoxes().push_back(pszText ? pszText : "");
  return ActionBoxAnswer();
}

constexpr ULONG TID_SCRIPT = 77;  // the script's timers on the main window
constexpr ULONG TID_TICK = 78;
constexpr ULONG kTickMs = 50;
void (*script)() = nullptr;
void (*tick)() = nullptr;
ULONG scriptDelayMs = 400;
PFNWP clientProc = nullptr;

MRESULT ScriptClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER && SHORT1FROMMP(mp1) == TID_SCRIPT) {
    // A PM timer repeats until it is stopped. The script may serve the queue for longer than the
    // delay, and would then be entered again from its own PumpProgram.
    WinStopTimer(hab, hwnd, TID_SCRIPT);
    script();
    return 0;
  }
  if (msg == WM_TIMER && SHORT1FROMMP(mp1) == TID_TICK && tick) {
    tick();
    return 0;
  }
  return clientProc(hwnd, msg, mp1, mp2);
}

// Step 10 has the client, step 15 the whole program.
void ScriptStep(int number, PCSZ) {
  // This has to come before step 15: the timers post to this window, and ScriptClient is what
  // turns their messages into calls.
  if (number == 10) clientProc = WinSubclassWindow(hwndClient, ScriptClient);
  if (number == 15) {
    WinStartTimer(hab, hwndClient, TID_SCRIPT, scriptDelayMs);
    if (tick) WinStartTimer(hab, hwndClient, TID_TICK, kTickMs);
  }
}

}  // namespace

void StartScript(void (*run)(), void (*onTick)(), ULONG delayMs) {
  script = run;
  tick = onTick;
  scriptDelayMs = delayMs;
  Startup.step = ScriptStep;
}

void StopScript() {
  Startup.step = nullptr;
  script = nullptr;
  tick = nullptr;
}

void AnswerOpenBox(std::vector<std::string>& boxes, const std::string& prefix) {
  if (!MyMsgHwnd) return;
  CHAR text[300] = "";
  WinQueryDlgItemText(MyMsgHwnd, IDT_MSG_TEXT, sizeof text, text);
  boxes.push_back(prefix + text);
  WinDismissDlg(MyMsgHwnd, MBID_OK);
}

bool PumpProgram(const std::function<bool()>& pred, ULONG limitMs) {
  ULONG start = WinGetCurrentTime(hab);
  QMSG q;
  while (!pred()) {
    if (WinGetCurrentTime(hab) - start > limitMs) return false;
    // Peeking returns at once on an empty queue, so pred and the limit are checked again after a
    // short sleep instead of blocking until a message comes.
    if (!WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) {
      DosSleep(1);
      continue;
    }
    WinDispatchMsg(hab, &q);
  }
  return true;
}

std::vector<std::string>& RecordedBoxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

int RunDelvix() {
  char program[] = "C:\\DELVIX\\Delvix.exe";
  char* argv[] = {program, nullptr};
  return DelvixMain(1, argv);
}

std::vector<std::string>& ActionBoxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

ULONG& ActionBoxAnswer() {
  static ULONG answer = MBID_OK;
  return answer;
}

void RecordActionBoxes() {
  ActionBoxes().clear();
  ActionBoxAnswer() = MBID_OK;
  // Saved on the first call alone: a second call would store RecordActionBox itself, and TearDown
  // could not put the program's box back.
  if (!programActionBox) programActionBox = ActionMessageBox;
  ActionMessageBox = RecordActionBox;
}

void DelvixFixture::SetUp() {
  LayerFixture::SetUp();
  MakeDir("xdg");
  setenv("XDG_DATA_HOME", Host("xdg").c_str(), 1);
  UseSystem("C={root}/c,boot;F={dist}");
  RecordedBoxes().clear();
  LangMessageBox = RecordBox;
  hab_ = WinInitialize(0);
  hmq_ = WinCreateMsgQueue(hab_, 0);
  hab = hab_;
}

void DelvixFixture::TearDown() {
  if (langhmod) DosFreeModule(langhmod);
  langhmod = 0;
  LangMessageBox = WinMessageBox;
  if (programActionBox) ActionMessageBox = programActionBox;
  programActionBox = nullptr;
  ReleaseQueue();
  LayerFixture::TearDown();
}

void DelvixFixture::PlaceProgramDirectory() {
  MakeDir("c/DELVIX");
  std::filesystem::copy_file(std::string(DELVIX_DIST_DIR) + "/DvxfndEN.hlp",
                             Host("c/DELVIX/DvxfndEN.hlp"));
}

// The handles are cleared because a test may call this before TearDown does so again.
void DelvixFixture::ReleaseQueue() {
  if (hmq_) WinDestroyMsgQueue(hmq_);
  hmq_ = 0;
  WinTerminate(hab_);
  hab_ = 0;
}

void DelvixFixture::UseSystem(const std::string& drives) {
  std::string spec = drives;
  const std::string dist = "{dist}";
  // Replaces the first "{dist}", if there is one; "{root}" is left for UseDrives.
  if (auto at = spec.find(dist); at != std::string::npos)
    spec.replace(at, dist.size(), DELVIX_DIST_DIR);
  UseDrives(spec);
  MakeFile("c/CONFIG.SYS", "LIBPATH=F:\\;\r\n");
}

void DelvixFixture::LoadEnglish() {
  ASSERT_EQ(DosLoadModule(nullptr, 0, "DvxfndEN", &langhmod), NO_ERROR);
}

bool DelvixFixture::Pump(const std::function<bool()>& pred, int limitMs) {
  ULONG start = WinGetCurrentTime(hab_);
  ULONG tick = WinStartTimer(hab_, 0, 0, 20);  // keeps WinGetMsg from waiting for ever
  QMSG q;
  bool ok = true;
  while (!pred()) {
    if (WinGetCurrentTime(hab_) - start > static_cast<ULONG>(limitMs)) {
      ok = false;
      break;
    }
    // WinGetMsg returns false on WM_QUIT. The loop then ends with ok still true, and the last
    // pred() decides the result.
    if (!WinGetMsg(hab_, &q, 0, 0, 0)) break;
    WinDispatchMsg(hab_, &q);
  }
  WinStopTimer(hab_, 0, tick);
  return ok && pred();
}
