// The program as a new user meets it, started whole offscreen with no
// settings file: the language from LANG without a box, the menu marks of the
// flags in force, the local disks searched at once, the no-text entry of any
// language, the pattern kept in the name history, one wording of the case
// flag; a restart keeps the classic layout's mark. Then every text of every
// language is measured against the control that shows it.
#include <os2layer.h>
#include <os2pm.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "delvix_fixture.h"
#include "lang/lang_ids.h"
#include "lang/layout/search_ids.h"
#include "mainwin/mainwin.h"
#include "mainwin/search_run.h"
#include "mainwin/status.h"
#include "qt_backend.h"
#include "results/results.h"
#include "search/search_state.h"
#include "settings/lang_state.h"
#include "settings/lang_text.h"
#include "settings/settings_file.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> results;  // "what" or "what FAILED: detail"
std::vector<std::string> boxes;    // texts of the program's boxes, answered OK
std::function<void()> script;

void Result(const std::string& what, bool ok, const std::string& detail = "") {
  results.push_back(ok ? what : what + " FAILED: " + detail);
}

std::string ItemText(HWND dlg, ULONG id) {
  CHAR text[300] = "";
  WinQueryDlgItemText(dlg, id, sizeof text, text);
  return text;
}

std::string MenuText(HWND menu, USHORT id) {
  CHAR text[128] = "";
  WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), MPFROMP(text));
  return text;
}

bool Checked(HWND menu, USHORT id) { return WinIsMenuItemChecked(menu, id); }

bool Idle() { return !SearchIsRunning(hwndDlg); }

bool Search() {
  WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDB_SEARCH), 0);
  return PumpProgram(Idle) && PumpProgram([] { return ClearDone == 1; });
}

int RowCount() {
  return SHORT1FROMMR(WinSendMsg(BankList(hwndDlg, Bank, kBankRowStore), LM_QUERYITEMCOUNT, 0, 0));
}

std::string Rows() {
  std::string rows;
  HWND store = BankList(hwndDlg, Bank, kBankRowStore);
  for (LONG i = 0; i < RowCount(); ++i) {
    CHAR text[kRowTextSize] = "";
    WinSendMsg(store, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
    rows += std::string(text) + "|";
  }
  return rows;
}

bool InTextHistory(const std::string& text) {
  for (ULONG i = 1; i < FileTextHistoryCount; ++i)
    if (text == FileTextHistory[i]) return true;
  return false;
}

void RunThenExit() {
  script();
  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_EXIT), 0);
}

void Tick() {
  if (MyMsgHwnd && WinIsWindowVisible(MyMsgHwnd)) {
    boxes.push_back(ItemText(MyMsgHwnd, IDT_MSG_TEXT));
    WinDismissDlg(MyMsgHwnd, MBID_OK);
  }
}

class FirstStartTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    ReleaseQueue();  // the program makes its own
    UseSystem("C={root}/c,boot;D={root}/d;F={dist}");
    MakeDir("c/DELVIX");
    for (const char* help : {"DvxfndEN.hlp", "DvxfndDE.hlp"})
      if (fs::exists(std::string(DELVIX_DIST_DIR) + "/" + help))
        fs::copy_file(std::string(DELVIX_DIST_DIR) + "/" + help, Host("c/DELVIX/") + help);
    MakeFile("c/a.txt", "alpha");
    MakeFile("c/SUB/b.txt", "beta");
    MakeFile("d/d1.txt", "delta");
    MakeFile("c/P1/a.exe");
    setenv("DVXPATHS", "C:\\P1", 1);
    results.clear();
    boxes.clear();
    RecordedBoxes().clear();
    StartScript(RunThenExit, Tick);
    fs::create_directories(DELVIX_SCREENSHOT_DIR);
  }
  void TearDown() override {
    StopScript();
    unsetenv("LANG");
    DelvixFixture::TearDown();
  }
  void Run() {
    IniFirstPass = 1;
    ASSERT_EQ(RunDelvix(), 0);
    for (const std::string& r : results) EXPECT_EQ(r.find("FAILED"), std::string::npos) << r;
  }
};

