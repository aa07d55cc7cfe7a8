// The message box, the retry dialog, help set-up and the run-time language
// switch on the presentation manager, rendered offscreen.
#include <gtest/gtest.h>
#include <os2pm.h>

#include <QImage>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "lang/lang_ids.h"
#include "lang_fixture.h"
#include "settings/help.h"
#include "settings/lang_choice.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/msgbox.h"
#include "settings/settings_report.h"
#include "settings/settings_store.h"

// Fontconfig keeps a cache for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

// Gives each test an anchor block, a message queue and the English module. TearDown works
// backwards: help and windows go while the queue still exists, then the queue, the anchor block
// and last the module.
class LangUi : public LangFixture {
 protected:
  void SetUp() override {
    LangFixture::SetUp();
    ::hab = WinInitialize(0);
    ASSERT_NE(::hab, 0u);
    hmq = WinCreateMsgQueue(::hab, 0);
    ASSERT_NE(hmq, 0u);
    Use("EN");
  }
  void TearDown() override {
    DestroyHelp();
    // Client and menu are children of the frame and are destroyed with it, so their handles are
    // only cleared.
    if (hwndFrame != 0) WinDestroyWindow(hwndFrame);
    hwndFrame = hwndClient = hwndMenu = 0;
    WinDestroyMsgQueue(hmq);
    WinTerminate(::hab);
    LangFixture::TearDown();
  }
  // Swaps the loaded module and sets CurrentLang, but leaves LangFileName, menu and accelerators
  // as they were. A failed ASSERT here returns from Use only; the calling test goes on.
  void Use(const char* code) {
    if (langhmod != 0) DosFreeModule(langhmod);
    std::string name = std::string("Dvxfnd") + code;
    ASSERT_EQ(DosLoadModule(nullptr, 0, name.c_str(), &langhmod), NO_ERROR) << name;
    std::snprintf(CurrentLang, sizeof CurrentLang, "%s", code);
  }
  HMQ hmq = 0;
};

// Runs act on another thread once a message box is up, while this thread
// runs the box's modal loop.
class BoxDriver {
 public:
  // Has to be constructed before the call that opens the box, because that call blocks until the
  // box is answered. The thread looks at MyMsgHwnd every 10 ms, at most 500 times or about five
  // seconds, and gives up without calling act if no box appears.
  explicit BoxDriver(std::function<void(HWND)> act)
      : thread_([act] {
          HWND box = 0;
          for (int i = 0; i < 500 && (box = MyMsgHwnd) == 0; ++i) DosSleep(10);
          if (box != 0) act(box);
        }) {}
  // The join makes sure act has finished before the enclosing block ends. Tests therefore read the
  // variables that act fills only after that block.
  ~BoxDriver() { thread_.join(); }

 private:
  std::thread thread_;
};

// Posted, not sent, so the box handles the command in its own modal loop and the driver thread
// does not wait for it.
void Press(HWND box, ULONG id) { WinPostMsg(box, WM_COMMAND, MPFROMSHORT(id), 0); }

// Posted like the button command, so a Tick followed by a Press is handled in that order and the
// box is checked before it closes.
void Tick(HWND box) {
  WinPostMsg(WinWindowFromID(box, IDC_MSG_APPLYALL), BM_SETCHECK, MPFROMSHORT(1), 0);
}

// One button of one set: its item id, the number of its label text and the answer without the
// check box. For example {0x001, 182, 1138, 2} says that in set 1 button 182 carries text 1138 and
// answers 2.
struct ButtonCase {
  ULONG buttons;
  ULONG item;
  ULONG textId;
  ULONG result;
};

