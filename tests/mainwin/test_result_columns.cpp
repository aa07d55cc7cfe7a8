// The result list inside the whole program started offscreen: sorting by
// each column both ways, the selection carried into a new order (an
// archive member's row too), the buttons following the selection,
// type-ahead, select all, the result menu, column drags and hiding kept in
// the settings file, and the layout over a larger frame, with a picture of
// the list sorted by size.
#include <os2layer.h>
#include <os2pm.h>
#include <utime.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "delvix_fixture.h"
#include "lang/lang_ids.h"
#include "lang/layout/search_ids.h"
#include "mainwin/mainwin.h"
#include "mainwin/search_run.h"
#include "results/results.h"
#include "search/messages.h"
#include "settings/lang_state.h"
#include "settings/settings_file.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> results;
std::string screenshot;
LONG savedColPos[3];

void Result(const std::string& what, bool ok, const std::string& detail = "") {
  results.push_back(ok ? what : what + " FAILED: " + detail);
}

bool Pump(const std::function<bool()>& pred, ULONG limitMs = 10000) {
  return PumpProgram(pred, limitMs);
}
void Settle() {
  Pump([] { return false; }, 100);
}

HWND List() { return BankList(hwndDlg, Bank, kBankVisible); }
LONG Count() {
  return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(List(), LM_QUERYITEMCOUNT, 0, 0)));
}

// The file names of the display lines, in the order shown.
std::string Shown() {
  std::string names;
  for (LONG i = 0; i < Count(); ++i) {
    CHAR path[CCHMAXPATH], extracted[CCHMAXPATH];
    if (GetRecordPathInfo(path, extracted, i) != 0) return "unresolved";
    names += std::string(i ? " " : "") + (std::strrchr(path, '\\') + 1);
  }
  return names;
}

LONG LineOf(const char* name) {
  for (LONG i = 0; i < Count(); ++i) {
    CHAR path[CCHMAXPATH], extracted[CCHMAXPATH];
    if (GetRecordPathInfo(path, extracted, i) == 0 &&
        std::strcmp(std::strrchr(path, '\\') + 1, name) == 0)
      return i;
  }
  return -1;
}

std::vector<LONG> Selected() {
  std::vector<LONG> lines;
  SHORT at = LIT_FIRST;
  for (;;) {
    at =
        static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(List(), LM_QUERYSELECTION, MPFROMSHORT(at), 0)));
    if (at < 0) return lines;
    lines.push_back(at);
  }
}

void Select(std::vector<LONG> lines) {
  WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMLONG(FALSE));
  for (LONG l : lines) WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(l), MPFROMLONG(TRUE));
}

void Sort(ULONG button) { WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(button), 0); }

void Key(USHORT fs, USHORT ch, USHORT vk = 0) {
  WinSendMsg(List(), WM_CHAR, MPFROMSH2CH(fs, 1, 0), MPFROM2SHORT(ch, vk));
}

LONG Cursor() {
  return static_cast<SHORT>(
      SHORT1FROMMR(WinSendMsg(List(), LM_QUERYSELECTION, MPFROMSHORT(LIT_CURSOR), 0)));
}

bool Black(ULONG id) {
  LONG rgb = -1;
  ULONG found = 0;
  WinQueryPresParam(WinWindowFromID(hwndDlg, id), PP_FOREGROUNDCOLOR, 0, &found, sizeof rgb, &rgb,
                    0);
  return rgb == 0;
}

