// The search dialog driven end to end with its own messages, inside the
// whole program started offscreen: searches over two drives in two slots,
// the checks that abandon a start, Stop while the threads wait in the hit
// handshake, two searches in a row, hits stored after their senders went
// on, a full list, and a picture of the results. The pattern split is checked on its own first.
#include <os2layer.h>
#include <os2pm.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "delvix_fixture.h"
#include "lang/lang_ids.h"
#include "lang/layout/search_ids.h"
#include "mainwin/hit_backlog.h"
#include "mainwin/mainwin.h"
#include "mainwin/search_run.h"
#include "results/results.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_file.h"
#include "settings/settings_store.h"

extern bool SearchCompleted;

namespace {

namespace fs = std::filesystem;

TEST(SearchPatternSplit, DriveDirectoryAndName) {
  struct Case {
    const char* pattern;
    const char* dir;
    const char* name;
  } cases[] = {
      {"*.*", "", "*"},
      {"*.txt;*.*", "", "*.txt;*.*"},  // only a pattern of exactly "*.*" changes
      {"C:OS2\\*.INI", "OS2", "*.INI"},
      {"C:\\OS2\\BOOK\\*.INI", "OS2\\BOOK", "*.INI"},
      {"\\DATA\\", "DATA", ""},
      {"a.txt", "", "a.txt"},
  };
  for (const Case& c : cases) {
    CHAR dir[kSearchDirSize], name[kSearchPatternSize];
    SplitSearchPattern(c.pattern, dir, sizeof dir, name, sizeof name);
    EXPECT_STREQ(dir, c.dir) << c.pattern;
    EXPECT_STREQ(name, c.name) << c.pattern;
  }
}

TEST(SearchClock, ElapsedTimeOverMidnight) {
  DATETIME start{}, end{};
  start.hours = 23, start.minutes = 59, start.seconds = 58, start.hundredths = 50;
  end.hours = 0, end.minutes = 0, end.seconds = 1, end.hundredths = 70;
  EXPECT_EQ(ElapsedTenths(start, end), 32);  // 3.2 s
  EXPECT_EQ(ElapsedTenths(end, end), 0);
}

POINTL leftAt{};                   // where the frame was when the program closed
std::vector<std::string> results;  // "what" or "what FAILED: detail"
std::vector<std::string> boxes;    // texts of the boxes closed by TID_BOXES
std::string screenshot;

void Result(const std::string& what, bool ok, const std::string& detail = "") {
  results.push_back(ok ? what : what + " FAILED: " + detail);
}

std::string ItemText(HWND dlg, ULONG id) {
  CHAR text[300] = "";
  WinQueryDlgItemText(dlg, id, sizeof text, text);
  return text;
}

bool Idle() { return !SearchIsRunning(hwndDlg); }

std::vector<std::string> Rows() {
  std::vector<std::string> rows;
  HWND store = BankList(hwndDlg, Bank, kBankRowStore);
  LONG n = SHORT1FROMMR(WinSendMsg(store, LM_QUERYITEMCOUNT, 0, 0));
  for (LONG i = 0; i < n; ++i) {
    CHAR text[kRowTextSize] = "";
    WinSendMsg(store, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
    rows.push_back(text);
  }
  return rows;
}

int RowsWith(const std::string& part) {
  int n = 0;
  for (const std::string& r : Rows()) n += r.find(part) != std::string::npos;
  return n;
}

// Types a pattern, presses Search and waits for the completion.
bool Search(const char* pattern) {
  WinSetDlgItemText(hwndDlg, IDC_FILENAME, pattern);
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_SEARCH), 0);
  return PumpProgram(Idle);
}

std::atomic<bool> workerAnswered{false};

// A worker's question: it waits for the answer on TrigErr.
void AskingWorker(void*) {
  WinPostMsg(hwndDlg, UM_ERRORTEXT, 0, MPFROMP("worker question"));
  workerAnswered = DosWaitEventSem(TrigErr, 5000) == NO_ERROR;
  ULONG posts = 0;
  DosResetEventSem(TrigErr, &posts);
}

