// What each action dialog shows inside the whole program, offscreen: the
// picture of its mode, the help panel that F1 brings up (a real key press,
// routed by the layer from the focus window), and the scroll bar that
// brings a long path's end into view and scrolls the fields together;
// the Delete key on the list opens one delete dialog.
#include <os2layer.h>
#include <os2pm.h>

#include <QApplication>
#include <QKeyEvent>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "actions/action_dialog.h"
#include "actions/path_scroll.h"
#include "help_viewer.h"
#include "lang/lang_ids.h"
#include "lang/layout/action_ids.h"
#include "lang/layout/search_ids.h"
#include "mainwin/delvix_fixture.h"
#include "mainwin/mainwin.h"
#include "mainwin/search_run.h"
#include "qt_backend.h"
#include "results/results.h"
#include "search/search_state.h"
#include "settings/lang_state.h"
#include "settings/settings_store.h"

namespace {

// Drives the whole running program from a script and collects each check as text, which the single
// test judges once the program has ended. Script opens a dialog with a call that returns only
// after the dialog closes, so the looking falls to Tick: it finds the open window, runs the checks
// and posts the cancel that lets Script go on. They share the globals below: Script sets the
// expected values before it opens a dialog, and Tick sets dialogSeen. The viewer takes the place
// of a help window and keeps the last view asked for, which F1 then reads.
class RecordingViewer : public os2help::Viewer {
 public:
  bool Show(const os2help::ViewerRequest& r) override {
    view = r.view;
    return true;
  }
  void Close(HWND) override {}
  os2help::HelpView view;
};
RecordingViewer viewer;

std::vector<std::string> results;
std::string longDir;  // the directory of the long path, DOS form
bool dialogSeen = false;
// 0 means that no dialog is under examination, and Tick then leaves an open one unexamined.
CHAR currentMode = 0;
int expectedPanel = 0;
ULONG expectedPicture = 0;
bool overwriteAsked = false;
int deleteCommands = 0;  // delete commands the search dialog received
bool countDeletes = false;
PFNWP searchDialogProc = nullptr;

// Counts the command, then hands every message on to the saved procedure, so the delete dialog
// still opens as usual.
MRESULT CountingSearchDialog(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == IDM_R_DELETE) ++deleteCommands;
  return searchDialogProc(hwnd, msg, mp1, mp2);
}
int overwriteHelp = 0;

// A passed check is stored as its bare name. The test body finds failures by searching for the
// word FAILED, so no check name may contain it.
void Result(const std::string& what, bool ok, const std::string& detail = "") {
  results.push_back(ok ? what : what + " FAILED: " + detail);
}

LONG RowCount() {
  return LONGFROMMR(WinSendMsg(BankList(hwndDlg, Bank, kBankVisible), LM_QUERYITEMCOUNT, 0, 0));
}

// F1 on the window with the focus: the panel shown, 0 for none, -1 for the
// index.
int F1() {
  // Clearing the old view first keeps an earlier dialog's panel from being taken for this one's.
  // The wait below treats Contents as "nothing shown yet", so a request that never comes ends in 0
  // after the time limit.
  viewer.view = {};
  QWidget* w = pmqt::WidgetOf(WinQueryFocus(HWND_DESKTOP));
  if (!w) return 0;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  PumpProgram([] { return viewer.view.kind != os2help::ViewKind::Contents; }, 1000);
  if (viewer.view.kind == os2help::ViewKind::Index) return -1;
  return viewer.view.kind == os2help::ViewKind::Panel ? viewer.view.panel : 0;
}

// TXTBOX_CONCAT is the point where a following character would start, so trailing blanks count. A
// string of three blanks therefore has a real width.
LONG TextWidth(HWND entry, const std::string& s) {
  HPS hps = WinGetPS(entry);
  POINTL box[TXTBOX_COUNT] = {};
  GpiQueryTextBox(hps, static_cast<LONG>(s.size()), s.c_str(), TXTBOX_COUNT, box);
  WinReleasePS(hps);
  return box[TXTBOX_CONCAT].x;
}

