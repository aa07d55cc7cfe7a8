// The whole program started in this process: the start-up steps in their
// order, the messages the client gets first, the classic layout switched
// back and forth, the shutdown with Writeini while the dialog exists, and a
// picture of the window for a person to look at.
#include <os2layer.h>
#include <os2pm.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "delvix_fixture.h"
#include "lang/layout/search_ids.h"
#include "mainwin/animation.h"
#include "mainwin/mainwin.h"
#include "search/messages.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_file.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;

constexpr ULONG TID_SCRIPT = 77;  // the test's own timer on the client

std::vector<std::string> steps;
std::vector<std::string> clientMessages;
bool dialogAliveAtWriteini = false;
bool secondRun = false;
SWP framePos{}, storedPos{};
PFNWP clientProc = nullptr;
std::vector<std::string> scriptResults;
std::string screenshotBase;
std::string scriptPath;         // host path of the directory-change script
std::string drivesWithNetwork;  // the drive table after a network drive is attached

void Result(const std::string& what, bool ok) {
  scriptResults.push_back(what + (ok ? "" : " FAILED"));
}

bool Checked(USHORT id) { return WinIsMenuItemChecked(hwndMenu, id); }

std::string ItemText(HWND dlg, ULONG id) {
  CHAR text[64] = "";
  WinQueryDlgItemText(dlg, id, sizeof text, text);
  return text;
}

// Runs once the start-up messages are through, on the program's own thread.
void Script() {
  Result("non-classic at start", classicflg == 0 && !Checked(CMD_CLASSIC));
  Result("animation flag", animationflg == 1);
  Result("animation window", hwndAni != 0);
  Result("animation mark", Checked(CMD_ANIMATION));
  Result("case marks", caseflg != 0 && Checked(CMD_IGNORECASE));
  Result("subdirectories", subdirflg != 0 && Checked(CMD_SUBDIRS));
  Result("commands enabled", WinIsMenuItemEnabled(hwndMenu, CMD_SETTINGS) &&
                                 WinIsMenuItemEnabled(hwndMenu, CMD_COPY) &&
                                 WinIsMenuItemEnabled(hwndMenu, CMD_EXECUTE) &&
                                 WinIsMenuItemEnabled(hwndMenu, CMD_ABOUT));
  if (!secondRun) os2layer::SaveWindowPng(hwndFrame, screenshotBase + ".png");

  // The user's groups come back when the other layout returns: tick the
  // local disks, switch to classic and back.
  (void)WinCheckButton(hwndDlg4, IDC_GRP_LOCAL, 1);
  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_CLASSIC), 0);
  Result("classic mark", classicflg != 0 && Checked(CMD_CLASSIC));
  Result("classic hint", ItemText(hwndDlg, IDT_DRIVEHINT) == GetMsgString(1027));
  Result("panels behind", WinQueryWindow(hwndClient, QW_BOTTOM) == hwndDlg5 ||
                              WinQueryWindow(hwndClient, QW_BOTTOM) == hwndDlg4);
  (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + 3, 1);  // D: by hand in the classic layout
  if (!secondRun) os2layer::SaveWindowPng(hwndFrame, screenshotBase + "_classic.png");

  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_CLASSIC), 0);
  Result("other layout mark", classicflg == 0 && !Checked(CMD_CLASSIC));
  Result("hint cleared", ItemText(hwndDlg, IDT_DRIVEHINT).empty());
  Result("panels on top", WinQueryWindow(hwndClient, QW_TOP) == hwndDlg5 ||
                              WinQueryWindow(hwndClient, QW_TOP) == hwndDlg4);
  Result("groups re-applied", WinQueryButtonCheckstate(hwndDlg, IDB_DRIVE_A + 2) &&
                                  !WinQueryButtonCheckstate(hwndDlg, IDB_DRIVE_A + 3));

  // A network drive attached while the program runs: "refresh drives"
  // (command 106) maps the drives again and shows its button.
  if (!secondRun) {
    setenv("DELVIX_DRIVES", drivesWithNetwork.c_str(), 1);
    os2layer::ReloadConfiguration();
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_REFRESH), 0);
    HWND n = WinWindowFromID(hwndDlg, IDB_DRIVE_A + 13);
    CHAR label[8] = "";
    WinQueryWindowText(n, sizeof label, label);
    Result("network drive shown",
           std::string(label) == "N*" && (WinQueryWindowULong(n, QWL_STYLE) & WS_VISIBLE));
  }

  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_ANIMATION), 0);
  Result("animation off", animationflg == 0 && hwndAni == 0 && !Checked(CMD_ANIMATION));
  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_ANIMATION), 0);  // on again, and so saved
  Result("script written", fs::exists(scriptPath));
  if (!secondRun) {
    WinSetWindowPos(hwndFrame, 0, 37, 41, 0, 0, SWP_MOVE);
    WinQueryWindowPos(hwndFrame, &storedPos);
    WinSendMsg(hwndClient, WM_SAVEAPPLICATION, 0, 0);
  }
  WinQueryWindowPos(hwndFrame, &framePos);
  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_EXIT), 0);
}

