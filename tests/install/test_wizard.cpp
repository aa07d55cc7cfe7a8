// The wizard driven page by page offscreen, as a user would between two
// messages: language switch, an empty destination, Cancel in the browser,
// a new directory, the copies, Back from page 7, CONFIG.SYS and the
// restart. The installed tree is then checked file by file and run.
#include <gtest/gtest.h>
#include <os2.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Install/install.h"
#include "Install/install_ids.h"
#include "browse/browse.h"
#include "install/install_fixture.h"
#include "os2pm.h"

namespace {

constexpr ULONG TID_STEP = 79;
constexpr PCSZ kStepClass = "InstallTestSteps";
using Step = std::function<bool()>;
std::vector<Step> steps;
size_t nextStep = 0;
ULONG ticks = 0;

MRESULT StepProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER && SHORT1FROMMP(mp1) == TID_STEP) {
    if (++ticks > 1500) {  // 30 s: stuck; close everything
      ADD_FAILURE() << "wizard script stuck at step " << nextStep;
      nextStep = steps.size();
      if (hwndBrowse != 0) WinDismissDlg(hwndBrowse, DID_CANCEL);
      WinPostMsg(hwndFrame, WM_CLOSE, 0, 0);
      return nullptr;
    }
    if (nextStep < steps.size() && MyMsgHwnd == 0) {
      size_t i = nextStep++;
      if (!steps[i]()) nextStep = i;
    }
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::string Text(ULONG id) {
  CHAR sz[512];
  WinQueryDlgItemText(hwndDlg, id, sizeof sz, sz);
  return sz;
}

bool Shown(ULONG id) { return WinIsWindowVisible(WinWindowFromID(hwndDlg, id)); }

Step Press(ULONG id) {
  return [id] {
    WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(id), 0);
    return true;
  };
}
Step Do(std::function<void()> f) {
  return [f] {
    f();
    return true;
  };
}
Step AtPage(int page) {
  return [page] { return Phase == page && Text(IDT_PHASE) == std::to_string(page) + "EV"; };
}

class InstallWizard : public InstallFixture {
 protected:
  void SetUp() override {
    InstallFixture::SetUp();
    CloseLog();
    MakeFile("c/CONFIG.SYS", "SET PATH=C:\\OS2\r\nLIBPATH=.;C:\\OS2\\DLL\r\n");
    WinRegisterClass(::hab, kStepClass, StepProc, 0, 0);
    hwndSteps = WinCreateWindow(HWND_OBJECT, kStepClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr,
                                nullptr);
  }
  void TearDown() override {
    WinDestroyWindow(hwndSteps);
    InstallFixture::TearDown();
  }
  void Run(std::vector<Step> script) {
    steps = std::move(script);
    nextStep = 0;
    ticks = 0;
    WinStartTimer(::hab, hwndSteps, TID_STEP, 20);
    RunInstaller("F:\\install.exe");
    WinStopTimer(::hab, hwndSteps, TID_STEP);
    EXPECT_EQ(nextStep, steps.size()) << "the wizard ended before the script";
  }
  // Runs a host program of the installed tree; its output.
  std::string RunInstalled(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    std::array<char, 512> buf;
    while (fgets(buf.data(), buf.size(), p) != nullptr) out += buf.data();
    EXPECT_EQ(pclose(p), 0) << command;
    return out;
  }
  HWND hwndSteps = 0;
};

