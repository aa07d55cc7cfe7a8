// Move, rename and delete on a temporary system: the source survives every
// move onto itself, an overwrite keeps the old target until the move is
// done, a delete to the trash leaves its .trashinfo, and the trash's refusal
// deletes nothing without the user's yes.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "drives/drives.h"
#include "mainwin/delvix_fixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> reports;
bool answerYes = false;
// Holds the paths for which a permanent delete was put to the user, so a test can also prove that
// no question came up.
std::vector<std::string> asked;
std::vector<std::string>& boxes = ActionBoxes();
ULONG& boxAnswer = ActionBoxAnswer();

// Replaces the global report and confirmation hooks with recorders, so that each test can check
// what the user would have been told. Drive E is the directory C:\SHARED, which gives one file two
// valid drive letters.
class FileOpsTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    UseSystem("C={root}/c,boot;D={root}/d;E={root}/c/SHARED;F={dist}");
    MakeDir("c/SHARED");
    MakeDir("d");
    LoadEnglish();
    // The original hooks must be saved before the assignments below overwrite them, since TearDown
    // puts these copies back.
    saved_ = ActionReports;
    savedConfirm_ = ConfirmDeleteForGood;
    reports.clear();
    asked.clear();
    answerYes = false;
    RecordActionBoxes();
    boxAnswer = MBID_NO;  // a question is answered No unless a test says Yes
    ActionReports.moveFailed = [](PCSZ old, APIRET rc) {
      reports.push_back("move " + std::string(old) + " " + std::to_string(rc));
    };
    ActionReports.deleteFailed = [](PCSZ path, APIRET rc) {
      reports.push_back("delete " + std::string(path) + " " + std::to_string(rc));
    };
    // This hook is a plain function pointer, so the lambda cannot capture anything; that is why
    // the answer and the recorded paths live at namespace scope.
    ConfirmDeleteForGood = [](PCSZ path) -> BOOL {
      asked.push_back(path);
      return answerYes;
    };
  }
  void TearDown() override {
    ActionReports = saved_;
    ConfirmDeleteForGood = savedConfirm_;
    DelvixFixture::TearDown();
  }
  // Sets exactly the attributes given, so bits the file had before are dropped, while size and
  // time stamps go back as they were read.
  void SetAttributes(PCSZ path, ULONG attributes) {
    FILESTATUS3 info{};
    ASSERT_EQ(DosQueryPathInfo(path, FIL_STANDARD, &info, sizeof info), NO_ERROR);
    info.attrFile = attributes;
    ASSERT_EQ(DosSetPathInfo(path, FIL_STANDARD, &info, sizeof info, 0), NO_ERROR);
  }
  ActionReportHooks saved_{};
  BOOL (*savedConfirm_)(PCSZ) = nullptr;
};

