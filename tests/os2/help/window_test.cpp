// The help window: navigation, the index filter and the title search, and
// the window the help manager opens (saved as a picture for a look).
#include <os2.h>

#include <QApplication>
#include <filesystem>

#include "helpwindow.h"
#include "os2/fixture.h"

using os2help::HelpWindow;

// The toolkit's font configuration keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

class HelpWindowTest : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    // The toolkit's caches and settings stay below the test's root.
    for (const char* var : {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      setenv(var, (root + "/home").c_str(), 1);
    hab = WinInitialize(0);  // starts the toolkit of the display backend
    ASSERT_NE(hab, 0u);
    hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_NE(QApplication::instance(), nullptr);
    std::string error;
    ASSERT_TRUE(os2help::LoadHelpFile(SAMPLE_HELP, *doc, error)) << error;
  }
  void TearDown() override {
    if (hmq) WinDestroyMsgQueue(hmq);
    if (hab) WinTerminate(hab);
    LayerFixture::TearDown();
  }
  HAB hab = 0;
  HMQ hmq = 0;
  std::shared_ptr<os2help::HelpDocument> doc = std::make_shared<os2help::HelpDocument>();
};

}  // namespace

TEST_F(HelpWindowTest, LinksBackForwardIndexAndSearch) {
  HelpWindow w;
  w.Load(doc, "Sample", false);
  EXPECT_EQ(w.CurrentPanel(), 0);
  w.ShowContents();  // opens the first panel of the contents
  EXPECT_EQ(w.CurrentPanel(), 100);
  EXPECT_TRUE(w.FollowLink("panel:120"));
  EXPECT_FALSE(w.FollowLink("panel:4711"));
  EXPECT_FALSE(w.FollowLink("https://example.invalid/"));
  EXPECT_EQ(w.CurrentPanel(), 120);

  w.Back();
  EXPECT_EQ(w.CurrentPanel(), 100);
  EXPECT_TRUE(w.CanGoForward());
  w.Forward();
  EXPECT_EQ(w.CurrentPanel(), 120);
  w.Back();
  ASSERT_TRUE(w.ShowPanel(900));  // a new panel drops the ones ahead
  EXPECT_FALSE(w.CanGoForward());
  w.Back();
  EXPECT_EQ(w.CurrentPanel(), 100);
  EXPECT_FALSE(w.CanGoBack());

  EXPECT_EQ(w.IndexRows(), 6);
  w.FilterIndex("S");
  EXPECT_EQ(w.IndexRows(), 3);  // searching, settings, starting a search
  w.ShowIndex();
  EXPECT_EQ(w.Tab(), 1);
  w.SearchTitles("search");
  EXPECT_EQ(w.SearchRows(), 2);
  w.SearchTitles("");
  EXPECT_EQ(w.SearchRows(), 0);
}

TEST_F(HelpWindowTest, HelpManagerOpensTheWindow) {
  MakeDir("c/HELP");
  std::filesystem::copy_file(SAMPLE_HELP, Host("c/HELP/SAMPLE.HLP"));
  HELPINIT init{};
  init.cb = 44;
  init.pszHelpWindowTitle = const_cast<PSZ>("Sample Help");
  init.pszHelpLibraryName = const_cast<PSZ>("C:\\HELP\\SAMPLE.HLP");
  HWND help = WinCreateHelpInstance(hab, &init);
  ASSERT_NE(help, 0u) << init.ulReturnCode;
  ASSERT_EQ(
      LONGFROMMR(WinSendMsg(help, HM_DISPLAY_HELP, MPFROMSHORT(110), MPFROMSHORT(HM_RESOURCEID))),
      0u);
  std::filesystem::remove(WINDOW_PICTURE);
  ASSERT_TRUE(DelvixHelpWindowSave(help, WINDOW_PICTURE));
  EXPECT_GT(std::filesystem::file_size(WINDOW_PICTURE), 1000u);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(help, HM_DISMISS_WINDOW, nullptr, nullptr)), 0u);
  EXPECT_FALSE(DelvixHelpWindowSave(help, WINDOW_PICTURE));
  EXPECT_TRUE(WinDestroyHelpInstance(help));
}
