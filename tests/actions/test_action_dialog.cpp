// The action dialog inside the whole program, offscreen: a search fills the
// list, rows are selected, and the dialog walks them as a user would press
// its buttons. Three rows to delete of which the second cannot go; a hit
// that arrives while the dialog is up is not acted on; copy to another
// drive with "all"; opening rows with the launcher, by command and by double
// click, their folder in the file manager and a command window there;
// rename with a wildcard pattern; delete to the trash; delete and move of
// archive members with odd names.
#include <os2layer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "actions/action_dialog.h"
#include "actions/actions.h"
#include "host_spawn.h"
#include "lang/lang_ids.h"
#include "lang/layout/action_ids.h"
#include "lang/layout/search_ids.h"
#include "mainwin/delvix_fixture.h"
#include "mainwin/mainwin.h"
#include "mainwin/search_run.h"
#include "mainwin/tempdir.h"
#include "results/results.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> results;
std::vector<std::string>& boxes = ActionBoxes();
std::function<void(HWND)> onDialog;  // what the "user" does in the open dialog
std::string root;                    // host directory of the test's system

bool Exists(const std::string& rel) { return fs::exists(root + "/" + rel); }
std::string ReadText(const std::string& rel) {
  std::string text;
  if (FILE* f = std::fopen((root + "/" + rel).c_str(), "rb")) {
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// The member names of a host archive, sorted, each followed by a blank.
std::string ZipMembers(const std::string& rel) {
  hostspawn::Captured run;
  hostspawn::RunCaptured({"/usr/bin/unzip", "-Z1", root + "/" + rel}, {}, run);
  std::vector<std::string> names;
  for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
    names.push_back(run.out.substr(at, end - at));
  std::sort(names.begin(), names.end());
  std::string all;
  for (const auto& n : names) all += n + " ";
  return all;
}

void Result(const std::string& what, bool ok, const std::string& detail = "") {
  results.push_back(ok ? what : what + " FAILED: " + detail);
}

LONG RowCount() {
  return LONGFROMMR(WinSendMsg(BankList(hwndDlg, Bank, kBankVisible), LM_QUERYITEMCOUNT, 0, 0));
}

// Searches and waits until the rows are stored.
bool Search(const char* pattern, LONG rows) {
  PumpProgram([] { return ClearDone == 1; }, 3000);
  WinSetDlgItemText(hwndDlg, IDC_FILENAME, pattern);
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_SEARCH), 0);
  return PumpProgram([rows] { return !SearchIsRunning(hwndDlg) && RowCount() == rows; }, 5000);
}

std::vector<std::string> Paths() {
  std::vector<std::string> paths;
  for (LONG i = 0; i < RowCount(); ++i) {
    CHAR path[CCHMAXPATH], extracted[CCHMAXPATH];
    if (GetRecordPathInfo(path, extracted, i) == 0) paths.push_back(path);
  }
  return paths;
}

void SelectAll() {
  HWND list = BankList(hwndDlg, Bank, kBankVisible);
  for (LONG i = 0; i < RowCount(); ++i)
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(i), MPFROMSHORT(TRUE));
}

// The command was posted: the dialog opens, the "user" acts, it closes.
void WaitForDialog() {
  PumpProgram([] { return ActionDialogWindow() != 0; }, 3000);
  PumpProgram([] { return ActionDialogWindow() == 0; }, 8000);
}

void Press(HWND dialog, USHORT id) { WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(id), 0); }

HitRecord lateHit{};
const char lateLine[] = "C:\\DEL\\r0.txt";

