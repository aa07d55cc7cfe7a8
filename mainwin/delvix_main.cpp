// Start-up and shutdown of Delvix, step by step in their fixed order.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drives/mediawatch.h"
#include "lang/layout/search_ids.h"
#include "mainwin/animation.h"
#include "mainwin/mainwin.h"
#include "mainwin/tempdir.h"
#include "search/largefile.h"
#include "search/search_state.h"
#include "settings/help.h"
#include "settings/lang_choice.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_file.h"
#include "settings/settings_store.h"

// Brings the program up, runs its message loop and takes it down again. DelvixMain prepares the
// queue, semaphores, settings and language first, because the frame and the search dialog are then
// built from the language module. After the loop, the modules are freed, the settings written and
// the remaining threads ended before the frame, the queue and the anchor block go. Step reports
// each finished stage to an optional hook.
const CHAR szClientClass[] = "Delvix";
ULONG TrashCanPresent = 0;
HEV TrigVL = 0;
StartupHooks Startup = {nullptr};

namespace {

constexpr ULONG kCodePage = 850;
constexpr PCSZ kFrameTitle = "Delvix Ver 1.5";
constexpr ULONG kFrameResources = 1;
constexpr ULONG kWaitForThreadMs = 10;
constexpr int kWaitForThreadTries = 100;

// Called after the work it names, so the last number reported is the last stage completed; without
// a hook it does nothing.
void Step(int number, PCSZ name) {
  if (Startup.step) Startup.step(number, name);
}

// The object windows' threads end before the windows they draw on go away.
void EndObjectWindowThreads() {
  // WinSendMsg returns only once WM_CLOSE has been handled, whereas the WM_QUIT below is merely
  // queued. Hence the loop polls hwndMdp until it is cleared elsewhere, giving up after 100 waits
  // of 10 ms, about one second.
  if (hwndAni) WinSendMsg(hwndAni, WM_CLOSE, 0, 0);
  hwndAni = 0;
  if (hwndMdp) WinPostMsg(hwndMdp, WM_QUIT, 0, 0);
  for (int i = 0; i < kWaitForThreadTries && hwndMdp; ++i) DosSleep(kWaitForThreadMs);
}

}  // namespace

int DelvixMain(int argc, char** argv) {
  hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  std::snprintf(NameTempDir, sizeof NameTempDir, "X:\\");
  WinSetCp(hmq, kCodePage);
  Step(1, "queue");

  // No size bound: low word 0, high word all ones.
  MinSize = static_cast<LONGLONG>(0xFFFFFFFF00000000ULL);
  // As a signed number this is -4294967296; the size code tests for a negative value, so
  // FillValueLists starts with minimum 0 and maximum -1.
  MaxSize = MinSize;
  Step(2, "sizes");

  DosCreateEventSem(nullptr, &TrigG, 0, FALSE);
  DosCreateEventSem(nullptr, &TrigVL, 0, FALSE);
  DosCreateEventSem(nullptr, &TrigErr, 0, FALSE);
  // The result is kept and tested only after the search dialog has been loaded.
  APIRET rcMutex = DosCreateMutexSem(nullptr, &hmtx, 0, FALSE);
  Step(3, "semaphores");

  lfsupport = QueryLargeFileKernel();
  Step(4, "kernel");

  SetProgramLocationPath(argc > 0 ? argv[0] : "", ProgramLocationPath, sizeof ProgramLocationPath);
  Step(5, "location");

  // Without a usable file the header's defaults hold from here on, so that
  // the language comes from LANG and the window shows the flags in force.
  if (Readini(0) != kIniOk) LoadIniHeaderDefaults();
  Step(6, "settings");

  // Must precede the frame, whose client window is created from this class.
  WinRegisterClass(hab, szClientClass, ClientWndProc, 0, 0);
  Step(7, "class");

  TrashCanPresent = QueryTrashCanPresent();
  Step(8, "trashcan");

  ChooseStartupLanguage();
  LoadLanguageModule();
  RouteSettingsMessages();
  Step(9, "language");

  // FCF_MENU, FCF_ICON and FCF_ACCELTABLE make the frame load those resources from langhmod under
  // kFrameResources, so the language module has to be loaded by now.
  ULONG flFrame = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON |
                  FCF_MAXBUTTON | FCF_BORDER | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE;
  hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &flFrame, szClientClass, kFrameTitle, 0,
                                 langhmod, kFrameResources, &hwndClient);
  if (!hwndFrame) {
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Could not create window", kProgramTitle, 0,
                  MB_OK | MB_ERROR);
    std::abort();
  }
  Step(10, "frame");
  ConnectActionBrowser();

  CHAR helpFile[kHelpFileNameSize];
  MakeHelpFileName(helpFile, CurrentLang, TRUE);
  InitHelp(hwndFrame, helpFile);
  Step(11, "help");

  hwndDlg = WinLoadDlg(hwndClient, hwndFrame, DlgProc, langhmod, DLG_SEARCH, nullptr);
  Step(12, "dialog");

  if (rcMutex != NO_ERROR) {
    std::printf("DosOpenMutexSem error: return code = %u\n", static_cast<unsigned>(rcMutex));
    return 1;
  }
  Step(13, "mutex");

  ClaimTempDir();
  Tidyup();
  ListEnvironmentPathNames(hwndDlg);
  CreateCdirCmdFile();
  Step(14, "tidyup");

  LoadLargeFileSupport();
  Step(15, "largefile");

  // WinGetMsg returns FALSE on WM_QUIT, which ends the loop and starts the shutdown.
  QMSG qmsg;
  while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
  Step(16, "loop");

  DestroyHelp();
  Step(17, "destroyhelp");
  if (dllhmod) DosFreeModule(dllhmod);
  dllhmod = 0;
  if (langhmod) DosFreeModule(langhmod);
  langhmod = 0;  // texts from here on come from the fixed English fallbacks
  Step(18, "modules");
  Writeini();
  Step(19, "writeini");
  Tidyup();
  ReleaseInstanceTempDir();
  Step(20, "tidyup");
  DosCloseMutexSem(hmtx);
  // Comes before the frame is destroyed and while this thread's queue still exists, as both are
  // needed for an orderly end of those threads.
  EndObjectWindowThreads();
  WinDestroyWindow(hwndFrame);
  Step(21, "destroy");
  // The queue belongs to the anchor block, so it goes first and WinTerminate comes last.
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return 0;
}
