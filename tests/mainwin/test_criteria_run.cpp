// The date, size and attribute criteria end to end: the whole program
// started offscreen searches a tree of files with known dates, sizes and
// attributes through the real search dialog, its date and size dialogs and
// the criteria panel, in both layouts, and the hits must be exactly the
// files the criteria select; the result menu's folder cascade is checked
// on the way. Pictures of the dialogs go to screenshots/.
#include <os2layer.h>
#include <os2pm.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "delvix_fixture.h"
#include "lang/lang_ids.h"
#include "lang/layout/criteria_ids.h"
#include "mainwin/criteria.h"
#include "mainwin/mainwin.h"
#include "mainwin/search_run.h"
#include "program_script.h"
#include "results/results.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

// Filled by Result while the script runs inside the program and read by the test body once
// RunDelvix has returned. The script makes no gtest assertion itself.
std::vector<std::string> results;
// The tests clear this before provoking a message box and then wait for an entry, so the texts
// compared belong to the step just taken.
std::vector<std::string>& boxes = ScriptBoxes();

// The dated files: name, age (seconds before now; 0 = the fixed date of
// OLD), size.
struct Dated {
  const char* name;
  long age;
  long long size;
};
// The ages are spaced so that each date preset lets in one file more than the one before it, with
// room to spare: HOUR.DAT could grow 40 minutes older during a run and still count as within the
// last hour.
constexpr Dated kDated[] = {
    {"OLD.DAT", 0, 1},                        // 15.06.2001 12:00
    {"HOUR.DAT", 20 * 60, 600},               // 20 minutes ago
    {"DAY.DAT", 5 * 3600, 2000},              // 5 hours ago
    {"WEEK.DAT", 3 * 86400, 614400},          // 3 days ago, 600 KB
    {"MONTH.DAT", 20 * 86400, 3500000},       // 20 days ago, 3.5 MB
    {"YEAR.DAT", 200 * 86400, 2100000000LL},  // 200 days ago, 2.1 GB
};

// A passed check is stored as its bare name, a failed one with " FAILED: " and the detail. The
// test body searches for that word, so no check's name may contain it.
void Result(const std::string& what, bool ok, const std::string& detail = "") {
  results.push_back(ok ? what : what + " FAILED: " + detail);
}

std::string ItemText(HWND dlg, ULONG id) { return DlgItemText(dlg, id); }

// The callers in this file ignore the return value. A wait that runs out therefore shows up in the
// check that follows it, not here.
bool Pump(const std::function<bool()>& pred, ULONG limitMs = 10000) {
  return PumpProgram(pred, limitMs);
}

// The predicate stays false, so the pump runs for the full time instead of ending early.
void Settle(ULONG ms = 30) {
  Pump([] { return false; }, ms);
}

bool Idle() { return !SearchIsRunning(hwndDlg); }

// The names of the hits, without their directories.
Names Hits() {
  // Being a set, the result ignores the order of the rows, and equal names from different
  // directories count once.
  Names names;
  HWND store = BankList(hwndDlg, Bank, kBankRowStore);
  LONG n = SHORT1FROMMR(WinSendMsg(store, LM_QUERYITEMCOUNT, 0, 0));
  for (LONG i = 0; i < n; ++i) {
    CHAR text[kRowTextSize] = "";
    WinSendMsg(store, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
    std::string row = text;
    // The tab is looked for from the last backslash on. For "C:\DATA\OLD.DAT", a tab and a marker,
    // the slash is at 7 and the tab at 15, so 7 characters from position 8 are taken: "OLD.DAT".
    // Without a backslash, npos + 1 wraps to 0 and the name is the text up to the tab.
    size_t tab = row.find('\t', row.rfind('\\') == std::string::npos ? 0 : row.rfind('\\'));
    size_t slash = row.rfind('\\');
    row = row.substr(slash + 1, tab == std::string::npos ? std::string::npos : tab - slash - 1);
    names.insert(row);
  }
  return names;
}

std::string Show(const Names& names) {
  std::string s;
  for (const std::string& n : names) s += n + " ";
  return s;
}

// Takes just the pattern; dates, sizes, attributes and drives are whatever the dialogs hold at
// that moment, so callers set them first. The rows are read after the search has gone idle, as an
// earlier look could catch a partial list.
Names Search(const char* pattern) {
  Pump([] { return ClearDone == 1; });
  WinSetDlgItemText(hwndDlg, IDC_FILENAME, pattern);
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_SEARCH), 0);
  Pump(Idle);
  return Hits();
}

