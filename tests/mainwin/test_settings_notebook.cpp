// The settings notebook in the whole program, offscreen: Cancel leaves every
// setting as it was (the drive options the check boxes change at once too);
// OK, by Enter and by the button, checks every field however it had the
// focus and refuses a wrong directory and a wrong program name on their
// page; the two diskette boxes show one state; a value changed on each page
// reaches Delvix.ini as its bytes and comes back at the next start. It
// leaves a picture of each page in English and German.
#include <os2layer.h>
#include <os2pm.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "delvix_fixture.h"
#include "drives/drives.h"
#include "mainwin/mainwin.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/notebook_ids.h"
#include "settings/notebook_int.h"
#include "settings/settings_file.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;

// Each test case sets language and secondRun and starts the program in this process, which later
// calls Script on its own thread. Script replaces the client's window procedure, runs the scenario
// those two flags select, puts the procedure back and posts the exit command. The notebook has its
// own message loop, so a scenario hands its steps to WithNotebook, where a timer message delivered
// by that loop runs them. Outcomes gather as strings in results, and the test case inspects them
// once the program has returned.
constexpr ULONG TID_INSIDE = 78;  // runs the inner script inside the notebook's loop
// Zero-based drive index, A: being 0, so C: is 2. It selects the radio row, the DriveMap entry and
// the byte in the settings file.
constexpr ULONG kDriveC = 2;

std::vector<std::string> results;
// Holds a lambda that refers to locals of WithNotebook, so it must be emptied before that function
// returns.
std::function<void()> inside;  // what to do while the notebook is open
PFNWP clientProc = nullptr;
std::string shotDir;
std::string language = "EN";
bool secondRun = false;
std::string ownTempDir;  // host path of the program's own temporary directory

// A failure is marked by the word FAILED in the text, which the test cases search for. A label
// must therefore not contain that word itself.
void Result(const std::string& what, bool ok) { results.push_back(what + (ok ? "" : " FAILED")); }

MRESULT InsideClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER && SHORT1FROMMP(mp1) == TID_INSIDE) {
    // Stopped before the script runs: the script pumps messages itself, and a further tick would
    // start it a second time inside the first.
    WinStopTimer(hab, hwnd, TID_INSIDE);
    if (inside) inside();
    return 0;
  }
  return clientProc(hwnd, msg, mp1, mp2);
}

// Opens the notebook from the menu and runs body while it is up; body ends
// it. False when the notebook never came up.
bool WithNotebook(const std::function<void()>& body) {
  bool ran = false;
  // The captures are by reference, which holds because the menu command below does not return
  // until the notebook has closed.
  inside = [&] {
    // The last page is waited for as well as the dialog, since the steps reach controls on it. If
    // the wait fails, a cancel is posted so that the notebook's loop can end, and ran stays false.
    if (!PumpProgram([] { return Book.hwndDialog != 0 && Book.pages[kPageOptions] != 0; })) {
      WinPostMsg(Book.hwndDialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
      return;
    }
    // The condition is never true, so this pumps messages for the whole interval. The same idiom
    // serves below wherever there is no single state to wait for.
    PumpProgram([] { return false; }, 100);  // the posted initialisations
    ran = true;
    body();
  };
  // The timer has to be started before the command is sent, because the send blocks until the
  // notebook closes. Its tick is then dispatched by the notebook's own loop.
  WinStartTimer(hab, hwndClient, TID_INSIDE, 50);
  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_SETTINGS), 0);
  inside = nullptr;
  return ran;
}

HWND Page(int i) { return Book.pages[i]; }
void Click(int page, ULONG id) { WinSendDlgItemMsg(Page(page), id, BM_CLICK, 0, 0); }
bool Checked(int page, ULONG id) { return WinQueryButtonCheckstate(Page(page), id) != 0; }
std::string Text(int page, ULONG id) {
  CHAR text[CCHMAXPATH] = "";
  WinQueryDlgItemText(Page(page), id, sizeof text, text);
  return text;
}
ULONG TopPage() {
  return LONGFROMMR(WinSendMsg(Book.hwndBook, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, 0)));
}
void SetSpin(ULONG id, LONG v) {
  WinSendDlgItemMsg(Page(kPageOptions), id, SPBM_SETCURRENTVALUE, MPFROMLONG(v), 0);
}
// OK is posted, not sent, and the pump gives the program time to handle it. Afterwards the
// notebook is either dismissed or still open with a message, and the caller tells which through
// Open().
void PressOk() {
  WinPostMsg(Book.hwndDialog, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
  PumpProgram([] { return false; }, 150);
}
// The key goes to the page window, not the dialog, so the page has to pass Enter on for it to act
// as OK.
void PressEnter(int page) {
  WinSendMsg(Page(page), WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_ENTER));
  PumpProgram([] { return false; }, 150);
}
// A dismissed dialog is hidden; it goes when its loop returns.
bool Open() { return Book.hwndDialog != 0 && WinIsWindowVisible(Book.hwndDialog); }