void Script() {
  const std::string idle = GetMsgString(1028);
  _beginthread(AskingWorker, nullptr, 65536, nullptr);
  PumpProgram([] { return workerAnswered.load(); }, 5000);
  Result("worker answered with OK",
         workerAnswered && CancelFlag == 0 && !boxes.empty() && boxes[0] == "worker question");
  // A lone "%" typed into the name box switches to the environment-name box
  // with the cursor after it; removing the "%" there switches back.
  HWND nameBox = WinWindowFromID(hwndDlg, IDC_FILENAME);
  HWND envBox = WinWindowFromID(hwndDlg, IDC_ENVNAME);
  WinSetWindowText(nameBox, "%");
  WinSendMsg(WinWindowFromID(nameBox, CBID_EDIT), WM_CHAR, MPFROMSH2CH(KC_CHAR | KC_KEYUP, 1, 0),
             MPFROM2SHORT('%', 0));
  PumpProgram([&] { return WinIsWindowVisible(envBox) != 0; }, 2000);
  PumpProgram([] { return false; }, 50);  // the cursor placement follows
  Result("% switches to box 529", WinIsWindowVisible(envBox) && !WinIsWindowVisible(nameBox) &&
                                      ItemText(hwndDlg, IDC_ENVNAME) == "%");
  WinSetWindowText(envBox, "PATH");
  WinSendMsg(WinWindowFromID(envBox, CBID_EDIT), WM_CHAR, MPFROMSH2CH(KC_CHAR | KC_KEYUP, 1, 0),
             MPFROM2SHORT('H', 0));
  PumpProgram([&] { return !WinIsWindowVisible(envBox); }, 2000);
  Result("and back to box 500", WinIsWindowVisible(nameBox) && !WinIsWindowVisible(envBox) &&
                                    ItemText(hwndDlg, IDC_ENVNAME).empty());

  // The attribute buttons cycle "", "+", "-"; the EA button also swaps the
  // text box for the name list, read from its file the first time.
  std::vector<std::string> captions;
  for (int i = 0; i < 3; ++i) {
    WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_HIDDEN), 0);
    captions.push_back(ItemText(hwndDlg, IDB_HIDDEN));
  }
  Result("tri-state cycle", captions == std::vector<std::string>{"+", "-", ""});
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_EA), 0);
  HWND eaList = WinWindowFromID(hwndDlg, IDC_EANAME);
  SHORT found = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
      eaList, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPFROMP(".LONGNAME"))));
  // The shipped list, under the EA label of the language.
  Result("EA list shown and read",
         WinIsWindowVisible(eaList) &&
             !WinIsWindowVisible(WinWindowFromID(hwndDlg, IDC_FILETEXT)) && found >= 0 &&
             ItemText(hwndDlg, IDT_FILETEXT) == GetMsgString(1129),
         ItemText(hwndDlg, IDT_FILETEXT));
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_EA), 0);
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_EA), 0);
  Result("text box back", !WinIsWindowVisible(eaList) &&
                              WinIsWindowVisible(WinWindowFromID(hwndDlg, IDC_FILETEXT)) &&
                              ItemText(hwndDlg, IDB_EA).empty());

  // Two drives, each in a slot of its own, chosen by hand: first the local
  // disks that a first run chooses go.
  (void)WinCheckButton(hwndDlg4, IDC_GRP_LOCAL, 0);
  for (ULONG i = 0; i < 26; ++i) (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + i, 0);
  DriveMap[kDriveMapSpread] = 1;
  DriveMap[kDriveMapRebuild] = 0;
  DriveMap[2] = 1;
  DriveMap[3] = 2;
  PumpProgram([] { return WinIsWindowEnabled(WinWindowFromID(hwndDlg, IDB_DRIVE_A + 3)); }, 3000);
  (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + 2, 1);
  (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + 3, 1);

  bool done = Search("*.txt");
  Result("two slots complete", done);
  Result("button idle", ItemText(hwndDlg, IDB_SEARCH) == idle, ItemText(hwndDlg, IDB_SEARCH));
  // C:\DELVIX\DvxfndEA.txt is one of them.
  Result("hits of C:", RowsWith("\tC:\\") == 4, std::to_string(RowsWith("\tC:\\")));
  Result("hits of D:", RowsWith("\tD:\\") == 2, std::to_string(RowsWith("\tD:\\")));
  Result("count shown", ItemText(hwndDlg, IDT_COUNT) == "6", ItemText(hwndDlg, IDT_COUNT));
  Result("time shown", !ItemText(hwndDlg, IDT_TIME).empty());
  Result("hidden file marked", RowsWith("HIDDEN.TXT\th ") == 1);

  // Right after a completion the old bank may still be emptying: the start
  // waits in box 1071, which closes by itself, and then searches.
  bool waited = ClearDone == 0;
  done = Search("*.*");
  Result("second search after the clearing wait", done && waited);
  Result("*.* finds names without a dot", RowsWith("\\NOEXT") == 1, std::to_string(Rows().size()));
  WinInvalidateRect(hwndFrame, nullptr, TRUE);
  PumpProgram([] { return false; }, 300);  // let the list paint its rows
  os2layer::SaveWindowPng(hwndFrame, screenshot);

  // An empty name field starts nothing.
  PumpProgram([] { return ClearDone == 1; });
  int before = static_cast<int>(Rows().size());
  WinSetDlgItemText(hwndDlg, IDC_FILENAME, "");
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_SEARCH), 0);
  Result("empty name: still idle", Idle() && static_cast<int>(Rows().size()) == before);

  // Drive and directory in the pattern: C: alone, from \OS2.
  (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + 3, 1);
  done = Search("C:OS2\\*.INI");
  Result("drive and directory", done && Rows().size() == 1 && RowsWith("C:\\OS2\\A.INI") == 1,
         std::to_string(Rows().size()));
  Result("only the named drive", !WinQueryButtonCheckstate(hwndDlg, IDB_DRIVE_A + 3));

  // An environment path list: the first directory with all four slots, the
  // other two with slot 0 alone, one completion; "." entries are skipped.
  PumpProgram([] { return ClearDone == 1; });
  done = Search("%DVXPATHS%\\*.exe");
  Result("path list",
         done && Rows().size() == 3 && RowsWith("C:\\P1\\a.exe") == 1 &&
             RowsWith("C:\\P2\\b.exe") == 1 && RowsWith("D:\\P3\\c.exe") == 1,
         std::to_string(Rows().size()));

  // Stop at once: the threads wait in the handshake for the first hits.
  (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + 2, 1);
  (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + 3, 1);
  PumpProgram([] { return ClearDone == 1; });
  WinSetDlgItemText(hwndDlg, IDC_FILENAME, "*");
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_SEARCH), 0);
  bool running = SearchIsRunning(hwndDlg);
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_SEARCH), 0);
  done = PumpProgram(Idle, 3000);  // a safety net: the forced end comes 500 ms after Stop
  Result("stop completes", running && done && CancelFlag == 1);
  Result("stopped early", Rows().size() < 200, std::to_string(Rows().size()));

  // Hits that come while other messages wait are stored later, oldest
  // first; any other message to the dialog finds them stored, and without
  // one the dialog comes back to them by itself.
  PumpProgram([] { return ClearDone == 1; });
  SearchCompleted = false;  // as while a search runs
  CancelFlag = 0;
  ULONG posts = 0;
  DosResetEventSem(TrigG, &posts);  // what the stopped senders left
  HitRecord hits[3] = {};
  const char* lines[3] = {"C:\\LATER1.TXT", "C:\\LATER2.TXT", "C:\\LATER3.TXT"};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(hits[i].achName, sizeof hits[i].achName, "LATER%d.TXT", i + 1);
    hits[i].cbFile = 10 + i;
    WinPostMsg(hwndDlg, UM_RESULTLINE, MPFROMP(&hits[i]), MPFROMP(lines[i]));
  }
  // A batch behind them: its hits keep their place and their order.
  static ResultBatch batch;
  batch.count = 2;
  for (ULONG i = 0; i < batch.count; ++i) {
    std::snprintf(batch.records[i].achName, sizeof batch.records[i].achName, "LATER%lu.TXT",
                  static_cast<unsigned long>(i + 4));
    std::snprintf(batch.lines[i], sizeof batch.lines[i], "C:\\%s", batch.records[i].achName);
  }
  WinPostMsg(hwndDlg, UM_RESULTBATCH, MPFROMP(&batch), 0);
  WinPostMsg(hwndClient, WM_NULL, 0, 0);  // something else waits behind them
  size_t already = Rows().size();
  QMSG q;
  if (WinPeekMsg(hab, &q, hwndDlg, UM_RESULTLINE, UM_RESULTLINE, PM_REMOVE))
    WinDispatchMsg(hab, &q);
  bool taken = !WinPeekMsg(hab, &q, hwndDlg, UM_RESULTLINE, UM_RESULTBATCH, PM_NOREMOVE);
  bool deferred = HitsPending() && Rows().size() < already + 5;
  WinSendMsg(hwndDlg, WM_TIMER, MPFROMSHORT(99), 0);  // a timer the dialog does not know
  std::vector<std::string> rows = Rows();
  bool inOrder = rows.size() == already + 5;
  for (size_t i = 0; inOrder && i < 5; ++i)
    inOrder = rows[already + i].find("LATER" + std::to_string(i + 1)) != std::string::npos;
  Result("waiting hits all taken at once", taken);
  Result("their rows stored later", deferred, std::to_string(rows.size() - already));
  Result("stored before another message, in order", inOrder && !HitsPending());
  WinPostMsg(hwndDlg, UM_RESULTLINE, MPFROMP(&hits[0]), MPFROMP(lines[0]));
  WinPostMsg(hwndClient, WM_NULL, 0, 0);
  if (WinPeekMsg(hab, &q, hwndDlg, UM_RESULTLINE, UM_RESULTLINE, PM_REMOVE))
    WinDispatchMsg(hab, &q);
  bool waiting = HitsPending();
  PumpProgram([] { return !HitsPending(); }, 2000);
  Result("the dialog comes back to a waiting hit", waiting && Rows().size() == already + 6);
  DosResetEventSem(TrigG, &posts);  // the senders released were this script
  Result("one release per message, one for the batch", posts == 5, std::to_string(posts));
  SearchCompleted = true;

  // A full list stops the search with text 1003; later hits are dropped.
  PumpProgram([] { return ClearDone == 1; });
  USHORT saved = usMaxRecs;
  usMaxRecs = 4;
  boxes.clear();
  done = Search("*");
  PumpProgram([] { return boxes.size() > 0; }, 3000);
  usMaxRecs = saved;
  Result("full list stops", done && Rows().size() == 3, std::to_string(Rows().size()));
  Result("full list text", boxes.size() == 1 && boxes[0] == GetMsgString(1003),
         boxes.empty() ? "no box" : boxes[0]);

  // Where the user left the frame is where the next start puts it (the
  // layer keeps a frame on the screen, so the place is where it went).
  WinSetWindowPos(hwndFrame, 0, 37, 41, 0, 0, SWP_MOVE);
  SWP left{};
  WinQueryWindowPos(hwndFrame, &left);
  leftAt = {left.x, left.y};
  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_EXIT), 0);
}