// Sends a real click rather than setting the check state, so the dialog reacts as it would to a
// user. A click on a switch that is already on turns it off, which ClassicDates and OtherLayout
// rely on.
void Click(HWND dlg, ULONG id) {
  WinSendMsg(WinWindowFromID(dlg, id), BM_CLICK, 0, 0);
  Settle();
}

// The sets must be equal: a surplus file fails the check just as a missing one does.
void Expect(const std::string& what, const char* pattern, const Names& expected) {
  Names got = Search(pattern);
  Result(what, got == expected, "got " + Show(got) + "expected " + Show(expected));
}

// The text is set from outside, so the SPBN_CHANGE notification is sent to the dialog by hand,
// with the same parameters the control would use.
void SetSpin(HWND dlg, ULONG id, const char* value) {
  WinSetDlgItemText(dlg, id, value);
  WinSendMsg(dlg, WM_CONTROL, MPFROM2SHORT(id, SPBN_CHANGE), MPFROMHWND(WinWindowFromID(dlg, id)));
}

// Spins up until the unit's text appears, with no step at all if it is already shown. The bound of
// five, one for each unit used here (B, KB, MB, GB, TB), keeps an unknown unit from looping
// forever; the hits that follow then come out wrong.
void SetUnit(HWND dlg, ULONG id, const char* unit) {
  for (int i = 0; i < 5 && ItemText(dlg, id) != unit; ++i)
    WinSendDlgItemMsg(dlg, id, SPBM_SPINUP, MPFROMLONG(1), 0);
}

// Types begin and end into the date dialog and presses Done.
void TypeRange(const char* bd, const char* bm, const char* by, const char* ed, const char* em,
               const char* ey, bool done = true) {
  WinSetDlgItemText(hwndDlg2, IDC_BDAY, bd);
  WinSetDlgItemText(hwndDlg2, IDC_BMONTH, bm);
  WinSetDlgItemText(hwndDlg2, IDC_BYEAR, by);
  WinSetDlgItemText(hwndDlg2, IDC_EDAY, ed);
  WinSetDlgItemText(hwndDlg2, IDC_EMONTH, em);
  WinSetDlgItemText(hwndDlg2, IDC_EYEAR, ey);
  // The times make whole days of the typed dates, from 00:00 on the first to 23:59 on the last.
  // Callers that pass done = false change these times afterwards and press Done themselves.
  WinSetDlgItemText(hwndDlg2, IDC_BHOUR, "00");
  WinSetDlgItemText(hwndDlg2, IDC_BMIN, "00");
  WinSetDlgItemText(hwndDlg2, IDC_EHOUR, "23");
  WinSetDlgItemText(hwndDlg2, IDC_EMIN, "59");
  if (done) WinSendMsg(hwndDlg2, WM_COMMAND, MPFROMSHORT(IDB_CRIT_DONE), 0);
  Settle();
}

bool SearchEnabled() { return WinIsWindowEnabled(WinWindowFromID(hwndDlg, IDB_SEARCH)) != 0; }

