// Pressing Search: the request is read from the dialog, checked, the drives
// are split over the four slots and the slots are started.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "drives/drivebuttons.h"
#include "drives/drives.h"
#include "drives/mediawatch.h"
#include "lang/layout/search_ids.h"
#include "mainwin/animation.h"
#include "mainwin/criteria.h"
#include "mainwin/mainwin.h"
#include "mainwin/search_run.h"
#include "mainwin/status.h"
#include "results/results.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "search/search_threads.h"
#include "settings/history.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"
#include "settings/no_text_entry.h"
#include "settings/path_lists.h"
#include "settings/settings_store.h"

CHAR ThreadDrives[SLOT_COUNT][SLOT_DRIVES_SIZE] = {};
CHAR SearchPattern[kSearchPatternSize] = "";
CHAR SearchDir[kSearchDirSize] = "";
CHAR EnvFilter[kEnvFilterSize] = "";
BYTE EnvListMode = 0;
LONG ThreadsDone = 0;
LONG SearchThreadCount = SLOT_COUNT;
ULONG SearchedDriveMask = 0;
volatile BYTE ClearDone = 1;
DATETIME DateTime1{}, DateTime2{};
SearchCriteria Criteria{};
SearchRequest DialogRequest;
BYTE archieveflg = 0;
BYTE onlyarchieveflg = 0;

// Which slots were started in this search and which have reported since;
// shared with the completion.
extern bool SlotStarted[SLOT_COUNT];
extern bool SlotReported[SLOT_COUNT];
extern bool SearchCompleted;