TEST_F(FileOpsTest, TheSameFileIsRecognisedHoweverItIsWritten) {
  MakeFile("c/SHARED/f.txt", "data");
  MakeFile("c/SHARED/other.txt", "data");
  fs::create_symlink(Host("c/SHARED/f.txt"), Host("d/link.txt"));
  fs::create_hard_link(Host("c/SHARED/f.txt"), Host("d/hard.txt"));
  // The links have paths of their own, so comparing names, even normalised ones, would miss them.
  // other.txt holds the same data and must still count as a different file, and a missing file is
  // the same as nothing.
  struct Case {
    const char* second;
    ULONG same;
  } cases[] = {
      {"C:\\SHARED\\.\\f.txt", 1},
      {"c:\\shared\\F.TXT", 1},
      {"C:\\SHARED\\..\\SHARED\\f.txt", 1},
      {"E:\\f.txt", 1},  // a second letter, same place
      {"D:\\link.txt", 1},
      {"D:\\hard.txt", 1},
      {"C:\\SHARED\\other.txt", 0},
      {"C:\\SHARED\\missing.txt", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SameFile("C:\\SHARED\\f.txt", c.second), c.same) << c.second;
}

TEST_F(FileOpsTest, MovingOntoItselfNeverCostsTheSource) {
  MakeFile("c/SHARED/f.txt", "precious");
  // Three spellings of the source itself: a dot in the path, the second drive letter, and that
  // letter with other case. Clearing the way for the target would here remove the only copy.
  for (PCSZ target : {"C:\\SHARED\\.\\f.txt", "E:\\f.txt", "e:\\F.TXT"}) {
    EXPECT_NE(MoveFileReplacing("C:\\SHARED\\f.txt", target, 0, 0), NO_ERROR) << target;
    EXPECT_EQ(ReadFile("c/SHARED/f.txt"), "precious") << target;
  }
  // One report for each refused move; none fails silently.
  EXPECT_EQ(reports.size(), 3u);
}

TEST_F(FileOpsTest, AnOverwritingMoveKeepsTheOldTargetUntilTheMoveSucceeded) {
  MakeFile("c/A/new.txt", "new");
  MakeFile("d/B/new.txt", "old");
  // The source is held open: the copy goes through, its delete does not, and
  // the move is undone with the old target back in place.
  HFILE held = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen("C:\\A\\new.txt", &held, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
            NO_ERROR);
  // C and D are different drives, so this move is a copy followed by a delete of the source, and
  // the open handle blocks the second half.
  EXPECT_NE(MoveFileReplacing("C:\\A\\new.txt", "D:\\B\\new.txt", 0, 0), NO_ERROR);
  DosClose(held);
  EXPECT_EQ(ReadFile("c/A/new.txt"), "new");
  EXPECT_EQ(ReadFile("d/B/new.txt"), "old");
  // Just the old target remains; the undone move leaves no saved copy under another name.
  EXPECT_EQ(std::distance(fs::directory_iterator(Host("d/B")), fs::directory_iterator()), 1);

  // The same call succeeds once the handle is closed, which shows that the handle alone caused the
  // failure.
  EXPECT_EQ(MoveFileReplacing("C:\\A\\new.txt", "D:\\B\\new.txt", 0, 0), NO_ERROR);
  EXPECT_EQ(ReadFile("d/B/new.txt"), "new");
  EXPECT_FALSE(Exists("c/A/new.txt"));
  EXPECT_EQ(std::distance(fs::directory_iterator(Host("d/B")), fs::directory_iterator()), 1);
}

TEST_F(FileOpsTest, AMoveAcrossDrivesKeepsTimeStampAndAttributes) {
  MakeFile("c/A/f.txt", "data");
  SetLocalMtime("c/A/f.txt", 2001, 2, 3, 4, 5, 6);
  // Read-only makes the move harder: the source has to be deleted despite the attribute, and the
  // target has to end up with it.
  SetAttributes("C:\\A\\f.txt", FILE_READONLY | FILE_HIDDEN);
  // Taken before the move, because afterwards there is no source left to compare with.
  FILESTATUS3 before{};
  ASSERT_EQ(DosQueryPathInfo("C:\\A\\f.txt", FIL_STANDARD, &before, sizeof before), NO_ERROR);
  MakeDir("d/B");
  ASSERT_EQ(MoveFile("C:\\A\\f.txt", "d:\\B\\f.txt", 0, 0, 0), NO_ERROR) << reports.size();
  FILESTATUS3 after{};
  ASSERT_EQ(DosQueryPathInfo("D:\\B\\f.txt", FIL_STANDARD, &after, sizeof after), NO_ERROR);
  EXPECT_EQ(ReadFile("d/B/f.txt"), "data");
  EXPECT_FALSE(Exists("c/A/f.txt"));
  EXPECT_EQ(std::memcmp(&after.fdateLastWrite, &before.fdateLastWrite, sizeof(FDATE)), 0);
  EXPECT_EQ(std::memcmp(&after.ftimeLastWrite, &before.ftimeLastWrite, sizeof(FTIME)), 0);
  // Masked to the two attributes set above, so other bits, such as the archive bit, do not
  // influence the test.
  EXPECT_EQ(after.attrFile & (FILE_READONLY | FILE_HIDDEN), FILE_READONLY | FILE_HIDDEN);
  // A plain move on one drive, the letters compared after upper-casing.
  MakeFile("c/A/g.txt", "more");
  EXPECT_EQ(MoveFile("C:\\A\\g.txt", "c:\\g.txt", 0, 0, 0), NO_ERROR);
  EXPECT_EQ(ReadFile("c/g.txt"), "more");
  // A target that exists is refused and reported; the source stays.
  MakeFile("c/A/h.txt", "h");
  // C:\g.txt exists since the move just before, so this one meets an occupied name.
  EXPECT_NE(MoveFile("C:\\A\\h.txt", "C:\\g.txt", 0, 0, 0), NO_ERROR);
  EXPECT_EQ(ReadFile("c/A/h.txt"), "h");
  // The single report belongs to the refused move; the two successful ones reported nothing.
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(FileOpsTest, DeleteToTheTrashLeavesATrashInfo) {
  MakeFile("c/A/t.txt", "to the trash");
  EXPECT_EQ(DeleteFile("C:\\A\\t.txt", 1), NO_ERROR);
  EXPECT_FALSE(Exists("c/A/t.txt"));
  // The trash keeps the file under files and its description under info, with the same name plus
  // .trashinfo.
  EXPECT_EQ(ReadFile("xdg/Trash/files/t.txt"), "to the trash");
  std::string info = ReadFile("xdg/Trash/info/t.txt.trashinfo");
  EXPECT_NE(info.find("[Trash Info]"), std::string::npos);
  // The recorded path is the one on the host system, not the drive letter path that was passed in.
  EXPECT_NE(info.find("Path=" + Host("c/A/t.txt")), std::string::npos) << info;
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(DeleteFile("C:\\A\\gone.txt", 1), 2u);  // no desktop object: nothing done
}

TEST_F(FileOpsTest, AFileTheTrashRefusesGoesForGoodOnlyAfterTheUsersYes) {
  // A data home below a plain file: no trash can be made there.
  MakeFile("blocker", "");
  setenv("XDG_DATA_HOME", Host("blocker/xdg").c_str(), 1);
  MakeFile("c/A/t.txt", "kept");
  // DeleteFile tells three outcomes apart: 0 when the file is gone, 1 when it is still there, and
  // 2 when there was nothing to delete.
  EXPECT_EQ(DeleteFile("C:\\A\\t.txt", 1), 1u);
  EXPECT_EQ(ReadFile("c/A/t.txt"), "kept");
  ASSERT_EQ(asked.size(), 1u);
  // A No from the user is a decision and not a failure, so nothing is reported although the result
  // is 1.
  EXPECT_TRUE(reports.empty());
  answerYes = true;
  EXPECT_EQ(DeleteFile("C:\\A\\t.txt", 1), NO_ERROR);
  EXPECT_FALSE(Exists("c/A/t.txt"));
}

TEST_F(FileOpsTest, DeleteForGoodClearsReadOnlyAndReportsAFileInUse) {
  MakeFile("c/A/ro.txt", "r");
  SetAttributes("C:\\A\\ro.txt", FILE_READONLY);
  // Confirms that the attribute really is set; otherwise the delete below would prove nothing.
  EXPECT_EQ(IsFileReadOnly("C:\\A\\ro.txt"), 1u);
  EXPECT_EQ(DeleteFile("C:\\A\\ro.txt", 0), NO_ERROR);
  EXPECT_FALSE(Exists("c/A/ro.txt"));

  MakeFile("c/A/busy.txt", "b");
  HFILE held = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen("C:\\A\\busy.txt", &held, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
            NO_ERROR);
  EXPECT_EQ(DeleteFile("C:\\A\\busy.txt", 0), 1u);
  DosClose(held);
  EXPECT_TRUE(Exists("c/A/busy.txt"));
  ASSERT_EQ(reports.size(), 1u);
  // Searching backwards from position 0 is a test for a prefix. The blank after the path makes
  // sure the path ends there, and the error code behind it is left open.
  EXPECT_EQ(reports[0].rfind("delete C:\\A\\busy.txt ", 0), 0u) << reports[0];
}

TEST_F(FileOpsTest, PathTests) {
  MakeFile("c/DIR/a.txt", "a");
  Drives['C' - 'A'] = DRIVE_PRESENT;
  // IsDir can write the absolute path back into its argument, so it gets full-sized buffers rather
  // than literals: "NEW" grows from 3 to 10 characters below.
  CHAR root[CCHMAXPATH] = "C:\\";
  EXPECT_EQ(IsDir(root), 1u);
  EXPECT_TRUE(boxes.empty());
  // A missing directory is made after the user's yes, and the caller sees
  // its absolute form.
  DosSetDefaultDisk(3);
  // Disk 3 is C, counted from A as 1, so with this current directory the relative name "NEW"
  // stands for C:\DIR\NEW.
  DosSetCurrentDir("\\DIR");
  CHAR missing[CCHMAXPATH] = "NEW";
  // The recorded boxes still answer No, so the directory is not made and the result is 0.
  EXPECT_EQ(IsDir(missing), 0u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("C:\\DIR\\NEW"), std::string::npos) << boxes[0];
  boxAnswer = MBID_YES;
  EXPECT_EQ(IsDir(missing), 1u);
  EXPECT_STREQ(missing, "C:\\DIR\\NEW");
  EXPECT_TRUE(fs::is_directory(Host("c/DIR/NEW")));
  CHAR dir[CCHMAXPATH] = "C:\\DIR";
  EXPECT_EQ(IsDir(dir), 1u);
  CHAR file[CCHMAXPATH] = "C:\\DIR\\a.txt";
  EXPECT_EQ(IsDir(file), 0u);
  // A directory counts as existing here, so FileExists alone does not prove that a path is a plain
  // file.
  EXPECT_EQ(FileExists("C:\\DIR"), 1u);
  EXPECT_EQ(FileExists("C:\\DIR\\b.txt"), 0u);
  // Only the directories are compared, without regard to case; the differing file names play no
  // part.
  EXPECT_EQ(SrcDstSame("C:\\DIR\\a.txt", "C:\\dir\\b.txt"), 1u);
  EXPECT_EQ(SrcDstSame("c:\\DIR\\a.txt", "C:\\DIR\\a.txt"), 0u);  // letters as written
  // X is never created in this test, so the ".." is resolved in the text of the path and not by
  // looking at the disk.
  EXPECT_EQ(SrcDstSame("C:\\X\\..\\DIR\\a.txt", "C:\\DIR\\b.txt"), 1u);
  CHAR up[CCHMAXPATH] = "C:\\A\\B\\..\\..\\C\\f.txt";
  // Works in place and keeps the file name: the two ".." cancel B and then A, which leaves
  // C:\C\f.txt.
  GetParent(up);
  EXPECT_STREQ(up, "C:\\C\\f.txt");
}

}  // namespace