// The steps build on one another: the dialog's state after one check is the starting point of the
// next. The last step returns to any date, so that ClassicSizes starts without a date criterion.
void ClassicDates() {
  Result("classic layout", classicflg != 0);
  const Names all = {"OLD.DAT", "HOUR.DAT", "DAY.DAT", "WEEK.DAT", "MONTH.DAT", "YEAR.DAT"};
  Expect("any date", "*.DAT", all);
  Click(hwndDlg, IDC_LASTHOUR);
  Expect("last hour", "*.DAT", {"HOUR.DAT"});
  Click(hwndDlg, IDC_LASTDAY);
  Expect("last day", "*.DAT", {"HOUR.DAT", "DAY.DAT"});
  Click(hwndDlg, IDC_LASTWEEK);
  Expect("last week", "*.DAT", {"HOUR.DAT", "DAY.DAT", "WEEK.DAT"});
  Click(hwndDlg, IDC_LASTMONTH);
  Expect("last month", "*.DAT", {"HOUR.DAT", "DAY.DAT", "WEEK.DAT", "MONTH.DAT"});

  // The range dialog: the focus is on the begin day without the pointer's
  // help, the end starts at now, and a typed range selects.
  Click(hwndDlg, IDC_DATERANGE);
  // The range and the presets exclude each other, so the last month clicked just before must be
  // unchecked now.
  Result("date dialog open", hwndDlg2 && WinIsWindowVisible(hwndDlg2) &&
                                 !WinQueryButtonCheckstate(hwndDlg, IDC_LASTMONTH));
  Settle(100);
  Result("date dialog focus", WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(hwndDlg2, IDC_BDAY));
  DATETIME now{};
  DosGetDateTime(&now);
  // Compared as numbers, so a leading zero in the month field makes no difference.
  Result("end is now",
         std::atoi(ItemText(hwndDlg2, IDC_EYEAR).c_str()) == now.year &&
             std::atoi(ItemText(hwndDlg2, IDC_EMONTH).c_str()) == now.month,
         ItemText(hwndDlg2, IDC_EMONTH) + "." + ItemText(hwndDlg2, IDC_EYEAR));
  os2layer::SaveWindowPng(hwndDlg2, DELVIX_SCREENSHOT_DIR "/criteria_date.png");
  TypeRange("01", "01", "2000", "31", "12", "2002");
  // WasInProc2 is expected to be 0 after an accepted range and 1 after a refused one.
  Result("range accepted", WasInProc2 == 0 && !WinIsWindowVisible(hwndDlg2));
  Expect("typed range", "*.DAT", {"OLD.DAT"});
  Click(hwndDlg, IDC_DATERANGE);  // off again: any date
  Click(hwndDlg, IDC_DATERANGE);
  TypeRange("15", "06", "2001", "15", "06", "2001", false);
  // Begin equal to end to the minute: refused, the dialog stays.
  WinSetDlgItemText(hwndDlg2, IDC_EHOUR, "00");
  WinSetDlgItemText(hwndDlg2, IDC_EMIN, "00");
  boxes.clear();
  WinSendMsg(hwndDlg2, WM_COMMAND, MPFROMSHORT(IDB_CRIT_DONE), 0);
  Pump([] { return !boxes.empty(); }, 2000);
  Result("begin equal to end refused",
         WasInProc2 == 1 && boxes.size() == 1 && boxes[0] == GetMsgString(1006));
  // A partial year is completed when the field loses the focus, a letter is
  // refused with text 1007 and the field keeps what it had.
  WinSetActiveWindow(HWND_DESKTOP, hwndDlg2);
  Settle();
  HWND year = WinWindowFromID(hwndDlg2, IDC_BYEAR);
  WinSetFocus(HWND_DESKTOP, year);
  Settle();
  WinSetWindowText(year, "1");
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg2, IDC_BMONTH));
  Settle();
  // Both the field and the stored Byear must hold the completed year: "1" becomes "1981".
  Result("year completed", ItemText(hwndDlg2, IDC_BYEAR) == "1981" && std::string(Byear) == "1981",
         ItemText(hwndDlg2, IDC_BYEAR));
  boxes.clear();
  WinSetFocus(HWND_DESKTOP, year);
  Settle();
  // Here the focus stays in the field: the letter must be refused on the change itself, not on
  // leaving. The box may come later, hence the wait.
  WinSetWindowText(year, "19a1");
  Pump([] { return !boxes.empty(); }, 2000);
  Settle();
  Result("letter refused", ItemText(hwndDlg2, IDC_BYEAR) == "1981" && !boxes.empty(),
         ItemText(hwndDlg2, IDC_BYEAR));
  // An invalid month turns the field red, holds Done and Search and brings
  // the focus back to it.
  WinSetActiveWindow(HWND_DESKTOP, hwndDlg2);
  Settle();
  HWND month = WinWindowFromID(hwndDlg2, IDC_BMONTH);
  WinSetFocus(HWND_DESKTOP, month);
  Settle();
  WinSetWindowText(month, "13");
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg2, IDC_EDAY));
  // A longer wait than usual, since the focus has to travel to the end day and be brought back to
  // the month.
  Settle(400);
  // DateErrors is a set of bits, one of them for the begin month. An error in this dialog also
  // disables the Search button of the other one.
  Result("bad month held",
         (DateErrors & kErrBMonth) && !SearchEnabled() &&
             !WinIsWindowEnabled(WinWindowFromID(hwndDlg2, IDB_CRIT_DONE)),
         std::to_string(DateErrors) + " " + ItemText(hwndDlg2, IDC_BMONTH) + " " + Bmonth);
  Result("focus back on the month", WinQueryFocus(HWND_DESKTOP) == month);
  WinSetWindowText(month, "06");
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg2, IDC_EDAY));
  Settle(100);
  // The whole mask must be 0 again, not just the month's bit; moving the focus away is what has
  // the corrected value checked.
  Result("corrected month frees Search", DateErrors == 0 && SearchEnabled());
  // The begin year still reads 1981 from the checks above, so the whole range is typed anew. With
  // the hours and the end minute set below, both ends are 15.06.2001 12:00.
  TypeRange("15", "06", "2001", "15", "06", "2001", false);
  WinSetDlgItemText(hwndDlg2, IDC_BHOUR, "12");
  WinSetDlgItemText(hwndDlg2, IDC_EHOUR, "12");
  WinSetDlgItemText(hwndDlg2, IDC_EMIN, "00");
  WinSendMsg(hwndDlg2, WM_COMMAND, MPFROMSHORT(IDB_CRIT_DONE), 0);
  Settle();
  Result("range to the minute refused", WasInProc2 == 1);
  // Search with the dialog still open on that range: refused the same way.
  boxes.clear();
  // The steps of Search are written out because a message box is awaited here, not hits. Idle() in
  // the check shows that no search is left running.
  Pump([] { return ClearDone == 1; });
  WinSetDlgItemText(hwndDlg, IDC_FILENAME, "*.DAT");
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_SEARCH), 0);
  Pump(Idle);
  Pump([] { return !boxes.empty(); }, 2000);
  Result("search refuses an unconfirmed range",
         boxes.size() == 1 && boxes[0] == GetMsgString(1006) && Idle());
  // The range is now 12:00 to 12:01, and OLD.DAT, dated 12:00:00, lies on its lower edge.
  WinSetDlgItemText(hwndDlg2, IDC_EMIN, "01");
  WinSendMsg(hwndDlg2, WM_COMMAND, MPFROMSHORT(IDB_CRIT_DONE), 0);
  Settle();
  Expect("range of one minute", "*.DAT", {"OLD.DAT"});
  Click(hwndDlg, IDC_ANYDATE);
  Result("a fixed choice clears the range", !WinQueryButtonCheckstate(hwndDlg, IDC_DATERANGE));
}

