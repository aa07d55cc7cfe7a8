// An archive member's row: its path resolves to the member's extracted copy
// in the temporary directory, made by the layer's unzip.exe.
#include <gtest/gtest.h>
#include <host_spawn.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "os2/fixture.h"
#include "results/results.h"
#include "settings/lang_state.h"
#include "settings/settings_store.h"

namespace {

// The row code works on globals such as hwndDlg, Bank and NameTempDir, so SetUp points them at a
// window and a temporary directory of this test.
class ArchiveRowTest : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    habTest = WinInitialize(0);
    hmq = WinCreateMsgQueue(habTest, 0);
    dialog = WinCreateWindow(HWND_OBJECT, WC_LISTBOX, nullptr, 0, 0, 0, 10, 10, 0, HWND_TOP, 503,
                             nullptr, nullptr);
    // Only the lists of bank 0 are created, which is the bank selected below.
    for (ULONG i = 0; i < kBankLists; ++i)
      WinCreateWindow(dialog, WC_LISTBOX, nullptr, 0, 0, 0, 10, 10, dialog, HWND_TOP,
                      kBankFirstId + i, nullptr, nullptr);
    hwndDlg = dialog;
    Bank = 0;
    SortColumn = kSortArrival;
    std::strcpy(szUnZipPath, "unzip.exe");
    std::strcpy(NameTempDir, "D:\\TMP");
    MakeDir("d/TMP");
    // Drives count from 1 for A, so 3 is C. The extraction directory lies on D, away from the
    // current drive.
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("C:\\"), NO_ERROR);
  }
  void TearDown() override {
    // The global outlives the test and must not keep the handle of a destroyed window.
    hwndDlg = 0;
    WinDestroyWindow(dialog);
    WinDestroyMsgQueue(hmq);
    WinTerminate(habTest);
    LayerFixture::TearDown();
  }
  HAB habTest = 0;
  HMQ hmq = 0;
  HWND dialog = 0;
};

TEST_F(ArchiveRowTest, MemberRowGivesItsExtractedCopy) {
  MakeFile("src/sub/f.txt", "member text");
  std::filesystem::create_directories(Host("c/DATA"));
  hostspawn::Options o;
  // Running zip inside "src" stores the member as sub/f.txt instead of under a longer host path.
  o.cwd = Host("src");
  hostspawn::Captured run;
  ASSERT_TRUE(
      hostspawn::RunCaptured({"/usr/bin/zip", "-q", "-r", Host("c/DATA/A.ZIP"), "sub"}, o, run));
  ASSERT_EQ(run.code, 0) << run.err;

  HitRecord rec{};
  // The line is the archive's path with the member's path appended, then a tab and the marker "z "
  // for an archive member.
  std::strcpy(rec.achName, "C:\\DATA\\A.ZIP\\sub\\f.txt\tz ");
  ASSERT_GE(
      FillListBoxes(&rec, "C:\\DATA\\A.ZIP\\sub\\f.txt\tz ", dialog, 0, 10, kSortArrival, TRUE), 0);
  CHAR path[CCHMAXPATH], extracted[CCHMAXPATH];
  ASSERT_EQ(GetRecordPathInfo(path, extracted, 0), 0);
  EXPECT_STREQ(path, "C:\\DATA\\A.ZIP\\sub\\f.txt");
  std::string copy = extracted;
  // NameTempDir, "Tmp" and 32 hexadecimal digits, the member path.
  ASSERT_EQ(copy.size(), std::strlen("D:\\TMP\\Tmp") + 32 + std::strlen("\\sub\\f.txt")) << copy;
  EXPECT_EQ(copy.rfind("D:\\TMP\\Tmp", 0), 0u) << copy;
  EXPECT_EQ(copy.substr(copy.size() - 10), "\\sub\\f.txt");
  // "D:\TMP\" has 7 characters, so the 35 from there are "Tmp" and its 32 digits; the rest is
  // rewritten with the host's slashes.
  std::string rel = "d/TMP/" + copy.substr(7, 35) + "/sub/f.txt";
  EXPECT_EQ(ReadFile(rel), "member text") << Tree();
}

}  // namespace
