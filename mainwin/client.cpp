// The client window of the main frame: it owns the main menu and turns menu
// commands into calls of the parts that carry them out.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "actions/action_dialog.h"
#include "actions/edit.h"
#include "drives/drivebuttons.h"
#include "drives/drives.h"
#include "drives/mediawatch.h"
#include "lang/lang_ids.h"
#include "lang/layout/search_ids.h"
#include "mainwin/animation.h"
#include "mainwin/criteria.h"
#include "mainwin/mainwin.h"
#include "mainwin/status.h"
#include "mainwin/tempdir.h"
#include "results/results.h"
#include "settings/help.h"
#include "settings/lang_choice.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"
#include "settings/notebook.h"
#include "settings/settings_store.h"

// After the headers above, whose constants share some of these numbers.
#include "search/messages.h"

HWND hwndAbout = 0;
CHAR StopLabel[16] = "";

namespace {

constexpr PCSZ kClientFont = "9.WarpSans";
constexpr ULONG kStrStopLabel = 1004;
constexpr ULONG kMsgHelpMissing = 1095;
constexpr ULONG kMsgClosing = 1070;
constexpr ULONG kMsgClassicHint = 1027;
constexpr ULONG kAboutTimeoutMs = 15000;
constexpr ULONG kComboRefreshMs = 50;
constexpr ULONG kAnimationStack = 4096;
constexpr ULONG kWaitForAnimationMs = 20;
constexpr ULONG kButtonTextSize = 260;
constexpr ULONG kNameTextSize = 129;
constexpr LONG kAnimationPriorityDelta = 15;
constexpr USHORT kItemSubdirsPopup = 70;
constexpr USHORT kSizeDialogCheck = 523;  // the panel's size check box
constexpr USHORT kPanelMinSize = 516;
constexpr USHORT kPanelMinUnit = 519;

constexpr ULONG kMsgNothingSelected = 1100;

struct LanguageCommand {
  USHORT id;
  PCSZ code;
};
constexpr LanguageCommand kLanguageCommands[] = {{111, "EN"}, {112, "NL"}, {113, "FR"}, {114, "DE"},
                                                 {115, "IT"}, {118, "ES"}, {119, "SV"}};

HWND Menu(HWND hwndClientWindow) {
  if (!hwndMenu) hwndMenu = WinWindowFromID(WinQueryWindow(hwndClientWindow, QW_PARENT), FID_MENU);
  return hwndMenu;
}

void CheckItem(HWND menu, USHORT id, bool checked) {
  if (menu) (void)WinCheckMenuItem(menu, id, checked);
}

// The visible result list of the two banks.
HWND ShownResultList() {
  HWND bank1 = WinWindowFromID(hwndDlg, IDL_BANK1);
  return bank1 && WinIsWindowVisible(bank1) ? bank1 : WinWindowFromID(hwndDlg, IDL_BANK0);
}

void ToggleClassicLayout(HWND hwnd) {
  classicflg = static_cast<BYTE>(~classicflg);
  if (classicflg) {
    CheckItem(Menu(hwnd), CMD_CLASSIC, true);
    WinSetWindowPos(hwndDlg4, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER);
    WinSetWindowPos(hwndDlg5, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER);
    WinSetDlgItemText(hwndDlg, IDT_DRIVEHINT, GetMsgString(kMsgClassicHint));
    return;
  }
  for (ULONG id = IDB_DRIVE_A; id <= IDB_DRIVE_Z; ++id) (void)WinCheckButton(hwndDlg, id, 0);
  CheckNonClassicButtons(hwndDlg4);
  EnableValidButtons(hwndDlg4);
  // The classic dialogs go with their layout and leave Search enabled.
  CloseCriteriaDialogs();
  CheckItem(Menu(hwnd), CMD_CLASSIC, false);
  WinSetWindowPos(hwndDlg4, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_SHOW);
  WinSetWindowPos(hwndDlg5, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_SHOW);
  WinSetDlgItemText(hwndDlg, IDT_DRIVEHINT, "");
  // The panel's minimum counts only while its check box is set.
  BOOL size = WinQueryButtonCheckstate(hwndDlg5, kSizeDialogCheck) != 0;
  WinEnableWindow(WinWindowFromID(hwndDlg5, kPanelMinSize), size);
  WinEnableWindow(WinWindowFromID(hwndDlg5, kPanelMinUnit), size);
}

void ToggleAnimation(HWND hwnd) {
  animationflg = animationflg ? 0 : 1;
  if (animationflg) {
    CheckItem(Menu(hwnd), CMD_ANIMATION, true);
    int tid = _beginthread(AnimationThread, nullptr, kAnimationStack, nullptr);
    if (tid > 0)
      DosSetPriority(PRTYS_THREAD, PRTYC_FOREGROUNDSERVER, kAnimationPriorityDelta,
                     static_cast<ULONG>(tid));
    CHAR button[kButtonTextSize] = "";
    WinQueryDlgItemText(hwndDlg, IDB_SEARCH, sizeof button, button);
    while (hwndAni == 0) DosSleep(kWaitForAnimationMs);
    // A search is running: the animation joins it at once.
    if (StopLabel[0] && std::strcmp(button, StopLabel) == 0)
      WinPostMsg(hwndAni, UM_ANIMSTART, 0, 0);
    return;
  }
  CheckItem(Menu(hwnd), CMD_ANIMATION, false);
  if (hwndAni) {
    WinSendMsg(hwndAni, UM_ANIMCLEAR, 0, 0);
    WinSendMsg(hwndAni, WM_CLOSE, 0, 0);
  }
  hwndAni = 0;
}

// The settings notebook on the drives as they are now; afterwards the media
// timer follows entry 29 of the drive map.
void ShowSettings() {
  MapDrives();
  CheckMediaPresent(hwndDlg, 0);
  NotebookHost = {FlashFileNameField, Tidyup};
  NotebookParams params{};
  params.pszTempDir = NameTempDir;
  params.pszEditor = szEditorName;
  params.pszZip = szZipPath;
  params.pszUnzip = szUnZipPath;
  params.ulNoWarnings = UnzipNoWarnings;
  params.ulNoErrors = UnzipNoErrors;
  params.pDrives = Drives;
  params.pDriveTypes = DriveTypes;
  params.pDriveMap = DriveMap;
  params.usMaxRecs = usMaxRecs;
  params.bMediaTimer = DriveMap[kDriveMapMediaTimer];
  params.hmodLang = langhmod;
  (void)ShowNotebook(hwndFrame, &params);
  BYTE timer = DriveMap[kDriveMapMediaTimer];
  if (!hwndDlg) return;
  if (timer & 0x80)
    // An interval of 0 seconds is taken as 1: a timer never runs at once.
    WinStartTimer(hab, hwndDlg, TID_MEDIACHECK, std::max(timer & 0x7Fu, 1u) * 1000u);
  else
    WinStopTimer(hab, hwndDlg, TID_MEDIACHECK);
}

void ShowAbout() {
  WinStartTimer(hab, hwndClient, TID_ABOUTCLOSE, kAboutTimeoutMs);
  hwndAbout = WinLoadDlg(HWND_DESKTOP, hwndDlg, AboutDlgProc, langhmod, DLG_ABOUT, nullptr);
  if (!hwndAbout) return;
  WinProcessDlg(hwndAbout);
  WinDestroyWindow(hwndAbout);
  hwndAbout = 0;
}

// Delete, move and copy of the main menu act on the selected rows, as the
// menu's "selected results" says.
void SelectedRowsAction(USHORT id) {
  if (!hwndDlg) return;
  CHAR mode = id == CMD_MOVE ? 'M' : 'C';
  if (id == CMD_DELETE) {
    bool shift = (WinGetKeyState(HWND_DESKTOP, VK_SHIFT) & 0x8000) != 0;
    mode = TrashCanPresent && !shift ? 'd' : 'D';
  }
  if (RunActionDialog(hwndDlg, mode, 0) == 0)
    MyMessageRoutine(HWND_DESKTOP, hwndDlg, GetMsgString(kMsgNothingSelected), kProgramTitle, 0,
                     MB_OK | MB_INFORMATION);
}

MRESULT Command(HWND hwnd, USHORT id, USHORT source) {
  for (const LanguageCommand& lang : kLanguageCommands)
    if (lang.id == id) {
      ChangeLanguage(lang.code, hwndClient);
      // A shown time is said again in the new words at once, not only at
      // the next tick of a search.
      CHAR shown[4] = "";
      WinQueryDlgItemText(hwndDlg, IDT_TIME, sizeof shown, shown);
      if (shown[0]) PrintTime(hwndDlg, elapsedtime, IDT_TIME);
      return 0;
    }
  switch (id) {
    case CMD_REFRESH:
      if (hwndMdp) WinSendMsg(hwndMdp, UM_CHECKMEDIA, 0, 0);
      break;
    case CMD_DELETE:
    case CMD_MOVE:
    case CMD_COPY:
      SelectedRowsAction(id);
      break;
    case CMD_EXIT:
      WinSendMsg(hwnd, WM_CLOSE, 0, 0);
      break;
    case CMD_AUTOLANG:
      autolangflg = autolangflg ? 0 : 1;
      CheckItem(Menu(hwnd), CMD_AUTOLANG, autolangflg);
      break;
    case CMD_IGNORECASE:
      caseflg = static_cast<BYTE>(~caseflg);
      CheckItem(Menu(hwnd), CMD_IGNORECASE, caseflg);
      CheckItem(hwndTextPopup, CMD_IGNORECASE, caseflg);
      break;
    case CMD_CLASSIC:
      ToggleClassicLayout(hwnd);
      break;
    case CMD_ANIMATION:
      ToggleAnimation(hwnd);
      break;
    case CMD_SUBDIRS:
      subdirflg = static_cast<BYTE>(~subdirflg);
      CheckItem(Menu(hwnd), CMD_SUBDIRS, subdirflg);
      CheckItem(hwndNamePopup, kItemSubdirsPopup, subdirflg);
      break;
    case IDM_HELP_GENERAL:  // the layout's "general help": the window's extended help
      ShowHelp(HM_EXT_HELP, 0, 0);
      break;
    case CMD_HELP_CONTENTS:
      ShowHelp(HM_HELP_CONTENTS, 0, 0);
      break;
    case CMD_HELP_INDEX:
      ShowHelp(HM_HELP_INDEX, 0, 0);
      break;
    case CMD_ABOUT:
      ShowAbout();
      break;
    case CMD_SETTINGS:
      ShowSettings();
      break;
    case CMD_EXECUTE:
      // All rows, in a dialog that leaves the program usable meanwhile.
      if (hwndDlg && OpenExecuteDialog(hwndDlg) == 0)
        MyMessageRoutine(HWND_DESKTOP, hwndDlg, GetMsgString(kMsgNothingSelected), kProgramTitle, 0,
                         MB_OK | MB_INFORMATION);
      break;
    case CMD_EXPORT:
      // The shortcut works while the menu item does: not before the first
      // search and not during an export.
      if (hwndDlg && WinIsMenuItemEnabled(Menu(hwnd), CMD_EXPORT)) ExportAll(hwndDlg, source);
      break;
    default:
      break;
  }
  return 0;
}

void Timer(HWND hwnd, ULONG id) {
  switch (id) {
    case TID_COMBOREFRESH: {
      WinStopTimer(hab, hwnd, TID_COMBOREFRESH);
      CHAR text[kNameTextSize] = "";
      WinQueryDlgItemText(hwndDlg, IDC_FILENAME, sizeof text, text);
      WinSetDlgItemText(hwndDlg, IDC_FILENAME, text);
      WinSendDlgItemMsg(hwndDlg, IDC_FILENAME, CBM_SHOWLIST, MPFROMLONG(FALSE), 0);
      break;
    }
    case TID_CLOCK: {
      elapsedtime += 10;
      PrintTime(hwndDlg, elapsedtime, IDT_TIME);
      LONG count =
          static_cast<LONG>(LONGFROMMR(WinSendMsg(ShownResultList(), LM_QUERYITEMCOUNT, 0, 0)));
      CHAR text[16];
      std::snprintf(text, sizeof text, "%d", static_cast<int>(count));
      WinSetDlgItemText(hwndDlg, IDT_COUNT, text);
      break;
    }
    case TID_ABOUTCLOSE:
      if (hwndAbout) WinPostMsg(hwndAbout, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
      WinStopTimer(hab, hwnd, TID_ABOUTCLOSE);
      break;
    default:
      break;
  }
}

void Create(HWND hwnd) {
  hwndClient = hwnd;
  hwndMenu = 0;  // a new frame has a new menu
  WinSetPresParam(hwnd, PP_FONTNAMESIZE, std::strlen(kClientFont) + 1,
                  const_cast<char*>(kClientFont));
  HWND menu = Menu(hwnd);
  // The deferred initialisation comes first, the re-applied flags after it.
  WinPostMsg(hwnd, UM_INIT, 0, 0);
  // Each flag is cleared and its command posted, which sets it again and
  // does what switching it on does.
  if (animationflg) {
    animationflg = 0;
    WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(CMD_ANIMATION), 0);
  }
  if (caseflg) {
    caseflg = 0;
    WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(CMD_IGNORECASE), 0);
  }
  if (autolangflg) CheckItem(menu, CMD_AUTOLANG, true);
  // A stored classic layout is shown as it is; the other layout is laid out
  // by the drive panel through command 123, which keeps the mark in step.
  CheckItem(menu, CMD_CLASSIC, classicflg != 0);
  CheckItem(menu, CMD_SUBDIRS, subdirflg);
  GetString(kStrStopLabel, sizeof StopLabel, StopLabel);
  MapDrives();
}

}  // namespace