// Unlike the date dialog, which holds Search just while a field is wrong, the size dialog holds it
// for as long as it is open.
void ClassicSizes() {
  Click(hwndDlg, IDC_SIZESET);
  Result("size dialog open, Search held",
         hwndDlg3 && WinIsWindowVisible(hwndDlg3) && SizeDialogOpen && !SearchEnabled());
  Settle(100);
  os2layer::SaveWindowPng(hwndDlg3, DELVIX_SCREENSHOT_DIR "/criteria_size.png");
  // "-1" stands for no upper bound, and its unit is disabled because it has no meaning then. The
  // text is searched rather than compared, so padding in the field does not matter.
  Result("no upper bound at first",
         ItemText(hwndDlg3, IDC_MAXSIZE).find("-1") != std::string::npos &&
             !WinIsWindowEnabled(WinWindowFromID(hwndDlg3, IDC_MAXUNIT)));
  struct Range {
    const char *min, *minUnit, *max, *maxUnit;
    // The GB row limits what a unit may be worth: YEAR.DAT has 2,100,000,000 bytes and must reach
    // 2 GB, so a GB counts for at most 1,050,000,000 bytes here, less than 1024 to the third
    // power.
    Names hits;
  } ranges[] = {
      {"500", "B", "1000", "B", {"HOUR.DAT"}},
      {"1", "KB", "10", "KB", {"DAY.DAT"}},
      {"500", "KB", "750", "KB", {"WEEK.DAT"}},
      {"3", "MB", "4", "MB", {"MONTH.DAT"}},
      {"2", "GB", "-1", "GB", {"YEAR.DAT"}},
      {"0",
       "B",
       "1",
       "TB",
       {"OLD.DAT", "HOUR.DAT", "DAY.DAT", "WEEK.DAT", "MONTH.DAT", "YEAR.DAT"}},
      {"600", "B", "600", "B", {"HOUR.DAT"}},  // both bounds inclusive
  };
  for (const Range& r : ranges) {
    // The first pass finds the dialog open from above. Later passes find it closed by Done with
    // the size switch still set, so the switch is cleared before it is set again.
    if (!WinIsWindowVisible(hwndDlg3)) Click(hwndDlg, IDC_SIZECLEAR), Click(hwndDlg, IDC_SIZESET);
    SetSpin(hwndDlg3, IDC_MINSIZE, r.min);
    SetUnit(hwndDlg3, IDC_MINUNIT, r.minUnit);
    SetSpin(hwndDlg3, IDC_MAXSIZE, r.max);
    SetUnit(hwndDlg3, IDC_MAXUNIT, r.maxUnit);
    WinSendMsg(hwndDlg3, WM_COMMAND, MPFROMSHORT(IDB_CRIT_DONE), 0);
    Settle();
    // Goes into the name of the check and does not decide it: if Search was still held, the
    // failure then tells why the hits are wrong.
    bool closed = !WinIsWindowVisible(hwndDlg3) && !SizeDialogOpen && SearchEnabled();
    Expect(std::string("size ") + r.min + " " + r.minUnit + " to " + r.max + " " + r.maxUnit +
               (closed ? "" : " (dialog still open)"),
           "*.DAT", r.hits);
  }
  // The size dialog opens again with the last range; a minimum above the
  // maximum is refused and the dialog stays with Search held.
  Click(hwndDlg, IDC_SIZECLEAR);
  Click(hwndDlg, IDC_SIZESET);
  // The 600 comes from the last row of the table and must survive the clearing of the size switch.
  Result("last range shown", ItemText(hwndDlg3, IDC_MINSIZE).find("600") != std::string::npos,
         ItemText(hwndDlg3, IDC_MINSIZE));
  SetSpin(hwndDlg3, IDC_MINSIZE, "5");
  SetUnit(hwndDlg3, IDC_MINUNIT, "MB");
  SetSpin(hwndDlg3, IDC_MAXSIZE, "1");
  SetUnit(hwndDlg3, IDC_MAXUNIT, "MB");
  boxes.clear();
  WinSendMsg(hwndDlg3, WM_COMMAND, MPFROMSHORT(IDB_CRIT_DONE), 0);
  Pump([] { return !boxes.empty(); }, 2000);
  Result("minimum above maximum refused", WinIsWindowVisible(hwndDlg3) && !SearchEnabled() &&
                                              boxes.size() == 1 && boxes[0] == GetMsgString(1064));
  // Leaving the dialog for the search dialog, by the keyboard as well as
  // by the pointer, checks the range and brings the dialog back.
  WinSetActiveWindow(HWND_DESKTOP, hwndDlg3);
  Settle();
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg3, IDC_MAXSIZE));
  Settle();
  boxes.clear();
  // The fields still hold 5 MB to 1 MB, and no button is pressed: activating the frame and
  // focusing the file name is what must set off the check.
  WinSetActiveWindow(HWND_DESKTOP, hwndFrame);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg, IDC_FILENAME));
  Pump([] { return !boxes.empty(); }, 2000);
  Result("focus leaving an impossible range", boxes.size() == 1 && boxes[0] == GetMsgString(1064) &&
                                                  WinIsWindowVisible(hwndDlg3) && !SearchEnabled());
  // Without an upper bound the minimum of 5 MB is possible, so Done can close the dialog and free
  // Search for the next part.
  SetSpin(hwndDlg3, IDC_MAXSIZE, "-1");
  WinSendMsg(hwndDlg3, WM_COMMAND, MPFROMSHORT(IDB_CRIT_DONE), 0);
  Settle();

  // A date range with a minimum size: since 01.01.2020 and at least 500 bytes.
  Click(hwndDlg, IDC_DATERANGE);
  TypeRange("01", "01", "2020", "31", "12", "2099");
  Click(hwndDlg, IDC_SIZECLEAR);
  Click(hwndDlg, IDC_SIZESET);
  SetSpin(hwndDlg3, IDC_MINSIZE, "500");
  SetUnit(hwndDlg3, IDC_MINUNIT, "B");
  SetSpin(hwndDlg3, IDC_MAXSIZE, "-1");
  WinSendMsg(hwndDlg3, WM_COMMAND, MPFROMSHORT(IDB_CRIT_DONE), 0);
  Settle();
  // OLD.DAT fails on both counts, with its date in 2001 and its single byte.
  Expect("since 2020 and 500 B", "*.DAT",
         {"HOUR.DAT", "DAY.DAT", "WEEK.DAT", "MONTH.DAT", "YEAR.DAT"});
  // Both criteria are taken off so that the attribute searches depend on the attributes alone.
  Click(hwndDlg, IDC_ANYDATE);
  Click(hwndDlg, IDC_SIZECLEAR);
}

