// The running search seen from the dialog: hits copied from their senders
// into the backlog, Stop and the forced end after 500 ms, the slot reports
// and the completion, the dialog's timers and the questions of workers.
#include <cstdio>
#include <cstring>
#include <string>

#include "drives/drivebuttons.h"
#include "drives/mediawatch.h"
#include "lang/layout/search_ids.h"
#include "mainwin/animation.h"
#include "mainwin/hit_backlog.h"
#include "mainwin/mainwin.h"
#include "mainwin/search_run.h"
#include "mainwin/status.h"
#include "results/results.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "search/search_threads.h"
#include "search/watchdog.h"
#include "search/zipcommand.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"
#include "settings/path_lists.h"
#include "settings/settings_store.h"

bool SlotStarted[SLOT_COUNT] = {};
bool SlotReported[SLOT_COUNT] = {};
bool SearchCompleted = true;

namespace {

constexpr ULONG kStrFullIdle = 1028;
constexpr ULONG kStrListFull = 1003;
constexpr ULONG kStrWatchdog = 1185;  // "still reading a large or slow file"
constexpr ULONG kStrMediaGone = 1073;
constexpr ULONG kFatalWatchdogSlot = 2938;
constexpr USHORT kMenuActions = 101;
constexpr USHORT kMenuExport = 107;
constexpr ULONG kForceStopMs = 500;
constexpr ULONG kClearStack = 4096;
constexpr LONG kHundredthsPerDay = 24L * 3600 * 100;

LONG Hundredths(const DATETIME& t) {
  return ((t.hours * 3600L + t.minutes * 60L + t.seconds) * 100L) + t.hundredths;
}

bool AllStartedReported() {
  for (ULONG i = 0; i < SLOT_COUNT; ++i)
    if (SlotStarted[i] && !SlotReported[i]) return false;
  return true;
}

bool AnySlotStarted() {
  for (bool started : SlotStarted)
    if (started) return true;
  return false;
}

// The threads that have not reported 500 ms after Stop are ended by force:
// they never post again, so the search can complete.
void ForceStop(HWND hwnd) {
  DosBeep(100, 120);
  for (ULONG i = 0; i < SLOT_COUNT; ++i) {
    if (SlotStarted[i] && !SlotReported[i] && SearchThreadIds[i + 1]) {
      DosKillThread(SearchThreadIds[i + 1]);
      SearchThreadIds[i + 1] = 0;
    }
  }
  EndRunningCommands();  // an archive listing or extraction of an ended thread
  WinStopTimer(hab, hwnd, TID_FORCESTOP);
  CompleteSearch(hwnd);
}

void Watchdog(HWND hwnd) {
  LONG slot = DecrementTimers();
  if (slot < 0) return;
  WinStopTimer(hab, hwnd, TID_WATCHDOG);  // one report per search
  if (CancelFlag) return;
  CHAR text[512];
  std::snprintf(text, sizeof text, "%s %i\n\r'%s'", GetMsgString(kStrWatchdog),
                static_cast<int>(slot + 1), GetAccessInfo(static_cast<ULONG>(slot)));
  MyMessageRoutine(HWND_DESKTOP, hwndFrame, text, kProgramTitle, 0, MB_OK | MB_ERROR);
}

// The next directory of an environment path list, searched by slot 0
// alone; FALSE at the end of the list.
bool StartNextListEntry(HWND hwnd) {
  CHAR drive[2] = "";
  PCSZ next = ParseNextFileInList(drive);
  if (next[0] == '\0') return false;
  std::snprintf(SearchDir, sizeof SearchDir, "%s", next);
  std::snprintf(SearchPattern, sizeof SearchPattern, "%s", EnvFilter);
  if (EnvFilter[0] == '\0') MoveToFilter(SearchDir, SearchPattern);
  if (std::strcmp(SearchDir, "\\") == 0) SearchDir[0] = '\0';  // the root
  std::memset(ThreadDrives[0], 0, sizeof ThreadDrives[0]);
  ThreadDrives[0][0] = drive[0];
  SlotStarted[0] = true;
  SlotReported[0] = false;
  std::memcpy(DialogRequest.drives[0], ThreadDrives[0], sizeof DialogRequest.drives[0]);
  DialogRequest.pattern = SearchPattern;
  DialogRequest.dir = SearchDir;
  SearchThreadIds[1] = StartRequestSlot(DialogRequest, 0, hwnd);
  return true;
}

}  // namespace

LONG ElapsedTenths(const DATETIME& start, const DATETIME& end) {
  LONG from = Hundredths(start);
  LONG to = Hundredths(end);
  if (to < from) to += kHundredthsPerDay;
  return (to - from) / 10;
}

void StopSearch(HWND hwnd) {
  CancelFlag = 1;
  WinStartTimer(hab, hwnd, TID_FORCESTOP, kForceStopMs);
}

void OnResultLine(HWND hwnd, PHitRecord record, PCSZ line) {
  if (CancelFlag || SearchCompleted) {
    DosPostEventSem(TrigG);  // dropped, but its sender goes on
    return;
  }
  // Record and line live with the sender: copied here, they let it walk on
  // to its next hit while this one goes into the backlog and is stored. A
  // hit that finds the list full has released its sender too; what the
  // sender brings next is dropped, as after Stop.
  CopyHit(*record, line);
  DosPostEventSem(TrigG);
  TakeHitsSetAside(hwnd);
  StoreHitsWhileIdle(hwnd);
}