// Every button of every set and what it answers.
constexpr ButtonCase kButtons[] = {
    {0x000, 182, 1137, 1}, {0x001, 181, 1137, 1}, {0x001, 182, 1138, 2}, {0x002, 181, 1139, 4},
    {0x002, 182, 1138, 2}, {0x003, 181, 1140, 3}, {0x003, 182, 1139, 4}, {0x003, 183, 1141, 5},
    {0x004, 181, 1142, 6}, {0x004, 182, 1143, 7}, {0x005, 181, 1142, 6}, {0x005, 182, 1143, 7},
    {0x005, 183, 1138, 2}, {0x006, 182, 1138, 2}, {0x007, 182, 1144, 9}, {0x008, 181, 1144, 9},
    {0x008, 182, 1138, 2}, {0x100, 181, 1140, 3}, {0x100, 182, 1139, 4}, {0x100, 183, 1136, 5},
};

TEST_F(LangUi, EveryButtonAnswersItsResultWithAndWithoutTheCheckBox) {
  for (bool checkBox : {false, true}) {
    for (const ButtonCase& c : kButtons) {
      std::string label;
      ULONG result;
      {
        // The label is read while the box is up, since its window is gone once the button has been
        // pressed.
        BoxDriver driver([&](HWND box) {
          CHAR text[64] = "";
          WinQueryDlgItemText(box, c.item, sizeof text, text);
          label = text;
          if (checkBox) Tick(box);
          Press(box, c.item);
        });
        ULONG style = MB_WARNING | c.buttons;
        result = checkBox ? MyMessageRoutine1(HWND_DESKTOP, 0, "Text", "Title", 0, style)
                          : MyMessageRoutine(HWND_DESKTOP, 0, "Text", "Title", 0, style);
      }
      // The check box adds its flag to the button's own answer: a 2 becomes 2 + kMsgBoxChecked.
      EXPECT_EQ(result, c.result + (checkBox ? kMsgBoxChecked : 0))
          << "buttons " << c.buttons << " item " << c.item;
      EXPECT_EQ(label, GetMsgString(c.textId)) << "buttons " << c.buttons << " item " << c.item;
    }
  }
}

TEST_F(LangUi, EscapeAndButtonsOutsideTheSetAnswerNothing) {
  ULONG result;
  {
    // 183 is not part of Yes/No: ignored; Escape then ends the box with 0.
    BoxDriver driver([](HWND box) {
      // The check box is ticked first, so the final 0 also shows that Escape does not report the
      // tick.
      Tick(box);
      Press(box, IDB_MSG_RIGHT);
      Press(box, DID_CANCEL);
    });
    result = MyMessageRoutine1(HWND_DESKTOP, 0, "Text", "Title", 0, MB_WARNING | MB_YESNO);
  }
  EXPECT_EQ(result, 0u);
  // BoxDriver takes any non-zero MyMsgHwnd for an open box. If the handle stayed set, the next
  // driver would act on a window that no longer exists.
  EXPECT_EQ(MyMsgHwnd, 0u);
}

TEST_F(LangUi, IconFollowsTheStyle) {
  struct Case {
    ULONG style;
    ULONG icon;
  } cases[] = {{0x10, IDI_MSG_QUESTION},
               {0x20, IDI_MSG_WARNING},
               {0x30, IDI_MSG_INFORMATION},
               {0x40, IDI_MSG_ERROR},
               {0x00, 0}};
  for (const Case& c : cases) {
    std::vector<ULONG> shown;
    {
      BoxDriver driver([&](HWND box) {
        // The box is known before its initialisation has shown the icon.
        for (int i = 0; i < 200 && !WinIsWindowVisible(box); ++i) DosSleep(10);
        // Collects every visible icon instead of stopping at the first, so a second icon showing
        // by mistake fails the comparison too. Style 0x00 must show none.
        for (ULONG id = IDI_MSG_QUESTION; id <= IDI_MSG_ERROR; ++id)
          if (WinIsWindowVisible(WinWindowFromID(box, id))) shown.push_back(id);
        Press(box, DID_CANCEL);
      });
      MyMessageRoutine(HWND_DESKTOP, 0, "Text", "Title", 0, c.style);
    }
    EXPECT_EQ(shown, c.icon ? std::vector<ULONG>{c.icon} : std::vector<ULONG>{}) << c.style;
  }
}

