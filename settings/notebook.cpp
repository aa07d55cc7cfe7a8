// The settings notebook dialog (398): it creates the notebook control,
// loads the three pages into it, refuses to leave page 2 while a name there
// is wrong, and on OK checks every field before it stores any.
#include <algorithm>
#include <cstring>

#include "browse/browse.h"
#include "settings/help.h"
#include "settings/lang_text.h"
#include "settings/notebook_ids.h"
#include "settings/notebook_int.h"

// The state of the one open notebook, shared by the dialog and its pages. Init fills it and
// ShowNotebook clears it, so its handles and the params pointer are good only between the two, and
// two notebooks cannot be open at once.
NotebookState Book;
NotebookHostOps NotebookHost = {nullptr, nullptr};

namespace {

constexpr PCSZ kFont = "9.WarpSans";
constexpr ULONG kStrStatus = 1145;
constexpr ULONG kStrTabs = 1146;                      // 1146 to 1148, one per page
constexpr LONG kNotebookCx = 280, kNotebookCy = 175;  // dialog units
constexpr LONG kGap = 6;                              // pixels between notebook, buttons and frame

// The rows stand in the order of the page index constants, since the same index is used for
// kPages, Book.pages, Book.pageIds and Book.tabs. A new order here needs the constants and the tab
// texts changed with it.
struct PageInfo {
  ULONG idTemplate;
  PFNWP proc;
  ULONG helpPanel;
  ULONG firstFocus;
};
constexpr PageInfo kPages[kPageCount] = {
    {DLG_PAGE_DRIVES, DlgSettingsProcPage1, 42, IDC_SPREAD},
    {DLG_PAGE_PROGRAMS, DlgSettingsProcPage2, 43, IDE_TEMPDIR},
    {DLG_PAGE_OPTIONS, DlgSettingsProcPage3, 44, IDC_NOUNZIPWARN},
};

void SetFont(HWND hwnd) {
  // The length includes the terminating zero. The cast is needed because the call takes a pointer
  // to non-const data.
  WinSetPresParam(hwnd, PP_FONTNAMESIZE, std::strlen(kFont) + 1, const_cast<char*>(kFont));
}

// Tab or Shift+Tab pressed; *pForward for Tab alone.
bool TabKey(MPARAM mp1, MPARAM mp2, bool* pForward) {
  USHORT fs = CHARMSG_FS(mp1);
  USHORT vkey = CHARMSG_VKEY(mp2);
  // Only the key going down counts, or one press would move the focus twice. Backward may arrive
  // as VK_BACKTAB or as VK_TAB with Shift, and both end up as false in *pForward.
  if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY) || (vkey != VK_TAB && vkey != VK_BACKTAB))
    return false;
  *pForward = vkey == VK_TAB && !(fs & KC_SHIFT);
  return true;
}

int PageIndex(ULONG pageId) {
  for (int i = 0; i < kPageCount; ++i)
    if (Book.pageIds[i] == pageId) return i;
  return -1;
}

// The larger tab layout of the newer system, the spiral book of the older.
ULONG NotebookStyle() {
  // Only a minor version of exactly 45 gets the tabbed layout. If the query fails, minor keeps its
  // 0 and the spiral book is used.
  ULONG minor = 0;
  DosQuerySysInfo(QSV_VERSION_MINOR, QSV_VERSION_MINOR, &minor, sizeof minor);
  ULONG style = WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  if (minor == 45)
    return style | BKS_BACKPAGESTR | BKS_MAJORTABTOP | BKS_TABBEDDIALOG | BKS_BUTTONAREA |
           BKS_STATUSTEXTRIGHT | BKS_TABTEXTCENTER;
  return style | BKS_BACKPAGESBR | BKS_MAJORTABRIGHT | BKS_SPIRALBIND | BKS_STATUSTEXTCENTER |
         BKS_TABTEXTRIGHT;
}

