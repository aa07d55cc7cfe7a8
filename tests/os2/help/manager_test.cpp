// The help manager's calls and messages, headless: the view that the help
// window would show is what the tests read back.
#include <os2.h>

#include <filesystem>

#include "help_key.h"
#include "help_viewer.h"
#include "os2/fixture.h"

using os2help::CurrentView;
using os2help::HelpView;
using os2help::ViewKind;

namespace {

// Each test starts with an anchor block, a message queue and one good help file on drive C. The
// helpers build instances and windows, and the tests destroy those themselves before TearDown ends
// the queue.
class HelpManagerTest : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_NE(hmq, 0u);
    MakeDir("c/HELP");
    // The host name is in mixed case while the tests ask for sample.HLP or SAMPLE.HLP, so every
    // successful open also depends on lookup that ignores case.
    std::filesystem::copy_file(SAMPLE_HELP, Host("c/HELP/Sample.hlp"));
  }
  // GoogleTest calls this even when an ASSERT ended SetUp early, hence the checks for zero
  // handles. The queue goes before the anchor block it was made with.
  void TearDown() override {
    if (hmq) WinDestroyMsgQueue(hmq);
    if (hab) WinTerminate(hab);
    LayerFixture::TearDown();
  }

  HWND Create(const char* library, ULONG* rc = nullptr) {
    HELPINIT init{};
    init.cb = 44;
    init.phtHelpTable = HELPTABLE_RESOURCE(7000);  // the program holds no such table
    init.pszHelpWindowTitle = const_cast<PSZ>("Finder Help");
    init.pszHelpLibraryName = const_cast<PSZ>(library);
    // No test expects this value, so a WinCreateHelpInstance that left the field alone would show
    // up in rc, on success as well as on failure.
    init.ulReturnCode = 12345;
    HWND h = WinCreateHelpInstance(hab, &init);
    if (rc) *rc = init.ulReturnCode;
    return h;
  }

  // An instance on the sample file with a table of entries.
  HWND CreateWithTable(PHELPTABLE table) {
    HELPINIT init{};
    init.phtHelpTable = table;
    init.pszHelpLibraryName = const_cast<PSZ>("C:\\HELP\\SAMPLE.HLP");
    return WinCreateHelpInstance(hab, &init);
  }

  // The id is what the rows of a help table are matched against: a frame made with 42 belongs to
  // the row that starts with 42.
  HWND Frame(PCSZ title, ULONG id, HWND owner = 0) {
    return WinCreateWindow(HWND_DESKTOP, WC_FRAME, title, 0, 0, 0, 100, 100, owner, HWND_TOP, id,
                           nullptr, nullptr);
  }

  // The reply is the manager's error code, with 0 for success.
  ULONG Send(HWND help, ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr) {
    return LONGFROMMR(WinSendMsg(help, msg, mp1, mp2));
  }

  HAB hab = 0;
  HMQ hmq = 0;
};

}  // namespace

TEST_F(HelpManagerTest, ShowsPanelsContentsAndIndex) {
  ULONG rc = 1;
  HWND help = Create("C:\\help\\sample.HLP", &rc);
  ASSERT_NE(help, 0u);
  EXPECT_EQ(rc, 0u);
  HelpView view;
  EXPECT_FALSE(CurrentView(help, view));  // nothing shown before a request

  // The second parameter says how to read the first: a panel number with HM_RESOURCEID, a pointer
  // to a string with HM_PANELNAME.
  EXPECT_EQ(Send(help, HM_DISPLAY_HELP, MPFROMSHORT(120), MPFROMSHORT(HM_RESOURCEID)), 0u);
  ASSERT_TRUE(CurrentView(help, view));
  EXPECT_EQ(view.kind, ViewKind::Panel);
  EXPECT_EQ(view.panel, 120);

  // A missing panel is an error and leaves the window as it was.
  EXPECT_EQ(Send(help, HM_DISPLAY_HELP, MPFROMSHORT(4711), MPFROMSHORT(HM_RESOURCEID)),
            static_cast<ULONG>(HMERR_PANEL_NOT_FOUND));
  EXPECT_EQ(Send(help, HM_DISPLAY_HELP, MPFROMP("intro"), MPFROMSHORT(HM_PANELNAME)),
            static_cast<ULONG>(HMERR_PANEL_NOT_FOUND));
  ASSERT_TRUE(CurrentView(help, view));
  EXPECT_EQ(view.panel, 120);

  EXPECT_EQ(Send(help, HM_HELP_INDEX), 0u);
  ASSERT_TRUE(CurrentView(help, view));
  EXPECT_EQ(view.kind, ViewKind::Index);
  EXPECT_EQ(Send(help, HM_HELP_CONTENTS), 0u);
  ASSERT_TRUE(CurrentView(help, view));
  EXPECT_EQ(view.kind, ViewKind::Contents);

  // Dismissal takes away only the view. The instance lives on until the destroy call below, and a
  // second destroy must fail on the stale handle.
  EXPECT_EQ(Send(help, HM_DISMISS_WINDOW), 0u);
  EXPECT_FALSE(CurrentView(help, view));
  EXPECT_TRUE(WinDestroyHelpInstance(help));
  EXPECT_FALSE(WinDestroyHelpInstance(help));
}