namespace {

constexpr ULONG kStrFullIdle = 1028;
constexpr ULONG kStrWaitForClear = 1071;
constexpr ULONG kStrNoDrives = 1005;
constexpr USHORT kMenuActions = 101;
constexpr USHORT kMenuExport = 107;
constexpr ULONG kMediaWaitMs = 10;
constexpr int kMediaWaitTries = 500;  // the watch answers at once; 5 s is a hung watch
constexpr ULONG kClearWaitMs = 100;
constexpr ULONG kClockMs = 1000;
constexpr ULONG kTextSize = 261;

void SetSelectionStyles(HWND hwnd, BOOL on) {
  for (int bank : {0, 10})
    WinSetWindowBits(BankList(hwnd, bank, kBankVisible), QWL_STYLE,
                     on ? (LS_MULTIPLESEL | LS_EXTENDEDSEL) : 0, LS_MULTIPLESEL | LS_EXTENDEDSEL);
}

// A tri-state button shows "", "+" or "-" for 0, 1 and 2.
BYTE TriStateOf(HWND hwnd, ULONG id) {
  CHAR caption[4] = "";
  WinQueryDlgItemText(hwnd, id, sizeof caption, caption);
  return caption[0] == '+' ? TRI_SET : caption[0] == '-' ? TRI_CLEAR : TRI_ANY;
}

HWND NameField(HWND hwnd) {
  HWND env = WinWindowFromID(hwnd, IDC_ENVNAME);
  if (env && WinIsWindowVisible(env)) return env;
  return WinWindowFromID(hwnd, IDC_FILENAME);
}

// Abandoning a start: the completion restores the dialog, as no slot runs.
void Abandon(HWND hwnd) {
  CancelFlag = 1;
  WinPostMsg(hwnd, UM_SEARCHDONE, 0, 0);
}

// The text box, or with the EA test on the EA name box, into the request.
void ReadSearchText(HWND hwnd, SearchRequest& req) {
  if (TriStateOf(hwnd, IDB_EA) != TRI_ANY) {
    CHAR name[EANAME_SIZE] = "";
    WinQueryDlgItemText(hwnd, IDC_EANAME, sizeof name, name);
    req.eaName = name;
    return;
  }
  CHAR text[kTextSize] = "";
  WinQueryDlgItemText(hwnd, IDC_FILETEXT, sizeof text, text);
  HWND box = WinWindowFromID(hwnd, IDC_FILETEXT);
  // The no-text entry in any language's words (a switch leaves the old
  // ones in the entry) is no text and no history entry.
  const bool noText = IsNoTextEntry(text);
  if (text[0] && !noText) {
    LONG at = InsertFiletext(hwnd, text);
    WinSendMsg(box, LM_SELECTITEM, MPFROMSHORT(at), MPFROMSHORT(TRUE));
  } else if (!text[0]) {
    // An emptied entry is no text, as it shows: the list's selection (the
    // text of the search before) must not stand in for it.
    WinSendMsg(box, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  }
  SHORT selected = static_cast<SHORT>(
      SHORT1FROMMR(WinSendMsg(box, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
  CHAR chosen[SEARCHTEXT_SIZE] = "";
  if (noText || selected == 0) {
    chosen[0] = '\0';  // item 0 is the no-text entry
  } else if (selected < 0) {
    // Without a list the entry text counts.
    std::snprintf(chosen, sizeof chosen, "%.59s", text);  // the engine takes 59
  } else {
    WinSendMsg(box, LM_QUERYITEMTEXT, MPFROM2SHORT(selected, sizeof chosen), MPFROMP(chosen));
    if (IsNoTextEntry(chosen)) chosen[0] = '\0';
  }
  req.text = chosen;
  WinSendMsg(box, CBM_SHOWLIST, MPFROMSHORT(FALSE), 0);
  WinSendDlgItemMsg(hwnd, IDC_FILENAME, CBM_SHOWLIST, MPFROMSHORT(FALSE), 0);
}

// The date and size switches come from the layout in use, the others
// from the settings.
UCHAR ReadEnables(UCHAR flags) {
  if (caseflg) flags |= SCF_IGNORECASE;
  if (archieveflg) flags |= SCF_ZIP;
  if (onlyarchieveflg) flags |= SCF_ONLYZIP;
  if (subdirflg) flags |= SCF_SUBDIRS;
  return flags;
}

bool SplitDrives(HWND hwnd) {
  std::memset(ThreadDrives, 0, sizeof ThreadDrives);
  SearchedDriveMask = 0;
  size_t used[SLOT_COUNT] = {};
  for (ULONG i = 0; i < kDriveCount; ++i) {
    HWND button = WinWindowFromID(hwnd, IDB_DRIVE_A + i);
    bool chosen = WinQueryButtonCheckstate(hwnd, IDB_DRIVE_A + i) || EnvListMode;
    if (!button || !chosen || !WinIsWindowEnabled(button)) continue;
    SearchedDriveMask |= 1u << i;
    ULONG slot = SLOT_COUNT;
    if (DriveMap[kDriveMapSpread] == 0) {
      slot = 0;
    } else if (DriveMap[i] >= 1 && DriveMap[i] <= SLOT_COUNT) {
      slot = DriveMap[i] - 1u;
    }
    if (slot < SLOT_COUNT && used[slot] + 1 < SLOT_DRIVES_SIZE)
      ThreadDrives[slot][used[slot]++] = static_cast<CHAR>('A' + i);
  }
  for (const auto& list : ThreadDrives)
    if (list[0]) return true;
  return false;
}

void FlipBank(HWND hwnd) {
  Bank = Bank == 0 ? 10 : 0;
  WinShowWindow(BankList(hwnd, Bank, kBankVisible), TRUE);
  WinShowWindow(BankList(hwnd, Bank == 0 ? 10 : 0, kBankVisible), FALSE);
}

LONG Number(PCSZ text) { return std::atol(text); }

void FillCriteria() {
  const DateBound begin{Number(Byear), Number(Bmonth), Number(Bday), Number(Bhour), Number(Bmin)};
  const DateBound end{Number(Eyear), Number(Emonth), Number(Eday), Number(Ehour), Number(Emin)};
  Criteria = MakeSearchCriteria(Enables, begin, end, MinSize, MaxSize);
}

// The request goes to the engine as one record: the slots' drives, the
// start directory and pattern, the criteria and the tests.
void StartSlots(HWND hwnd) {
  std::memcpy(DialogRequest.drives, ThreadDrives, sizeof DialogRequest.drives);
  DialogRequest.pattern = SearchPattern;
  DialogRequest.dir = SearchDir;
  DialogRequest.criteria = Criteria;
  DialogRequest.enterHiddenDirs = 0;
  ApplySearchRequest(DialogRequest);  // the text boxes hold no more than the engine takes
  for (ULONG i = 0; i < SLOT_COUNT; ++i) {
    SlotStarted[i] = true;
    SlotReported[i] = false;
    SearchThreadIds[i + 1] = StartRequestSlot(DialogRequest, i, hwnd);
  }
}

}  // namespace

void SplitSearchPattern(PCSZ pattern, PSZ dir, ULONG cbDir, PSZ name, ULONG cbName) {
  PCSZ p = pattern;
  if (p[0] && p[1] == ':') p += 2;  // the drive goes: the slots carry the drives
  PCSZ lastSlash = std::strrchr(p, '\\');
  PCSZ base = lastSlash ? lastSlash + 1 : p;
  // The directory part, with one trailing and then one leading backslash
  // removed. Longer parts than the buffers are cut.
  size_t dirLength = static_cast<size_t>(base - p);
  PCSZ dirStart = p;
  if (dirLength > 0 && dirStart[dirLength - 1] == '\\') --dirLength;
  if (dirLength > 0 && dirStart[0] == '\\') {
    ++dirStart;
    --dirLength;
  }
  std::snprintf(dir, cbDir, "%.*s", static_cast<int>(dirLength), dirStart);
  std::snprintf(name, cbName, "%s", std::strcmp(base, "*.*") == 0 ? "*" : base);
}

BOOL SearchIsRunning(HWND hwnd) {
  CHAR text[kTextSize] = "";
  WinQueryDlgItemText(hwnd, IDB_SEARCH, sizeof text, text);
  return StopLabel[0] && std::strcmp(text, StopLabel) == 0;
}

void SearchButton(HWND hwnd) {
  if (SearchIsRunning(hwnd)) {
    StopSearch(hwnd);
  } else {
    StartSearch(hwnd);
  }
}

void StartSearch(HWND hwnd) {
  SetSelectionStyles(hwnd, FALSE);
  WinEnableMenuItem(hwndMenu, kMenuActions, FALSE);
  WinEnableMenuItem(hwndMenu, kMenuExport, FALSE);

  CHAR name[kFileNameSlotSize] = "";
  WinQueryDlgItemText(hwnd, IDC_FILENAME, sizeof name, name);
  if (name[0] == '\0') {
    FlashFileNameField(NameField(hwnd));
    return;
  }
  // The environment-name box takes over from a "%" typed into the name
  // box: its text is the pattern used, and the one worth keeping.
  CHAR env[kFileNameSlotSize] = "";
  WinQueryDlgItemText(hwnd, IDC_ENVNAME, sizeof env, env);
  InsertFilename(hwnd, name[0] == '%' && env[0] ? env : name);

  ThreadsDone = 0;
  CancelFlag = 0;
  SearchCompleted = false;
  for (ULONG i = 0; i < SLOT_COUNT; ++i) SlotStarted[i] = SlotReported[i] = false;
  WinSetDlgItemText(hwnd, IDB_SEARCH, StopLabel);
  WinEnableControl(hwnd, IDC_FILES, FALSE);
  WinEnableControl(hwnd, IDC_ARCHIVES, FALSE);

  if (!ClearDone) {
    // Timer 6 closes the box by itself once the old bank is empty.
    WinStartTimer(hab, hwnd, TID_CLEARWAIT, kClearWaitMs);
    ULONG answer = MyMessageRoutine(HWND_DESKTOP, hwnd, GetMsgString(kStrWaitForClear),
                                    kProgramTitle, 0, MB_CANCEL | MB_WARNING);
    WinStopTimer(hab, hwnd, TID_CLEARWAIT);
    if (answer == MBID_CANCEL && !ClearDone) {
      Abandon(hwnd);
      return;
    }
  }

  std::snprintf(SearchPattern, sizeof SearchPattern, "%s", env[0] ? env : name);

  DialogRequest = SearchRequest{};
  ReadSearchText(hwnd, DialogRequest);
  UCHAR ranges = 0;
  if (!ReadCriteriaSwitches(hwnd, &ranges)) {
    Abandon(hwnd);
    return;
  }
  Enables = ReadEnables(ranges);

  if (!CheckFilename(SearchPattern, hwnd)) {
    Abandon(hwnd);
    return;
  }
  EnvListMode = 0;
  if (SearchPattern[0] == '%') {
    // The first directory of the list with the pattern; the others follow
    // one by one on slot 0 as it reports.
    static CHAR list[kPathListSize];
    std::snprintf(list, sizeof list, "%s", SearchPattern);
    ConvertEnvToFileNames(list, EnvFilter);
    PCSZ first = ParseFirstFileInList(list);
    if (EnvFilter[0]) {
      std::snprintf(SearchPattern, sizeof SearchPattern, "%s%s%s", first,
                    EnvFilter[0] == '\\' ? "" : "\\", EnvFilter);
    } else {
      std::snprintf(SearchPattern, sizeof SearchPattern, "%s", first);
    }
    if (first[0] == '\0') {
      Abandon(hwnd);
      return;
    }
    EnvListMode = 1;
  }
  if (DrivesSpecified(SearchPattern, hwnd) < 0) {
    Abandon(hwnd);
    return;
  }
  if (SearchPattern[0] == '\0') {
    FlashFileNameField(NameField(hwnd));
    Abandon(hwnd);
    return;
  }

  checkdone = 0;
  if (hwndMdp) {
    WinSendMsg(hwndMdp, UM_CHECKMEDIA, 0, 0);
    for (int i = 0; i < kMediaWaitTries && !checkdone; ++i) DosSleep(kMediaWaitMs);
  }
  CalculateDriveMapping(hwnd);

  if (!SplitDrives(hwnd)) {
    MyMessageRoutine(HWND_DESKTOP, hwnd, GetMsgString(kStrNoDrives), kProgramTitle, 0,
                     MB_OK | MB_WARNING);
    WinSetDlgItemText(hwnd, IDB_SEARCH, GetMsgString(kStrFullIdle));
    WinEnableControl(hwnd, IDC_FILES, TRUE);
    WinEnableControl(hwnd, IDC_ARCHIVES, TRUE);
    return;
  }

  elapsedtime = 0;
  WhiteButttons(hwnd, kSortButtonFirst, kSortButtonFirst + 3);  // arrival order
  EnableButttons(hwnd, kSortButtonFirst, kSortButtonFirst + 3, TRUE);
  ResetListKeys();
  FlipBank(hwnd);
  WinSetDlgItemText(hwnd, IDT_COUNT, "0");
  PrintTime(hwnd, elapsedtime, IDT_TIME);

  FillCriteria();
  DialogRequest.triHidden = TriStateOf(hwnd, IDB_HIDDEN);
  DialogRequest.triSystem = TriStateOf(hwnd, IDB_SYSTEM);
  DialogRequest.triReadOnly = TriStateOf(hwnd, IDB_READONLY);
  DialogRequest.triArchive = TriStateOf(hwnd, IDB_ARCHIVE);
  DialogRequest.triEA = TriStateOf(hwnd, IDB_EA);

  WinStartTimer(hab, hwndClient, TID_CLOCK, kClockMs);
  if (animationflg && hwndAni) WinPostMsg(hwndAni, UM_ANIMSTART, 0, 0);
  DosGetDateTime(&DateTime1);

  CHAR dir[kSearchDirSize], base[kSearchPatternSize];
  SplitSearchPattern(SearchPattern, dir, sizeof dir, base, sizeof base);
  std::snprintf(SearchDir, sizeof SearchDir, "%s", dir);
  std::snprintf(SearchPattern, sizeof SearchPattern, "%s", base);
  StartSlots(hwnd);
}