// Dialog 180 with the warning icon and Yes/No, saved for people to look at.
void ShootWarningYesNo(const char* code, const std::string& png) {
  std::filesystem::create_directories(std::filesystem::path(png).parent_path());
  // A picture from an earlier run is removed, so it cannot pass for the result of this one.
  std::filesystem::remove(png);
  bool saved = false;
  SWP icon{};
  {
    BoxDriver driver([&](HWND box) {
      for (int i = 0; i < 200 && !WinIsWindowVisible(box); ++i) DosSleep(10);
      DosSleep(100);  // let the toolkit lay the box out
      // The position is taken now because it is needed for the pixel check, when the box is
      // already closed.
      WinQueryWindowPos(WinWindowFromID(box, IDI_MSG_WARNING), &icon);
      saved = os2layer::SaveWindowPng(box, png);
      Press(box, IDB_MSG_MIDDLE);  // No
    });
    CHAR text[kMsgStringSize];
    // Text 1052 serves as the format string and takes the path, so its translations need the same
    // single string conversion.
    std::snprintf(text, sizeof text, GetMsgString(1052), "C:\\DATA\\ARCHIVE");
    ULONG result = MyMessageRoutine(HWND_DESKTOP, 0, text, "Delvix", 0, MB_WARNING | MB_YESNO);
    EXPECT_EQ(result, static_cast<ULONG>(MBID_NO)) << code;
  }
  ASSERT_TRUE(saved) << png;
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(image.width(), 200);
  int dark = 0;  // the text and the button labels leave dark pixels
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 80;
  EXPECT_GT(dark, 100) << code;
  int iconDark = 0;  // the warning sign is drawn where its item stands
  // Window positions count from the bottom, image rows from the top. An icon with y = 20 and cy =
  // 32 in an image 200 high covers rows 148 to 179. The test inside the loop keeps pixels outside
  // the image from being read.
  for (int y = image.height() - icon.y - icon.cy; y < image.height() - icon.y; ++y)
    for (int x = icon.x; x < icon.x + icon.cx; ++x)
      if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
        iconDark += qGray(image.pixel(x, y)) < 80;
  EXPECT_GT(iconDark, 10) << code;
}

TEST_F(LangUi, WarningYesNoScreenshotsInTwoLanguages) {
  std::string dir = std::string(DELVIX_TEST_SCRATCH) + "/../tests/artifacts";
  ShootWarningYesNo("EN", dir + "/msgbox_warning_yesno_en.png");
  // The box takes its button labels and text from the loaded module, so the module is changed
  // between the two pictures.
  Use("DE");
  ShootWarningYesNo("DE", dir + "/msgbox_warning_yesno_de.png");
}

TEST_F(LangUi, RetryDialogAnswersRetryOrCancel) {
  for (ULONG command : {static_cast<ULONG>(IDB_LANGRETRY_RETRY), static_cast<ULONG>(DID_CANCEL)}) {
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, CheckDlgProc, 0, DLG_LANGRETRY, nullptr);
    ASSERT_NE(dlg, 0u);
    // The command waits in the queue until WinProcessDlg starts its loop, so no second thread is
    // needed here. Retry answers with its own id, Cancel with 0.
    WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(command), 0);
    EXPECT_EQ(WinProcessDlg(dlg), command == DID_CANCEL ? 0u : command);
    WinDestroyWindow(dlg);
  }
}