void OnResultBatch(HWND hwnd, const ResultBatch* batch) {
  // After a stop the batch is not read: its sender may have left it.
  if (CancelFlag || SearchCompleted) {
    DosPostEventSem(TrigG);
    return;
  }
  // All its hits copied, the sender is released once for the batch.
  CopyHits(*batch);
  DosPostEventSem(TrigG);
  TakeHitsSetAside(hwnd);
  StoreHitsWhileIdle(hwnd);
}

void OnListFull(HWND hwnd) {
  // A full list (or a list out of memory) ends the search like Stop.
  CancelFlag = 1;
  WinStartTimer(hab, hwnd, TID_FORCESTOP, kForceStopMs);
  MyMessageRoutine(HWND_DESKTOP, hwnd, GetMsgString(kStrListFull), kProgramTitle, 0,
                   MB_OK | MB_ERROR);
}

void OnSearchDone(HWND hwnd, ULONG slot) {
  if (DisableTimeoutTimer(slot) < 0) AbortErr(hwnd, kFatalWatchdogSlot);
  if (SearchCompleted) return;
  if (!AnySlotStarted()) {
    CompleteSearch(hwnd);  // an abandoned start
    return;
  }
  if (slot < SLOT_COUNT) SlotReported[slot] = true;
  ++ThreadsDone;
  if (CancelFlag) {
    if (AllStartedReported()) CompleteSearch(hwnd);
    return;
  }
  if (ThreadsDone < SearchThreadCount) return;
  if (EnvListMode && StartNextListEntry(hwnd)) return;
  EnvListMode = 0;
  CompleteSearch(hwnd);
}

void CompleteSearch(HWND hwnd) {
  if (SearchCompleted) return;
  SearchCompleted = true;
  StoreAllHits(hwnd);  // the count below includes every hit taken
  ReleaseHitBacklog();
  WinStopTimer(hab, hwnd, TID_FORCESTOP);
  WinStopTimer(hab, hwnd, TID_WATCHDOG);
  if (hwndAni) WinSendMsg(hwndAni, UM_ANIMSTOP, 0, 0);
  if (hwndMdp) WinSendMsg(hwndMdp, UM_CHECKMEDIA, 0, MPFROMLONG(1));
  WinStopTimer(hab, hwndClient, TID_CLOCK);
  ClearDone = 0;
  WinSetDlgItemText(hwnd, IDB_SEARCH, GetMsgString(kStrFullIdle));
  WinEnableControl(hwnd, IDC_FILES, TRUE);
  WinEnableControl(hwnd, IDC_ARCHIVES, TRUE);

  HWND list = BankList(hwnd, Bank, kBankVisible);
  WinSetWindowBits(list, QWL_STYLE, LS_MULTIPLESEL | LS_EXTENDEDSEL,
                   LS_MULTIPLESEL | LS_EXTENDEDSEL);
  LONG count = SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
  WinEnableMenuItem(hwndMenu, kMenuActions, count > 0);
  WinEnableMenuItem(hwndMenu, kMenuExport, TRUE);
  CHAR text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(count));
  WinSetDlgItemText(hwnd, IDT_COUNT, text);
  PrintTime(hwnd, elapsedtime, IDT_TIME);
  DosGetDateTime(&DateTime2);
  if (AnySlotStarted()) PrintTime(hwnd, ElapsedTenths(DateTime1, DateTime2), IDT_TIME);
  DrivebuttonsEnable(hwnd, 1);
  if (_beginthread(ClearResultWindows, nullptr, kClearStack,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(hwnd))) < 0)
    ClearDone = 1;  // nothing empties the old bank: the next start clears nothing
  FlashResultField(list);
  BYTE option = DriveMap[kDriveMapMediaTimer];
  if (option & 0x80) WinStartTimer(hab, hwnd, TID_MEDIACHECK, (option & 0x7F) * 1000u);
  RestoreMapping();
}

BOOL OnSearchTimer(HWND hwnd, ULONG id) {
  switch (id) {
    case TID_CLEARWAIT:
      if (ClearDone) {
        if (MyMsgHwnd) WinDismissDlg(MyMsgHwnd, 0);
        WinStopTimer(hab, hwnd, TID_CLEARWAIT);
      }
      return TRUE;
    case TID_FORCESTOP:
      ForceStop(hwnd);
      return TRUE;
    case TID_WATCHDOG:
      Watchdog(hwnd);
      return TRUE;
    default:
      return FALSE;
  }
}

void OnMediaGone(HWND hwnd, ULONG gone) {
  SearchedDriveMask &= gone;
  if (!SearchedDriveMask) return;
  std::string text = GetMsgString(kStrMediaGone);
  bool first = true;
  for (ULONG i = 0; i < 26; ++i) {
    if (!(SearchedDriveMask & (1u << i))) continue;
    text += first ? " " : ", ";
    text += static_cast<char>('A' + i);
    text += ':';
    first = false;
  }
  MyMessageRoutine(HWND_DESKTOP, hwnd, text.c_str(), kProgramTitle, 0, MB_OK | MB_ERROR);
}

void OnErrorText(HWND hwnd, PCSZ text, BOOL warning) {
  ULONG style = MB_OKCANCEL | MB_WARNING;
  ULONG answer = warning ? MyMessageRoutine1(HWND_DESKTOP, hwnd, text, kProgramTitle, 0, style)
                         : MyMessageRoutine(HWND_DESKTOP, hwnd, text, kProgramTitle, 0, style);
  if ((answer & ~kMsgBoxChecked) == MBID_CANCEL) CancelFlag = 1;
  if (warning && (answer & kMsgBoxChecked)) UnzipNoWarnings = 1;
  DosPostEventSem(TrigErr);
}