void Tick() {
  // Boxes other than the clearing wait (which closes by itself) are
  // answered here, as a user would.
  if (MyMsgHwnd) {
    std::string text = ItemText(MyMsgHwnd, IDT_MSG_TEXT);
    if (text != GetMsgString(1071)) {
      boxes.push_back(text);
      WinDismissDlg(MyMsgHwnd, MBID_OK);
    }
  }
}

class SearchRunTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    ReleaseQueue();  // the program makes its own
    UseSystem("C={root}/c,boot;D={root}/d;F={dist}");
    PlaceProgramDirectory();
    setenv("LANG", "en_US.UTF-8", 1);
    fs::copy_file(std::string(DELVIX_DIST_DIR) + "/DvxfndEA.txt", Host("c/DELVIX/DvxfndEA.txt"));
    MakeFile("c/a.txt", "a");
    MakeFile("c/SUB/b.txt", "bb");
    MakeFile("c/HIDDEN.TXT", "h");
    SetXattr("c/HIDDEN.TXT", "DOSATTRIB", std::string("0x22\0", 5));  // hidden, archived
    MakeFile("c/OS2/A.INI", "i");
    MakeFile("c/B.INI", "i");
    MakeFile("d/d1.txt", "d");
    MakeFile("d/DEEP/DOWN/d2.txt", "dd");
    MakeFile("d/NOEXT", "");
    MakeFile("c/P1/a.exe");
    MakeFile("c/P2/b.exe");
    MakeFile("d/P3/c.exe");
    MakeFile("c/OTHER/x.exe");
    setenv("DVXPATHS", "C:\\P1;.\\HERE;C:\\P2;D:\\P3", 1);
    for (int i = 0; i < 300; ++i) MakeFile("d/MANY/f" + std::to_string(i) + ".dat", "x");
    results.clear();
    boxes.clear();
    StartScript(Script, Tick);
    fs::create_directories(DELVIX_SCREENSHOT_DIR);
    screenshot = DELVIX_SCREENSHOT_DIR "/search_results.png";
  }
  void TearDown() override {
    StopScript();
    DelvixFixture::TearDown();
  }
};

TEST_F(SearchRunTest, SearchesStopsAndFillsTheList) {
  ASSERT_EQ(RunDelvix(), 0);
  for (const std::string& r : results) EXPECT_EQ(r.find("FAILED"), std::string::npos) << r;
  EXPECT_EQ(results.size(), 28u);
  EXPECT_TRUE(fs::exists(screenshot));
  IniFirstPass = 1;
  iniPosX = iniPosY = 0;
  Readini(0);
  EXPECT_EQ(iniPosX, leftAt.x);
  EXPECT_EQ(iniPosY, leftAt.y);
  EXPECT_EQ(leftAt.y, 41);
}

}  // namespace