// Returns 0, or -1 when a page cannot be loaded or inserted. The tab texts must already be in
// Book, because they are measured here: the widest one plus 5 pixels sets the width, twice the
// line height sets the height. Without a presentation space the height is 30.
LONG AddPagesToNotebook(HWND hwnd, LONG* pTabCx, LONG* pTabCy) {
  HPS hps = WinGetPS(Book.hwndBook);
  FONTMETRICS fm{};
  *pTabCy = hps && GpiQueryFontMetrics(hps, sizeof fm, &fm) ? 2 * fm.lMaxBaselineExt : 30;
  *pTabCx = 0;
  for (const auto& tab : Book.tabs) {
    POINTL box[TXTBOX_COUNT] = {};
    if (hps && GpiQueryTextBox(hps, static_cast<LONG>(std::strlen(tab)), tab, TXTBOX_COUNT, box))
      *pTabCx = std::max(*pTabCx, box[TXTBOX_CONCAT].x);
  }
  *pTabCx += 5;
  if (hps) WinReleasePS(hps);

  for (int i = 0; i < kPageCount; ++i) {
    // Each page gets the parameter block as its creation parameter. The pages are children of the
    // dialog, so those already loaded go with it when a later one fails.
    HWND page = WinLoadDlg(hwnd, hwnd, kPages[i].proc, Book.params->hmodLang, kPages[i].idTemplate,
                           Book.params);
    if (!page) return -1;
    Book.pages[i] = page;
    // BKA_LAST appends, which keeps the notebook's order equal to that of kPages. The id returned
    // is needed by the calls below, and 0 means the insertion failed.
    ULONG id = LONGFROMMR(
        WinSendMsg(Book.hwndBook, BKM_INSERTPAGE, 0,
                   MPFROM2SHORT(BKA_MAJOR | BKA_AUTOPAGESIZE | BKA_STATUSTEXTON, BKA_LAST)));
    if (!id) return -1;
    Book.pageIds[i] = id;
    WinSendMsg(Book.hwndBook, BKM_SETSTATUSLINETEXT, MPFROMLONG(id), MPFROMP(Book.status));
    WinSendMsg(Book.hwndBook, BKM_SETTABTEXT, MPFROMLONG(id), MPFROMP(Book.tabs[i]));
    WinSendMsg(Book.hwndBook, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(page));
  }
  return 0;
}

// The notebook 280 by 175 dialog units above a row of OK, Cancel and Help,
// the dialog sized around both.
void AdjustNotebook(HWND hwnd, LONG tabCx, LONG tabCy) {
  WinSendMsg(Book.hwndBook, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(CLR_PALEGRAY),
             MPFROMSHORT(BKA_BACKGROUNDPAGECOLORINDEX));
  WinSendMsg(Book.hwndBook, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(CLR_PALEGRAY),
             MPFROMSHORT(BKA_BACKGROUNDMAJORCOLORINDEX));
  // The height is cut to eight tenths: a measured 32 gives 32 * 8 / 10 = 25 pixels, the fallback
  // 30 gives 24.
  WinSendMsg(Book.hwndBook, BKM_SETDIMENSIONS,
             MPFROM2SHORT(static_cast<SHORT>(tabCx + 5), static_cast<SHORT>(tabCy * 8 / 10)),
             MPFROMSHORT(BKA_MAJORTAB));
  POINTL size{kNotebookCx, kNotebookCy};
  WinMapDlgPoints(hwnd, &size, 1, TRUE);
  LONG cxBorder = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
  LONG cyBorder = WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
  LONG cyTitle = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);

  const ULONG buttons[] = {DID_OK, DID_CANCEL, IDB_NOTEBOOK_HELP};
  SWP swp{};
  WinQueryWindowPos(WinWindowFromID(hwnd, DID_OK), &swp);
  // The OK button's size stands for all three. The lower limit of 1 covers a failed query, which
  // leaves swp at zero.
  LONG cyButton = std::max<LONG>(swp.cy, 1);
  LONG cxButton = std::max<LONG>(swp.cx, 1);
  // Counted upwards from the bottom edge. With a border of 4 and buttons 30 high, the notebook
  // starts at 4 + 6 + 30 + 6 = 46.
  LONG yBook = cyBorder + kGap + cyButton + kGap;
  WinSetWindowPos(Book.hwndBook, HWND_TOP, cxBorder + kGap, yBook, size.x, size.y,
                  SWP_MOVE | SWP_SIZE);
  // The buttons evenly along the bottom: equal space before, between, after.
  LONG space = (size.x - 3 * cxButton) / 4;
  // With a notebook 500 wide and buttons of 80, space is (500 - 240) / 4 = 65 and the buttons
  // start at 65, 210 and 355 from the notebook's left edge, which leaves 65 after the last.
  for (int i = 0; i < 3; ++i)
    WinSetWindowPos(WinWindowFromID(hwnd, buttons[i]), HWND_TOP,
                    cxBorder + kGap + space + i * (cxButton + space), cyBorder + kGap, 0, 0,
                    SWP_MOVE);
  WinSetWindowPos(hwnd, 0, 0, 0, size.x + 2 * (cxBorder + kGap),
                  yBook + size.y + kGap + cyTitle + cyBorder, SWP_SIZE);
  // Last, because centring needs the final size and also makes the dialog visible.
  CenterWindow(hwnd);
}