// Every combination of the four tri-states over files with one or two
// attributes each.
void Attributes(bool all) {
  struct File {
    const char* name;
    ULONG attrs;
  } files[] = {{"N.ATR", 0},
               {"R.ATR", FILE_READONLY},
               {"H.ATR", FILE_HIDDEN},
               {"S.ATR", FILE_SYSTEM},
               {"A.ATR", FILE_ARCHIVED},
               {"RH.ATR", FILE_READONLY | FILE_HIDDEN},
               {"SA.ATR", FILE_SYSTEM | FILE_ARCHIVED}};
  const ULONG ids[] = {IDB_READONLY, IDB_HIDDEN, IDB_SYSTEM, IDB_ARCHIVE};
  const ULONG bits[] = {FILE_READONLY, FILE_HIDDEN, FILE_SYSTEM, FILE_ARCHIVED};
  int wrong = 0, tried = 0;
  std::string first;
  // Four buttons with three states give 81 combinations. In steps of 13 the sample is 0, 13, 26,
  // 39, 52, 65 and 78: seven searches.
  for (int combo = 0; combo < 81; combo += all ? 1 : 13) {
    int tri[4];
    // The combination is read as a number in base 3, read-only being the lowest digit. 5 gives 2,
    // 1, 0, 0: read-only "-", hidden "+", the others blank. That selects H.ATR but not RH.ATR.
    for (int i = 0, c = combo; i < 4; ++i, c /= 3) tri[i] = c % 3;
    for (int i = 0; i < 4; ++i) {
      // A command moves a button on to its next state, so it is repeated until the wanted sign
      // shows.
      while (ItemText(hwndDlg, ids[i]) != (tri[i] == 0 ? "" : tri[i] == 1 ? "+" : "-"))
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(ids[i]), 0);
    }
    Names expected;
    for (const File& f : files) {
      // The expectation is worked out from the table, apart from the program: "+" demands the bit,
      // "-" forbids it, blank ignores it. Combination 0 therefore expects the seven files.
      bool pass = true;
      for (int i = 0; i < 4; ++i) {
        if (tri[i] == 1 && !(f.attrs & bits[i])) pass = false;
        if (tri[i] == 2 && (f.attrs & bits[i])) pass = false;
      }
      if (pass) expected.insert(f.name);
    }
    Names got = Search("*.ATR");
    ++tried;
    if (got != expected) {
      // Keeps the details of the first mismatch; later ones are just counted.
      if (!wrong++)
        first = std::to_string(combo) + ": got " + Show(got) + "expected " + Show(expected);
    }
  }
  // Back to blank, or the searches for *.DAT that follow would be filtered by attributes too.
  for (ULONG id : ids)
    while (!ItemText(hwndDlg, id).empty()) WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(id), 0);
  Result("attribute combinations (" + std::to_string(tried) + ")", wrong == 0, first);
}