// File names count pages from 1 while the arrays count from 0. The first page is brought back on
// top at the end.
void Shoot(const std::string& name) {
  for (int i = 0; i < kPageCount; ++i) {
    WinSendMsg(Book.hwndBook, BKM_TURNTOPAGE, MPFROMLONG(Book.pageIds[i]), 0);
    PumpProgram([] { return false; }, 100);
    os2layer::SaveWindowPng(
        Book.hwndDialog, shotDir + "/notebook_" + name + "_page" + std::to_string(i + 1) + ".png");
  }
  WinSendMsg(Book.hwndBook, BKM_TURNTOPAGE, MPFROMLONG(Book.pageIds[0]), 0);
}

// Copies the settings first, changes them in the notebook, cancels with Esc and compares after the
// notebook's loop has returned.
void CancelLeavesEverything() {
  BYTE map[kDriveMapSize];
  std::memcpy(map, DriveMap, sizeof map);
  std::string editor = szEditorName, temp = NameTempDir;
  USHORT recs = usMaxRecs;
  ULONG warn = UnzipNoWarnings;
  Result("cancel: opened", WithNotebook([&] {
           Click(kPageDrives, IDC_SPREAD);
           Click(kPageDrives, IDC_AUTOMAP);
           Click(kPageOptions, IDC_PROBEFLOPPY);
           // Proves that the clicks really reached DriveMap. Without this, the comparison after
           // Esc would also pass if the boxes had done nothing.
           Result("cancel: boxes act at once",
                  DriveMap[kDriveMapSpread] != map[kDriveMapSpread] &&
                      DriveMap[kDriveMapRebuild] != map[kDriveMapRebuild]);
           WinSetDlgItemText(Page(kPagePrograms), IDE_EDITOR, "other.exe");
           WinSetDlgItemText(Page(kPagePrograms), IDE_TEMPDIR, "C:\\");
           Click(kPageOptions, IDC_NOUNZIPWARN);
           SetSpin(IDS_MAXRECS, 77);
           // Esc on a page cancels the notebook.
           WinSendMsg(Page(kPageOptions), WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0),
                      MPFROM2SHORT(0, VK_ESC));
           PumpProgram([] { return !Open(); }, 1000);
           Result("cancel: Esc closes", !Open());
         }));
  // Compares the whole map, so an entry changed as a side effect of the clicks would show up too.
  Result("cancel: drive map as it was", std::memcmp(map, DriveMap, sizeof map) == 0);
  Result("cancel: strings as they were", editor == szEditorName && temp == NameTempDir);
  Result("cancel: options as they were", recs == usMaxRecs && warn == UnzipNoWarnings);
}