TEST_F(FirstStartTest, GermanUserSearchesAtOnceAndSwitchesLanguage) {
  setenv("LANG", "de_DE.UTF-8", 1);
  script = [] {
    Result("German without a box",
           std::strcmp(CurrentLang, "de") == 0 && boxes.empty() && RecordedBoxes().empty());
    PumpProgram(
        [] { return WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(hwndDlg, IDC_FILENAME); }, 2000);
    Result("typing goes into the name field",
           WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(hwndDlg, IDC_FILENAME));
    Result("marks of the flags in force",
           Checked(hwndMenu, CMD_AUTOLANG) && autolangflg && Checked(hwndMenu, CMD_ANIMATION) &&
               Checked(hwndMenu, CMD_IGNORECASE) && Checked(hwndTextPopup, CMD_IGNORECASE) &&
               !Checked(hwndMenu, CMD_CLASSIC) && !classicflg);
    Result("one wording for the case flag",
           MenuText(hwndMenu, CMD_IGNORECASE) == MenuText(hwndTextPopup, CMD_IGNORECASE),
           MenuText(hwndMenu, CMD_IGNORECASE) + " / " + MenuText(hwndTextPopup, CMD_IGNORECASE));

    // The local disks are chosen: a search finds files at once.
    PumpProgram([] { return WinQueryButtonCheckstate(hwndDlg, IDB_DRIVE_A + 2) != 0; }, 3000);
    Result("local disks preselected", WinQueryButtonCheckstate(hwndDlg4, IDC_GRP_LOCAL) &&
                                          WinQueryButtonCheckstate(hwndDlg, IDB_DRIVE_A + 2) &&
                                          WinQueryButtonCheckstate(hwndDlg, IDB_DRIVE_A + 3));
    // The layer's Z: (the host's root) is a local disk too: not searched here.
    (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + 25, 0);
    (void)WinCheckButton(hwndDlg, IDB_DRIVE_A + 5, 0);
    WinSetDlgItemText(hwndDlg, IDC_FILENAME, "*.txt");
    bool done = Search();
    Result("first search finds", done && boxes.empty() && RowCount() == 3,
           std::to_string(RowCount()) + (boxes.empty() ? "" : " box: " + boxes[0]));

    // A "%" in the name box hands over to the environment-name box: the
    // pattern there is what the history keeps. Its drive is the one searched
    // from now on.
    WinSetDlgItemText(hwndDlg, IDC_FILENAME, "%");
    WinSetDlgItemText(hwndDlg, IDC_ENVNAME, "%DVXPATHS%\\*.exe");
    done = Search();
    bool kept = false, percent = false;
    for (ULONG i = 0; i < FileNameHistoryCount; ++i) {
      kept |= std::strcmp(FileNameHistory[i], "%DVXPATHS%\\*.exe") == 0;
      percent |= std::strcmp(FileNameHistory[i], "%") == 0;
    }
    Result("name history keeps the pattern", done && kept && !percent && RowCount() == 1);
    WinSetDlgItemText(hwndDlg, IDC_ENVNAME, "");
    WinShowWindow(WinWindowFromID(hwndDlg, IDC_ENVNAME), FALSE);
    WinShowWindow(WinWindowFromID(hwndDlg, IDC_FILENAME), TRUE);

    // The no-text entry shown in German goes over into French; the German
    // and the English words left in the entry still mean no text.
    const std::string german = GetMsgString(1112);
    WinSetDlgItemText(hwndDlg, IDC_FILETEXT, german.c_str());
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(113), 0);
    const std::string french = GetMsgString(1112);
    Result("time label in the new words at once",
           ItemText(hwndDlg, IDT_TIME).rfind(GetMsgString(1011), 0) == 0,
           ItemText(hwndDlg, IDT_TIME));
    HWND textBox = WinWindowFromID(hwndDlg, IDC_FILETEXT);
    CHAR first[64] = "";
    WinQueryLboxItemText(textBox, 0, first, sizeof first);
    int noneLines = 0;
    for (LONG i = 0; i < WinQueryLboxCount(textBox); ++i) {
      CHAR line[64] = "";
      WinQueryLboxItemText(textBox, i, line, sizeof line);
      noneLines += line[0] == ' ';
    }
    Result("entry and list in the new words",
           std::strcmp(CurrentLang, "FR") == 0 && french != german &&
               ItemText(hwndDlg, IDC_FILETEXT) == french && first == french && noneLines == 1,
           ItemText(hwndDlg, IDC_FILETEXT) + " / " + first);
    for (const std::string& words : {german, std::string(" (none)"), french}) {
      WinSetDlgItemText(hwndDlg, IDC_FILENAME, "*.txt");
      WinSetDlgItemText(hwndDlg, IDC_FILETEXT, words.c_str());
      done = Search();
      Result("'" + words + "' is no text",
             done && SearchText[0] == '\0' && RowCount() == 2 && !InTextHistory(german) &&
                 !InTextHistory(french),
             std::string(SearchText) + " rows " + Rows());
    }
    // A real text still narrows the search and enters the history.
    WinSetDlgItemText(hwndDlg, IDC_FILETEXT, "beta");
    done = Search();
    Result("a text narrows", done && RowCount() == 1 && InTextHistory("beta"));
    // An emptied entry is no text, though the list still holds the last one.
    WinSetDlgItemText(hwndDlg, IDC_FILETEXT, "");
    done = Search();
    Result("an emptied entry is no text", done && SearchText[0] == '\0' && RowCount() == 2,
           std::string(SearchText) + " rows " + Rows());
    Result("the marks stay after the switch",
           MenuText(hwndMenu, CMD_IGNORECASE) == MenuText(hwndTextPopup, CMD_IGNORECASE) &&
               Checked(hwndMenu, CMD_IGNORECASE) && Checked(hwndTextPopup, CMD_IGNORECASE) &&
               Checked(hwndMenu, CMD_AUTOLANG) && Checked(hwndMenu, CMD_ANIMATION));

    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_CLASSIC), 0);  // kept for the restart
  };
  Run();
  EXPECT_EQ(results.size(), 15u);

  // The restart shows the stored classic layout with its mark.
  results.clear();
  script = [] {
    Result("classic mark after a restart",
           classicflg && Checked(hwndMenu, CMD_CLASSIC) && Checked(hwndMenu, CMD_AUTOLANG));
  };
  Run();
  EXPECT_EQ(results.size(), 1u);
}

}  // namespace