// C: alone, not the host's disks that a first run chooses.
void OnlyDriveC() {
  // The drive buttons have consecutive ids from A on, so + 2 below is C. Script and OtherLayout
  // call this again after switching the layout and before searching.
  if (hwndDlg4) (void)WinCheckButton(hwndDlg4, IDC_GRP_LOCAL, 0);
  for (ULONG i = 0; i < 26; ++i) (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + i, 0);
  (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + 2, 1);
}

// Expects the classic layout on entry and ends in the other one, where Script runs the attribute
// sample.
void OtherLayout() {
  // The size dialog left open: switching the layout takes it away with
  // the hold on Search.
  Click(hwndDlg, IDC_SIZESET);
  Click(hwndDlg, IDC_LASTHOUR);  // a preset the other layout must not apply
  // The same command switches in both directions, so what it does depends on the layout shown.
  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_CLASSIC), 0);
  Settle(100);
  OnlyDriveC();
  Result("other layout, Search free", classicflg == 0 && SearchEnabled() && !SizeDialogOpen);
  const Names all = {"OLD.DAT", "HOUR.DAT", "DAY.DAT", "WEEK.DAT", "MONTH.DAT", "YEAR.DAT"};
  Expect("panel: nothing checked", "*.DAT", all);
  Result("panel fields held", !WinIsWindowEnabled(WinWindowFromID(hwndDlg5, IDC_BDAY)) &&
                                  !WinIsWindowEnabled(WinWindowFromID(hwndDlg5, IDC_MINSIZE)));
  Click(hwndDlg5, IDC_PANEL_DATE);
  Settle(50);
  Result("panel date focus",
         WinIsWindowEnabled(WinWindowFromID(hwndDlg5, IDC_BDAY)) &&
             WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(hwndDlg5, IDC_BDAY));
  // Files since the day: from its 00:00, until now; the preset of the
  // classic layout does not count here.
  struct Since {
    // 15.06.2001 includes OLD.DAT, whose time is 12:00, because the day counts from 00:00; a day
    // later it drops out. A day in the future must select nothing.
    const char *day, *month, *year;
    Names hits;
  } since[] = {
      {"15", "06", "2001", all},
      {"16", "06", "2001", {"HOUR.DAT", "DAY.DAT", "WEEK.DAT", "MONTH.DAT", "YEAR.DAT"}},
      {"1", "1", "2099", {}},
  };
  for (const Since& s : since) {
    WinSetDlgItemText(hwndDlg5, IDC_BDAY, s.day);
    WinSetDlgItemText(hwndDlg5, IDC_BMONTH, s.month);
    WinSetDlgItemText(hwndDlg5, IDC_BYEAR, s.year);
    Expect(std::string("since ") + s.day + "." + s.month + "." + s.year, "*.DAT", s.hits);
  }
  // Surplus digits are cut off at the end: "20201" leaves 2020 and "123" leaves 12.
  WinSetDlgItemText(hwndDlg5, IDC_BYEAR, "20201");
  WinSetDlgItemText(hwndDlg5, IDC_BDAY, "123");
  Result("panel date limits",
         ItemText(hwndDlg5, IDC_BYEAR) == "2020" && ItemText(hwndDlg5, IDC_BDAY) == "12",
         ItemText(hwndDlg5, IDC_BYEAR) + " " + ItemText(hwndDlg5, IDC_BDAY));
  WinSetDlgItemText(hwndDlg5, IDC_BYEAR, "2099");
  WinSetDlgItemText(hwndDlg5, IDC_BDAY, "01");
  Result("panel date completed", ItemText(hwndDlg5, IDC_BDAY) == "01" &&
                                     std::string(Bhour) == "00" && std::string(Bmin) == "00");
  // An invalid panel date does not start and does not hold Search.
  WinSetDlgItemText(hwndDlg5, IDC_BDAY, "31");
  WinSetDlgItemText(hwndDlg5, IDC_BMONTH, "02");
  WinSetDlgItemText(hwndDlg5, IDC_BYEAR, "2001");
  // The last search, since 2099, left no hits. Had a search run with the invalid date ignored,
  // files would appear and the comparison below would fail.
  Names before = Hits();
  Pump([] { return ClearDone == 1; });
  WinSetDlgItemText(hwndDlg, IDC_FILENAME, "*.DAT");
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_SEARCH), 0);
  Pump(Idle);
  Result("invalid panel date refused", DateErrors != 0 && SearchEnabled() && Hits() == before);
  // Makes the date valid again (15.02.2001) before the date switch is turned off.
  WinSetDlgItemText(hwndDlg5, IDC_BDAY, "15");
  Click(hwndDlg5, IDC_PANEL_DATE);
  Click(hwndDlg5, IDC_PANEL_SIZE);
  Result("panel size enabled", WinIsWindowEnabled(WinWindowFromID(hwndDlg5, IDC_MINSIZE)) != 0);
  struct Minimum {
    const char *value, *unit;
    Names hits;
  } minimums[] = {
      {"500", "B", {"HOUR.DAT", "DAY.DAT", "WEEK.DAT", "MONTH.DAT", "YEAR.DAT"}},
      {"1", "MB", {"MONTH.DAT", "YEAR.DAT"}},
      {"1", "GB", {"YEAR.DAT"}},
  };
  for (const Minimum& m : minimums) {
    SetSpin(hwndDlg5, IDC_MINSIZE, m.value);
    SetUnit(hwndDlg5, IDC_MINUNIT, m.unit);
    Expect(std::string("panel minimum ") + m.value + " " + m.unit, "*.DAT", m.hits);
  }
  // The size switch is still on from above, so both criteria act together from here.
  Click(hwndDlg5, IDC_PANEL_DATE);
  WinSetDlgItemText(hwndDlg5, IDC_BDAY, "01");
  WinSetDlgItemText(hwndDlg5, IDC_BMONTH, "01");
  WinSetDlgItemText(hwndDlg5, IDC_BYEAR, "2020");
  SetSpin(hwndDlg5, IDC_MINSIZE, "500");
  SetUnit(hwndDlg5, IDC_MINUNIT, "B");
  Expect("panel: since 2020 and 500 B", "*.DAT",
         {"HOUR.DAT", "DAY.DAT", "WEEK.DAT", "MONTH.DAT", "YEAR.DAT"});
  Result("Search never held", SearchEnabled());
  // Repaints the whole frame and allows time for it, so that the picture shows the panel's current
  // state.
  WinInvalidateRect(hwndFrame, nullptr, TRUE);
  Settle(300);
  os2layer::SaveWindowPng(hwndFrame, DELVIX_SCREENSHOT_DIR "/criteria_panel.png");
  Click(hwndDlg5, IDC_PANEL_DATE);
  Click(hwndDlg5, IDC_PANEL_SIZE);
  // Back in the classic layout the size switch says what the dialog that
  // went no longer holds.
  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_CLASSIC), 0);
  Settle(50);
  // The size switch was set when the classic layout was left at the start of this function. It
  // must not come back set, since its dialog has gone.
  Result("size switch clear after the layouts",
         classicflg && !WinQueryButtonCheckstate(hwndDlg, IDC_SIZESET) &&
             WinQueryButtonCheckstate(hwndDlg, IDC_SIZECLEAR));
  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_CLASSIC), 0);
  Settle(50);
  OnlyDriveC();
}

