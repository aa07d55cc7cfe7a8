// The directory browser through Browse, with dialog 206 of the English
// language module over a fixture tree: a script on a timer acts while the
// dialog's modal loop runs, as a user would between two messages.
#include <gtest/gtest.h>
#include <os2pm.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browse/browse.h"
#include "browse/browse_int.h"
#include "browse/dir_request.h"
#include "drives/drives.h"
#include "lang/lang_ids.h"
#include "qt_backend.h"
#include "settings/lang_fixture.h"
#include "settings/lang_state.h"
#include "settings/msgbox.h"

// Fontconfig keeps a cache for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

// Run starts the timer with this id and stops it, and ScriptProc acts only on ticks that carry it;
// other messages go to the default window procedure.
constexpr ULONG TID_SCRIPT = 77;
constexpr PCSZ kScriptClass = "BrowseTestScript";

// One step of a script: returns true when it is done and the next may run.
using Step = std::function<bool()>;
// The script's state is global because ScriptProc is a plain window procedure without access to
// the fixture. nextStep is the index of the step to run next and equals steps.size() once the
// script is through.
std::vector<Step> steps;
size_t nextStep = 0;
ULONG ticks = 0;
// Run turns these into test failures after Browse has returned. Only a stuck script is noted here;
// expectations inside steps report on their own.
std::vector<std::string> failures;

void Fail(const std::string& what) { failures.push_back(what); }

// Looked up on each call, as hwndBrowse refers to a window only while the dialog exists.
HWND TreeList() { return WinWindowFromID(hwndBrowse, IDL_TREE); }

// Paths of the tree's lines, in order.
std::vector<std::string> TreePaths() {
  std::vector<std::string> paths;
  TreeLine line;
  // A line that cannot be read is left out, so an index into the result is a line number only as
  // long as every line reads. LineOf relies on that.
  for (LONG i = 0; i < TreeLineCount(TreeList()); ++i)
    if (ReadTreeLine(TreeList(), i, &line)) paths.push_back(line.path);
  return paths;
}

// Compares the whole path, case included. The result -1 means that the tree does not show the path
// now, for example because its parent is closed.
LONG LineOf(const std::string& path) {
  std::vector<std::string> paths = TreePaths();
  for (size_t i = 0; i < paths.size(); ++i)
    if (paths[i] == path) return static_cast<LONG>(i);
  return -1;
}

std::string Selected() { return GetFullNameSelectedItem(TreeList()); }

// The dialog on the desktop that has a visible child with this id.
HWND FindDialogWith(ULONG idChild) {
  HENUM henum = WinBeginEnumWindows(HWND_DESKTOP);
  HWND found = 0;
  while (HWND w = WinGetNextWindow(henum)) {
    // The child is 0 in windows without this id. Visibility is asked too, so a dialog that keeps
    // the child hidden does not count as found.
    HWND child = WinWindowFromID(w, idChild);
    if (w != hwndBrowse && child != 0 && WinIsWindowVisible(child)) {
      found = w;
      // Leaves the loop instead of returning, so that the enumeration handle is still released
      // below.
      break;
    }
  }
  WinEndEnumWindows(henum);
  return found;
}

// Text beyond 1023 characters is cut, since the buffer also holds the terminating zero.
std::string TextOf(HWND hwnd) {
  CHAR sz[1024];
  WinQueryWindowText(hwnd, sizeof sz, sz);
  return sz;
}

// Clicks button k of the tree (opens or closes line top + k).
void ToggleVisibleLine(LONG k) {
  // k counts from the first line in sight, so it equals a tree line number only while the tree is
  // not scrolled. The command is sent, not posted: it has been handled when this returns.
  WinSendMsg(hwndWindow, WM_COMMAND, MPFROMSHORT(IDB_TREEFIRST + k), 0);
}

// Sent, so that a step can check the selection right after the click. The y counts upwards from
// the bottom of the window, as PM coordinates do.
void ClickAt(ULONG msg, LONG y) { WinSendMsg(hwndWindow, msg, MPFROM2SHORT(40, y), 0); }

// The PM y of the middle of visible line k, as the tree lays its lines out.
LONG MiddleOfLine(LONG k) { return cTreeLines * cyTreeLine - k * cyTreeLine - cyTreeLine / 2; }