TEST_F(HelpManagerTest, MissingOrDamagedFilesGiveNoInstance) {
  MakeFile("c/HELP/Broken.hlp", "this is not a help file");
  // BROKEN.HLP exists but has the wrong contents, so it gives the read error where absent files
  // give the open error. The last case names two libraries separated by a space: the first is
  // good, yet the missing second one fails the whole call.
  struct Case {
    const char* library;
    ULONG rc;
  } cases[] = {
      {"C:\\HELP\\NONE.HLP", HMERR_OPEN_LIB_FILE},
      {"Q:\\HELP\\SAMPLE.HLP", HMERR_OPEN_LIB_FILE},
      {"", HMERR_OPEN_LIB_FILE},
      {"C:\\HELP\\BROKEN.HLP", HMERR_READ_LIB_FILE},
      {"C:\\HELP\\SAMPLE.HLP C:\\HELP\\NONE.HLP", HMERR_OPEN_LIB_FILE},
  };
  for (const auto& c : cases) {
    ULONG rc = 0;
    EXPECT_EQ(Create(c.library, &rc), 0u) << c.library;
    EXPECT_EQ(rc, c.rc) << c.library;
  }
}

TEST_F(HelpManagerTest, FindsBareNamesAlongHelpAndSwitchesLibraries) {
  MakeDir("c/OTHER");
  std::filesystem::copy_file(SAMPLE_HELP, Host("c/OTHER/Second.hlp"));
  // HELP holds host directories separated by colons. The first does not exist, so the search has
  // to go on to the second to find the file.
  setenv("HELP", (Host("c/NOWHERE") + ":" + Host("c/HELP")).c_str(), 1);
  ULONG rc = 1;
  HWND help = Create("SAMPLE.HLP", &rc);
  // Cleared before the ASSERT, which would leave the test early and let the variable leak into
  // later tests.
  unsetenv("HELP");
  ASSERT_NE(help, 0u) << rc;

  EXPECT_EQ(Send(help, HM_SET_HELP_LIBRARY_NAME, MPFROMP("C:\\OTHER\\MISSING.HLP")),
            static_cast<ULONG>(HMERR_OPEN_LIB_FILE));
  EXPECT_EQ(Send(help, HM_SET_HELP_LIBRARY_NAME, MPFROMP("C:\\OTHER\\SECOND.HLP")), 0u);
  // Second.hlp is a copy of the sample, so panel 900 is there after the switch; the failed switch
  // before it must not have spoilt the instance.
  EXPECT_EQ(Send(help, HM_DISPLAY_HELP, MPFROMSHORT(900), MPFROMSHORT(HM_RESOURCEID)), 0u);
  WinDestroyHelpInstance(help);
}

TEST_F(HelpManagerTest, AssociationReachesOwnedAndChildWindows) {
  HWND help = Create("C:\\HELP\\SAMPLE.HLP");
  ASSERT_NE(help, 0u);
  ASSERT_TRUE(WinRegisterClass(hab, "HelpTestClient", WinDefWindowProc, 0, 0));
  ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_TASKLIST;
  HWND client = 0;
  HWND frame =
      WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "HelpTestClient", "Finder", 0, 0, 0, &client);
  ASSERT_NE(frame, 0u);
  // The desktop is the parent and the frame only the owner, so the query for this window can reach
  // the instance only through the owner.
  HWND dialog = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Owned", 0, 0, 0, 10, 10, frame, HWND_TOP,
                                7, nullptr, nullptr);

  EXPECT_EQ(WinQueryHelpInstance(frame), 0u);
  EXPECT_FALSE(WinAssociateHelpInstance(help, 0xDEAD));
  ASSERT_TRUE(WinAssociateHelpInstance(help, frame));
  EXPECT_EQ(WinQueryHelpInstance(frame), help);
  EXPECT_EQ(WinQueryHelpInstance(client), help);
  EXPECT_EQ(WinQueryHelpInstance(dialog), help);

  // A zero instance removes the association, and the client loses it along with the frame.
  ASSERT_TRUE(WinAssociateHelpInstance(0, frame));
  EXPECT_EQ(WinQueryHelpInstance(client), 0u);
  ASSERT_TRUE(WinAssociateHelpInstance(help, frame));
  // The frame is still associated here; the query afterwards must give 0 and not the dead handle.
  WinDestroyHelpInstance(help);
  EXPECT_EQ(WinQueryHelpInstance(frame), 0u);
  WinDestroyWindow(dialog);
  WinDestroyWindow(frame);
}