void Script() {
  // The result menu's folder item opens its default view by itself.
  MENUITEM folder{};
  // The TRUE has the item looked for in submenus too.
  WinSendMsg(hwndResultPopup, MM_QUERYITEM, MPFROM2SHORT(IDM_R_FOLDER, TRUE), MPFROMP(&folder));
  Result("folder item a conditional cascade",
         folder.hwndSubMenu &&
             (WinQueryWindowULong(folder.hwndSubMenu, QWL_STYLE) & MS_CONDITIONALCASCADE) &&
             LONGFROMMR(WinSendMsg(folder.hwndSubMenu, MM_QUERYDEFAULTITEMID, 0, 0)) ==
                 IDM_R_FOLDER_ICON);
  OnlyDriveC();
  // Sent just when the other layout is shown, as the command would otherwise switch away from the
  // classic one.
  if (!classicflg) WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_CLASSIC), 0);
  Settle(100);
  OnlyDriveC();
  ClassicDates();
  ClassicSizes();
  Attributes(true);
  OtherLayout();
  Attributes(false);
}

class CriteriaRunTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    ReleaseQueue();
    UseSystem("C={root}/c,boot;F={dist}");
    PlaceProgramDirectory();
    setenv("LANG", "en_US.UTF-8", 1);
    // Read once, so the ages of the files are measured from the same moment.
    time_t now = std::time(nullptr);
    for (const Dated& d : kDated) {
      std::string rel = std::string("c/DATA/") + d.name;
      // A sparse file has its full size without taking up the space, which makes the 2.1 GB of
      // YEAR.DAT affordable.
      MakeSparseFile(rel, d.size);
      if (d.age == 0) {
        SetLocalMtime(rel, 2001, 6, 15, 12, 0, 0);
        continue;
      }
      time_t at = now - d.age;
      std::tm t{};
      localtime_r(&at, &t);
      SetLocalMtime(rel, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    }
    struct Attr {
      const char* name;
      // The same bits as in the table of Attributes: 0x3 is read-only and hidden, 0x24 system and
      // archived. The two tables must be changed together.
      const char* dosattrib;
    } attrs[] = {{"N.ATR", "0x0"},  {"R.ATR", "0x1"},  {"H.ATR", "0x2"},  {"S.ATR", "0x4"},
                 {"A.ATR", "0x20"}, {"RH.ATR", "0x3"}, {"SA.ATR", "0x24"}};
    for (const Attr& a : attrs) {
      std::string rel = std::string("c/ATTR/") + a.name;
      MakeFile(rel, "x");
      SetXattr(rel, "DOSATTRIB", std::string(a.dosattrib) + std::string(1, '\0'));
      // Read-only is the owner's write bit.
      if (std::string(a.dosattrib) == "0x1" || std::string(a.dosattrib) == "0x3")
        SetModeBits(rel, 0444);
    }
    results.clear();
    // The script is only installed here; it runs when the test body calls RunDelvix.
    InstallProgramScript(Script);
    fs::create_directories(DELVIX_SCREENSHOT_DIR);
  }
  void TearDown() override {
    RemoveProgramScript();
    DelvixFixture::TearDown();
  }
};

TEST_F(CriteriaRunTest, EveryCriterionSelectsItsFilesInBothLayouts) {
  ASSERT_EQ(RunDelvix(), 0);
  for (const std::string& r : results) EXPECT_EQ(r.find("FAILED"), std::string::npos) << r;
  // Guards against a script that ends early: checks that were not reached leave no entry and would
  // otherwise go unnoticed.
  EXPECT_GE(results.size(), 40u);
  for (const char* picture : {"criteria_date.png", "criteria_size.png", "criteria_panel.png"})
    EXPECT_TRUE(fs::exists(std::string(DELVIX_SCREENSHOT_DIR "/") + picture)) << picture;
}

}  // namespace