TEST_F(InstallWizard, InstallsPageByPageAndTheInstalledProgramRuns) {
  static std::string shots = std::string(DELVIX_SCREENSHOT_DIR);
  std::filesystem::create_directories(shots);
  auto shot = [](const char* name) {
    return Do([name] { os2layer::SaveWindowPng(hwndFrame, shots + "/install_" + name + ".png"); });
  };
  HWND* list = new HWND(0);
  // Answers, in order: empty destination (OK), create D:\Delvix (OK), the
  // two German files on the second copy (No, No).
  Answer({kMiddle, kLeft, kMiddle, kMiddle});
  Run({
      AtPage(1),
      Do([] {
        EXPECT_EQ(Text(IDT_HEADING), "Select Installation Language ");
        EXPECT_TRUE(Shown(IDL_LANGUAGE));
        EXPECT_FALSE(Shown(IDI_SPLASH));
        EXPECT_FALSE(Shown(IDS_SPLASHPICTURE));
      }),
      shot("page1"),
      // Swedish relabels every control at once; English again for the rest.
      Do([list] {
        *list = WinWindowFromID(hwndDlg, IDL_LANGUAGE);
        WinSendMsg(*list, LM_SELECTITEM, MPFROMSHORT(5), MPFROMSHORT(TRUE));
      }),
      Do([] {
        EXPECT_EQ(Text(DID_OK), "Nästa");
        EXPECT_EQ(Text(IDB_BACK), "Tillbaka");
        EXPECT_EQ(Text(IDC_LANG_DE), "Tyska");
        EXPECT_EQ(Language, 5);
      }),
      Do([list] { WinSendMsg(*list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE)); }),
      Do([] { EXPECT_EQ(Text(DID_OK), "Next"); }),
      Press(DID_OK),
      AtPage(2),
      Do([] {
        EXPECT_EQ(Text(IDT_HEADING), "Select Installation Directory");
        EXPECT_TRUE(Shown(IDE_TODIR));
        EXPECT_TRUE(Shown(IDB_BROWSE));
      }),
      // Back replays the splash, which moves on to page 1 by itself.
      Press(IDB_BACK),
      AtPage(1),
      Press(DID_OK),
      AtPage(2),
      // An empty destination: told, and back on page 2.
      Press(DID_OK),
      [] { return Phase == 2 && Text(IDT_PHASE) == "2EV" && !Shown(IDC_OVERWRITE); },
      // Cancel in the browser clears the field.
      Do([] { WinSetDlgItemText(hwndDlg, IDE_TODIR, "D:\\typed"); }),
      Press(IDB_BROWSE),
      [] {
        if (hwndBrowse == 0) return false;
        WinPostMsg(hwndBrowse, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
        return true;
      },
      [] { return hwndBrowse == 0; },
      Do([] { EXPECT_EQ(Text(IDE_TODIR), ""); }),
      Do([] { WinSetDlgItemText(hwndDlg, IDE_TODIR, "D:\\Delvix"); }),
      shot("page2"),
      Press(DID_OK),  // asks to create D:\Delvix
      AtPage(3),
      Do([] {
        EXPECT_TRUE(DirValid);
        EXPECT_TRUE(Shown(IDC_OVERWRITE));
        EXPECT_EQ(Text(IDC_OVERWRITE), "Overwrite any existing files");
      }),
      shot("page3"),
      Press(DID_OK),
      AtPage(5),  // the basic copy moved on by itself
      Do([] {
        EXPECT_TRUE(Shown(IDC_LANG_DE));
        EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(hwndDlg, IDC_LANG_EN)));
        (void)WinCheckButton(hwndDlg, IDC_LANG_DE, 1);
      }),
      shot("page5"),
      Press(DID_OK),
      AtPage(7),
      // Back from page 7 lands on page 5, not on the copy of page 6.
      Press(IDB_BACK),
      AtPage(5),
      Press(DID_OK),  // copies again: the two German files exist, kept
      AtPage(7),
      Press(DID_OK),
      AtPage(8),
      Do([] {
        EXPECT_EQ(Text(IDT_HEADING), "About to Reboot to complete Installation, Continue?");
      }),
      shot("page8"),
      // A second visit does not edit CONFIG.SYS again.
      Press(IDB_BACK),
      AtPage(7),
      Press(DID_OK),
      AtPage(8),
      Press(DID_OK),
      [] { return Text(IDT_PHASE) == "9E" && Shown(IDB_REBOOT); },
      Do([] {
        EXPECT_EQ(Phase, 8);
        EXPECT_EQ(Text(IDT_HEADING), "System will now reboot after");
        EXPECT_EQ(Text(IDT_LINE2), "to complete Installation");
        EXPECT_FALSE(Shown(DID_OK));
        EXPECT_TRUE(Shown(IDT_COUNTDOWN));
      }),
      [] { return Text(IDT_COUNTDOWN) == "8"; },  // the countdown runs
      shot("page9"),
      Press(IDB_REBOOT),
  });
  delete list;
  ASSERT_EQ(Boxes().size(), 4u);
  EXPECT_EQ(Boxes()[0], "Must enter a directory !");
  EXPECT_NE(Boxes()[1].find("D:\\Delvix"), std::string::npos) << Boxes()[1];
  EXPECT_EQ(Boxes()[2], "'D:\\Delvix\\DvxfndDE.dll'\nThis file exists!\rOverwrite?");

  // CONFIG.SYS: extended once, the backup holds the original.
  EXPECT_EQ(ReadFile("c/CONFIG.SYS"),
            "SET PATH=C:\\OS2;D:\\Delvix;\r\nLIBPATH=.;C:\\OS2\\DLL;D:\\Delvix;\r\n");
  EXPECT_EQ(ReadFile("c/Config.000"), "SET PATH=C:\\OS2\r\nLIBPATH=.;C:\\OS2\\DLL\r\n");
  EXPECT_FALSE(Exists("c/Config.001"));
  EXPECT_NE(ReadFile("prefix/restart.log").find("restart from drive C:"), std::string::npos);

  // The installed tree, file by file.
  std::vector<std::string> want = {"Delvix.exe",   "DvxfndEN.dll", "DvxfndEN.hlp", "DvxfndEA.txt",
                                   "DvxfndDE.dll", "DvxfndDE.hlp", "Lfaccess.dll", "cmd.exe",
                                   "unzip.exe",    "Unzip.dll",    "zip.exe",      "EAUTIL.exe",
                                   "SETBOOT.exe",  "e.exe",        "assocrun.exe", "dvxfind",
                                   "Delvix.log"};
  for (const auto& e : std::filesystem::directory_iterator(DELVIX_DIST_DIR)) {
    std::string name = e.path().filename().string();
    if (name.rfind("lib", 0) == 0) want.push_back(name);
  }
  std::string dir = Host("d/Delvix");
  for (const std::string& name : want) {
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + name)) << name;
    if (name == "Delvix.log" || name == "DvxfndEA.txt") continue;
    EXPECT_EQ(std::filesystem::file_size(dir + "/" + name),
              std::filesystem::file_size(std::string(DELVIX_DIST_DIR) + "/" + name))
        << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/DvxfndFR.dll"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/install.exe"));

  std::string log = ReadFile("d/Delvix/Delvix.log");
  for (const char* line :
       {"Language=English\r\n", "Destination=D:\\Delvix\r\n", "Source=F:\\\r\n",
        "Overwrite=OFF\r\n", "Copying F:\\Delvix.exe To D:\\Delvix\\Delvix.exe Result 0\r\n",
        "File Exists - Operator Action = NO Overwrite\r\n", "Copying CONFIG.SYS\r\n",
        "Added 'D:\\Delvix' To PATH\r\n", "Added 'D:\\Delvix' To LIBPATH\r\n",
        "SUCCESFULLY CREATED PROGRAM OBJECT ON DESKTOP\r\n", "INSTALLATION COMPLETE\r\n",
        "REBOOT USED\r\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_EQ(log.rfind("Delvix Install Log ", 0), 0u);

  // The installed programs find their libraries beside them, never in the
  // build: every library ldd resolves from our own set lies in the tree.
  for (const char* program : {"Delvix.exe", "dvxfind", "cmd.exe"}) {
    std::string ldd = RunInstalled("ldd '" + dir + "/" + program + "'");
    EXPECT_EQ(ldd.find("not found"), std::string::npos) << ldd;
    EXPECT_EQ(ldd.find(DELVIX_DIST_DIR), std::string::npos) << ldd;
    EXPECT_NE(ldd.find(dir + "/libdoscalls.so"), std::string::npos) << ldd;
  }
  // Run on a system of their own that does not reach the build's dist.
  MakeFile("e/DATA/found.txt", "hello");
  std::string env = "DELVIX_PREFIX='" + Host("sys") + "' DELVIX_DRIVES='C=" + Host("e") +
                    ",boot' QT_QPA_PLATFORM=offscreen ";
  EXPECT_EQ(RunInstalled(env + "'" + dir + "/dvxfind' --host 'C:\\DATA\\*.txt'"),
            Host("e") + "/DATA/found.txt\n");
  pid_t pid = fork();
  if (pid == 0) {
    setenv("DELVIX_PREFIX", Host("sys").c_str(), 1);
    setenv("DELVIX_DRIVES", ("C=" + Host("e") + ",boot").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl((dir + "/Delvix.exe").c_str(), "Delvix.exe", nullptr);
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  sleep(3);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "Delvix.exe ended at once, status " << status;
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
}

// A second installation in French into a directory that exists, typed
// relative to the current drive: the qualified name is offered, the user's
// list of the first installation stays, and with CONFIG.SYS already naming
// the directory the wizard finishes without a restart.
TEST_F(InstallWizard, ReinstallKeepsTheListAndFinishesWithoutRestart) {
  MakeFile("d/Delvix/DvxfndEA.txt", "# mine\r\n");
  MakeFile("c/CONFIG.SYS", "SET PATH=C:\\OS2;D:\\DELVIX\r\nLIBPATH=D:\\Delvix\\;C:\\OS2\\DLL\r\n");
  ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
  // Qualified name (OK), DvxfndEA.txt exists (No).
  Answer({kLeft, kMiddle});
  Run({
      AtPage(1), Do([] {
        WinSendMsg(WinWindowFromID(hwndDlg, IDL_LANGUAGE), LM_SELECTITEM, MPFROMSHORT(2),
                   MPFROMSHORT(TRUE));
      }),
      Press(DID_OK), AtPage(2), Do([] {
        EXPECT_EQ(Text(IDT_HEADING), "Choisissez le répertoire d'installation");
        WinSetDlgItemText(hwndDlg, IDE_TODIR, "Delvix");
      }),
      Press(DID_OK), AtPage(3), Do([] { EXPECT_EQ(Text(IDE_TODIR), "D:\\Delvix"); }), Press(DID_OK),
      AtPage(5), Press(DID_OK), AtPage(7), Press(DID_OK),
      // Page 8 moves on by itself; page 9 ends the program a second later.
  });
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0], "Le répertoire a été complété en nom complet, accepter ? :-\nD:\\Delvix");
  EXPECT_EQ(Boxes()[1], "'D:\\Delvix\\DvxfndEA.txt'\nCe fichier existe !\rLe remplacer ?");
  EXPECT_EQ(ReadFile("d/Delvix/DvxfndEA.txt"), "# mine\r\n");
  EXPECT_TRUE(Exists("d/Delvix/Delvix.exe"));
  EXPECT_EQ(ReadFile("c/CONFIG.SYS"),
            "SET PATH=C:\\OS2;D:\\DELVIX\r\nLIBPATH=D:\\Delvix\\;C:\\OS2\\DLL\r\n");
  EXPECT_FALSE(Exists("prefix/restart.log"));
  std::string log = ReadFile("d/Delvix/Delvix.log");
  for (const char* line : {"Language=French\r\n", "path in PATH present\r\n",
                           "path in LIBPATH present\r\n", "INSTALLATION COMPLETE\r\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_EQ(log.find("REBOOT"), std::string::npos);
}

// Cancel at the "file exists" question stops the basic copy: the wizard
// stays on page 3 with Next disabled; Cancel then ends the program.
TEST_F(InstallWizard, CancelledCopyStaysOnThePageAndCancelEnds) {
  MakeFile("d/Delvix/Delvix.exe", "an older program");
  Answer({kRight});  // Delvix.exe exists: Cancel
  Run({
      AtPage(1),
      Press(DID_OK),
      AtPage(2),
      Do([] { WinSetDlgItemText(hwndDlg, IDE_TODIR, "D:\\Delvix"); }),
      Press(DID_OK),
      AtPage(3),
      Press(DID_OK),
      [] { return Text(IDT_PHASE) == "4E"; },
      Do([] {
        EXPECT_EQ(Phase, 3);
        EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(hwndDlg, DID_OK)));
        EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(hwndDlg, IDB_BACK)));
        EXPECT_EQ(Text(IDT_STATUS), "");
      }),
      Press(DID_CANCEL),
  });
  EXPECT_EQ(ReadFile("d/Delvix/Delvix.exe"), "an older program");
  EXPECT_FALSE(Exists("d/Delvix/DvxfndEN.dll"));
  std::string log = ReadFile("d/Delvix/Delvix.log");
  EXPECT_NE(log.find("File Exists - Operator Action = Cancel\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("CANCEL USED\r\n"), std::string::npos) << log;
  EXPECT_EQ(ReadFile("c/CONFIG.SYS"), "SET PATH=C:\\OS2\r\nLIBPATH=.;C:\\OS2\\DLL\r\n");
}

}  // namespace