TEST_F(LangUi, AboutAndNoticeDialogsCloseWithTheirResults) {
  // AboutDlgProc serves both dialogs. OK and Cancel close with 1, while the export dialog's append
  // and replace buttons close with 2 and 3.
  struct Case {
    ULONG dlg;
    ULONG command;
    ULONG result;
  } cases[] = {{DLG_ABOUT, DID_OK, 1},
               {DLG_EXPORTEXISTS, DID_CANCEL, 1},
               {DLG_EXPORTEXISTS, IDB_EXPORT_APPEND, 2},
               {DLG_EXPORTEXISTS, IDB_EXPORT_REPLACE, 3}};
  for (const Case& c : cases) {
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, AboutDlgProc, langhmod, c.dlg, nullptr);
    ASSERT_NE(dlg, 0u) << c.dlg;
    WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(c.command), 0);
    EXPECT_EQ(WinProcessDlg(dlg), c.result) << c.dlg << " " << c.command;
    WinDestroyWindow(dlg);
  }
  static CHAR text[] = "The archive member has been written back.";
  // The text is passed as the dialog's creation data, and MsgDlgProc puts it into the notice's
  // text item.
  HWND notice = WinLoadDlg(HWND_DESKTOP, 0, MsgDlgProc, langhmod, DLG_NOTICE, text);
  ASSERT_NE(notice, 0u);
  CHAR shown[64] = "";
  WinQueryDlgItemText(notice, IDT_NOTICE_TEXT, sizeof shown, shown);
  EXPECT_STREQ(shown, text);
  WinPostMsg(notice, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
  EXPECT_EQ(WinProcessDlg(notice), 1u);
  WinDestroyWindow(notice);
}

// What the client answers the retry dialog with, one command per timer tick.
std::vector<ULONG> retryAnswers;
// Counts the dialogs answered by the timer; a test sets it to 0 together with its answers.
int retryDialogsSeen = 0;
constexpr ULONG kAnswerTimer = 1;

// Searches the desktop's direct children and answers the first visible window with this id, or 0.
// The enumeration is closed in either case.
HWND FindTopWindowWithId(ULONG id) {
  HENUM e = WinBeginEnumWindows(HWND_DESKTOP);
  HWND found = 0;
  for (HWND w; found == 0 && (w = WinGetNextWindow(e)) != 0;)
    if (WinQueryWindowUShort(w, QWS_ID) == id && WinIsWindowVisible(w)) found = w;
  WinEndEnumWindows(e);
  return found;
}

// The client window answers the retry dialog from its timer, which the
// dialog's modal loop dispatches.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // A tick takes an answer from the list only when a retry dialog is visible, so early ticks use
  // up nothing. Once the list is empty, ticks go to the default procedure.
  if (msg == WM_TIMER && SHORT1FROMMP(mp1) == kAnswerTimer && !retryAnswers.empty()) {
    if (HWND dlg = FindTopWindowWithId(DLG_LANGRETRY)) {
      ++retryDialogsSeen;
      WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(retryAnswers.front()), 0);
      retryAnswers.erase(retryAnswers.begin());
    }
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Adds a standard window with the main menu and accelerator table and stores its handles in the
// globals that the language switch works on. The frame loads both resources from the English
// module, which LangUi::SetUp must have loaded before.
class LangSwitch : public LangUi {
 protected:
  void SetUp() override {
    LangUi::SetUp();
    ASSERT_TRUE(WinRegisterClass(::hab, "LangTestClient", ClientProc, 0, 0));
    ULONG flags = FCF_TITLEBAR | FCF_MENU | FCF_ACCELTABLE;
    hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "LangTestClient", "Delvix", 0, langhmod,
                                   MENU_MAIN, &hwndClient);
    ASSERT_NE(hwndFrame, 0u);
    hwndMenu = WinWindowFromID(hwndFrame, FID_MENU);
    ASSERT_NE(hwndMenu, 0u);
  }
  std::string ItemText(ULONG item) {
    CHAR text[128] = "";
    WinSendMsg(hwndMenu, MM_QUERYITEMTEXT, MPFROM2SHORT(item, sizeof text), MPFROMP(text));
    return text;
  }
  // Posted messages of the given number that wait for the client.
  int PendingFor(HWND hwnd, ULONG msg) {
    // Counting removes the messages, so a later call sees only those posted since.
    int n = 0;
    QMSG q;
    while (WinPeekMsg(::hab, &q, hwnd, msg, msg, PM_REMOVE)) ++n;
    return n;
  }
};