void Script() {
  // Only C: is searched: the local disks that a first run chooses go.
  (void)WinCheckButton(hwndDlg4, IDC_GRP_LOCAL, 0);
  for (ULONG i = 0; i < 26; ++i) (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + i, 0);
  (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + 2, 1);
  WinSetDlgItemText(hwndDlg, IDC_FILENAME, "*.dat");
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_SEARCH), 0);
  Result("search", Pump([] { return !SearchIsRunning(hwndDlg); }) && Count() == 4,
         std::to_string(Count()));
  Result("arrival order after a search",
         GetActiveSortButton() == kSortButtonNone && !Black(4102) && !Black(4105));

  // Each column ascending at the first click and descending at the second.
  struct Case {
    ULONG button;
    const char* ascending;
    const char* descending;
  } cases[] = {
      {4102, "ra.dat x.dat rb.dat m.dat", "m.dat rb.dat x.dat ra.dat"},
      {4103, "m.dat rb.dat x.dat ra.dat", "ra.dat x.dat rb.dat m.dat"},
      {4104, "ra.dat rb.dat x.dat m.dat", "m.dat x.dat rb.dat ra.dat"},
      {4105, "m.dat ra.dat rb.dat x.dat", "x.dat rb.dat ra.dat m.dat"},
  };
  for (const Case& c : cases) {
    Sort(c.button);
    std::string up = Shown();
    bool upState = GetActiveSortButton() == c.button && Black(c.button) &&
                   ButtonShowsUpArrow(hwndDlg, c.button);
    Sort(c.button);
    std::string down = Shown();
    bool downState = GetActiveSortButton() == c.button && !ButtonShowsUpArrow(hwndDlg, c.button);
    std::string id = std::to_string(c.button);
    Result("sort " + id + " ascending", up == c.ascending && upState, up);
    Result("sort " + id + " descending", down == c.descending && downState, down);
    // An inactive button keeps its arrow: back to ascending for the next.
    Sort(c.button);
  }

  // The selected row goes with the new order.
  Sort(4104);  // size, ascending
  Select({LineOf("x.dat")});
  Sort(4102);  // date, ascending
  Result("selection carried over",
         Selected() == std::vector<LONG>{LineOf("x.dat")} && LineOf("x.dat") == 1);
  // An archive member: its name key is its whole line, which the row's path
  // does not rebuild.
  HitRecord member{};
  member.cbFile = 77;
  member.fdateLastWrite.year = 20;
  member.fdateLastWrite.month = 1;
  member.fdateLastWrite.day = 2;
  std::strcpy(member.achName, "C:\\A.ZIP\\sub\\f.txt\tz ");
  FillListBoxes(&member, "C:\\A.ZIP\\sub\\f.txt\tz ", hwndDlg, 0, 10, SortColumn,
                SortAscending[SortColumn]);
  Select({LineOf("f.txt")});
  Sort(4105);  // name
  Result("archive member carried over",
         Selected() == std::vector<LONG>{LineOf("f.txt")} && LineOf("f.txt") == 0,
         std::to_string(LineOf("f.txt")));

  // Two selected rows hold the buttons; one frees them.
  Select({0, 1});
  WinSendMsg(List(), WM_BUTTON1UP, MPFROM2SHORT(5, 5), 0);
  bool held = !WinIsWindowEnabled(WinWindowFromID(hwndDlg, 4102)) &&
              !WinIsWindowEnabled(WinWindowFromID(hwndDlg, 4105));
  Select({1});
  WinSendMsg(List(), WM_BUTTON1UP, MPFROM2SHORT(5, 5), 0);
  Result("buttons follow the selection",
         held && WinIsWindowEnabled(WinWindowFromID(hwndDlg, 4102)));

  // Type-ahead by name: "r" twice finds the first and then the second r.
  Select({});
  Key(KC_CHAR, 'r');
  LONG first = Cursor();
  Key(KC_CHAR, 'r');
  LONG second = Cursor();
  Result("type-ahead",
         first == LineOf("ra.dat") && second == LineOf("rb.dat") && Selected().empty(),
         std::to_string(first) + " " + std::to_string(second));

  Key(KC_CHAR | KC_CTRL, '/');
  size_t all = Selected().size();
  bool allHeld = !WinIsWindowEnabled(WinWindowFromID(hwndDlg, 4104));
  Key(KC_CHAR | KC_CTRL, '\\');
  Result("Ctrl+/ and Ctrl+\\",
         all == 5 && allHeld && Selected().empty() &&
             WinIsWindowEnabled(WinWindowFromID(hwndDlg, 4104)),
         std::to_string(all));

  // Left and Right scroll the path column; Ctrl+Left goes back to its start.
  Key(KC_VIRTUALKEY, 0, VK_RIGHT);
  Key(KC_VIRTUALKEY, 0, VK_RIGHT);
  LONG scrolled = PathScroll;
  Key(KC_VIRTUALKEY, 0, VK_LEFT);
  LONG back = PathScroll;
  Key(KC_VIRTUALKEY | KC_CTRL, 0, VK_LEFT);
  Result("path column scroll", scrolled == 2 && back == 1 && PathScroll == 0);

  // The second button on a row selects it alone and opens the result menu;
  // commands not built are disabled; copying the path, the actions on the
  // rows, opening and editing are not.
  Select({0, 2});
  RECTL r{};
  WinQueryWindowRect(List(), &r);
  LONG y = r.yTop - 1 - ResultRowHeight - ResultRowHeight / 2;  // in line 1
  WinSendMsg(List(), WM_BUTTON2DOWN, MPFROM2SHORT(20, y), 0);
  Result(
      "result menu on a row",
      Selected() == std::vector<LONG>{1} && WinIsMenuItemEnabled(hwndResultPopup, 93) &&
          WinIsMenuItemEnabled(hwndResultPopup, 80) && WinIsMenuItemEnabled(hwndResultPopup, 81) &&
          WinIsMenuItemEnabled(hwndResultPopup, 87) && WinIsMenuItemEnabled(hwndResultPopup, 83) &&
          WinIsMenuItemEnabled(hwndResultPopup, 84) && WinIsMenuItemEnabled(hwndResultPopup, 85) &&
          WinIsMenuItemEnabled(hwndResultPopup, 86));

  // Dragging the time/size border 30 pixels right: the time column widens,
  // the size column keeps its width.
  LONG before[4] = {cols[0], cols[1], cols[2], cols[3]};
  DragSeparator(2, cols[2] + 30);
  Result("drag widens the time column", cols[1] == before[1] && cols[2] == before[2] + 30 &&
                                            cols[3] == before[3] + 30 && ColPos[1] == cols[2] &&
                                            ColPos[2] == cols[3]);
  DragSeparator(2, 0);
  Result("a drag stops at the previous separator", cols[2] == cols[1]);
  DragSeparator(2, before[2]);
  DragSeparator(3, cols[0] + 100);
  Result("the name column keeps ten characters", cols[0] - cols[3] >= 10 * cxChar,
         std::to_string(cols[0] - cols[3]));
  DragSeparator(3, before[3]);
  // Ten characters of size column show the exact size, fewer the unit.
  bool shortSize = fullsizeflg == 0;
  DragSeparator(3, cols[2] + 10 * cxChar);
  bool exactSize = fullsizeflg == 1;
  DragSeparator(3, before[3]);
  Result("exact size from ten characters", shortSize && exactSize && fullsizeflg == 0);

  // Hiding and showing the size column gives it 8 characters.
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDM_COL_SIZE), 0);
  bool hidden = ColumnActive[2] == 0 && ColPos[2] == ColPos[1] &&
                !WinIsWindowVisible(WinWindowFromID(hwndDlg, 4104));
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDM_COL_SIZE), 0);
  Result("size column hidden and shown",
         hidden && ColumnActive[2] != 0 && ColPos[2] - ColPos[1] == static_cast<LONG>(8 * cxChar));
  // The time column stays hidden for the settings file.
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDM_COL_TIME), 0);
  Result("time column hidden", ColumnActive[1] == 0 && cols[2] == cols[1]);
  for (int i = 0; i < 3; ++i) savedColPos[i] = ColPos[i];

  // A larger frame: the dialog fills the client and the list the rest.
  SWP list0{}, search0{};
  WinQueryWindowPos(List(), &list0);
  WinQueryWindowPos(WinWindowFromID(hwndDlg, IDB_SEARCH), &search0);
  WinSetWindowPos(hwndFrame, 0, 0, 0, 1100, 800, SWP_SIZE);
  // The relayout follows the size change through the message queue.
  Pump(
      [&] {
        SWP d{}, l{};
        RECTL c{};
        WinQueryWindowRect(hwndClient, &c);
        WinQueryWindowPos(hwndDlg, &d);
        WinQueryWindowPos(List(), &l);
        return d.cx == c.xRight && d.cy == c.yTop && l.cy > list0.cy && cols[0] == l.cx;
      },
      3000);
  Settle();
  SWP dialog{}, list1{}, search1{};
  RECTL client{};
  WinQueryWindowRect(hwndClient, &client);
  WinQueryWindowPos(hwndDlg, &dialog);
  WinQueryWindowPos(List(), &list1);
  WinQueryWindowPos(WinWindowFromID(hwndDlg, IDB_SEARCH), &search1);
  LONG dx = list1.cx - list0.cx, dy = list1.cy - list0.cy;
  Result("dialog fills the client", dialog.cx == client.xRight && dialog.cy == client.yTop);
  Result("list grows with the frame", dx > 200 && dy > 200 && list1.y == list0.y,
         std::to_string(dx) + " " + std::to_string(dy));
  Result("drive area keeps to the corner",
         search1.x == search0.x + dx && search1.y == search0.y + dy);
  Result("name column takes the width", cols[0] == list1.cx);

  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDM_COL_TIME), 0);  // shown in the picture
  Sort(4104);
  WinInvalidateRect(hwndFrame, nullptr, TRUE);
  Settle();
  os2layer::SaveWindowPng(hwndFrame, screenshot);
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDM_COL_TIME), 0);  // hidden again
  for (int i = 0; i < 3; ++i) savedColPos[i] = ColPos[i];

  // A frame lower than the dialog: the list gives up height, the top of the
  // dialog with the Search button stays in the client.
  WinSetWindowPos(hwndFrame, 0, 0, 0, 900, 420, SWP_SIZE);
  Pump(
      [&] {
        SWP l{};
        WinQueryWindowPos(List(), &l);
        return l.cy < list0.cy;
      },
      3000);
  Settle();
  SWP list2{}, search2{}, dialog2{};
  WinQueryWindowRect(hwndClient, &client);
  WinQueryWindowPos(hwndDlg, &dialog2);
  WinQueryWindowPos(List(), &list2);
  WinQueryWindowPos(WinWindowFromID(hwndDlg, IDB_SEARCH), &search2);
  Result("a low frame shrinks the list",
         list2.cy < list0.cy && list2.cy >= 4 * ResultRowHeight && list2.y == list0.y,
         std::to_string(list2.cy));
  Result("the dialog's top stays in view",
         dialog2.y + dialog2.cy == client.yTop && dialog2.y + search2.y + search2.cy <= client.yTop,
         std::to_string(dialog2.y) + " " + std::to_string(dialog2.cy));
  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_EXIT), 0);
}

class ResultColumnsTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    ReleaseQueue();
    setenv("TZ", "UTC", 1);
    tzset();
    UseSystem("C={root}/c,boot;F={dist}");
    PlaceProgramDirectory();
    setenv("LANG", "en_US.UTF-8", 1);
    struct File {
      const char* name;
      size_t size;
      int y, mo, d, h, mi;
    } files[] = {
        {"rb.dat", 300, 2024, 1, 10, 9, 5},
        {"ra.dat", 5, 2022, 6, 1, 23, 10},
        {"m.dat", 70000, 2025, 3, 3, 0, 30},
        {"x.dat", 1234, 2023, 12, 31, 12, 0},
    };
    for (const File& f : files) {
      std::string rel = std::string("c/") + f.name;
      MakeFile(rel, std::string(f.size, 'x'));
      std::tm t{};
      t.tm_year = f.y - 1900, t.tm_mon = f.mo - 1, t.tm_mday = f.d, t.tm_hour = f.h,
      t.tm_min = f.mi;
      time_t when = timegm(&t);
      utimbuf times{when, when};
      utime(Host(rel).c_str(), &times);
    }
    results.clear();
    StartScript(Script);
    fs::create_directories(DELVIX_SCREENSHOT_DIR);
    screenshot = DELVIX_SCREENSHOT_DIR "/results_by_size.png";
  }
  void TearDown() override {
    StopScript();
    DelvixFixture::TearDown();
  }
};

TEST_F(ResultColumnsTest, SortsCarriesSelectionKeysMenuColumnsAndLayout) {
  ASSERT_EQ(RunDelvix(), 0);
  for (const std::string& r : results) EXPECT_EQ(r.find("FAILED"), std::string::npos) << r;
  EXPECT_EQ(results.size(), 29u);
  EXPECT_TRUE(fs::exists(screenshot));
  // The column layout came back from the settings file.
  IniFirstPass = 1;
  std::memset(ColumnActive, 0, sizeof ColumnActive);
  std::memset(ColPos, 0, sizeof ColPos);
  Readini(0);
  EXPECT_EQ(ColumnActive[0], 0xFF);
  EXPECT_EQ(ColumnActive[1], 0);
  EXPECT_EQ(ColumnActive[2], 0xFF);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ColPos[i], savedColPos[i]) << i;
}

}  // namespace