void DisableMenu() {
  (void)WinEnableMenuItem(hwndMenu, IDM_FILE, FALSE);
  (void)WinEnableMenuItem(hwndMenu, IDM_OPTIONS, FALSE);
}

void EnableMenu() {
  (void)WinEnableMenuItem(hwndMenu, IDM_FILE, TRUE);
  (void)WinEnableMenuItem(hwndMenu, IDM_OPTIONS, TRUE);
}

MRESULT ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    switch (msg) {
      case WM_CREATE:
        Create(hwnd);
        return 0;
      case UM_INIT:
        CreateTempDir(hwnd);
        // On a first start the directory did not exist when start-up wrote
        // the directory-change script; now it does.
        CreateCdirCmdFile();
        IndicateLanguage();
        if (MyMsgHwnd) WinSetWindowPos(MyMsgHwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
        break;
      case WM_SIZE:
        if (hwndDlg) WinPostMsg(hwndDlg, UM_RELAYOUT, 0, 0);
        break;
      case WM_MINMAXFRAME: {
        const SWP* swp = static_cast<const SWP*>(PVOIDFROMMP(mp1));
        if (swp && hwndDlg) {
          if (swp->fl & SWP_MAXIMIZE) WinPostMsg(hwndDlg, UM_MAXIMIZED, 0, 0);
          if (swp->fl & SWP_RESTORE) WinPostMsg(hwndDlg, UM_RESTORED, 0, 0);
          if (swp->fl & SWP_MINIMIZE) WinPostMsg(hwndDlg, UM_MINIMIZED, 0, 0);
        }
        break;
      }
      case WM_PAINT: {
        RECTL r{};
        HPS hps = WinBeginPaint(hwnd, 0, &r);
        WinFillRect(hps, &r, CLR_PALEGRAY);
        WinEndPaint(hps);
        WinPostMsg(hwnd, UM_PAINTED, 0, 0);
        return 0;
      }
      case UM_PAINTED:
        WinStartTimer(hab, hwnd, TID_COMBOREFRESH, kComboRefreshMs);
        break;
      case WM_TIMER:
        Timer(hwnd, SHORT1FROMMP(mp1));
        return 0;
      case WM_HELP:
        ShowHelp(HM_HELP_CONTENTS, 0, 0);
        return 0;
      case WM_INITMENU:
        if (SHORT1FROMMP(mp1) == IDM_LANGUAGE) ShowAvialLang();
        break;
      case WM_CHAR:
        if (SHORT1FROMMP(mp1) & (KC_KEYUP | KC_INVALIDCHAR)) return 0;
        break;
      case WM_SAVEAPPLICATION:
        WinStoreWindowPos("WINSAVE", "WINDOWPOS", hwndFrame);
        break;
      case UM_ERRORTEXT:
        MyMessageRoutine(HWND_DESKTOP, hwnd, GetMsgString(kMsgHelpMissing), kProgramTitle, 0,
                         MB_OK | MB_WARNING);
        break;
      case WM_CLOSE: {
        // An editor with an archive member open: its changes are written
        // back only while the program runs, so the user decides first.
        if (!MayEndWithOpenEdits(hwnd)) return 0;
        if (hwndDlg) WinSendMsg(hwndDlg, WM_CLOSE, 0, 0);
        // A notice that stays up while the program ends.
        HWND notice =
            WinLoadDlg(HWND_DESKTOP, hwndDlg, AboutDlgProc, langhmod, DLG_CLOSING, nullptr);
        if (notice) WinSetDlgItemText(notice, IDT_NOTICE_TEXT, GetMsgString(kMsgClosing));
        break;
      }
      case WM_COMMAND:
        return Command(hwnd, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2));
      default:
        break;
    }
  } catch (...) {
    // Nothing may leave a window procedure; the message counts as handled.
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