namespace {

// Room for the text inside a control, as the toolkit lays the control out:
// a check box or radio button loses its indicator, a push button its frame.
LONG TextRoom(HWND control) {
  QWidget* w = pmqt::WidgetOf(control);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    QStyle::SubElement part = qobject_cast<QPushButton*>(b) ? QStyle::SE_PushButtonContents
                              : b->inherits("QRadioButton") ? QStyle::SE_RadioButtonContents
                                                            : QStyle::SE_CheckBoxContents;
    return b->style()->subElementRect(part, &option, b).width();
  }
  if (auto* l = qobject_cast<QLabel*>(w)) return l->contentsRect().width();
  return -1;
}

// The text as drawn: without the mnemonic marks.
std::string Drawn(const char* text) {
  std::string s;
  for (const char* p = text; *p; ++p)
    if (*p != '~' || p[1] == '~') s += *p;
  return s;
}

struct Measured {
  std::string where;  // "language window/id"
  std::string text;
  LONG width, room;
};

void MeasureChildren(HWND parent, const std::string& name, std::vector<Measured>& clipped,
                     std::vector<std::pair<std::string, std::string>>& texts) {
  HENUM e = WinBeginEnumWindows(parent);
  for (HWND child; (child = WinGetNextWindow(e)) != 0;) {
    CHAR cls[16] = "";
    WinQueryClassName(child, sizeof cls, cls);
    if (std::strcmp(cls, WC_STATIC) != 0 && std::strcmp(cls, WC_BUTTON) != 0) continue;
    // A text that wraps has the lines it needs.
    if (std::strcmp(cls, WC_STATIC) == 0 && (WinQueryWindowULong(child, QWL_STYLE) & DT_WORDBREAK))
      continue;
    CHAR text[256] = "";
    WinQueryWindowText(child, sizeof text, text);
    const std::string drawn = Drawn(text);
    if (drawn.empty()) continue;
    const LONG room = TextRoom(child);
    if (room < 0) continue;
    HPS hps = WinGetPS(child);
    POINTL box[TXTBOX_COUNT] = {};
    GpiQueryTextBox(hps, static_cast<LONG>(drawn.size()), drawn.c_str(), TXTBOX_COUNT, box);
    WinReleasePS(hps);
    const LONG width = box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x;
    const std::string where = std::string(CurrentLang) + " " + name + "/" +
                              std::to_string(WinQueryWindowUShort(child, QWS_ID));
    texts.emplace_back(where.substr(3), drawn);
    if (width > room) clipped.push_back({where, drawn, width, room});
  }
  WinEndEnumWindows(e);
}