// Every field, on OK however it was pressed: page 2's names (all four, not
// only the ones that had the focus) and page 3's numbers.
bool CheckAllFields() {
  // False asks for all names, where PageControl passes true for the changed ones only. Item 0
  // below turns to the page without asking for a particular field.
  if (!CheckProgramsPage(Book.pages[kPagePrograms], false)) {
    ShowPageItem(kPagePrograms, 0);
    return false;
  }
  if (!CheckOptionsPage(Book.pages[kPageOptions])) return false;
  return true;
}

// Tab after Help and Shift+Tab before OK enter the page on top, at its
// first or last item.
bool TabIntoPage(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  // The counterpart of the Tab handling in PageMessage: together they make one ring of the page's
  // items and the dialog's buttons, which belong to different dialog windows. False leaves the key
  // to the default procedure.
  bool forward = false;
  if (!TabKey(mp1, mp2, &forward)) return false;
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  if (focus != WinWindowFromID(hwnd, forward ? IDB_NOTEBOOK_HELP : DID_OK)) return false;
  ULONG top = LONGFROMMR(WinSendMsg(Book.hwndBook, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, 0)));
  int i = PageIndex(top);
  if (i < 0) return false;
  HWND item = WinEnumDlgItem(Book.pages[i], 0, forward ? EDI_FIRSTTABITEM : EDI_LASTTABITEM);
  if (!item) return false;
  WinSetFocus(HWND_DESKTOP, item);
  return true;
}

// The flag is set before anything is dismissed, so code that runs during the dismissals can see
// it. A browse dialog still open goes first, ahead of the notebook beneath it.
void Close(HWND hwnd, ULONG result) {
  Book.closing = true;
  if (hwndBrowse) WinDismissDlg(hwndBrowse, DID_CANCEL);
  WinDismissDlg(hwnd, result);
}

