// e.exe waits for the editor and returns its code; assocrun.exe hands the
// host path to the opener and returns at once. Started as the program starts
// them: name, NUL, the path (quoted for the editor; for the launcher as it is
// and quoted).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "layer_run.h"
#include "os2/fixture.h"

namespace {

class Launchers : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    ASSERT_TRUE(layertest::StandOnC());
    // No desktop: the editor runs directly, without a terminal window.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("VISUAL");
    unsetenv("EDITOR");
  }
  void TearDown() override {
    unsetenv("VISUAL");
    unsetenv("EDITOR");
    unsetenv("DELVIX_OPENER");
    LayerFixture::TearDown();
  }
};

TEST_F(Launchers, EditorRunsOnTheFileAndReturnsItsCode) {
  MakeFile("c/my docs/a&b.txt", "0123456789");
  setenv("VISUAL", "/usr/bin/truncate -s 4", 1);
  EXPECT_EQ(layertest::Run("e.exe", "\"C:\\my docs\\a&b.txt\""), 0);
  EXPECT_EQ(ReadFile("c/my docs/a&b.txt"), "0123");

  unsetenv("VISUAL");
  setenv("EDITOR", "/usr/bin/false", 1);
  EXPECT_EQ(layertest::Run("e.exe", "\"C:\\my docs\\a&b.txt\""), 1);
}

TEST_F(Launchers, LauncherPassesTheHostPathAndDoesNotWait) {
  MakeFile("c/my docs/open me.txt", "x");
  SetLocalMtime("c/my docs/open me.txt", 2001, 1, 1, 0, 0, 0);
  setenv("DELVIX_OPENER", "/usr/bin/touch", 1);
  // The launcher gets the path unquoted, blanks and all.
  EXPECT_EQ(layertest::Run("assocrun.exe", "C:\\my docs\\open me.txt"), 0);
  struct stat st {};
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(stat(Host("c/my docs/open me.txt").c_str(), &st), 0);
    if (st.st_mtime > 1000000000 + 86400 * 365) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_GT(st.st_mtime, 1000000000 + 86400 * 365) << "the opener touched the file";

  EXPECT_EQ(layertest::Run("assocrun.exe", "\"C:\\no such file.txt\""), 2);

  // Quoted as the program quotes it, a name with a double quote is that name.
  MakeFile("c/say\"hi.txt", "x");
  SetLocalMtime("c/say\"hi.txt", 2001, 1, 1, 0, 0, 0);
  EXPECT_EQ(layertest::Run("assocrun.exe", "\"C:\\say\"\"hi.txt\""), 0);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(stat(Host("c/say\"hi.txt").c_str(), &st), 0);
    if (st.st_mtime > 1000000000 + 86400 * 365) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_GT(st.st_mtime, 1000000000 + 86400 * 365) << "the opener touched say\"hi.txt";
}

}  // namespace
