// The execute mode inside the whole program, offscreen, with a terminal
// that records what it is asked to run: one command window per row with the
// row's command, a batch file of one CR LF line per row that runs once in
// the dialog the main menu opens without blocking the program, and the rows
// a command must not be built for (a path with a double quote, a command
// longer than its limit) refused with a message and never run; a file
// picked for the template arrives exactly.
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
#include "actions/batch_file.h"
#include "actions/execute_mode.h"
#include "lang/lang_ids.h"
#include "lang/layout/action_ids.h"
#include "lang/layout/search_ids.h"
#include "mainwin/delvix_fixture.h"
#include "mainwin/mainwin.h"
#include "mainwin/program_script.h"
#include "mainwin/search_run.h"
#include "results/results.h"
#include "search/search_state.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> results;
std::vector<std::string>& boxes = ActionBoxes();
// What the "user" does in the open dialog, once per tick until it says done.
std::function<bool(HWND)> onDialog;
std::string root;
std::string pickerStart;  // where the file picker was asked to open

void Result(const std::string& what, bool ok, const std::string& detail = "") {
  results.push_back(ok ? what : what + " FAILED: " + detail);
}

std::string ReadHost(const std::string& rel) {
  std::string text;
  if (FILE* f = std::fopen((root + "/" + rel).c_str(), "rb")) {
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

std::string ReadOs2(PCSZ path) {
  std::string text;
  HFILE hf = 0;
  ULONG action = 0;
  if (DosOpen(path, &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR)
    return text;
  CHAR buf[256];
  ULONG got = 0;
  while (DosRead(hf, buf, sizeof buf, &got) == NO_ERROR && got > 0) text.append(buf, got);
  DosClose(hf);
  return text;
}

// The command lines the terminal was given, in order ("/C ..." or "/K ...").
std::vector<std::string> Sessions() {
  std::vector<std::string> lines;
  std::string text = ReadHost("terminal.txt");
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.rfind("/C ", 0) == 0 || line.rfind("/K ", 0) == 0) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

LONG RowCount() {
  return LONGFROMMR(WinSendMsg(BankList(hwndDlg, Bank, kBankVisible), LM_QUERYITEMCOUNT, 0, 0));
}

bool Search(const char* pattern, LONG rows) {
  PumpProgram([] { return ClearDone == 1; }, 3000);
  WinSetDlgItemText(hwndDlg, IDC_FILENAME, pattern);
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_SEARCH), 0);
  return PumpProgram([rows] { return !SearchIsRunning(hwndDlg) && RowCount() == rows; }, 5000);
}

// Selects every row, or only the row of that path.
void Select(PCSZ onlyPath = nullptr) {
  HWND list = BankList(hwndDlg, Bank, kBankVisible);
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMSHORT(FALSE));
  for (LONG i = 0; i < RowCount(); ++i) {
    CHAR path[CCHMAXPATH], extracted[CCHMAXPATH];
    if (onlyPath && (GetRecordPathInfo(path, extracted, i) != 0 || std::strcmp(path, onlyPath)))
      continue;
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(i), MPFROMSHORT(TRUE));
  }
}

void WaitForDialog() {
  PumpProgram([] { return ActionDialogWindow() != 0; }, 3000);
  PumpProgram([] { return ActionDialogWindow() == 0; }, 10000);
}

void Press(HWND dialog, USHORT id) { WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(id), 0); }

void Tick(HWND dialog, USHORT id) {
  (void)WinCheckButton(dialog, id, 1);
  WinPostMsg(dialog, WM_CONTROL, MPFROM2SHORT(id, BN_CLICKED), 0);
}