// Ticks reach this procedure through whichever message loop is running, that of the directory
// browser or that of a box opened over it. This is how one script can both open a modal box and
// answer it.
MRESULT ScriptProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER && SHORT1FROMMP(mp1) == TID_SCRIPT) {
    ++ticks;
    if (ticks > 400) {  // 8 s: the script is stuck; get out of every box
      Fail("script stuck at step " + std::to_string(nextStep));
      // No further step runs after this, and Run's check that the script ended stays quiet, so the
      // stuck step is the one failure reported for it.
      nextStep = steps.size();
      // Boxes are closed from the inside out: the message box first, then the dialogs opened by
      // the browser, then the browser itself, so that Browse can return to Run.
      if (MyMsgHwnd != 0) WinPostMsg(MyMsgHwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
      for (ULONG id : {IDE_NEWNAME, IDT_DELWARNING, IDT_DIRPATH})
        if (HWND d = FindDialogWith(id)) WinDismissDlg(d, DID_CANCEL);
      if (hwndBrowse != 0) WinDismissDlg(hwndBrowse, DID_CANCEL);
      return nullptr;
    }
    // A step may run a modal box whose loop ticks on: the next steps answer it.
    if (nextStep < steps.size()) {
      // The index moves on before the step runs, so a tick nested inside the step takes the
      // following one. A step that returns false is put back only if no nested tick moved on: step
      // 3 leaves 4, which becomes 3 again and is retried at the next tick; if step 4 ran
      // meanwhile, nextStep is 5 and stays.
      size_t i = nextStep++;
      if (!steps[i]() && nextStep == i + 1) nextStep = i;
    }
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class BrowseTest : public LangFixture {
 protected:
  void SetUp() override {
    LangFixture::SetUp();
    // D: holds the tree that the tests browse and change, C: is the boot drive, and F: is the
    // distribution directory itself, so tests must not write there.
    UseDrives(std::string("C={root}/c,boot;D={root}/d;F=") + DELVIX_DIST_DIR);
    MakeDir("d/Alpha/One/Deep");
    MakeDir("d/Alpha/Two");
    MakeDir("d/Beta");
    // A directory whose name begins with a dot, which the tree leaves out until IDM_SHOWDOTS is
    // chosen.
    MakeDir("d/.config/app");
    MakeFile("d/Alpha/notes.txt", "n");
    MakeFile("d/Alpha/readme.txt", "r");
    ::hab = WinInitialize(0);
    ASSERT_NE(::hab, 0u);
    hmq = WinCreateMsgQueue(::hab, 0);
    ASSERT_EQ(DosLoadModule(nullptr, 0, "DvxfndEN", &langhmod), NO_ERROR);
    // The table is filled by hand, indexed by letter: 2 is C:, 3 is D:, 5 is F:, and the zero
    // entries are drives that do not exist. D: carries DRIVE_NO_MEDIUM and is still expected in
    // the tree and opened by the tests.
    std::memset(Drives, 0, sizeof Drives);
    Drives[2] = DRIVE_PRESENT | DRIVE_CURRENT;
    Drives[3] = DRIVE_PRESENT | DRIVE_NETWORK | DRIVE_NO_MEDIUM;
    Drives[5] = DRIVE_CDROM_ENTRY;
    WinRegisterClass(::hab, kScriptClass, ScriptProc, 0, 0);
    // An object window is no child of the desktop, so FindDialogWith does not meet it, yet it
    // receives timer messages.
    hwndScript = WinCreateWindow(HWND_OBJECT, kScriptClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    steps.clear();
    nextStep = 0;
    ticks = 0;
    failures.clear();
    // This setting is global and would carry over from a test that switches the dot directories
    // on.
    fShowDotDirs = FALSE;
  }
  void TearDown() override {
    // The window goes before the message queue it belongs to, and the queue before the anchor
    // block.
    if (hwndScript != 0) WinDestroyWindow(hwndScript);
    WinDestroyMsgQueue(hmq);
    WinTerminate(::hab);
    LangFixture::TearDown();
  }

  // Runs Browse with the script; returns its result.
  ULONG Run(PCSZ initial, PCSZ pattern, std::vector<Step> script) {
    // Steps and counters start afresh here, so one test may call Run several times, each with its
    // own 8 seconds.
    steps = std::move(script);
    nextStep = 0;
    ticks = 0;
    WinStartTimer(::hab, hwndScript, TID_SCRIPT, 20);
    // A known text in the buffer lets a test see that Browse wrote nothing to it, as after Cancel.
    std::snprintf(result, sizeof result, "unchanged");
    BrowseParams bp{result, initial, pattern, nullptr, nullptr, nullptr, 0};
    // Blocks until the dialog is closed; the whole script runs inside this call. The tests expect
    // 1 after OK and 4 after Cancel.
    ULONG rc = Browse(DLG_BROWSE, &bp, langhmod);
    WinStopTimer(::hab, hwndScript, TID_SCRIPT);
    // A dialog that closes early leaves steps that never ran, along with their expectations;
    // without this check such a test would pass.
    EXPECT_EQ(nextStep, steps.size()) << "the dialog closed before the script ended";
    for (const std::string& f : failures) ADD_FAILURE() << f;
    return rc;
  }

  HMQ hmq = 0;
  HWND hwndScript = 0;
  CHAR result[kBrowsePathSize] = "";
};

// Posted, so the step is over before the dialog handles the command; if that opens a modal box, no
// step is left waiting inside it. The step does not wait for the command's effect: a later Wait or
// Answer does that.
Step Press(ULONG id) {
  return [id] {
    WinPostMsg(hwndBrowse, WM_COMMAND, MPFROMSHORT(id), 0);
    return true;
  };
}

// Takes a function without a result, which the ASSERT macros need. A failed ASSERT leaves only
// this function; the step still counts as done and the script goes on.
Step Check(std::function<void()> f) {
  return [f] {
    f();
    return true;
  };
}

// The condition is asked again at every tick until it holds, so it may run many times and should
// change nothing before it returns true.
Step Wait(std::function<bool()> cond) { return cond; }

// Presses a button of the dialog that shows child idChild once it is up.
Step Answer(ULONG idChild, ULONG idButton) {
  // The ids are captured by value because the step runs long after Answer has returned.
  return [idChild, idButton] {
    HWND d = FindDialogWith(idChild);
    if (d != 0) WinPostMsg(d, WM_COMMAND, MPFROMSHORT(idButton), 0);
    return d != 0;
  };
}

// Closes the message box that is up (as Escape does), noting its text.
Step AnswerBox(std::string* text) {
  // The string is written when the step runs, so it must live until Run has returned.
  return [text] {
    if (MyMsgHwnd == 0) return false;
    *text = TextOf(WinWindowFromID(MyMsgHwnd, IDT_MSG_TEXT));
    WinPostMsg(MyMsgHwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
    return true;
  };
}

TEST_F(BrowseTest, ExpandCollapseAndPick) {
  ULONG rc = Run(
      "", "*.*",
      {
          Check([] {
            EXPECT_EQ(TreePaths(), (std::vector<std::string>{"C:", "D:", "F:"}));
          }),
          Check([] { ToggleVisibleLine(1); }),  // D:
          Check([] {
            // Dot directories stay out of the tree; children follow in order.
            EXPECT_EQ(TreePaths(),
                      (std::vector<std::string>{"C:", "D:", "D:\\Alpha", "D:\\Beta", "F:"}));
            // Opening a line with its button selects it as well.
            EXPECT_EQ(Selected(), "D:");
            TreeLine alpha, beta;
            ReadTreeLine(TreeList(), 2, &alpha);
            ReadTreeLine(TreeList(), 3, &beta);
            // One digit per level. The first stands for D:, which is followed by F:, hence 2 in
            // both lines. The second stands for the line itself: 2 for Alpha, as Beta follows, and
            // 1 for Beta.
            EXPECT_EQ(alpha.digits, "22");  // more siblings follow below Alpha, and below D:
            EXPECT_EQ(beta.digits, "21");   // Beta is the last child
          }),
          Check([] { ToggleVisibleLine(2); }),  // Alpha
          Check([] {
            EXPECT_EQ(TreePaths(),
                      (std::vector<std::string>{"C:", "D:", "D:\\Alpha", "D:\\Alpha\\One",
                                                "D:\\Alpha\\Two", "D:\\Beta", "F:"}));
            // The file list follows the selected directory.
            EXPECT_EQ(WinQueryLboxCount(WinWindowFromID(hwndBrowse, IDL_FILES)), 2);
            // Does nothing if the directory is already there.
            std::filesystem::create_directories(DELVIX_SCREENSHOT_DIR);
            os2layer::SaveWindowPng(hwndBrowse, std::string(DELVIX_SCREENSHOT_DIR) + "/browse.png");
          }),
          Check([] { ToggleVisibleLine(2); }),  // Alpha again: closes its subtree
          Check([] {
            EXPECT_EQ(TreePaths(),
                      (std::vector<std::string>{"C:", "D:", "D:\\Alpha", "D:\\Beta", "F:"}));
            ClickAt(WM_BUTTON1DOWN, MiddleOfLine(3));
            EXPECT_EQ(Selected(), "D:\\Beta");
          }),
          Press(DID_OK),
      });
  EXPECT_EQ(rc, 1u);
  EXPECT_STREQ(result, "D:\\Beta");
}

TEST_F(BrowseTest, OpensAtInitialPathAndCancelLeavesResult) {
  ULONG rc = Run("D:\\Alpha\\One", "*.*",
                 {
                     Check([] {
                       EXPECT_EQ(Selected(), "D:\\Alpha\\One");
                       EXPECT_NE(LineOf("D:\\Alpha\\One\\Deep"), -1);  // the last one opens too
                       std::string bar = TextOf(WinWindowFromID(hwndBrowse, IDT_PATHBAR));
                       EXPECT_NE(bar.find("D:"), std::string::npos) << bar;
                       EXPECT_NE(bar.find("One"), std::string::npos) << bar;
                       // A click on the bar's first segment goes to the drive.
                       WinSendMsg(WinWindowFromID(hwndBrowse, IDT_PATHBAR), WM_BUTTON1UP,
                                  MPFROM2SHORT(4, 4), 0);
                       // The click was sent, so the selection has already changed here.
                       EXPECT_EQ(Selected(), "D:");
                     }),
                     Press(DID_CANCEL),
                 });
  EXPECT_EQ(rc, 4u);
  EXPECT_STREQ(result, "unchanged");
}

TEST_F(BrowseTest, DeepPathDropsSegmentsAndItsFirstShownOneIsClickable) {
  std::string rel = "d", path = "D:";
  // Both spellings of the path grow together, rel for the host and path for the dialog. Six names
  // of 24 characters make 2 + 6 * 25 = 152 characters: too wide for the path bar, but a valid
  // path.
  for (char c : std::string("pqrstu")) {
    std::string name(24, c);
    rel += "/" + name;
    path += "\\" + name;
  }
  MakeDir(rel);
  // Static, so that the steps can read it without capturing it; assigned separately because a
  // static's initializer runs only once.
  static std::string deep;
  deep = path;
  Run(path.c_str(), "*.*",
      {
          Check([] {
            EXPECT_EQ(Selected(), deep);
            std::string bar = TextOf(WinWindowFromID(hwndBrowse, IDT_PATHBAR));
            EXPECT_EQ(bar.rfind("\xC2\xAB", 0), 0u) << bar;  // "«": segments were dropped
            ASSERT_GT(cDroppedSegments, 0);
            // Kept before the click, since the new selection changes the path bar. The first
            // segment shown has as many levels above it as were dropped: after 2 dropped segments
            // it is expected at level 2.
            LONG level = cDroppedSegments;
            WinSendMsg(WinWindowFromID(hwndBrowse, IDT_PATHBAR), WM_BUTTON1UP, MPFROM2SHORT(4, 4),
                       0);
            TreeLine line;
            ASSERT_TRUE(ReadTreeLine(TreeList(), WinQueryLboxSelectedItem(TreeList()), &line));
            EXPECT_EQ(line.level, level);
            // rfind with position 0 looks at the start only, so this holds exactly when line.path
            // is a prefix of deep.
            EXPECT_EQ(deep.rfind(line.path, 0), 0u) << line.path;  // an ancestor on the path
          }),
          Press(DID_CANCEL),
      });
}

TEST_F(BrowseTest, InitialFileIsSelectedAndReturned) {
  // notes.txt matches the pattern too, so getting readme.txt back shows that the initial path
  // chose the file, not the order of the list.
  EXPECT_EQ(Run("D:\\Alpha\\readme.txt", "*.txt", {Press(DID_OK)}), 1u);
  EXPECT_STREQ(result, "D:\\Alpha\\readme.txt");
  // Without a pattern only the directory is returned.
  EXPECT_EQ(Run("D:\\Alpha\\readme.txt", "", {Press(DID_OK)}), 1u);
  EXPECT_STREQ(result, "D:\\Alpha");
}

// The line drawn selected is the line that was clicked, for each line in
// sight: the selection band in the tree's pixels covers the click.
TEST_F(BrowseTest, ClickOnLineSelectsThatLine) {
  Run("D:\\Alpha\\One", "*.*",
      {
          Check([] {
            // Lines below the visible part cannot be clicked, so the loop ends at the smaller of
            // the two counts.
            LONG lines = std::min<LONG>(TreeLineCount(TreeList()), cTreeLines);
            ASSERT_GE(lines, 5);
            for (LONG n = 0; n < lines; ++n) {
              LONG y = MiddleOfLine(n) + (n % 3 - 1) * (cyTreeLine / 3);  // also near the edges
              ClickAt(WM_BUTTON1DOWN, y);
              EXPECT_EQ(WinQueryLboxSelectedItem(TreeList()), n);
              // The selection must have been painted before the pixels are read, or the picture
              // would show the previous line.
              os2layer::ProcessPendingEvents();
              WinUpdateWindow(hwndWindow);
              int w = 0, h = 0;
              std::vector<uint32_t> px;
              ASSERT_TRUE(os2layer::GrabWindowPixels(hwndWindow, w, h, px));
              // With a window 200 high, y 190 is row 9 of the picture.
              int row = h - 1 - y;  // pixels run from the top
              ASSERT_GE(row, 0);
              ASSERT_LT(row, h);
              // Looks at the fourth pixel from the right edge, where a line without selection is
              // white. The mask drops the top byte, which is not part of the colour.
              EXPECT_NE(px[static_cast<size_t>(row * w + w - 4)] & 0xFFFFFF, 0xFFFFFFu)
                  << "line " << n << " clicked at y " << y << " is not drawn selected";
              // Counts the rows that are not white over the full height. Exactly one line's height
              // means that no earlier selection was left behind and the band is not cut.
              int band = 0;
              for (int r = 0; r < h; ++r)
                band += (px[static_cast<size_t>(r * w + w - 4)] & 0xFFFFFF) != 0xFFFFFF;
              EXPECT_EQ(band, cyTreeLine) << "one line is drawn selected";
            }
          }),
          Press(DID_CANCEL),
      });
}

TEST_F(BrowseTest, CreatesDirectoryAndRefusesNames) {
  static std::string box1, box2, box3;
  box1 = box2 = box3 = "";
  // Returns two steps: the command, then filling in the request dialog once it is up. The name is
  // captured as a pointer, so it must outlive the script; string literals do.
  auto create = [](PCSZ name) {
    return std::vector<Step>{
        Press(IDM_CREATEDIR),
        Wait([name] {
          HWND d = FindDialogWith(IDE_NEWNAME);
          if (d == 0) return false;
          WinSetDlgItemText(d, IDE_NEWNAME, name);
          WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
          return true;
        }),
    };
  };
  // LineOf runs inside the step, so the path is looked up in the tree as it is then, not as it was
  // when the script was put together.
  auto select = [](PCSZ path) { return Check([path] { SelectTreeLine(LineOf(path)); }); };
  std::vector<Step> script;
  script.push_back(select("D:\\Alpha"));
  for (Step& s : create("Gamma")) script.push_back(s);
  script.push_back(Wait([] { return Selected() == "D:\\Alpha\\Gamma"; }));
  // The same name again: it exists now.
  script.push_back(select("D:\\Alpha"));
  for (Step& s : create("Gamma")) script.push_back(s);
  script.push_back(AnswerBox(&box1));
  // A name that reaches beyond the selected directory.
  for (Step& s : create("..\\x")) script.push_back(s);
  script.push_back(AnswerBox(&box2));
  // Its directory vanished behind the tree's back: the system's answer.
  script.push_back(select("D:\\Alpha\\Gamma"));
  // Removed through the host's file system, so the browser is not told and still shows the line,
  // which the previous step selected.
  script.push_back(Check([this] { std::filesystem::remove(Host("d/Alpha/Gamma")); }));
  for (Step& s : create("Sub")) script.push_back(s);
  script.push_back(AnswerBox(&box3));
  script.push_back(Press(DID_CANCEL));
  Run("D:\\Alpha", "*.*", script);
  EXPECT_NE(box1.find("This name already exists."), std::string::npos) << box1;
  EXPECT_NE(box2.find("The directory could not be created:"), std::string::npos) << box2;
  EXPECT_NE(box3.find("The directory could not be created:"), std::string::npos) << box3;
  EXPECT_EQ(box3.find("digits"), std::string::npos) << box3;
  // From D:\Alpha, "..\x" would lead to D:\x, which is d/x on the host.
  EXPECT_FALSE(Exists("d/x"));
  EXPECT_FALSE(Exists("d/Alpha/Gamma/Sub"));
}

TEST_F(BrowseTest, DeletesTreeButNotWhatLinksPointTo) {
  // The subtree begins with a dot: the delete has to reach it although the tree does not show it.
  MakeDir("d/Victim/.cache/deep");
  MakeFile("d/Victim/.cache/deep/x.bin", "x");
  MakeFile("d/Victim/locked.txt", "l");
  // Read-only files have to be deleted as well. The link's target is read-only too, so clearing
  // that mode through the link would show in the check at the end.
  SetModeBits("d/Victim/locked.txt", 0444);
  MakeFile("c/outside.txt", "keep");
  SetModeBits("c/outside.txt", 0444);
  std::filesystem::create_symlink(Host("c/outside.txt"), Host("d/Victim/link.txt"));
  Run("D:\\Victim", "*.*",
      {
          // The second question answered with Cancel: nothing happens.
          Press(IDM_DELETEDIR),
          Answer(IDT_DIRFRAME, DID_OK),
          Answer(IDT_DELWARNING, DID_CANCEL),
          Wait([] { return FindDialogWith(IDT_DIRFRAME) == 0; }),
          Check([this] {
            EXPECT_TRUE(Exists("d/Victim/locked.txt"));
            EXPECT_EQ(Selected(), "D:\\Victim");
          }),
          Press(IDM_DELETEDIR),
          Wait([] {
            // The path is checked only once the dialog is up. The step leaves it open for the
            // Answer that follows.
            HWND d = FindDialogWith(IDT_DIRFRAME);
            if (d != 0) {
              EXPECT_EQ(TextOf(WinWindowFromID(d, IDT_DIRPATH)), "D:\\Victim");
            }
            return d != 0;
          }),
          Answer(IDT_DIRFRAME, DID_OK),
          Answer(IDT_DELWARNING, DID_OK),
          Wait([] { return LineOf("D:\\Victim") == -1 && FindDialogWith(IDT_DIRFRAME) == 0; }),
          Check([] {
            EXPECT_EQ(MyMsgHwnd, 0u) << "a report although everything was deleted";
            // The selected line was deleted, and no other line takes its place.
            EXPECT_EQ(WinQueryLboxSelectedItem(TreeList()), LIT_NONE);
          }),
          Press(DID_CANCEL),
      });
  EXPECT_FALSE(Exists("d/Victim"));
  EXPECT_EQ(ReadFile("c/outside.txt"), "keep");
  EXPECT_EQ(ModeBits("c/outside.txt") & 0777, 0444u);
}

TEST_F(BrowseTest, DeleteReportsWhatItCouldNotDelete) {
  MakeFile("d/Victim/open.txt", "o");
  MakeFile("d/Victim/gone.txt", "g");
  HFILE hf = 0;
  ULONG action = 0;
  // The handle stays open while Browse runs, which keeps open.txt from being deleted; gone.txt
  // beside it shows that the walk goes on after a failure.
  ASSERT_EQ(DosOpen("D:\\Victim\\open.txt", &hf, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
            NO_ERROR);
  static std::string report;
  report = "";
  Run("D:\\Victim", "*.*",
      {
          Press(IDM_DELETEDIR),
          Answer(IDT_DIRFRAME, DID_OK),
          Answer(IDT_DELWARNING, DID_OK),
          AnswerBox(&report),
          Press(DID_CANCEL),
      });
  DosClose(hf);
  EXPECT_NE(report.find("These could not be deleted:"), std::string::npos) << report;
  EXPECT_NE(report.find("D:\\Victim\\open.txt"), std::string::npos) << report;
  // The parenthesis right after the name picks out the entry of the directory itself; the file's
  // entry goes on with a backslash.
  EXPECT_NE(report.find("D:\\Victim ("), std::string::npos) << report;  // still holds a file
  EXPECT_TRUE(Exists("d/Victim/open.txt"));
  EXPECT_FALSE(Exists("d/Victim/gone.txt"));
}

int CountFiles(const std::string& dir) {
  int n = 0;
  std::error_code ec;
  // A directory that cannot be opened counts as 0, which is why the test below also asks for more
  // than 0 files left.
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != decltype(it)(); ++it)
    ++n;
  return n;
}

TEST_F(BrowseTest, CancelStopsTheDeleteAndKeepsTheTree) {
  // Enough files that the delete is still under way when a tick finds it and cancels.
  constexpr int kFiles = 6000;
  MakeDir("d/Victim");
  for (int i = 0; i < kFiles; ++i) MakeFile("d/Victim/f" + std::to_string(i), "");
  Run("D:\\Victim", "*.*",
      {
          Press(IDM_DELETEDIR),
          Answer(IDT_DIRFRAME, DID_OK),
          Answer(IDT_DELWARNING, DID_OK),
          Wait([] {
            // The walk has begun deleting files: stop it.
            HWND d = FindDialogWith(IDT_DIRFRAME);
            if (d == 0 || TextOf(d) != "TEST") return false;
            // The text begins like this only once it names one of the files f0 to f5999; D:\Victim
            // alone is not enough, since nothing need have been deleted by then.
            if (TextOf(WinWindowFromID(d, IDT_DIRPATH)).rfind("D:\\Victim\\f", 0) != 0)
              return false;
            WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
            return true;
          }),
          Wait([] { return FindDialogWith(IDT_DIRFRAME) == 0; }),
          Check([] { EXPECT_EQ(Selected(), "D:\\Victim") << "the tree is not rebuilt"; }),
          Press(DID_CANCEL),
      });
  int left = CountFiles(Host("d/Victim"));
  // A walk still running would delete more files during this pause, and the second count would be
  // lower than the first.
  DosSleep(300);
  EXPECT_EQ(CountFiles(Host("d/Victim")), left) << "the walk went on after Cancel";
  EXPECT_GT(left, 0);
  EXPECT_LT(left, kFiles) << "what was deleted stays deleted";
}

TEST_F(BrowseTest, DriveLineIsNeverDeleted) {
  Run("D:", "*.*",
      {
          Check([] { SelectTreeLine(LineOf("D:")); }),
          Check([] { ClickAt(WM_BUTTON2DOWN, MiddleOfLine(LineOf("D:"))); }),
          Wait([] {
            // The pop-up menu is up: delete is disabled on a drive line.
            if (pmqt::PopupMenuShown(hwndBrowseMenu) == nullptr) return false;
            EXPECT_FALSE(WinIsMenuItemEnabled(hwndBrowseMenu, IDM_DELETEDIR));
            EXPECT_TRUE(WinIsMenuItemEnabled(hwndBrowseMenu, IDM_CREATEDIR));
            // Closes the pop-up, so that the script can go on with the dialog.
            WinSendMsg(hwndBrowseMenu, MM_ENDMENUMODE, MPFROMSHORT(TRUE), 0);
            return true;
          }),
          // The command itself does nothing on a drive line either.
          Press(IDM_DELETEDIR),
          Check([] { EXPECT_EQ(FindDialogWith(IDT_DIRFRAME), 0u); }),
          Press(DID_CANCEL),
      });
  // deltree refuses the root of a drive whatever it is given.
  auto job = std::make_shared<DeleteJob>();
  // Three spellings of a drive's root: empty, one backslash and two. Each has to give a result
  // other than 0 and leave D: as it was.
  for (std::string dir : {"", "\\", "\\\\"}) {
    EXPECT_NE(deltree(0, 'D', "*.*", dir, 0, job.get()), 0u) << "'" << dir << "'";
  }
  EXPECT_TRUE(Exists("d/Alpha/notes.txt"));
  EXPECT_TRUE(Exists("d/Beta"));
}

TEST_F(BrowseTest, RefreshKeepsTheProgramsDriveTable) {
  // Replaces the drives from SetUp by the same ones plus A:, whose table entry is then added by
  // hand.
  UseDrives(std::string("A={root}/a;C={root}/c,boot;D={root}/d;F=") + DELVIX_DIST_DIR);
  MakeDir("a");
  Drives[0] = DRIVE_PRESENT | DRIVE_REMOVABLE;
  BYTE before[kDriveCount];
  // Copied after A: was entered and before the dialog runs, so any change that Browse makes to the
  // shared table shows in the comparison at the end.
  std::memcpy(before, Drives, sizeof before);
  Run("D:\\Alpha", "*.*",
      {
          Check([] { EXPECT_EQ(LineOf("A:"), -1) << "diskettes are hidden"; }),
          Check([] {
            WinSendMsg(hwndWindow, WM_CHAR, MPFROMSHORT(KC_VIRTUALKEY), MPFROM2SHORT(0, VK_F5));
            EXPECT_EQ(Selected(), "D:\\Alpha");  // the rebuilt tree opens where it was
            EXPECT_EQ(LineOf("A:"), -1) << "diskettes are hidden after a rebuild too";
            EXPECT_NE(LineOf("F:"), -1);
          }),
          Press(IDM_SHOWDOTS),
          Check([] { EXPECT_NE(LineOf("D:\\.config"), -1); }),
          Press(DID_CANCEL),
      });
  EXPECT_EQ(std::memcmp(before, Drives, sizeof before), 0);
}

// The flags tell which half of the second parameter counts: the character in the low word with
// KC_CHAR, the virtual key in the high word with KC_VIRTUALKEY.
void Key(USHORT fs, USHORT ch, USHORT vk) {
  WinSendMsg(hwndWindow, WM_CHAR, MPFROMSHORT(fs), MPFROM2SHORT(ch, vk));
}

LONG Top() { return SHORT1FROMMR(WinSendMsg(TreeList(), LM_QUERYTOPINDEX, 0, 0)); }

TEST_F(BrowseTest, KeysSelectByLetterAndScrollWithinTheTree) {
  // Numbers from 100 to 139 have the same length, so order by name is order by number. With C:,
  // D:, Alpha, Beta, Many and F: the tree has 46 lines.
  for (int i = 0; i < 40; ++i) MakeDir("d/Many/m" + std::to_string(100 + i));
  Run("D:\\Many", "*.*",
      {
          Check([] {
            LONG c = TreeLineCount(TreeList());
            ASSERT_GT(c, cTreeLines);
            Key(KC_VIRTUALKEY | KC_CTRL, 0, VK_PAGEDOWN);
          }),
          Check([] {
            // The highest useful top line leaves the last page full: with 46 lines and 10 in sight
            // it would be 36.
            LONG last = TreeLineCount(TreeList()) - cTreeLines;
            EXPECT_EQ(Top(), last);
            Key(KC_VIRTUALKEY, 0, VK_PAGEDOWN);  // beyond the last page: clamped
            Key(KC_VIRTUALKEY, 0, VK_DOWN);
          }),
          Check([] {
            EXPECT_EQ(Top(), TreeLineCount(TreeList()) - cTreeLines);
            Key(KC_VIRTUALKEY | KC_CTRL, 0, VK_PAGEUP);
          }),
          Check([] {
            EXPECT_EQ(Top(), 0);
            SelectTreeLine(LineOf("D:\\Alpha"));
            // The letter is compared without regard to case, and only with the last name of a
            // path: all lines below D: begin with the same drive letter.
            Key(KC_CHAR, 'b', 0);
            EXPECT_EQ(Selected(), "D:\\Beta");
            Key(KC_CHAR, 'c', 0);  // after the last line the search goes on at the first
            EXPECT_EQ(Selected(), "C:");
            Key(KC_CHAR, 'q', 0);  // nothing begins with it: the selection stays
            EXPECT_EQ(Selected(), "C:");
            Key(KC_CHAR | KC_KEYUP, 'd', 0);  // key-up messages are no keys
            EXPECT_EQ(Selected(), "C:");
          }),
          Press(DID_CANCEL),
      });
}

TEST_F(BrowseTest, NamesTooLongForALineAreRefused) {
  std::string longName(200, 'n');
  MakeDir("d/Long/" + longName + "/inner");
  MakeDir("d/Long/short");
  static std::string box;
  box = "";
  Run("", "*.*",
      {
          Check([] {
            SelectTreeLine(LineOf("D:"));
            // The line number can serve as the button number here because the tree still starts at
            // its first line.
            ToggleVisibleLine(LineOf("D:"));
          }),
          Check([] { ToggleVisibleLine(LineOf("D:\\Long")); }),
          AnswerBox(&box),
          Check([] {
            std::vector<std::string> paths = TreePaths();
            EXPECT_NE(LineOf("D:\\Long\\short"), -1);
            for (const std::string& p : paths) EXPECT_LT(p.size(), 100u) << "a cut name: " << p;
          }),
          Press(DID_CANCEL),
      });
  EXPECT_NE(box.find("This path is too long:"), std::string::npos) << box;
  // deltree leaves a subtree whose paths do not fit alone, and says so.
  std::string deep = "d/Long/" + longName + "/" + std::string(60, 'm');
  // "D:\Long\" and the 200 letters make 208 characters, which still fits; a backslash and 60 more
  // make 269, over the 260 of an OS/2 path. So the limit is passed one level further down.
  MakeFile(deep + "/file.txt", "f");
  auto job = std::make_shared<DeleteJob>();
  std::string dir = "Long";
  deltree(0, 'D', "*.*", dir, 0, job.get());
  EXPECT_TRUE(Exists(deep + "/file.txt"));
  // The sibling with a short name is deleted although its neighbour had to stay.
  EXPECT_FALSE(Exists("d/Long/short"));
  // Must stop the test when it fails, since the first entry is read next.
  ASSERT_FALSE(job->failed.empty());
  EXPECT_NE(job->failed[0].first.find(std::string(60, 'm')), std::string::npos)
      << job->failed[0].first;
  EXPECT_EQ(job->failed[0].second, static_cast<APIRET>(ERROR_FILENAME_EXCED_RANGE));
}

}  // namespace
