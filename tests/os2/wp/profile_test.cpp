// Window positions stored in and restored from the system profile.
#include <filesystem>

#include "wp_fixture.h"

namespace {

// Stores a frame's position in the profile under an application and a key name, moves the frame,
// and checks that restoring brings the old state back. SetUp creates the one frame each test works
// on, Pos reads its current geometry, and TearDown destroys it before the base fixture shuts down.
class ProfileTest : public DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    ASSERT_TRUE(WinRegisterClass(hab, "ProfileClient", WinDefWindowProc, 0, 0));
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_TASKLIST;
    HWND client;
    frame =
        WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "ProfileClient", "Finder", 0, 0, 0, &client);
    ASSERT_NE(frame, 0u);
  }
  void TearDown() override {
    if (frame) WinDestroyWindow(frame);
    DesktopFixture::TearDown();
  }
  SWP Pos() {
    // Zeroed first, so a query that fills in nothing reads as zeros and not as leftover values.
    SWP swp{};
    WinQueryWindowPos(frame, &swp);
    return swp;
  }
  HWND frame = 0;
};

}  // namespace

TEST_F(ProfileTest, StoredPositionComesBackByApplicationAndKey) {
  EXPECT_FALSE(WinRestoreWindowPos("WINSAVE", "WINDOWPOS", frame));  // nothing stored yet
  ASSERT_TRUE(WinSetWindowPos(frame, 0, 100, 120, 400, 300, SWP_MOVE | SWP_SIZE));
  ASSERT_TRUE(WinStoreWindowPos("WINSAVE", "WINDOWPOS", frame));
  ASSERT_TRUE(WinSetWindowPos(frame, 0, 10, 20, 200, 150, SWP_MOVE | SWP_SIZE));
  // The key is the same and only the application differs, so this must not overwrite the first
  // entry. The restores below expect widths of 400 and then 200.
  ASSERT_TRUE(WinStoreWindowPos("OTHER APP", "WINDOWPOS", frame));
  EXPECT_TRUE(std::filesystem::exists(root + "/prefix/profile/windowpos.ini"));

  ASSERT_TRUE(WinRestoreWindowPos("WINSAVE", "WINDOWPOS", frame));
  SWP swp = Pos();
  EXPECT_EQ(swp.x, 100);
  EXPECT_EQ(swp.y, 120);
  EXPECT_EQ(swp.cx, 400);
  EXPECT_EQ(swp.cy, 300);
  ASSERT_TRUE(WinRestoreWindowPos("OTHER APP", "WINDOWPOS", frame));
  EXPECT_EQ(Pos().cx, 200);

  EXPECT_FALSE(WinRestoreWindowPos("WINSAVE", "NOKEY", frame));
  // The entry exists, so the failure comes from the window handle.
  EXPECT_FALSE(WinRestoreWindowPos("WINSAVE", "WINDOWPOS", 0x9999));
  EXPECT_FALSE(WinStoreWindowPos("", "WINDOWPOS", frame));
  EXPECT_FALSE(WinStoreWindowPos("WINSAVE", nullptr, frame));
}

TEST_F(ProfileTest, MaximizedStateAndOffScreenPositions) {
  ASSERT_TRUE(WinSetWindowPos(frame, 0, 50, 60, 300, 200, SWP_MOVE | SWP_SIZE));
  ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_MAXIMIZE));
  ASSERT_TRUE(WinStoreWindowPos("WINSAVE", "WINDOWPOS", frame));
  // Takes the frame out of the maximized state, so that the flag checked below can only come from
  // the profile.
  ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_RESTORE));
  ASSERT_TRUE(WinRestoreWindowPos("WINSAVE", "WINDOWPOS", frame));
  EXPECT_TRUE(Pos().fl & SWP_MAXIMIZE);

  // Stored on a far larger screen: part of the window comes back into view.
  ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_RESTORE));
  ASSERT_TRUE(WinSetWindowPos(frame, 0, 90000, -90000, 300, 200, SWP_MOVE | SWP_SIZE));
  ASSERT_TRUE(WinStoreWindowPos("WINSAVE", "FAR", frame));
  ASSERT_TRUE(WinRestoreWindowPos("WINSAVE", "FAR", frame));
  SWP swp = Pos();
  EXPECT_LT(swp.x, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
  // The origin is at the bottom left, so y + cy is the top edge. Left as stored it would be -90000
  // + 200 = -89800, far below the screen.
  EXPECT_GT(swp.y + swp.cy, 0);
}