void Init(HWND hwnd, NotebookParams* params) {
  Book = NotebookState{};
  Book.params = params;
  Book.hwndDialog = hwnd;
  params->hwndNotebook = hwnd;
  // Kept for Cancel, which copies it back.
  std::memcpy(Book.savedMap, params->pDriveMap, kDriveMapSize);
  SetFont(hwnd);
  // A window class must be registered before a dialog that uses it is loaded, so this comes before
  // the pages.
  RegisterDriveIconClass(WinQueryAnchorBlock(hwnd));
  Book.hwndBook = WinCreateWindow(hwnd, WC_NOTEBOOK, "", NotebookStyle(), 0, 0, 0, 0, hwnd,
                                  HWND_TOP, IDN_NOTEBOOK, nullptr, nullptr);
  // The texts are loaded before AddPagesToNotebook, which measures and sets them. GetString ends
  // the program when one is missing or too long.
  GetString(kStrStatus, kTabTextSize, Book.status);
  for (int i = 0; i < kPageCount; ++i)
    GetString(kStrTabs + static_cast<ULONG>(i), kTabTextSize, Book.tabs[i]);
  LONG tabCx = 0, tabCy = 0;
  if (!Book.hwndBook || AddPagesToNotebook(hwnd, &tabCx, &tabCy) != 0) {
    // The caller of ShowNotebook sees this failure as DID_CANCEL, just as if the user had
    // cancelled.
    WinDismissDlg(hwnd, DID_CANCEL);
    return;
  }
  AdjustNotebook(hwnd, tabCx, tabCy);
  Book.PanelID = kPages[kPageDrives].helpPanel;
  // Posted, so that it takes effect after WM_INITDLG has returned.
  WinPostMsg(Book.pages[kPageDrives], UM_FOCUSITEM, MPFROMLONG(kPages[kPageDrives].firstFocus), 0);
}

void PageControl(USHORT code, MPARAM mp2) {
  auto* psn = static_cast<PAGESELECTNOTIFY*>(PVOIDFROMMP(mp2));
  if (!psn) return;
  // This notification comes before the turn, and a new page id of 0 makes the notebook stay where
  // it is. An error already flagged in FilenameError blocks the turn without a second check.
  if (code == BKN_PAGESELECTEDPENDING) {
    // Page 2 is left only with every changed name right; a tab click does
    // not take the focus from the field, so the check is made here too.
    if (PageIndex(psn->ulPageIdCur) == kPagePrograms &&
        (Book.FilenameError || !CheckProgramsPage(Book.pages[kPagePrograms], true)))
      psn->ulPageIdNew = 0;
    return;
  }
  if (code == BKN_PAGESELECTED) {
    int i = PageIndex(psn->ulPageIdNew);
    if (i < 0) return;
    // Help follows the page on top, so the panel is changed with every completed turn.
    Book.PanelID = kPages[i].helpPanel;
    WinPostMsg(Book.pages[i], UM_FOCUSITEM, MPFROMLONG(kPages[i].firstFocus), 0);
  }
}

}  // namespace

void ShowPageItem(int index, ULONG idItem) {
  if (index < 0 || index >= kPageCount) return;
  WinSendMsg(Book.hwndBook, BKM_TURNTOPAGE, MPFROMLONG(Book.pageIds[index]), 0);
  // Posted after the turn, so it queues behind any focus request that PageControl posts during the
  // turn, and this item keeps the focus.
  if (idItem) WinPostMsg(Book.pages[index], UM_FOCUSITEM, MPFROMLONG(idItem), 0);
}