MRESULT RecordingClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER && SHORT1FROMMP(mp1) == TID_SCRIPT) {
    WinStopTimer(hab, hwnd, TID_SCRIPT);
    Script();
    return 0;
  }
  if (msg == UM_INIT) clientMessages.push_back("UM_INIT");
  if (msg == WM_COMMAND) clientMessages.push_back(std::to_string(SHORT1FROMMP(mp1)));
  return clientProc(hwnd, msg, mp1, mp2);
}

void RecordStep(int number, PCSZ name) {
  steps.push_back(std::to_string(number) + " " + name);
  if (number == 10) clientProc = WinSubclassWindow(hwndClient, RecordingClient);
  if (number == 15) WinStartTimer(hab, hwndClient, TID_SCRIPT, 400);
  if (number == 19) dialogAliveAtWriteini = WinIsWindow(hab, hwndDlg);
}

class StartupFlowTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    ReleaseQueue();  // the program makes its own
    PlaceProgramDirectory();
    setenv("LANG", "en_US.UTF-8", 1);
    steps.clear();
    clientMessages.clear();
    scriptResults.clear();
    dialogAliveAtWriteini = false;
    Startup.step = RecordStep;
    scriptPath = Host("c/DELVIX/DvxfndTmp/I" + std::to_string(getpid()) + "/SPCHDIR.CMD");
    MakeDir("n");
    drivesWithNetwork =
        "C=" + Host("c") + ",boot;F=" + DELVIX_DIST_DIR + ";N=" + Host("n") + ",type=network";
  }
  void TearDown() override {
    Startup.step = nullptr;
    DelvixFixture::TearDown();
  }
  int Run() { return RunDelvix(); }
};

TEST_F(StartupFlowTest, StartsInOrderRunsAndShutsDown) {
  screenshotBase = DELVIX_SCREENSHOT_DIR "/mainwin";
  fs::create_directories(DELVIX_SCREENSHOT_DIR);
  secondRun = false;
  ASSERT_EQ(Run(), 0);

  const std::vector<std::string> expectedSteps = {
      "1 queue",     "2 sizes",    "3 semaphores", "4 kernel", "5 location",     "6 settings",
      "7 class",     "8 trashcan", "9 language",   "10 frame", "11 help",        "12 dialog",
      "13 mutex",    "14 tidyup",  "15 largefile", "16 loop",  "17 destroyhelp", "18 modules",
      "19 writeini", "20 tidyup",  "21 destroy"};
  EXPECT_EQ(steps, expectedSteps);
  EXPECT_STREQ(ProgramLocationPath, "C:\\DELVIX\\");

  // UM_INIT first. Without a settings file the first pass's defaults
  // (animation on, case ignored) are applied through their commands like
  // stored flags; the drive panel turns the layout to the non-classic one.
  ASSERT_GE(clientMessages.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(clientMessages.begin(), clientMessages.begin() + 4),
            (std::vector<std::string>{"UM_INIT", "124", "122", "123"}));
  for (const std::string& r : scriptResults) EXPECT_EQ(r.find("FAILED"), std::string::npos) << r;
  EXPECT_EQ(scriptResults.size(), 17u);
  EXPECT_TRUE(dialogAliveAtWriteini);
  EXPECT_TRUE(Exists("c/DELVIX/Delvix.ini"));
  EXPECT_FALSE(Exists("c/DELVIX/DvxfndTmp/I" + std::to_string(getpid())));  // removed at exit
  EXPECT_TRUE(fs::exists(screenshotBase + ".png"));

  // The next start reads the flags from the file the first one wrote: the
  // client re-applies them itself, and the frame is where it was stored.
  steps.clear();
  clientMessages.clear();
  scriptResults.clear();
  secondRun = true;
  IniFirstPass = 1;
  ASSERT_EQ(Run(), 0);
  ASSERT_GE(clientMessages.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(clientMessages.begin(), clientMessages.begin() + 3),
            (std::vector<std::string>{"UM_INIT", "124", "122"}));
  for (const std::string& r : scriptResults) EXPECT_EQ(r.find("FAILED"), std::string::npos) << r;
  // Within the frame border: the layer's stored position and the restored
  // one differ by it on the offscreen backend.
  EXPECT_NEAR(framePos.x, storedPos.x, 4);
  EXPECT_NEAR(framePos.y, storedPos.y, 4);
  EXPECT_NE(storedPos.x, 0);
}

TEST_F(StartupFlowTest, AnAbortDuringLanguageLoadingWritesNothing) {
  secondRun = true;
  MakeFile("c/CONFIG.SYS", "LIBPATH=C:\\NOWHERE;\r\n");  // no language module anywhere
  EXPECT_DEATH(Run(), "");
  EXPECT_FALSE(Exists("c/DELVIX/Delvix.ini"));
}

}  // namespace