void RefusesThenStores(const std::string& leftOver) {
  // The unnamed stream closes at the end of the statement, so the file is on disk before the
  // notebook opens. It lies in the program's own temporary directory and must be gone once another
  // directory has been stored.
  std::ofstream(leftOver) << "old";
  Result("ok: opened", WithNotebook([] {
           Result("first page on top", TopPage() == Book.pageIds[kPageDrives]);
           // Page 1: the radio buttons follow spreading and automatic mapping.
           if (!Checked(kPageDrives, IDC_SPREAD)) Click(kPageDrives, IDC_SPREAD);
           // A click toggles the box, so it is sent only when the box is not yet ticked. The
           // result then does not depend on the state it started in.
           if (!Checked(kPageDrives, IDC_AUTOMAP)) Click(kPageDrives, IDC_AUTOMAP);
           // Each drive has four consecutive button ids, so C: to thread 3 is IDR_DRIVEMAP + 4 * 2
           // + 2, that is, base + 10. It is stored as 3, one more than the button's index in its
           // row.
           ULONG radio = IDR_DRIVEMAP + 4 * kDriveC + 2;  // C: to thread 3
           Click(kPageDrives, radio);
           Result("automatic mapping: radios disabled", !Checked(kPageDrives, radio));
           // Unticks automatic mapping so that the radio accepts the click. It stays off, which is
           // why the rebuild entry is expected to be 0 after OK.
           Click(kPageDrives, IDC_AUTOMAP);
           Click(kPageDrives, radio);
           Result("radio set", Checked(kPageDrives, radio));
           // Finds the first drive letter not in use. If all 26 are taken the check below fails,
           // and no id beyond the last row is used.
           ULONG absent = 0;
           while (absent < 26 && Drives[absent]) ++absent;
           Result("absent drive row disabled",
                  absent < 26 && !WinIsWindowEnabled(WinWindowFromID(Page(kPageDrives),
                                                                     IDR_DRIVEMAP + 4 * absent)));

           // One diskette state on pages 1 and 3.
           bool probe = Checked(kPageDrives, IDC_PROBEFLOPPY);
           Click(kPageOptions, IDC_PROBEFLOPPY);
           Result("diskette boxes agree (page 3)",
                  Checked(kPageDrives, IDC_PROBEFLOPPY) != probe &&
                      Checked(kPageOptions, IDC_PROBEFLOPPY) != probe);
           // The second click, from the other page, also returns the setting to its initial value.
           Click(kPageDrives, IDC_PROBEFLOPPY);
           Result("diskette boxes agree (page 1)", Checked(kPageOptions, IDC_PROBEFLOPPY) == probe);

           // A directory that does not exist, never focused: Enter on page 3
           // still checks it, and page 2 comes up with the message.
           WinSetDlgItemText(Page(kPagePrograms), IDE_TEMPDIR, "C:\\nowhere");
           PressEnter(kPageOptions);
           Result("bad directory: still open", Open());
           Result("bad directory: page 2", TopPage() == Book.pageIds[kPagePrograms]);
           Result("bad directory: message",
                  Text(kPagePrograms, IDT_PAGESTATUS) == GetMsgString(STR_NB_BADDIR));
           // The book answers a page turn with zero when it refuses it, so the wrong field holds
           // the user on page 2.
           Result("bad directory: page 2 cannot be left",
                  !LONGFROMMR(WinSendMsg(Book.hwndBook, BKM_TURNTOPAGE,
                                         MPFROMLONG(Book.pageIds[kPageOptions]), 0)));
           // SetUp removes this variable from the environment, so it cannot be expanded and has a
           // message of its own.
           WinSetDlgItemText(Page(kPagePrograms), IDE_TEMPDIR, "%DVXNB_VAR%");
           PressOk();
           Result("variable missing: message",
                  Open() && Text(kPagePrograms, IDT_PAGESTATUS) == GetMsgString(STR_NB_NOVARIABLE));
           // %TMPDIR% stands for the directory it names.
           WinSetDlgItemText(Page(kPagePrograms), IDE_TEMPDIR, "%DVXNB_TMP%");

           // A program that is nowhere, then one only on PATH.
           WinSetDlgItemText(Page(kPagePrograms), IDE_EDITOR, "nosuch.exe");
           PressOk();
           Result("bad editor: still open", Open());
           Result("bad editor: message",
                  Text(kPagePrograms, IDT_PAGESTATUS) == GetMsgString(STR_NB_BADNAME));
           // The field now shows the directory itself, although this OK was refused because of the
           // editor. DVXNB_TMP holds a host path, and it appears here in its drive-letter form.
           Result("variable expanded", Text(kPagePrograms, IDE_TEMPDIR) == "C:\\tmpdir");
           // Found through PATH: SetUp puts an executable vi.exe in c/tools and lists that
           // directory first.
           WinSetDlgItemText(Page(kPagePrograms), IDE_EDITOR, "vi.exe");
           // Tab runs from the page's last item on to OK, and from Help
           // back into the page.
           WinSetFocus(HWND_DESKTOP, WinWindowFromID(Page(kPagePrograms), IDB_BROWSE_UNZIP));
           WinSendMsg(Page(kPagePrograms), WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0),
                      MPFROM2SHORT(0, VK_TAB));
           Result("tab: page to OK",
                  WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(Book.hwndDialog, DID_OK));
           WinSetFocus(HWND_DESKTOP, WinWindowFromID(Book.hwndDialog, IDB_NOTEBOOK_HELP));
           WinSendMsg(Book.hwndDialog, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0),
                      MPFROM2SHORT(0, VK_TAB));
           Result("tab: Help to the page",
                  WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(Page(kPagePrograms), IDE_TEMPDIR));
           WinSetDlgItemText(Page(kPagePrograms), IDE_ZIP, "ZIP.EXE");

           // Page 3: a number out of range is refused, then the values.
           if (!Checked(kPageOptions, IDC_NOUNZIPWARN)) Click(kPageOptions, IDC_NOUNZIPWARN);
           if (!Checked(kPageOptions, IDC_MEDIATIMER)) Click(kPageOptions, IDC_MEDIATIMER);
           Result("seconds enabled by the timer box",
                  WinIsWindowEnabled(WinWindowFromID(Page(kPageOptions), IDS_MEDIASECONDS)));
           // Written as text because 40000 lies above the field's upper limit of 32765.
           WinSetDlgItemText(Page(kPageOptions), IDS_MAXRECS, "40000");
           PressOk();
           Result("number out of range: still open", Open());
           Result("number out of range: page 3", TopPage() == Book.pageIds[kPageOptions]);
           SetSpin(IDS_MAXRECS, 1234);
           SetSpin(IDS_MEDIASECONDS, 9);
           PressOk();
           // If the notebook is still open, the label carries the top page's id and the message on
           // page 2, so the failure report says what was refused.
           Result("ok: closed" + (Open() ? " (page " + std::to_string(TopPage()) + ": " +
                                               Text(kPagePrograms, IDT_PAGESTATUS) + ")"
                                         : std::string()),
                  !Open());
           // Without this cancel a refused OK would leave the notebook's loop running, and
           // WithNotebook would not return.
           if (Open()) WinPostMsg(Book.hwndDialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
         }));
  Result("stored: editor", std::string(szEditorName) == "vi.exe");
  Result("stored: zip", std::string(szZipPath) == "ZIP.EXE");
  Result("stored: temp dir", std::string(NameTempDir) == "C:\\tmpdir");
  Result("old temporary files removed", !fs::exists(leftOver));
  // 0x89 is 0x80 plus the 9 entered as seconds, with the timer box ticked.
  Result("stored: map", DriveMap[kDriveC] == 3 && DriveMap[kDriveMapSpread] != 0 &&
                            DriveMap[kDriveMapRebuild] == 0 &&
                            DriveMap[kDriveMapMediaTimer] == 0x89);
  Result("stored: options", usMaxRecs == 1234 && UnzipNoWarnings == 1);
}