LONG FirstShown(HWND dialog, ULONG id) {
  return SHORT1FROMMR(WinSendDlgItemMsg(dialog, id, EM_QUERYFIRSTCHAR, 0, 0));
}

// Sends the dialog the message its scroll bar would send: the bar's id in the first parameter, the
// position and command in the second. The position matters just for the slider commands.
void Scroll(HWND dialog, USHORT cmd, SHORT pos = 0) {
  WinSendMsg(dialog, WM_HSCROLL, MPFROMSHORT(IDS_ACT_HSCROLL), MPFROM2SHORT(pos, cmd));
}

// The fitting rule on the dialog's own path field, with its real font.
void CheckFitCases(HWND dialog) {
  HWND entry = WinWindowFromID(dialog, IDE_ACT_PATH);
  CHAR path[CCHMAXPATH] = "";
  WinQueryWindowText(entry, sizeof path, path);
  std::string text = path;
  RECTL r{};
  WinQueryWindowRect(entry, &r);
  const LONG width = r.xRight, blanks = TextWidth(entry, "   ");
  Result("empty text: nothing hidden", CheckFit(entry, "") == 0);
  Result("a short name: nothing hidden", CheckFit(entry, "A.TXT") == 0);
  LONG f = CheckFit(entry, path);
  // The text from f on, plus three blanks, must fit the field, while starting one character
  // earlier must come within 8 units of the width or pass it. So f is about the smallest offset
  // that fits. Testing f > 0 first keeps f - 1 from going below zero.
  Result("a long path hides some of its start",
         f > 0 && f < static_cast<LONG>(text.size()) &&
             TextWidth(entry, text.substr(f)) + blanks <= width &&
             TextWidth(entry, text.substr(f - 1)) + blanks > width - 8,
         std::to_string(f));
  // The old size is kept so that the narrowing changes only the width and can be undone
  // afterwards.
  SWP swp{};
  WinQueryWindowPos(entry, &swp);
  WinSetWindowPos(entry, 0, 0, 0, blanks - 1, swp.cy, SWP_SIZE);
  Result("an entry narrower than three blanks", CheckFit(entry, path) == -1);
  WinSetWindowPos(entry, 0, 0, 0, swp.cx, swp.cy, SWP_SIZE);
}