void Script() {
  (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + 2, 1);
  bool found = Search("C:\\EX\\*", 4);
  Result("four rows found", found, std::to_string(RowCount()));

  // Without a batch file: "all" starts one command window per row, with the
  // window closing after its command; the row with a quote is refused.
  Select();
  onDialog = [](HWND dialog) {
    WinSetDlgItemText(dialog, IDE_ACT_PATTERN, "echo %F %X");
    Tick(dialog, IDC_EXE_CLOSE);
    Press(dialog, IDB_ACT_ALL);
    return true;
  };
  WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDM_R_EXECUTE), 0);
  WaitForDialog();
  PumpProgram([] { return Sessions().size() >= 3; }, 5000);
  std::vector<std::string> sessions = Sessions();
  std::sort(sessions.begin(), sessions.end());
  Result("one command window per row, each with its command",
         sessions == std::vector<std::string>{"/C echo e1 txt", "/C echo e2 txt", "/C echo e3 cmd"},
         ReadHost("terminal.txt"));
  Result("the quoted path was refused with a message",
         boxes.size() == 1 && boxes[0].find(GetMsgString(3626)) == 0 &&
             boxes[0].find("q\"x.txt") != std::string::npos,
         boxes.empty() ? "no box" : boxes[0]);

  // The file picker appends its file with each "%" doubled, so that the
  // name arrives as it is; a command longer than 261 characters is refused
  // for its row, not cut.
  boxes.clear();
  Select("C:\\EX\\e1.txt");
  BrowseForCommandFile = [](PCSZ initialPath, PSZ result) -> ULONG {
    pickerStart = initialPath;
    std::strcpy(result, "C:\\100%\\x.exe");
    return 1;
  };
  static std::string picked, pickedPreview;
  static std::string longTemplate = "echo " + std::string(250, 'a') + " %Q";
  static bool refusedStays = false;
  onDialog = [](HWND dialog) {
    WinSetDlgItemText(dialog, IDE_ACT_PATTERN, "run ");
    Press(dialog, IDB_ACT_BROWSE);
    onDialog = [](HWND d) {
      picked = DlgItemText(d, IDE_ACT_PATTERN);
      pickedPreview = DlgItemText(d, IDE_ACT_PREVIEW);
      WinSetDlgItemText(d, IDE_ACT_PATTERN, longTemplate.c_str());
      Press(d, IDB_ACT_DO);
      onDialog = [](HWND d2) {
        refusedStays = !boxes.empty();
        Press(d2, DID_CANCEL);
        return true;
      };
      return false;
    };
    return false;
  };
  WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDM_R_EXECUTE), 0);
  WaitForDialog();
  DosSleep(100);
  Result("the picked file is appended exactly, the picker opened in the row's folder",
         picked == "run C:\\100%%\\x.exe" && pickedPreview == "run C:\\100%\\x.exe" &&
             pickerStart == "C:\\EX",
         picked + " / " + pickedPreview + " / " + pickerStart);
  Result("a command too long is refused and not run",
         refusedStays && boxes.size() == 1 && boxes[0].find(GetMsgString(3627)) == 0 &&
             Sessions().size() == 3,
         (boxes.empty() ? "no box" : boxes[0]) + " " + std::to_string(Sessions().size()));

  // The main menu: all rows, modeless under the main frame. With the batch
  // check box one press writes every row's line; the run button then runs
  // the file once.
  boxes.clear();
  static std::string runLabel, batchBytes;
  static bool modeless = false;
  onDialog = [](HWND dialog) {
    modeless = WinIsWindowEnabled(hwndDlg) && WinQueryWindow(dialog, QW_OWNER) == hwndFrame;
    WinSetDlgItemText(dialog, IDE_ACT_PATTERN, "echo %F");
    Tick(dialog, IDC_EXE_BATCH);
    Press(dialog, IDB_ACT_DO);
    onDialog = [](HWND d) {
      if (DlgItemText(d, IDB_ACT_DO) != GetMsgString(1134)) return false;
      runLabel = DlgItemText(d, IDB_ACT_DO);
      batchBytes = ReadOs2(BatchFileName());
      Press(d, IDB_ACT_DO);
      return true;
    };
    return false;
  };
  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_EXECUTE), 0);
  WaitForDialog();
  PumpProgram([] { return Sessions().size() >= 4; }, 5000);
  DosSleep(200);  // a second run would show by now
  Result("the main menu's dialog leaves the program usable", modeless);
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = batchBytes.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(batchBytes.substr(at, end - at));
  std::sort(lines.begin(), lines.end());
  Result("the batch file holds one CR LF line per row",
         lines == std::vector<std::string>{"echo e1", "echo e2", "echo e3"} &&
             batchBytes.size() == 3 * 9,
         batchBytes);
  sessions = Sessions();
  Result("the run button runs the batch file once",
         !runLabel.empty() && sessions.size() == 4 &&
             sessions[3] == std::string("/K \"") + BatchFileName() + "\"",
         sessions.empty() ? "" : sessions.back());
  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_EXIT), 0);
}

void Tick() {
  AnswerOpenBox(boxes, "box: ");
  HWND dialog = ActionDialogWindow();
  if (dialog && onDialog) {
    auto act = onDialog;
    if (act(dialog) && onDialog.target_type() == act.target_type()) onDialog = nullptr;
  }
}

class ExecuteModeTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    ReleaseQueue();
    UseSystem("C={root}/c,boot;F={dist}");
    PlaceProgramDirectory();
    MakeFile("term.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + Host("terminal.txt") + "'\n");
    fs::permissions(Host("term.sh"), fs::perms::owner_all);
    setenv("DELVIX_TERMINAL", Host("term.sh").c_str(), 1);
    setenv("LANG", "en_US.UTF-8", 1);
    MakeFile("c/EX/e1.txt", "1");
    MakeFile("c/EX/e2.txt", "2");
    MakeFile("c/EX/e3.cmd", "3");
    MakeFile("c/EX/q\"x.txt", "q");
    results.clear();
    ::root = Host("");
    RecordActionBoxes();
    StartScript(Script, Tick);
  }
  void TearDown() override {
    StopScript();
    onDialog = nullptr;
    unsetenv("DELVIX_TERMINAL");
    DelvixFixture::TearDown();
  }
};

TEST_F(ExecuteModeTest, RunsTheTemplateForEachRow) {
  ASSERT_EQ(RunDelvix(), 0);
  for (const std::string& r : results) EXPECT_EQ(r.find("FAILED"), std::string::npos) << r;
  EXPECT_EQ(results.size(), 8u);
}

}  // namespace