TEST_F(HelpManagerTest, ExtendedHelpComesFromTheHelpTable) {
  // The first number of a subtable is the count of values in an entry, then come pairs of window
  // id and panel, ended by 0. A table row holds a window id, its subtable and its extended help
  // panel; a zero row ends the table.
  USHORT subtable[] = {2, 501, 110, 0};
  HELPTABLE table[] = {{42, subtable, 120}, {0, nullptr, 0}};
  HWND help = CreateWithTable(table);
  ASSERT_NE(help, 0u);
  HWND frame = Frame("Finder", 42);
  HWND other = Frame("Other", 43);
  // Id 43 has no row in the table, so there is no extended help to show. Associating the frame
  // with id 42 afterwards makes the same message find panel 120.
  ASSERT_TRUE(WinAssociateHelpInstance(help, other));
  EXPECT_EQ(Send(help, HM_EXT_HELP), static_cast<ULONG>(HMERR_NO_EXT_HELP));

  ASSERT_TRUE(WinAssociateHelpInstance(help, frame));
  EXPECT_EQ(Send(help, HM_EXT_HELP), 0u);
  HelpView view;
  ASSERT_TRUE(CurrentView(help, view));
  EXPECT_EQ(view.kind, ViewKind::Panel);
  EXPECT_EQ(view.panel, 120);
  WinDestroyHelpInstance(help);
  WinDestroyWindow(frame);
  WinDestroyWindow(other);
}

// F1 (pm::HelpKey) shows the panel of the window with the focus: the item
// of the nearest window below the table's window, else that window's
// extended help; where the table says nothing the window gets WM_HELP.
TEST_F(HelpManagerTest, HelpKeyShowsThePanelOfTheFocusWindow) {
  USHORT subtable[] = {2, 501, 110, 502, 200, 0};
  HELPTABLE table[] = {{42, subtable, 120}, {0, nullptr, 0}};
  HWND help = CreateWithTable(table);
  ASSERT_NE(help, 0u);
  HWND frame = Frame("Finder", 42);
  ASSERT_TRUE(WinRegisterClass(hab, "HelpKeyChild", WinDefWindowProc, 0, 0));
  auto child = [&](HWND parent, ULONG id) {
    return WinCreateWindow(parent, "HelpKeyChild", "", 0, 0, 0, 10, 10, parent, HWND_TOP, id,
                           nullptr, nullptr);
  };
  HWND box = child(frame, 501);
  // Id 7 is in no subtable entry, so the search must climb to the parent, 501, and end at panel
  // 110.
  HWND entry = child(box, 7);  // an entry field inside a combo box
  HWND list = child(frame, 502);
  HWND plain = child(frame, 503);
  ASSERT_TRUE(WinAssociateHelpInstance(help, frame));
  HWND lone = Frame("Lone", 9);

  struct Case {
    const char* name;
    HWND focus;
    USHORT panel;
  };
  for (const Case& c :
       {Case{"item of the window", box, 110}, Case{"item of its combo box", entry, 110},
        Case{"another item", list, 200}, Case{"no item: extended help", plain, 120},
        Case{"the frame itself", frame, 120}}) {
    // Without this, a view left by the previous case could pass for this one: the first two cases
    // both expect panel 110.
    Send(help, HM_DISMISS_WINDOW);
    WinSetFocus(HWND_DESKTOP, c.focus);
    pm::HelpKey();
    HelpView view;
    ASSERT_TRUE(CurrentView(help, view)) << c.name;
    EXPECT_EQ(view.kind, ViewKind::Panel) << c.name;
    EXPECT_EQ(view.panel, c.panel) << c.name;
  }

  // A window whose frame has no help instance, and a box that the frame
  // owns but the table does not name: WM_HELP from the key.
  HWND box2 = Frame("Box", 180, frame);
  // The child of box2 has id 501, which the frame's subtable maps to 110, but it sits below a
  // window without a row, so that entry must not be used.
  for (HWND target : {lone, child(box2, 501)}) {
    Send(help, HM_DISMISS_WINDOW);
    WinSetFocus(HWND_DESKTOP, target);
    pm::HelpKey();
    HelpView view;
    EXPECT_FALSE(CurrentView(help, view));
    QMSG q{};
    // The key posts WM_HELP instead of sending it, so it is taken from the queue, filtered by
    // window and message.
    ASSERT_TRUE(WinPeekMsg(hab, &q, target, WM_HELP, WM_HELP, PM_REMOVE));
    EXPECT_EQ(SHORT1FROMMP(q.mp2), CMDSRC_ACCELERATOR);
  }
  WinDestroyWindow(box2);

  WinDestroyHelpInstance(help);
  WinDestroyWindow(lone);
  WinDestroyWindow(frame);
}
