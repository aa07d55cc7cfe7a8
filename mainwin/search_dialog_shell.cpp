// The search dialog as far as the main window needs it: it fills the client,
// sizes the frame to itself, builds the drive buttons, loads the two panels
// and keeps the media timer. Searching itself, the filter boxes and the
// result columns come with the dialog's own controller.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "actions/action_dialog.h"
#include "actions/edit.h"
#include "actions/folder_views.h"
#include "actions/launch.h"
#include "drives/drivebuttons.h"
#include "drives/drives.h"
#include "drives/mediawatch.h"
#include "lang/lang_ids.h"
#include "lang/layout/search_ids.h"
#include "mainwin/attribute_toggles.h"
#include "mainwin/criteria.h"
#include "mainwin/filter_boxes.h"
#include "mainwin/hit_backlog.h"
#include "mainwin/mainwin.h"
#include "mainwin/search_run.h"
#include "results/result_drag.h"
#include "results/results.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "search/search_threads.h"
#include "settings/history.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/no_text_entry.h"
#include "settings/settings_file.h"
#include "settings/settings_store.h"

BYTE subdirflg = 1;  // searching subdirectories is what a user expects first
LONG elapsedtime = 0;

namespace {

constexpr ULONG kPopupMenus[] = {2, 3, 7, 5, 4};
constexpr ULONG kNoTextEntryText = 1112;
constexpr ULONG kWaitForWatchMs = 10;
constexpr int kWaitForWatchTries = 200;

bool SearchRunning(HWND hwnd) { return SearchIsRunning(hwnd); }

constexpr USHORT CMD_OPENRESULT = 80;
constexpr USHORT CMD_EDITRESULT = 81;
constexpr USHORT CMD_COPYPATH = 93;
constexpr ULONG kMenuFolder = 88;      // "open folder" submenu of the result menu
constexpr ULONG kMenuFolderIcon = 89;  // its default: the icon view

// The two archive switches: at least one stays set, and the flags follow.
void ArchiveSwitched(HWND hwnd, USHORT id) {
  USHORT other = id == IDC_FILES ? IDC_ARCHIVES : IDC_FILES;
  if (!WinQueryButtonCheckstate(hwnd, id) && !WinQueryButtonCheckstate(hwnd, other))
    (void)WinCheckButton(hwnd, other, 1);
  bool files = WinQueryButtonCheckstate(hwnd, IDC_FILES) != 0;
  bool archives = WinQueryButtonCheckstate(hwnd, IDC_ARCHIVES) != 0;
  archieveflg = archives ? 1 : 0;
  onlyarchieveflg = archives && !files ? 1 : 0;
}

// The path of the first selected row goes to the clipboard.
void CopySelectedPath(HWND hwnd) {
  HWND list = BankList(hwnd, Bank, kBankVisible);
  SHORT first = static_cast<SHORT>(
      SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
  if (first < 0) return;
  CHAR path[CCHMAXPATH], extracted[CCHMAXPATH];
  if (GetRecordPathInfo(path, extracted, first) == 0) PutItemToClipBoard(path);
}

// Column geometry from the list's width and the stored separators. A saved
// layout that leaves the name column narrower than ten characters (or puts
// it out of the list) gives way to the default one.
void LayOutColumns(HWND hwnd) {
  RECTL r{};
  WinQueryWindowRect(BankList(hwnd, Bank, kBankVisible), &r);
  cols[0] = r.xRight - r.xLeft;
  bool ordered = ColPos[0] >= 0 && ColPos[0] <= ColPos[1] && ColPos[1] <= ColPos[2];
  if (!ordered || ColPos[2] > cols[0] - 10 * cxChar) SetDefaultColumnPositions();
  for (int i = 0; i < 3; ++i) cols[i + 1] = ColPos[i];
  CalcColumns(cols);
}

void StartMediaTimer(HWND hwnd) {
  BYTE option = DriveMap[kDriveMapMediaTimer];
  if (option & 0x80) WinStartTimer(hab, hwnd, TID_MEDIACHECK, (option & 0x7F) * 1000u);
}

// Frame just large enough for the dialog, at the stored position when the
// profile has one.
void PlaceFrame(HWND hwnd) {
  WinShowWindow(hwndFrame, FALSE);
  WinSetWindowPos(hwndFrame, 0, 0, 0, 300, 300, SWP_SIZE);
  SWP dialog{}, frame{}, client{};
  WinQueryWindowPos(hwnd, &dialog);
  WinQueryWindowPos(hwndFrame, &frame);
  WinQueryWindowPos(hwndClient, &client);
  LONG cx = dialog.cx + (frame.cx - client.cx);
  LONG cy = dialog.cy + (frame.cy - client.cy);
  if (WinRestoreWindowPos("WINSAVE", "WINDOWPOS", hwndFrame)) {
    WinSetWindowPos(hwndFrame, 0, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE);
  } else {
    WinSetWindowPos(hwndFrame, 0, iniPosX, iniPosY, cx, cy, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  }
  WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_MOVE | SWP_ZORDER);
}

// The dialog font's metrics (cxChar, cyChar): the settings defaults and the
// filter boxes' line counting use them.
void MeasureFont(HWND hwnd) {
  HWND list = WinWindowFromID(hwnd, IDL_BANK0);
  HPS hps = WinGetPS(list ? list : hwnd);
  GetFontDimensions(hps);
  WinReleasePS(hps);
}

// Opening (80) goes to the launcher, editing (81) to the editor.
void OpenOrEditSelected(HWND hwnd, USHORT command, bool running) {
  if (command == CMD_OPENRESULT) OpenSelectedRows(hwnd, running);
  if (command == CMD_EDITRESULT) EditSelectedRows(hwnd, running);
}

// Open and edit of a result: while a search runs, its threads are held for
// the time the action takes and go on (after the resume's pause) when it is
// done.
void ResultAction(HWND hwnd, USHORT command) {
  bool running = SearchRunning(hwnd);
  if (running) SuspendSearchThreads(SearchThreadIds, 1);
  OpenOrEditSelected(hwnd, command, running);
  if (running) SuspendSearchThreads(SearchThreadIds, 0);
}

// The text list's first line stands for "no search text", in the words of
// the language. The settings reader enters it as " (none)"; a stored history
// may hold another language's words too. Those lines go, from the history as
// well (its fixed " (none)" stays), and the language's one takes their place.
void NameNoTextEntry(HWND textBox) {
  CHAR text[64] = "";
  for (LONG i = 0; i < WinQueryLboxCount(textBox);) {
    text[0] = '\0';
    WinQueryLboxItemText(textBox, i, text, sizeof text);
    if (!IsNoTextEntry(text)) {
      ++i;
      continue;
    }
    WinDeleteLboxItem(textBox, i);
    if (std::strcmp(text, kNoTextEntry) != 0) RemoveFileText(text);
  }
  WinSendMsg(textBox, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING),
             MPFROMP(GetMsgString(kNoTextEntryText)));
}

void LoadPanels() {
  hwndDlg4 = WinLoadDlg(hwndClient, hwndClient, DlgProc4, langhmod, DLG_DRIVEGROUPS, nullptr);
  hwndDlg5 = WinLoadDlg(hwndClient, hwndClient, DlgProc3, langhmod, DLG_CRITERIA, nullptr);
  if (!hwndDlg5) return;
  // Right of the "Date:" label, its top edge 4 pixels above the label's.
  SWP label{}, panel{};
  WinQueryWindowPos(WinWindowFromID(hwndDlg, IDT_DATE), &label);
  WinQueryWindowPos(hwndDlg5, &panel);
  POINTL at{label.x + label.cx + 5, label.y + label.cy + 4 - panel.cy};
  WinMapWindowPoints(hwndDlg, hwndClient, &at, 1);
  WinSetWindowPos(hwndDlg5, HWND_TOP, at.x, at.y, 0, 0, SWP_MOVE | SWP_ZORDER);
}

void InitDialog(HWND hwnd) {
  hwndDlg = hwnd;
  SubclassFilterBoxes(hwnd);
  ConnectHistoryLists();
  ConnectSettingsWindow();
  pfnOldFrameProc = WinSubclassWindow(hwndFrame, FrameProc);
  ChooseMinimumFrameSize(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                         WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
  (void)WinCheckButton(hwnd, IDC_SIZECLEAR, 1);
  (void)WinCheckButton(hwnd, IDC_ANYDATE, 1);
  PlaceFrame(hwnd);
  MeasureFont(hwnd);
  // The flags came with the first pass (or its defaults) and the client
  // applies them already; a failed second pass supplies only the rest.
  const bool firstRun = Readini(hwnd) != 0;
  if (firstRun) LoadIniBodyDefaults();
  NameNoTextEntry(WinWindowFromID(hwnd, IDC_FILETEXT));
  ShowHideDriveButtons(hwnd, Drives);
  HWND* popups[] = {&hwndResultPopup, &hwndColumnPopup, &hwndTextPopup, &hwndNamePopup,
                    &hwndHistoryPopup};
  for (size_t i = 0; i < std::size(kPopupMenus); ++i)
    *popups[i] = WinLoadMenu(HWND_OBJECT, langhmod, kPopupMenus[i]);
  if (hwndNamePopup) (void)WinCheckMenuItem(hwndNamePopup, 70, subdirflg);
  SetConditionalCascade(hwndResultPopup, kMenuFolder, kMenuFolderIcon);
  WinShowWindow(hwnd, TRUE);
  WinPostMsg(hwnd, UM_INIT, 0, 0);
  const bool classic = classicflg != 0;  // the panel marks the other layout as pending
  LoadPanels();
  SubclassResultLists(hwnd);
  GetPositionWindows(hwnd);
  // A first run searches the local hard disks (ShowHideDriveButtons ticked
  // the current drive for the classic layout); the panel's layout command,
  // already posted, applies the group to the drive buttons.
  if (firstRun && !classic && hwndDlg4 &&
      WinIsWindowEnabled(WinWindowFromID(hwndDlg4, IDC_GRP_LOCAL)))
    (void)WinCheckButton(hwndDlg4, IDC_GRP_LOCAL, 1);
  (void)WinCheckButton(hwnd, IDC_FILES, 1);
  archieveflg = 0;
  onlyarchieveflg = 0;
  StartMediaTimer(hwnd);
}

// "All" selects every drive that has a medium, "Local" the local hard disks.
void SelectDrives(HWND hwnd, bool all, USHORT state) {
  for (ULONG i = 0; i < kDriveCount; ++i) {
    BYTE d = Drives[i];
    if (!d || (d & DRIVE_NO_MEDIUM)) continue;
    bool local = !(d & (DRIVE_REMOVABLE | DRIVE_NETWORK | DRIVE_REMOVABLE_HARD));
    if (all || local) (void)WinCheckButton(hwnd, IDB_DRIVE_A + i, state);
  }
}

}  // namespace

MRESULT DlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  try {
    // Whatever the dialog does next finds every hit taken so far stored.
    if (msg != UM_RESULTLINE && msg != UM_RESULTBATCH && msg != WM_NULL && HitsPending())
      StoreAllHits(hwnd);
    switch (msg) {
      case WM_NULL:
        OnStoreHitsCall(hwnd);
        return 0;
      case WM_INITDLG:
        InitDialog(hwnd);
        return 0;
      case UM_INIT:
        // The media watch starts with the drive panel; its first check runs
        // as soon as its window exists.
        for (int i = 0; i < kWaitForWatchTries && !hwndMdp; ++i) DosSleep(kWaitForWatchMs);
        if (hwndMdp) WinPostMsg(hwndMdp, UM_CHECKMEDIA, 0, 0);
        LayOutColumns(hwnd);
        MakeSortButtons(hwnd, cols);
        ResetSortButtons(hwnd);
        WinEnableMenuItem(hwndMenu, CMD_EXPORT, FALSE);  // until the first search completes
        RelayoutToClient(hwnd);
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(kSortButtonFirst + 3), 0);  // by name
        // After the sort, which gives the list the focus: typing goes into
        // the name field from the start.
        WinPostMsg(hwnd, UM_SETFOCUS, 0, MPFROMHWND(WinWindowFromID(hwnd, IDC_FILENAME)));
        return 0;
      case UM_SETFOCUS:
        if (HWND target = HWNDFROMMP(mp2)) WinSetFocus(HWND_DESKTOP, target);
        return 0;
      case UM_COLUMNSCHANGED:
        CalcColumns(cols);
        WinInvalidateRect(BankList(hwnd, Bank, kBankVisible), nullptr, FALSE);
        for (ULONG id = kSortButtonFirst; id < kSortButtonNone; ++id)
          WinInvalidateRect(WinWindowFromID(hwnd, id), nullptr, FALSE);
        return 0;
      case UM_RESULTLINE:
        OnResultLine(hwnd, static_cast<PHitRecord>(PVOIDFROMMP(mp1)),
                     static_cast<PCSZ>(PVOIDFROMMP(mp2)));
        return 0;
      case UM_RESULTBATCH:
        OnResultBatch(hwnd, static_cast<const ResultBatch*>(PVOIDFROMMP(mp1)));
        return 0;
      case UM_SEARCHDONE:
        OnSearchDone(hwnd, LONGFROMMP(mp2));
        return 0;
      case UM_CLEARDONE:
        ClearDone = 1;
        return 0;
      case UM_ERRORTEXT:
      case UM_WARNINGTEXT:
        OnErrorText(hwnd, static_cast<PCSZ>(PVOIDFROMMP(mp2)), msg == UM_WARNINGTEXT);
        return 0;
      case WM_CHAR:
        // The Delete key deletes the selected rows, wherever the focus is
        // in the result list.
        if ((SHORT1FROMMP(mp1) & KC_VIRTUALKEY) && !(SHORT1FROMMP(mp1) & KC_KEYUP) &&
            SHORT2FROMMP(mp2) == VK_DELETE) {
          WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDM_R_DELETE), 0);
          return MRFROMLONG(TRUE);
        }
        break;
      case WM_MEASUREITEM:
        return MeasureResultItem(hwnd, WinWindowFromID(hwnd, SHORT1FROMMP(mp1)));
      case WM_DRAWITEM:
        return DrawResultItem(hwnd, static_cast<POWNERITEM>(PVOIDFROMMP(mp2)));
      case WM_TIMER:
        if (OnSearchTimer(hwnd, SHORT1FROMMP(mp1))) return 0;
        if (SHORT1FROMMP(mp1) == TID_MEDIACHECK && !SearchRunning(hwnd) && hwndMdp)
          WinPostMsg(hwndMdp, UM_CHECKMEDIA, 0, 0);
        return 0;
      case UM_MEDIACHANGED:
        for (ULONG i = 0; i < kDriveCount; ++i)
          WinEnableWindow(WinWindowFromID(hwnd, IDB_DRIVE_A + i), !(Drives[i] & DRIVE_NO_MEDIUM));
        EnableValidButtons(hwndDlg4);
        return 0;
      case UM_MEDIAGONE:
        OnMediaGone(hwnd, LONGFROMMP(mp1));
        return 0;
      case UM_RELAYOUT:
      case UM_MAXIMIZED:
      case UM_RESTORED:
        RelayoutToClient(hwnd);
        return 0;
      case UM_MINIMIZED:
        return 0;
      case WM_CLOSE:
        SaveEaNameList(hwnd);
        break;  // the default processing follows
      case UM_FATALCODE:
        if (!CancelFlag) AbortErr(hwnd, LONGFROMMP(mp1));
        return 0;
      case WM_BEGINDRAG:
        // Results go out of the list while no search fills it.
        if (!SearchRunning(hwnd)) DragSelectedResults(BankList(hwnd, Bank, kBankVisible));
        return MRFROMLONG(TRUE);
      case WM_CONTROL:
        if ((SHORT1FROMMP(mp1) == IDC_FILES || SHORT1FROMMP(mp1) == IDC_ARCHIVES) &&
            SHORT2FROMMP(mp1) == BN_CLICKED)
          ArchiveSwitched(hwnd, SHORT1FROMMP(mp1));
        if (OnCriteriaControl(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1))) return 0;
        if (SHORT1FROMMP(mp1) == IDB_DRIVES_ALL && SHORT2FROMMP(mp1) == BN_CLICKED)
          SelectDrives(hwnd, true,
                       static_cast<USHORT>(WinQueryButtonCheckstate(hwnd, IDB_DRIVES_ALL)));
        return 0;
      case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
          case IDB_SEARCH:
            SearchButton(hwnd);
            break;
          case IDB_HIDDEN:
          case IDB_SYSTEM:
          case IDB_READONLY:
          case IDB_ARCHIVE:
          case IDB_EA:
            OnAttributeCommand(hwnd, SHORT1FROMMP(mp1));
            break;
          case CMD_OPENRESULT:
          case CMD_EDITRESULT:
            ResultAction(hwnd, SHORT1FROMMP(mp1));
            break;
          case CMD_COPYPATH:
            CopySelectedPath(hwnd);
            break;
          case IDM_R_FOLDER_ICON:
            OpenSelectedFolders(hwnd, OPEN_CONTENTS, SearchRunning(hwnd));
            break;
          case IDM_R_FOLDER_DETAILS:
            OpenSelectedFolders(hwnd, OPEN_DETAILS, SearchRunning(hwnd));
            break;
          case IDM_R_FOLDER_TREE:
            OpenSelectedFolders(hwnd, OPEN_TREE, SearchRunning(hwnd));
            break;
          case IDM_R_SHELL:
            DoShell();
            break;
          case kSortButtonFirst:
          case kSortButtonFirst + 1:
          case kSortButtonFirst + 2:
          case kSortButtonFirst + 3:
            SortByButton(hwnd, SHORT1FROMMP(mp1));
            break;
          case IDM_COL_DATE:
          case IDM_COL_TIME:
          case IDM_COL_SIZE:
            ColumnMenuCommand(SHORT1FROMMP(mp1));
            break;
          case IDM_R_DELETE:
          case IDM_R_MOVE:
          case IDM_R_RENAME:
          case IDM_R_COPY:
          case IDM_R_EXECUTE:
            RunResultCommand(hwnd, SHORT1FROMMP(mp1), TrashCanPresent);
            break;
          case CMD_REFRESH:
            if (hwndMdp) WinSendMsg(hwndMdp, UM_CHECKMEDIA, 0, 0);
            break;
          case IDB_DRIVES_LOCAL:
            SelectDrives(hwnd, false, 1);
            break;
          default:  // Escape (2) does not close the dialog
            break;
        }
        return 0;
      default:
        break;
    }
  } catch (...) {
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