TEST_F(LangSwitch, SwitchReplacesMenuTextsAcceleratorsAndMarks) {
  std::strcpy(SelectLang, "en");
  IndicateLanguage();
  EXPECT_TRUE(WinIsMenuItemChecked(hwndMenu, IDM_LANG_EN));
  EXPECT_FALSE(WinIsMenuItemEnabled(hwndMenu, IDM_LANG_RU));  // no such module
  EXPECT_EQ(ItemText(IDM_FILE), "~File");
  HACCEL before = WinQueryAccelTable(::hab, hwndFrame);
  ASSERT_NE(before, 0u);

  EXPECT_EQ(ChangeLanguage("DE", hwndClient), 0u);
  EXPECT_STREQ(CurrentLang, "DE");
  EXPECT_STREQ(SelectLang, "DE");
  EXPECT_STREQ(LangFileName, "DvxfndDE");
  // Texts and menu items run in parallel: text 2001 belongs to IDM_FILE, 2002 to IDM_FILE + 1, and
  // so on up to 2031 at IDM_FILE + 30.
  for (ULONG id = 2001; id <= 2031; ++id) {
    std::string want = GetMsgString(id);
    EXPECT_EQ(ItemText(IDM_FILE + (id - 2001)), want) << id;
  }
  // The loop would also pass if menu and texts had both stayed English; this shows that the label
  // really changed.
  EXPECT_NE(ItemText(IDM_FILE), "~File");
  HACCEL after = WinQueryAccelTable(::hab, hwndFrame);
  EXPECT_NE(after, 0u);
  EXPECT_NE(after, before);
  // Destroying a table fails when its handle is no longer valid, so FALSE means the switch has
  // already destroyed it.
  EXPECT_FALSE(WinDestroyAccelTable(before));  // the old table is gone
  EXPECT_TRUE(WinIsMenuItemChecked(hwndMenu, IDM_LANG_DE));
  EXPECT_FALSE(WinIsMenuItemChecked(hwndMenu, IDM_LANG_EN));

  // The language already loaded: nothing happens.
  HMODULE current = langhmod;
  // The code is compared without regard to case, so "de" counts as the loaded "DE". Since 0 is
  // also the answer to a real switch, the module and table handles are compared to show that
  // nothing was reloaded.
  EXPECT_EQ(ChangeLanguage("de", hwndClient), 0u);
  EXPECT_EQ(langhmod, current);
  EXPECT_EQ(WinQueryAccelTable(::hab, hwndFrame), after);
}

TEST_F(LangSwitch, HelpFileAlongHelpPathWithEnglishFallback) {
  if (!std::filesystem::exists(std::string(DELVIX_DIST_DIR) + "/DvxfndDE.hlp"))
    GTEST_SKIP() << "help files are not built";
  // HELP ends without ';': its last element is still searched.
  WriteConfigSys(false, "SET HELP=D:\\NOHELP;F:\\\r\n");
  InitHelp(hwndFrame, "dvxfndDE.HLP");
  EXPECT_TRUE(fHelpEnabled);
  // The German file was found through the last element of HELP, so no missing file is reported to
  // the client.
  EXPECT_EQ(PendingFor(hwndClient, UM_HELPFILEMISSING), 0);
  DestroyHelp();

  InitHelp(hwndFrame, "dvxfndJA.HLP");  // none: the English file serves
  EXPECT_TRUE(fHelpEnabled);
  // Falling back to the English file leaves help on, but posts one message to the client.
  EXPECT_EQ(PendingFor(hwndClient, UM_HELPFILEMISSING), 1);
  DestroyHelp();

  WriteConfigSys(false, "SET HELP=D:\\NOHELP\r\n");
  InitHelp(hwndFrame, "dvxfndDE.HLP");  // nothing at all: help stays off
  EXPECT_FALSE(fHelpEnabled);
  ASSERT_EQ(RecordedBoxes().size(), 1u);
  // rfind with position 0 tests for a prefix: the box must begin with text 1107, and whatever
  // follows is not checked.
  EXPECT_EQ(RecordedBoxes()[0].rfind(GetMsgString(1107), 0), 0u);
}