void Script() {
  (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + 2, 1);
  // Three rows to delete for good; the second is held open and cannot go.
  bool found = Search("C:\\DEL\\r*.txt", 3);
  Result("three rows found", found && RowCount() == 3, std::to_string(RowCount()));
  HFILE held = 0;
  ULONG action = 0;
  DosOpen("C:\\DEL\\r2.txt", &held, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
          OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr);
  SelectAll();
  onDialog = [](HWND dialog) {
    // A hit arrives while the dialog is up, then the user presses "all".
    std::snprintf(lateHit.achName, sizeof lateHit.achName, "r0.txt");
    if (FILE* f = std::fopen((root + "/c/DEL/r0.txt").c_str(), "wb")) std::fclose(f);
    // Stored as the dialog stores a hit: at the top of the arrival order's
    // end, while the walk is under way.
    FillListBoxes(&lateHit, lateLine, hwndDlg, 0, 10, kSortArrival, TRUE);
    Press(dialog, IDB_ACT_ALL);
  };
  WinSendMsg(hwndDlg, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_DELETE));
  WaitForDialog();
  DosClose(held);
  std::vector<std::string> left = Paths();
  Result("rows 1 and 3 deleted, row 2 stays",
         !Exists("c/DEL/r1.txt") && Exists("c/DEL/r2.txt") && !Exists("c/DEL/r3.txt"),
         std::to_string(left.size()));
  Result("the late hit is in the list and untouched", Exists("c/DEL/r0.txt") && left.size() == 2);
  Result("the failure was reported once", boxes.size() == 1,
         std::to_string(boxes.size()) + (boxes.empty() ? "" : ": " + boxes[0]));

  // Copy of three rows to another drive with "all".
  boxes.clear();
  found = Search("C:\\CP\\*.txt", 3);
  Result("three rows to copy", found);
  SelectAll();
  static bool browseOffered = false;
  onDialog = [](HWND dialog) {
    browseOffered = WinIsWindowEnabled(WinWindowFromID(dialog, IDB_ACT_BROWSE)) != 0;
    WinSetDlgItemText(dialog, IDE_ACT_DEST, "D:\\OUT");
    Press(dialog, IDB_ACT_ALL);
  };
  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_COPY), 0);
  WaitForDialog();
  Result("the program's browser is offered for the destination", browseOffered);
  Result("three files copied to D:",
         ReadText("d/OUT/c1.txt") == "one" && ReadText("d/OUT/c2.txt") == "two" &&
             ReadText("d/OUT/c3.txt") == "three" && RowCount() == 3,
         std::to_string(boxes.size()));
  Result("the destination is remembered", std::strcmp(OutputDir, "D:\\OUT") == 0, OutputDir);

  // Opening: command 80 starts the launcher once per selected row, a double
  // click on a row opens the selected row through the same command.
  auto opened = [] {
    std::string text = ReadText("opened.txt");
    return std::count(text.begin(), text.end(), '\n');
  };
  SelectAll();
  WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(80), 0);
  PumpProgram([&] { return opened() >= 3; }, 5000);
  std::string text = ReadText("opened.txt");
  Result("three rows opened with their host paths",
         opened() == 3 && text.find("/c/CP/c1.txt\n") != std::string::npos &&
             text.find("/c/CP/c3.txt\n") != std::string::npos,
         text);
  HWND rows = BankList(hwndDlg, Bank, kBankVisible);
  WinSendMsg(rows, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMSHORT(FALSE));
  WinSendMsg(rows, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  WinSendMsg(rows, WM_BUTTON1DBLCLK, MPFROM2SHORT(5, 5), 0);
  PumpProgram([&] { return opened() >= 4; }, 5000);
  DosSleep(200);  // a second start would show by now
  Result("a double click opens the row once", opened() == 4, ReadText("opened.txt"));

  // The folder of the selected row in the details view.
  WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDM_R_FOLDER_DETAILS), 0);
  PumpProgram([] { return !ReadText("folders.txt").empty(); }, 5000);
  std::string folders = ReadText("folders.txt");
  Result("the row's folder opens in the details view",
         folders.rfind("details ", 0) == 0 && folders.find("/c/CP\n") != std::string::npos &&
             std::count(folders.begin(), folders.end(), '\n') == 1,
         folders);

  // A command window in the row's folder, through the directory-change
  // script; with no terminal to run, a box says so.
  WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDM_R_SHELL), 0);
  PumpProgram([] { return !ReadText("terminal.txt").empty(); }, 5000);
  std::string terminal = ReadText("terminal.txt");
  std::string inputs = std::string("/K \"") + GetCmdFileName() + "\" C: \"\\CP\"\n";
  Result("the command window starts in the row's folder",
         terminal.find(inputs) != std::string::npos && terminal.find("-e\n") != std::string::npos,
         terminal + " / " + inputs);
  boxes.clear();
  setenv("DELVIX_TERMINAL", (root + "/no-such-terminal").c_str(), 1);
  WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDM_R_SHELL), 0);
  PumpProgram([] { return !boxes.empty(); }, 5000);
  Result("no terminal: a box says so", boxes.size() == 1 && boxes[0] == GetMsgString(3500),
         boxes.empty() ? "" : boxes[0]);
  boxes.clear();

  // Rename one row with a pattern.
  HWND list = BankList(hwndDlg, Bank, kBankVisible);
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMSHORT(FALSE));
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  onDialog = [](HWND dialog) {
    CHAR pattern[CCHMAXPATH] = "";
    WinQueryDlgItemText(dialog, IDE_ACT_PATTERN, sizeof pattern, pattern);
    std::strcat(pattern, "*.bak");
    WinSetDlgItemText(dialog, IDE_ACT_PATTERN, pattern);
    Press(dialog, IDB_ACT_DO);
  };
  WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDM_R_RENAME), 0);
  WaitForDialog();
  int renamed = Exists("c/CP/c1.bak") + Exists("c/CP/c2.bak") + Exists("c/CP/c3.bak");
  Result("one file renamed with *.bak", renamed == 1 && RowCount() == 2,
         std::to_string(renamed) + " " + std::to_string(RowCount()) +
             (boxes.empty() ? "" : " " + boxes.back()));

  // Delete one row to the trash.
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMSHORT(FALSE));
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  onDialog = [](HWND dialog) { Press(dialog, IDB_ACT_DO); };
  RunResultCommand(hwndDlg, IDM_R_DELETE, 1);
  bool trashed = false;
  for (const auto& e : fs::directory_iterator(root + "/xdg/Trash/info"))
    trashed = trashed || e.path().extension() == ".trashinfo";
  Result("one row deleted to the trash", trashed && RowCount() == 1, std::to_string(RowCount()));

  // Archive members: deleted from their archive and moved out of it, zip
  // taking the exact names; a row goes only when zip says it went.
  boxes.clear();
  (void)WinCheckButton(hwndDlg, IDC_ARCHIVES, 1);
  WinSendMsg(hwndDlg, WM_CONTROL, MPFROM2SHORT(IDC_ARCHIVES, BN_CLICKED), 0);
  found = Search("C:\\ZIP\\*.txt", 4);
  auto selectOnly = [](const std::string& path) {
    HWND rows = BankList(hwndDlg, Bank, kBankVisible);
    WinSendMsg(rows, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMSHORT(FALSE));
    std::vector<std::string> all = Paths();
    auto at = std::find(all.begin(), all.end(), path);
    if (at != all.end())
      WinSendMsg(rows, LM_SELECTITEM, MPFROMSHORT(at - all.begin()), MPFROMSHORT(TRUE));
    return at != all.end();
  };
  bool selected = found && selectOnly("C:\\ZIP\\odd.zip\\-rf.txt");
  onDialog = [](HWND dialog) { Press(dialog, IDB_ACT_DO); };
  RunResultCommand(hwndDlg, IDM_R_DELETE, 1);
  Result("a member named -rf.txt deleted from its archive alone",
         selected && ZipMembers("c/ZIP/odd.zip") == "a\".txt mv.txt rf.txt " && RowCount() == 3,
         ZipMembers("c/ZIP/odd.zip") + (boxes.empty() ? "" : boxes[0]));
  selected = selectOnly("C:\\ZIP\\odd.zip\\mv.txt");
  onDialog = [](HWND dialog) {
    WinSetDlgItemText(dialog, IDE_ACT_DEST, "D:\\OUT");
    Press(dialog, IDB_ACT_DO);
  };
  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_MOVE), 0);
  WaitForDialog();
  Result("a member moved out of its archive",
         selected && ReadText("d/OUT/mv.txt") == "moved" &&
             ZipMembers("c/ZIP/odd.zip") == "a\".txt rf.txt " && RowCount() == 2,
         ZipMembers("c/ZIP/odd.zip") + (boxes.empty() ? "" : boxes[0]));
  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_EXIT), 0);
}