// Records five results, the number the test case expects. The one for opening comes last, because
// WithNotebook runs the steps before its own outcome is recorded.
void ShowsStoredValues() {
  Result("second start: opened", WithNotebook([] {
           Result("read back: editor", Text(kPagePrograms, IDE_EDITOR) == "vi.exe");
           Result("read back: radio", Checked(kPageDrives, IDR_DRIVEMAP + 4 * kDriveC + 2));
           LONG v = 0;
           Result("read back: result limit",
                  QuerySpinValue(Page(kPageOptions), IDS_MAXRECS, 1, 32765, &v) && v == 1234);
           Result("read back: timer", Checked(kPageOptions, IDC_MEDIATIMER));
           Shoot("en");
           WinPostMsg(Book.hwndDialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
         }));
}

void Script() {
  // The previous procedure is kept because InsideClient passes every other message on to it, and
  // because it is put back before the exit command.
  clientProc = WinSubclassWindow(hwndClient, InsideClient);
  if (language == "DE") {
    Result("german: opened", WithNotebook([] {
             Shoot("de");
             WinPostMsg(Book.hwndDialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
           }));
  } else if (!secondRun) {
    Result("menu item enabled", WinIsMenuItemEnabled(hwndMenu, CMD_SETTINGS));
    CancelLeavesEverything();
    RefusesThenStores(ownTempDir + "/left.tmp");
  } else {
    ShowsStoredValues();
  }
  WinSubclassWindow(hwndClient, clientProc);
  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_EXIT), 0);
}

class NotebookTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    ReleaseQueue();
    MakeDir("c/DELVIX");
    MakeDir("c/tmpdir");
    MakeFile("c/tools/vi.exe", "#!/bin/sh\n");
    // The execute bit lets the file count as a program when the editor's name is looked up.
    fs::permissions(Host("c/tools/vi.exe"), fs::perms::owner_exec, fs::perm_options::add);
    fs::copy_file(std::string(DELVIX_DIST_DIR) + "/DvxfndEN.hlp", Host("c/DELVIX/DvxfndEN.hlp"));
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("PATH", (Host("c/tools") + ":/usr/bin:/bin").c_str(), 1);
    setenv("DVXNB_TMP", Host("c/tmpdir").c_str(), 1);
    unsetenv("DVXNB_VAR");
    results.clear();
    StartScript(Script);
    shotDir = DELVIX_SCREENSHOT_DIR;
    // The directory name contains the process id. getpid() gives the right one because the program
    // runs inside the test process.
    ownTempDir = Host("c/DELVIX/DvxfndTmp/I" + std::to_string(getpid()));
    fs::create_directories(shotDir);
  }
  void TearDown() override {
    // Undoes StartScript before the base fixture is taken down.
    StopScript();
    DelvixFixture::TearDown();
  }
  int Run() {
    // Globals outlive a run within one process, so the flag is set again for each start, including
    // the second one in the same test.
    IniFirstPass = 1;
    return RunDelvix();
  }
  // Read in binary so that offsets match the file. A missing file gives an empty string, which the
  // caller's size check reports.
  std::string Ini() {
    std::ifstream in(Host("c/DELVIX/Delvix.ini"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(NotebookTest, CancelRefusalsOkAndTheFileBytes) {
  secondRun = false;
  language = "EN";
  ASSERT_EQ(Run(), 0);
  for (const std::string& r : results) EXPECT_EQ(r.find("FAILED"), std::string::npos) << r;
  // Guards against a script that stopped early, which would leave few results and perhaps none
  // marked as failed.
  EXPECT_GE(results.size(), 30u);

  // The bytes of each page's values.
  std::string ini = Ini();
  ASSERT_GE(ini.size(), 60u);
  // The drive map starts at offset 22, so the entry for C: is byte 24.
  EXPECT_EQ(ini[22 + kDriveC], 3);
  EXPECT_NE(ini[22 + 26], 0);
  EXPECT_EQ(ini[22 + 27], 0);
  EXPECT_EQ(static_cast<unsigned char>(ini[22 + 29]), 0x89);
  // The result limit is stored high byte first: 1234 is 0x04D2, giving 4 and then 0xD2.
  EXPECT_EQ(static_cast<unsigned char>(ini[52]), 1234 >> 8);
  EXPECT_EQ(static_cast<unsigned char>(ini[53]), 1234 & 0xFF);
  EXPECT_EQ(ini[60], 0);  // the two reserved strings
  EXPECT_EQ(ini[61], 0);
  EXPECT_EQ(ini[62], 1);  // no unzip warnings
  EXPECT_EQ(ini[63], 0);
  // Four zero-terminated strings follow one another from offset 64. "vi.exe" takes 7 bytes with
  // its terminator, so the next starts at 71, then 81 and 89. The last, "unzip.exe", was not
  // entered by the script.
  size_t at = 64;
  std::vector<std::string> strings;
  for (int i = 0; i < 4 && at < ini.size(); ++i) {
    strings.push_back(ini.c_str() + at);
    at += strings.back().size() + 1;
  }
  EXPECT_EQ(strings, (std::vector<std::string>{"vi.exe", "C:\\tmpdir", "ZIP.EXE", "unzip.exe"}));

  // Cleared so that the count below covers the second start alone. The settings file from the
  // first run stays in place and is what this start reads.
  results.clear();
  secondRun = true;
  ASSERT_EQ(Run(), 0);
  for (const std::string& r : results) EXPECT_EQ(r.find("FAILED"), std::string::npos) << r;
  EXPECT_EQ(results.size(), 5u);
}

TEST_F(NotebookTest, GermanPagesForThePictures) {
  // German by the automatic language from LANG.
  setenv("LANG", "de_DE.UTF-8", 1);
  fs::copy_file(std::string(DELVIX_DIST_DIR) + "/DvxfndDE.hlp", Host("c/DELVIX/DvxfndDE.hlp"));
  secondRun = false;
  language = "DE";
  ASSERT_EQ(Run(), 0);
  // Taking pictures records no result, so the single entry is the one for opening the notebook.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].find("FAILED"), std::string::npos);
  for (int i = 1; i <= 3; ++i)
    EXPECT_TRUE(fs::exists(shotDir + "/notebook_de_page" + std::to_string(i) + ".png"));
}

}  // namespace