void LookAtDialog(HWND dialog) {
  const std::string mode(1, currentMode);
  HWND picture = WinWindowFromID(dialog, IDI_ACT_PICTURE);
  Result(mode + ": picture", picture && WinQueryWindowULong(picture, QWL_USER) == expectedPicture);
  HWND masks = WinWindowFromID(dialog, IDI_ACT_MASKPICTURE);
  // In rename the control must exist and carry 148; in the other modes it must not exist at all.
  Result(mode + ": mask picture only in rename",
         currentMode == 'R' ? masks && WinQueryWindowULong(masks, QWL_USER) == 148 : !masks);
  int panel = F1();
  Result(mode + ": F1 shows its panel", panel == expectedPanel, std::to_string(panel));

  // The long path's end is in view, and the bar says how far it is scrolled.
  CHAR path[CCHMAXPATH] = "";
  WinQueryDlgItemText(dialog, IDE_ACT_PATH, sizeof path, path);
  HWND bar = WinWindowFromID(dialog, IDS_ACT_HSCROLL);
  LONG fit = CheckFit(WinWindowFromID(dialog, IDE_ACT_PATH), path);
  LONG pos = SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0));
  MRESULT range = WinSendMsg(bar, SBM_QUERYRANGE, 0, 0);
  LONG shown = FirstShown(dialog, IDE_ACT_PATH);
  // The bar must stand exactly at the offset CheckFit gives, with a range from 0 to the path's
  // length. The field itself may start a little earlier than the bar says, but not at 0.
  Result(mode + ": bar at the hidden part, over the whole path",
         fit > 0 && pos == fit && SHORT1FROMMR(range) == 0 &&
             SHORT2FROMMR(range) == static_cast<LONG>(std::strlen(path)) &&
             WinIsWindowEnabled(bar) && shown > 0 && shown <= fit,
         std::to_string(pos) + " " + std::to_string(fit) + " " + std::to_string(shown));
  // Lines and the slider move every path field of the dialog together.
  const std::vector<ULONG> fields =
      currentMode == 'R' ? std::vector<ULONG>{IDE_ACT_PATH, IDE_ACT_PATTERN, IDE_ACT_PREVIEW}
                         : std::vector<ULONG>{IDE_ACT_PATH};
  // Slider to 5, two steps right to 7, one step left to 6: bar and fields must all read 6. Page
  // left must then stop at 0 and not run below it.
  Scroll(dialog, SB_SLIDERPOSITION, 5);
  Scroll(dialog, SB_LINERIGHT);
  Scroll(dialog, SB_LINERIGHT);
  Scroll(dialog, SB_LINELEFT);
  bool together = SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0)) == 6;
  for (ULONG id : fields) together = together && FirstShown(dialog, id) == 6;
  Scroll(dialog, SB_PAGELEFT);
  together = together && SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0)) == 0;
  for (ULONG id : fields) together = together && FirstShown(dialog, id) == 0;
  Result(mode + ": the fields scroll together", together);
  // Run for one mode only, as the rule does not depend on the mode; it adds four results to the
  // total.
  if (currentMode == 'D') CheckFitCases(dialog);
  // Posted, not sent, so the dialog closes only after this function has finished with its windows.
  WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
}

void Script() {
  (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + 2, 1);
  PumpProgram([] { return ClearDone == 1; }, 3000);
  WinSetDlgItemText(hwndDlg, IDC_FILENAME, "C:\\minutes.txt");
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_SEARCH), 0);
  // Both conditions count: the search has ended and exactly one row is there, so row 0, selected
  // below, is the long path.
  bool found = PumpProgram([] { return !SearchIsRunning(hwndDlg) && RowCount() == 1; }, 5000);
  CHAR pattern[CCHMAXPATH] = "";
  WinQueryDlgItemText(hwndDlg, IDC_FILENAME, sizeof pattern, pattern);
  Result("the long path is found", found, std::to_string(RowCount()) + " " + pattern);
  WinSendMsg(BankList(hwndDlg, Bank, kBankVisible), LM_SELECTITEM, MPFROMSHORT(0),
             MPFROMSHORT(TRUE));
  std::snprintf(OutputDir, sizeof OutputDir, "D:\\OUT");
  // Move of all rows shares the copy dialog's template, not its help.
  struct Case {
    CHAR mode;
    int allRows;
    int panel;
    ULONG picture;
  } cases[] = {{'C', 0, 29, 142}, {'M', 0, 28, 142}, {'M', 1, 28, 142},
               {'R', 0, 25, 141}, {'d', 0, 27, 140}, {'D', 0, 27, 145}};
  // One round per case: the expectations and the cleared dialogSeen must be in place before
  // RunActionDialog, because Tick reads them while that call is still waiting. A cancelled dialog
  // returns 4.
  for (const Case& c : cases) {
    currentMode = c.mode;
    expectedPanel = c.panel;
    expectedPicture = c.picture;
    dialogSeen = false;
    ULONG result = RunActionDialog(hwndDlg, c.mode, c.allRows);
    Result(std::string(1, c.mode) + ": dialog opened and cancelled", dialogSeen && result == 4);
  }
  // From here on Tick must not examine dialogs, as the delete dialog opened below has no
  // expectations set.
  currentMode = 0;

  // The overwrite question offers the help index.
  overwriteAsked = true;
  CHAR target[] = "D:\\OUT\\A.TXT";
  // Returns only when Tick has pressed F1 in the box and dismissed it, so overwriteAsked has to be
  // set beforehand.
  WinDlgBox(HWND_DESKTOP, hwndFrame, DlgBoxProc, langhmod, DLG_OVERWRITE, target);
  Result("the overwrite question shows the help index", overwriteHelp == -1,
         std::to_string(overwriteHelp));
  // The Delete key on the list opens one delete dialog, not two.
  countDeletes = true;
  searchDialogProc = WinSubclassWindow(hwndDlg, CountingSearchDialog);
  HWND list = BankList(hwndDlg, Bank, kBankVisible);
  WinSetFocus(HWND_DESKTOP, list);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(pmqt::WidgetOf(list), &del);
  // The condition is never true, so the full time passes and a second delete command would still
  // be counted.
  PumpProgram([] { return false; }, 1500);
  // Puts the saved procedure back before the program is told to exit.
  WinSubclassWindow(hwndDlg, searchDialogProc);
  Result("the Delete key asks once", deleteCommands == 1, std::to_string(deleteCommands));
  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_EXIT), 0);
}