void Tick() {
  // The program's own boxes (a search that cannot start, ...) are
  // answered as a user would, and recorded.
  AnswerOpenBox(boxes, "box: ");
  HWND dialog = ActionDialogWindow();
  if (dialog && onDialog) {
    auto act = onDialog;
    onDialog = nullptr;
    act(dialog);
  }
}

class ActionDialogTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    ReleaseQueue();
    UseSystem("C={root}/c,boot;D={root}/d;F={dist}");
    PlaceProgramDirectory();
    MakeDir("d/OUT");
    // The opener records the host path it was given.
    MakeFile("opener.sh", "#!/bin/sh\necho \"$1\" >> '" + Host("opened.txt") + "'\n");
    fs::permissions(Host("opener.sh"), fs::perms::owner_all);
    setenv("DELVIX_OPENER", Host("opener.sh").c_str(), 1);
    MakeFile("fm.sh", "#!/bin/sh\necho \"$1 $2\" >> '" + Host("folders.txt") + "'\n");
    fs::permissions(Host("fm.sh"), fs::perms::owner_all);
    setenv("DELVIX_FILE_MANAGER", (Host("fm.sh") + " %v %d").c_str(), 1);
    MakeFile("term.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + Host("terminal.txt") + "'\n");
    fs::permissions(Host("term.sh"), fs::perms::owner_all);
    setenv("DELVIX_TERMINAL", Host("term.sh").c_str(), 1);
    setenv("LANG", "en_US.UTF-8", 1);
    MakeFile("c/DEL/r1.txt", "1");
    MakeFile("c/DEL/r2.txt", "2");
    MakeFile("c/DEL/r3.txt", "3");
    MakeFile("c/CP/c1.txt", "one");
    MakeFile("c/CP/c2.txt", "two");
    MakeFile("c/CP/c3.txt", "three");
    MakeFile("src/-rf.txt", "r");
    MakeFile("src/rf.txt", "f");
    MakeFile("src/mv.txt", "moved");
    MakeFile("src/a\".txt", "q");
    MakeDir("c/ZIP");
    hostspawn::Options o;
    o.cwd = Host("src");
    hostspawn::Captured zipped;
    ASSERT_TRUE(hostspawn::RunCaptured(
        {"/usr/bin/zip", "-q", Host("c/ZIP/odd.zip"), "./-rf.txt", "rf.txt", "mv.txt", "a\".txt"},
        o, zipped));
    ASSERT_EQ(zipped.code, 0) << zipped.err;
    results.clear();
    ::root = Host("");
    RecordActionBoxes();
    StartScript(Script, Tick);
  }
  void TearDown() override {
    StopScript();
    unsetenv("DELVIX_OPENER");
    unsetenv("DELVIX_FILE_MANAGER");
    unsetenv("DELVIX_TERMINAL");
    DelvixFixture::TearDown();
  }
};

TEST_F(ActionDialogTest, WalksTheChosenRows) {
  ASSERT_EQ(RunDelvix(), 0);
  for (const std::string& r : results) EXPECT_EQ(r.find("FAILED"), std::string::npos) << r;
  EXPECT_EQ(results.size(), 17u);
}

}  // namespace