// Handles what the pages have in common. True means the message is dealt with and *pResult is its
// answer; false leaves it to the calling page procedure.
bool PageMessage(HWND hwndPage, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* pResult) {
  *pResult = 0;
  switch (msg) {
    case UM_FOCUSITEM:
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndPage, LONGFROMMP(mp1)));
      return true;
    case WM_COMMAND: {
      USHORT id = SHORT1FROMMP(mp1);
      if (id == DID_OK || id == DID_CANCEL)
        WinPostMsg(Book.hwndDialog, WM_COMMAND, MPFROMSHORT(id),
                   MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
      return true;  // a page is never dismissed by itself
    }
    case WM_CHAR: {
      bool forward = false;
      if (TabKey(mp1, mp2, &forward)) {
        // Only the outermost item hands the focus to the dialog: Tab on the last one goes to OK,
        // Shift+Tab on the first one to Help. Elsewhere false lets the normal Tab order work.
        HWND edge = WinEnumDlgItem(hwndPage, 0, forward ? EDI_LASTTABITEM : EDI_FIRSTTABITEM);
        if (!edge || WinQueryFocus(HWND_DESKTOP) != edge) return false;
        WinSetFocus(HWND_DESKTOP,
                    WinWindowFromID(Book.hwndDialog, forward ? DID_OK : IDB_NOTEBOOK_HELP));
        *pResult = MRFROMLONG(TRUE);
        return true;
      }
      USHORT fs = CHARMSG_FS(mp1);
      USHORT vkey = CHARMSG_VKEY(mp2);
      if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY) || (vkey != VK_ENTER && vkey != VK_NEWLINE))
        return false;
      HWND focus = WinQueryFocus(HWND_DESKTOP);
      // Enter on a push button must press that button. On other items it counts as OK for the
      // whole notebook.
      if (LONGFROMMR(WinSendMsg(focus, WM_QUERYDLGCODE, 0, 0)) & DLGC_PUSHBUTTON) return false;
      WinPostMsg(Book.hwndDialog, WM_COMMAND, MPFROMSHORT(DID_OK),
                 MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
      *pResult = MRFROMLONG(TRUE);
      return true;
    }
    default:
      return false;
  }
}

void CenterWindow(HWND hwnd) {
  SWP swp{};
  WinQueryWindowPos(hwnd, &swp);
  LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // On a screen 1024 wide, a window of 560 goes to x = 232. One of 1100 would get -38 and is put
  // at 0 instead.
  WinSetWindowPos(hwnd, HWND_TOP, std::max<LONG>(0, (cx - swp.cx) / 2),
                  std::max<LONG>(0, (cy - swp.cy) / 2), 0, 0, SWP_MOVE | SWP_SHOW | SWP_ZORDER);
}

ULONG ShowNotebook(HWND hwndOwner, NotebookParams* pParams) {
  if (!pParams) return DID_ERROR;
  ULONG rc = WinDlgBox(HWND_DESKTOP, hwndOwner, DD_DialogProcedure, pParams->hmodLang, DLG_NOTEBOOK,
                       pParams);
  // The windows are gone by now and the parameter block belongs to the caller, so no stale handle
  // or pointer is kept.
  Book = NotebookState{};
  return rc;
}

MRESULT DD_DialogProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // A C++ exception must not pass through the system code that called this procedure, so it stops
  // here and the message counts as handled.
  try {
    switch (msg) {
      case WM_INITDLG:
        Init(hwnd, static_cast<NotebookParams*>(PVOIDFROMMP(mp2)));
        return MRFROMLONG(TRUE);
      case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == IDN_NOTEBOOK) PageControl(SHORT2FROMMP(mp1), mp2);
        return 0;
      case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
          case DID_OK:
            // The checks come before the first store, so a wrong field on one page leaves the
            // values of all three unstored and the notebook open.
            if (!CheckAllFields()) return 0;
            SetDriveMap(Book.pages[kPageDrives]);
            GetFilePaths(Book.pages[kPagePrograms]);
            GetOptions(Book.pages[kPageOptions]);
            Close(hwnd, DID_OK);
            return 0;
          case DID_CANCEL:
            std::memcpy(Book.params->pDriveMap, Book.savedMap, kDriveMapSize);
            Close(hwnd, DID_CANCEL);
            return 0;
          default:
            return 0;
        }
      case WM_CLOSE:
        // Takes the same way as the Cancel button, so the drive map is restored here too.
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
        return 0;
      case WM_CHAR:
        if (TabIntoPage(hwnd, mp1, mp2)) return MRFROMLONG(TRUE);
        break;
      case WM_HELP:
        ShowHelp(HM_DISPLAY_HELP, MPFROMSHORT(static_cast<USHORT>(Book.PanelID)),
                 MPFROMSHORT(HM_RESOURCEID));
        return 0;
      default:
        break;
    }
  } catch (...) {
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