TEST_F(LangSwitch, HelpFilesHoldThePanelsTheProgramShows) {
  WriteConfigSys(false, "SET HELP=F:\\\r\n");
  for (const char* code : {"EN", "DE", "SV"}) {
    CHAR name[kHelpFileNameSize];
    MakeHelpFileName(name, code, TRUE);
    if (!std::filesystem::exists(std::string(DELVIX_DIST_DIR) + "/Dvxfnd" + code + ".hlp"))
      GTEST_SKIP() << "help files are not built";
    InitHelp(hwndFrame, name);
    ASSERT_TRUE(fHelpEnabled) << code;
    // The action dialog's modes and the settings notebook's pages.
    for (USHORT panel : {25, 26, 27, 28, 29, 30, 42, 43, 44}) {
      // HM_RESOURCEID marks the first parameter as a panel number, not a name. The help manager
      // answers 0 when it could show the panel.
      MRESULT answer = WinSendMsg(hwndHelpInstance, HM_DISPLAY_HELP, MPFROMSHORT(panel),
                                  MPFROMSHORT(HM_RESOURCEID));
      EXPECT_EQ(LONGFROMMR(answer), 0u) << code << " panel " << panel;
    }
    EXPECT_EQ(LONGFROMMR(WinSendMsg(hwndHelpInstance, HM_HELP_INDEX, 0, 0)), 0u) << code;
    EXPECT_EQ(LONGFROMMR(WinSendMsg(hwndHelpInstance, HM_HELP_CONTENTS, 0, 0)), 0u) << code;
    DestroyHelp();
  }
  EXPECT_TRUE(RecordedBoxes().empty());
}

TEST_F(LangSwitch, MissingModuleOffersRetryAndCancelKeepsTheLanguage) {
  HMODULE before = langhmod;
  HACCEL accel = WinQueryAccelTable(::hab, hwndFrame);
  // The first dialog is answered with Retry, which loads again and fails again; the second is
  // answered with Cancel, which ends the switch with 1.
  retryAnswers = {IDB_LANGRETRY_RETRY, DID_CANCEL};
  retryDialogsSeen = 0;
  // The timer must run before the switch begins, because ChangeLanguage does not return until the
  // dialog has been answered.
  WinStartTimer(::hab, hwndClient, kAnswerTimer, 30);
  EXPECT_EQ(ChangeLanguage("RU", hwndClient), 1u);  // there is no Russian module
  WinStopTimer(::hab, hwndClient, kAnswerTimer);
  EXPECT_EQ(retryDialogsSeen, 2);  // Retry tried the load again
  EXPECT_EQ(langhmod, before);
  EXPECT_STREQ(CurrentLang, "EN");
  EXPECT_EQ(WinQueryAccelTable(::hab, hwndFrame), accel);
  EXPECT_EQ(ItemText(IDM_FILE), "~File");
}

std::string ItemTextOf(HWND dlg, ULONG item) {
  CHAR text[128] = "";
  WinQueryDlgItemText(dlg, item, sizeof text, text);
  return text;
}

