// Help in the whole program started offscreen, in each language: the help
// file of the language is found without a box, Help > General help shows
// the overview, and F1 shows the panel of the control with the focus (a
// real key event, taken by the layer wherever the focus is).
#include <os2layer.h>
#include <os2pm.h>

#include <QApplication>
#include <QKeyEvent>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "delvix_fixture.h"
#include "help_viewer.h"
#include "lang/lang_ids.h"
#include "lang/layout/search_ids.h"
#include "mainwin/mainwin.h"
#include "qt_backend.h"
#include "settings/help.h"
#include "settings/lang_state.h"
#include "settings/settings_file.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;

constexpr ULONG TID_SCRIPT = 77;  // the test's own timer on the client

struct Language {
  const char* lang;   // LANG
  const char* title;  // the title of its help file
};

// What the help window would show, recorded instead.
class RecordingViewer : public os2help::Viewer {
 public:
  bool Show(const os2help::ViewerRequest& r) override {
    title = r.doc ? r.doc->title : "";
    view = r.view;
    return true;
  }
  void Close(HWND) override {}
  std::string title;
  os2help::HelpView view;
};

RecordingViewer viewer;
PFNWP clientProc = nullptr;
bool helpMissing = false;
std::vector<std::string> results;

void Result(const std::string& what, bool ok, const std::string& detail = "") {
  results.push_back(what + (ok ? "" : " FAILED " + detail));
}

std::string Shown() {
  return viewer.view.kind == os2help::ViewKind::Panel ? std::to_string(viewer.view.panel)
                                                      : "not a panel";
}

// F1 pressed on the window, which has the focus.
int F1On(HWND hwnd) {
  viewer.view = {};
  WinSetFocus(HWND_DESKTOP, hwnd);
  QWidget* w = pmqt::WidgetOf(hwnd);
  if (!w) return -1;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  return viewer.view.kind == os2help::ViewKind::Panel ? viewer.view.panel : 0;
}

void Script(const Language& language) {
  Result("no box for the help file", !helpMissing);
  Result("help on", fHelpEnabled != 0);

  viewer.view = {};
  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_HELP_GENERAL), 0);
  Result("general help: the overview",
         viewer.view.kind == os2help::ViewKind::Panel && viewer.view.panel == 1, Shown());
  Result("the language's help file", viewer.title == language.title, viewer.title);

  HWND nameEntry = WinWindowFromID(WinWindowFromID(hwndDlg, IDC_FILENAME), CBID_EDIT);
  HWND textEntry = WinWindowFromID(WinWindowFromID(hwndDlg, IDC_FILETEXT), CBID_EDIT);
  struct Case {
    const char* name;
    HWND focus;
    int panel;
  };
  for (const Case& c : {Case{"name entry", nameEntry, 2}, Case{"text entry", textEntry, 4},
                        Case{"drive button", WinWindowFromID(hwndDlg, IDB_DRIVE_A + 2), 2},
                        Case{"attribute button", WinWindowFromID(hwndDlg, IDB_HIDDEN), 4},
                        Case{"result list", WinWindowFromID(hwndDlg, IDL_BANK0), 3}}) {
    int shown = F1On(c.focus);
    Result(std::string("F1 on the ") + c.name, shown == c.panel, std::to_string(shown));
  }
  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(CMD_EXIT), 0);
}

void PrintTo(const Language& language, std::ostream* os) { *os << language.lang; }

const Language* running = nullptr;

MRESULT RecordingClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER && SHORT1FROMMP(mp1) == TID_SCRIPT) {
    WinStopTimer(hab, hwnd, TID_SCRIPT);
    Script(*running);
    return 0;
  }
  if (msg == UM_HELPFILEMISSING) {
    helpMissing = true;
    return 0;
  }
  return clientProc(hwnd, msg, mp1, mp2);
}

void RecordStep(int number, PCSZ) {
  if (number == 10) clientProc = WinSubclassWindow(hwndClient, RecordingClient);
  if (number == 15) WinStartTimer(hab, hwndClient, TID_SCRIPT, 300);
}

class HelpKeysTest : public DelvixFixture, public ::testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    ReleaseQueue();  // the program makes its own
    MakeDir("c/DELVIX");
    // The help files as the program's directory holds them.
    for (const auto& e : fs::directory_iterator(DELVIX_DIST_DIR))
      if (e.path().extension() == ".hlp")
        fs::copy_file(e.path(), Host("c/DELVIX/" + e.path().filename().string()));
    setenv("LANG", GetParam().lang, 1);
    // A settings file that takes the language from LANG.
    std::strcpy(ProgramLocationPath, "C:\\DELVIX\\");
    autolangflg = 1;
    std::strcpy(SelectLang, "en");
    Writeini();
    running = &GetParam();
    helpMissing = false;
    results.clear();
    os2help::SetViewer(&viewer);
    Startup.step = RecordStep;
  }
  void TearDown() override {
    Startup.step = nullptr;
    os2help::SetViewer(nullptr);
    DelvixFixture::TearDown();
  }
};

TEST_P(HelpKeysTest, HelpFileGeneralHelpAndF1) {
  ASSERT_EQ(RunDelvix(), 0);
  for (const std::string& r : results) EXPECT_EQ(r.find("FAILED"), std::string::npos) << r;
  EXPECT_EQ(results.size(), 9u);
}

INSTANTIATE_TEST_SUITE_P(Languages, HelpKeysTest,
                         ::testing::Values(Language{"en_US.UTF-8", "Delvix Help"},
                                           Language{"de_DE.UTF-8", "Delvix-Hilfe"},
                                           Language{"sv_SE.UTF-8", "Hjälp för Delvix"},
                                           Language{"nl_NL.UTF-8", "Help voor Delvix"},
                                           Language{"fr_FR.UTF-8", "Aide de Delvix"},
                                           Language{"it_IT.UTF-8", "Guida di Delvix"},
                                           Language{"es_ES.UTF-8", "Ayuda de Delvix"}),
                         [](const auto& info) { return std::string(info.param.lang, 2); });

}  // namespace