// Both flags change before the work they guard: F1 pumps the program, and a Tick arriving
// meanwhile would otherwise start the same checks again.
void Tick() {
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  HWND box = focus ? WinQueryWindow(focus, QW_PARENT) : 0;
  // The question box is recognised as the parent of the focus window, so one of its controls must
  // hold the focus.
  if (overwriteAsked && box && WinQueryWindowUShort(box, QWS_ID) == DLG_OVERWRITE) {
    overwriteAsked = false;
    overwriteHelp = F1();
    WinDismissDlg(box, static_cast<ULONG>(-1));
  }
  HWND dialog = ActionDialogWindow();
  // Cancels whatever delete dialog the key opens, so that none stays open to block the script.
  if (dialog && countDeletes) WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
  if (dialog && currentMode && !dialogSeen) {
    dialogSeen = true;
    LookAtDialog(dialog);
  }
}

class ActionDialogViewTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    ReleaseQueue();
    UseSystem("C={root}/c,boot;D={root}/d;F={dist}");
    MakeDir("c/DELVIX");
    std::filesystem::copy_file(std::string(DELVIX_DIST_DIR) + "/DvxfndEN.hlp",
                               Host("c/DELVIX/DvxfndEN.hlp"));
    MakeDir("d/OUT");
    // About 170 characters: far wider than the path field.
    std::string rel = "c";
    longDir = "C:";
    for (const char* part :
         {"A_RATHER_LONG_DIRECTORY_NAME_OF_PROJECTS", "ANOTHER_LEVEL_OF_NESTED_DOCUMENTS_2026",
          "REPORTS_AND_MINUTES_OF_EVERY_MEETING_X", "QUARTERLY_FIGURES_WITH_APPENDICES"}) {
      // The same directory is built twice, with slashes for the host and with backslashes in DOS
      // form.
      rel += std::string("/") + part;
      longDir += std::string("\\") + part;
    }
    MakeFile(rel + "/minutes.txt", "m");
    setenv("LANG", "en_US.UTF-8", 1);
    // The results are global and outlive a fixture, so they are emptied before each run.
    results.clear();
    os2help::SetViewer(&viewer);
    StartScript(Script, Tick);
  }
  void TearDown() override {
    StopScript();
    os2help::SetViewer(nullptr);
    DelvixFixture::TearDown();
  }
};

TEST_F(ActionDialogViewTest, PictureHelpAndScrollBarByMode) {
  ASSERT_EQ(RunDelvix(), 0);
  for (const std::string& r : results) EXPECT_EQ(r.find("FAILED"), std::string::npos) << r;
  // Five checks for each of six cases make 30, their cancel results 6, the fitting rule 4, and the
  // search, overwrite and Delete key checks 3: 43 in all. A script that stops early fails here
  // even if nothing it recorded did. Adding a case or a check means changing this number.
  EXPECT_EQ(results.size(), 43u);
}

}  // namespace