TEST_F(LangSwitch, SwitchRelabelsTheSearchDialogByItemId) {
  // The dialogs are loaded from the program's own resources, with the default dialog procedure.
  // Swedish labels can therefore come only from ChangeLanguage, which reaches the dialogs through
  // these three globals.
  hwndDlg = WinLoadDlg(hwndClient, hwndFrame, WinDefDlgProc, 0, 503, nullptr);
  hwndDlg4 = WinLoadDlg(hwndDlg, hwndDlg, WinDefDlgProc, 0, 505, nullptr);
  hwndDlg5 = WinLoadDlg(hwndDlg, hwndDlg, WinDefDlgProc, 0, 521, nullptr);
  ASSERT_NE(hwndDlg, 0u);
  ASSERT_NE(hwndDlg4, 0u);
  ASSERT_NE(hwndDlg5, 0u);
  // The first entry is the fixed one that the switch has to translate, and "report" must survive
  // it. The count of 2 further down shows that the entry was replaced, not added a second time.
  HWND texts = WinWindowFromID(hwndDlg, 501);
  (void)WinInsertLboxItem(texts, LIT_END, " (none)");
  (void)WinInsertLboxItem(texts, LIT_SORTASCENDING, "report");
  classicflg = 0;

  ASSERT_EQ(ChangeLanguage("SV", hwndClient), 0u);
  struct Case {
    HWND dlg;
    ULONG item;
    ULONG id;
  } cases[] = {
      {hwndDlg, 2101, 1020}, {hwndDlg, 2105, 1024}, {hwndDlg, 2108, 1027}, {hwndDlg, 562, 1028},
      {hwndDlg, 626, 1203},  {hwndDlg, 627, 1225},  {hwndDlg, 564, 1226},  {hwndDlg, 563, 1227},
      {hwndDlg, 525, 1217},  {hwndDlg, 636, 1025},  {hwndDlg, 508, 1205},  {hwndDlg, 512, 1209},
      {hwndDlg, 507, 1229},  {hwndDlg, 560, 1230},  {hwndDlg, 561, 1231},  {hwndDlg4, 633, 1225},
      {hwndDlg4, 628, 1235}, {hwndDlg4, 632, 1236}, {hwndDlg4, 629, 1239}, {hwndDlg5, 75, 1240},
      {hwndDlg5, 78, 1242},  {hwndDlg5, 526, 1243}, {hwndDlg5, 527, 1244},
  };
  for (const Case& c : cases) EXPECT_EQ(ItemTextOf(c.dlg, c.item), GetMsgString(c.id)) << c.item;
  EXPECT_EQ(ItemTextOf(hwndDlg, 637), "");  // the classic layout's label only
  CHAR first[64] = "";
  (void)WinQueryLboxItemText(texts, 0, first, sizeof first);
  EXPECT_STREQ(first, GetMsgString(1112));  // " (ingen)" replaces " (none)"
  EXPECT_EQ(WinQueryLboxCount(texts), 2);

  classicflg = 1;
  // Relabelling alone, without another switch, fills item 637 once classicflg is set.
  ChangeWindowText(hwndDlg);
  EXPECT_EQ(ItemTextOf(hwndDlg, 637), GetMsgString(1228));
  classicflg = 0;
  // The other two dialogs were loaded as children of this one and go with it, so all three handles
  // are cleared.
  WinDestroyWindow(hwndDlg);
  hwndDlg = hwndDlg4 = hwndDlg5 = 0;
}

TEST_F(LangUi, SettingsFileMessagesUseTheMessageBox) {
  RouteSettingsMessages();
  std::string shown;
  {
    BoxDriver driver([&](HWND box) {
      CHAR text[512] = "";
      WinQueryDlgItemText(box, IDT_MSG_TEXT, sizeof text, text);
      shown = text;
      // Style 0x40 contains button set 0, whose only button is the middle one.
      Press(box, IDB_MSG_MIDDLE);
    });
    // The message becomes three lines: the numbered text, the file name in quotes, and the error
    // code with its text, here 5 for denied access.
    SettingsMessage(HWND_DESKTOP, 1035, "C:\\TOOLS\\Delvix.ini", 5, 0x40);
  }
  EXPECT_EQ(shown, std::string(GetMsgString(1035)) +
                       "\r\n'C:\\TOOLS\\Delvix.ini'\r\nError code (5) = 'Access Denied'");
  // The handler is a global that outlives the test, so the default is put back.
  SettingsMessage = DefaultSettingsMessage;
}

}  // namespace