// Letters of a text: a sort arrow or a drive letter is no word to translate.
size_t LetterCount(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }));
}

TEST_F(FirstStartTest, EveryTextFitsItsControlInEveryLanguage) {
  setenv("LANG", "en_US.UTF-8", 1);
  // The widest drive letters with the markers of a network drive and a
  // CD-ROM drive.
  MakeDir("m");
  MakeDir("w");
  UseSystem("C={root}/c,boot;D={root}/d;F={dist};M={root}/m,type=network;W={root}/w,type=cdrom");
  static std::vector<Measured> clipped;
  static std::vector<std::string> untranslated;
  clipped.clear();
  untranslated.clear();
  script = [] {
    struct Language {
      USHORT command;
      const char* code;
    };
    const Language languages[] = {{111, "en"}, {112, "nl"}, {113, "fr"}, {114, "de"},
                                  {115, "it"}, {118, "es"}, {119, "sv"}};
    std::vector<std::pair<std::string, std::string>> english;
    for (const Language& lang : languages) {
      WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(lang.command), 0);
      PumpProgram([] { return false; }, 100);  // the panel relabels itself by message
      // A time as long as a search shows: 10 h 59 min 59.9 s.
      PrintTime(hwndDlg, 395999, IDT_TIME);
      std::vector<std::pair<std::string, std::string>> texts;
      MeasureChildren(hwndDlg, "search", clipped, texts);
      MeasureChildren(hwndDlg4, "drives", clipped, texts);
      MeasureChildren(hwndDlg5, "criteria", clipped, texts);
      // The other dialogs of the module; the message box with each of its
      // button texts in each of its buttons.
      for (ULONG id : {DLG_ABOUT, DLG_NOTICE, DLG_EXPORTEXISTS, DLG_MSGBOX_CHECK}) {
        HWND dlg = WinLoadDlg(HWND_DESKTOP, hwndClient, WinDefDlgProc, langhmod, id, nullptr);
        std::vector<std::pair<std::string, std::string>> other;
        for (ULONG text = 1136; id == DLG_MSGBOX_CHECK && text <= 1144; ++text) {
          for (ULONG button : {IDB_MSG_LEFT, IDB_MSG_MIDDLE, IDB_MSG_RIGHT})
            WinSetDlgItemText(dlg, button, GetMsgString(text));
          MeasureChildren(dlg, "box" + std::to_string(text), clipped, other);
        }
        MeasureChildren(dlg, "dialog" + std::to_string(id), clipped, other);
        WinDestroyWindow(dlg);
      }
      // The classic layout's own texts: the drive hint.
      WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_CLASSIC), 0);
      std::vector<std::pair<std::string, std::string>> classic;
      MeasureChildren(hwndDlg, "classic", clipped, classic);
      WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_CLASSIC), 0);
      if (lang.command == 111) {
        english = texts;
      } else {
        // A label that reads as in English is a text left out of the table,
        // unless the language has the same word.
        const std::vector<std::string> same = {"NL Diskettes", "FR Archives", "FR Archive",
                                               "DE System", "SV System"};
        for (const auto& t : texts)
          for (const auto& e : english)
            if (t.first == e.first && t.second == e.second && LetterCount(t.second) > 2 &&
                std::find(same.begin(), same.end(), std::string(CurrentLang) + " " + t.second) ==
                    same.end())
              untranslated.push_back(std::string(CurrentLang) + " " + t.first + " '" + t.second +
                                     "'");
      }
      WinInvalidateRect(hwndFrame, nullptr, TRUE);
      PumpProgram([] { return false; }, 150);
      os2layer::SaveWindowPng(hwndFrame,
                              std::string(DELVIX_SCREENSHOT_DIR "/texts_") + lang.code + ".png");
    }
  };
  Run();
  for (const Measured& m : clipped)
    ADD_FAILURE() << m.where << " '" << m.text << "' needs " << m.width << " px, has " << m.room;
  for (const std::string& u : untranslated) ADD_FAILURE() << "untranslated: " << u;
}

}  // namespace
