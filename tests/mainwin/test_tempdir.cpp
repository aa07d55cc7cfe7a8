// The program's own temporary directory: claimed and created at start-up,
// emptied by Tidyup, which first gives back an archive that an interrupted
// edit left in it and never deletes outside the directory; directories of
// programs that no longer run are recovered, a live one is left alone.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "actions/archive_members.h"
#include "actions/edit.h"
#include "delvix_fixture.h"
#include "mainwin/tempdir.h"
#include "mainwin/tempdir_reports.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;

extern "C" char** environ;

std::vector<std::string> events;

class TempDirTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    UseSystem("C={root}/c,boot;D={root}/d;F={dist}");
    MakeDir("c/DELVIX/DvxfndTmp");
    MakeDir("d");
    std::snprintf(ProgramLocationPath, sizeof ProgramLocationPath, "C:\\DELVIX\\");
    own_ = "I" + std::to_string(getpid());
    tmp_ = "c/DELVIX/DvxfndTmp/" + own_ + "/";
    saved_ = TempDirReports;
    events.clear();
    TempDirReports.movedBack = [](PCSZ home) { events.push_back(std::string("back ") + home); };
    TempDirReports.moveBackFailed = [](PCSZ source, APIRET rc) {
      events.push_back("stuck " + std::string(source) + " " + std::to_string(rc));
    };
    savedActions_ = ActionReports;
    ActionReports.moveFailed = [](PCSZ old, APIRET rc) {
      events.push_back("move " + std::string(old) + " " + std::to_string(rc));
    };
  }
  void TearDown() override {
    ReleaseInstanceTempDir();
    TempDirReports = saved_;
    ActionReports = savedActions_;
    DelvixFixture::TearDown();
  }
  std::vector<std::string> Entries(const std::string& rel) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Host(rel))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDirReportHooks saved_{};
  std::string own_;  // I<process id>
  std::string tmp_;  // the own directory, host-relative, with a trailing '/'
  ActionReportHooks savedActions_{};
};

TEST_F(TempDirTest, TidyupMovesAMarkedArchiveBackAndEmptiesTheDirectory) {
  ClaimTempDir();
  MakeDir("c/DATA");
  MakeFile(tmp_ + "listing.txt", "x");
  MakeFile(tmp_ + "readonly.txt", "x");
  SetModeBits(tmp_ + "readonly.txt", 0444);
  MakeFile(tmp_ + "TmpAAAA/sub/member.txt", "edited");
  MakeFile(tmp_ + "TmpBBBB/a.zip", "PK archive");
  MakeFile(tmp_ + "TmpBBBB/a.txt", "extracted member");
  MakeFile(tmp_ + "TmpBBBB/$ZIPNAME", "C:\\DATA\\a.zip");
  MakeFile("c/DELVIX/DvxfndTmp/I1/other.txt", "another program's");
  // Ended after the marker was written but before the archive left home.
  MakeFile("c/DATA/e.zip", "PK still home");
  MakeFile(tmp_ + "TmpEEEE/$ZIPNAME", "C:\\DATA\\e.zip");

  Tidyup();

  EXPECT_EQ(ReadFile("c/DATA/a.zip"), "PK archive");
  EXPECT_EQ(ReadFile("c/DATA/e.zip"), "PK still home");
  EXPECT_EQ(events, std::vector<std::string>{"back C:\\DATA\\a.zip"});
  EXPECT_TRUE(Exists(tmp_));
  EXPECT_TRUE(Entries(tmp_).empty()) << Tree();
  EXPECT_EQ(ReadFile("c/DELVIX/DvxfndTmp/I1/other.txt"), "another program's");
}

TEST_F(TempDirTest, TidyupNeverDeletesOutsideItsDirectory) {
  MakeFile("c/KEEP/keep.txt", "mine");
  MakeFile("c/KEEP/inner/deep.txt", "mine too");
  MakeFile("c/DELVIX/other.txt", "beside the directory");
  ClaimTempDir();
  MakeFile(tmp_ + "gone.txt", "x");
  fs::create_directory_symlink(Host("c/KEEP"), Host(tmp_ + "linkdir"));
  fs::create_symlink(Host("c/KEEP/keep.txt"), Host(tmp_ + "linkfile"));

  Tidyup();

  EXPECT_EQ(ReadFile("c/KEEP/keep.txt"), "mine");
  EXPECT_EQ(ReadFile("c/KEEP/inner/deep.txt"), "mine too");
  EXPECT_EQ(ReadFile("c/DELVIX/other.txt"), "beside the directory");
  EXPECT_FALSE(Exists(tmp_ + "gone.txt"));

  // Nor does the removal of the whole directory at the end.
  fs::create_directory_symlink(Host("c/KEEP"), Host(tmp_ + "linkdir2"));
  ReleaseInstanceTempDir();
  EXPECT_EQ(ReadFile("c/KEEP/keep.txt"), "mine");
  EXPECT_EQ(ReadFile("c/KEEP/inner/deep.txt"), "mine too");
}

TEST_F(TempDirTest, AnArchiveThatCannotGoBackStaysWithItsDirectory) {
  ClaimTempDir();
  MakeFile(tmp_ + "TmpCCCC/b.zip", "PK");
  MakeFile(tmp_ + "TmpCCCC/$ZIPNAME", "C:\\GONE\\b.zip");

  Tidyup();

  EXPECT_EQ(ReadFile(tmp_ + "TmpCCCC/b.zip"), "PK");
  EXPECT_TRUE(Exists(tmp_ + "TmpCCCC/$ZIPNAME"));
  const std::string source = "C:\\DELVIX\\DvxfndTmp\\" + own_ + "\\TmpCCCC\\b.zip ";
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].rfind("move " + source, 0), 0u) << events[0];
  EXPECT_EQ(events[1].rfind("stuck " + source, 0), 0u) << events[1];
  // Nor does the end of the program remove it: the next start recovers it.
  ReleaseInstanceTempDir();
  EXPECT_EQ(ReadFile(tmp_ + "TmpCCCC/b.zip"), "PK");
}

// Run by the test below as a program of its own, which it kills while the
// zip program is writing an archive back.
TEST_F(TempDirTest, DISABLED_KilledWhileWritingBack) {
  const char* parentRoot = std::getenv("DELVIX_KILLED_EDIT_ROOT");
  if (!parentRoot) GTEST_SKIP();
  UseSystem(std::string("C=") + parentRoot + "/c,boot;F={dist}");
  ClaimTempDir();
  EditRequest r{};
  r.dialog = 0;
  std::snprintf(r.archiveDir, sizeof r.archiveDir, "C:\\DATA\\");
  std::snprintf(r.archiveName, sizeof r.archiveName, "k.zip");
  std::snprintf(r.memberPath, sizeof r.memberPath, "k.txt");
  std::snprintf(r.extractionDir, sizeof r.extractionDir, "%s\\TmpKKKK\\", InstanceTempDir());
  std::string dir(r.extractionDir, std::strlen(r.extractionDir) - 1);
  ASSERT_EQ(DosCreateDir(dir.c_str(), nullptr), NO_ERROR);
  std::snprintf(szZipPath, sizeof szZipPath, "C:\\TOOLS\\HANG.EXE");
  ArchiveReport = [](HWND, PCSZ, BOOL) {};
  WriteBackMember(r);
}

// At start-up the directory of a program that was killed (its lock held by
// nobody) gives its archive home and goes; a live program's directory (its
// lock held) and other names beside them are not touched.
TEST_F(TempDirTest, StaleDirectoriesAreRecoveredAndLiveOnesLeftAlone) {
  MakeDir("c/DATA");
  // A program really killed (SIGKILL) while its archive was away from home.
  MakeFile("c/DATA/k.zip", "PK killed write-back");
  MakeFile("c/TOOLS/HANG.EXE", "#!/bin/sh\n: > '" + Host("ready") + "'\ni=0\nwhile [ ! -e '" +
                                   Host("release") + "' ] && [ -e '" + Host("ready") +
                                   "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n");
  fs::permissions(Host("c/TOOLS/HANG.EXE"), fs::perms::owner_all);
  setenv("DELVIX_KILLED_EDIT_ROOT", Host("").c_str(), 1);
  char exe[] = "/proc/self/exe",
       filter[] = "--gtest_filter=TempDirTest.DISABLED_KilledWhileWritingBack",
       disabled[] = "--gtest_also_run_disabled_tests";
  char* args[] = {exe, filter, disabled, nullptr};
  pid_t killed = 0;
  ASSERT_EQ(posix_spawn(&killed, exe, nullptr, nullptr, args, environ), 0);
  unsetenv("DELVIX_KILLED_EDIT_ROOT");
  for (int i = 0; i < 1000 && !Exists("ready"); ++i) usleep(10000);
  kill(killed, SIGKILL);
  waitpid(killed, nullptr, 0);
  MakeFile("release");
  const std::string killedDir = "c/DELVIX/DvxfndTmp/I" + std::to_string(killed);
  ASSERT_EQ(ReadFile(killedDir + "/TmpKKKK/k.zip"), "PK killed write-back") << Tree();
  ASSERT_TRUE(Exists(killedDir + "/TmpKKKK/$ZIPNAME"));

  MakeFile("c/DELVIX/DvxfndTmp/I4000001/TmpDDDD/d.zip", "PK killed edit");
  MakeFile("c/DELVIX/DvxfndTmp/I4000001/TmpDDDD/$ZIPNAME", "C:\\DATA\\d.zip");
  MakeFile("c/DELVIX/DvxfndTmp/I4000001/TTmpEEEE", "listing");
  MakeFile("c/DELVIX/DvxfndTmp/I4000001.LCK", "");
  MakeFile("c/DELVIX/DvxfndTmp/I4000002/TTmpFFFF", "a killed dvxfind's listing");
  MakeFile("c/DELVIX/DvxfndTmp/I4000003/TTmpGGGG", "live listing");
  MakeFile("c/DELVIX/DvxfndTmp/Important/keep.txt", "not an instance");
  ULONG action0 = 0;
  MakeFile("c/DELVIX/DvxfndTmp/I4000004.LCK", "");  // killed before its directory existed
  MakeFile("c/DELVIX/DvxfndTmp/I4000005.LCK", "");  // live, its directory not made yet
  HFILE liveLock = 0;
  ASSERT_EQ(DosOpen("C:\\DELVIX\\DvxfndTmp\\I4000005.LCK", &liveLock, &action0, 0, FILE_NORMAL,
                    OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE,
                    nullptr),
            NO_ERROR);
  HFILE live = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen("C:\\DELVIX\\DvxfndTmp\\I4000003.LCK", &live, &action, 0, FILE_NORMAL,
                    OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE, nullptr),
            NO_ERROR);

  ClaimTempDir();

  EXPECT_EQ(ReadFile("c/DATA/d.zip"), "PK killed edit");
  EXPECT_EQ(ReadFile("c/DATA/k.zip"), "PK killed write-back");
  std::sort(events.begin(), events.end());
  EXPECT_EQ(events, (std::vector<std::string>{"back C:\\DATA\\d.zip", "back C:\\DATA\\k.zip"}));
  EXPECT_FALSE(Exists(killedDir));
  EXPECT_FALSE(Exists("c/DELVIX/DvxfndTmp/I4000001"));
  EXPECT_FALSE(Exists("c/DELVIX/DvxfndTmp/I4000001.LCK"));
  EXPECT_FALSE(Exists("c/DELVIX/DvxfndTmp/I4000002"));
  EXPECT_EQ(ReadFile("c/DELVIX/DvxfndTmp/I4000003/TTmpGGGG"), "live listing");
  EXPECT_EQ(ReadFile("c/DELVIX/DvxfndTmp/Important/keep.txt"), "not an instance");
  EXPECT_FALSE(Exists("c/DELVIX/DvxfndTmp/I4000004.LCK"));
  EXPECT_TRUE(Exists("c/DELVIX/DvxfndTmp/I4000005.LCK"));
  EXPECT_TRUE(fs::is_directory(Host(tmp_)));
  DosClose(liveLock);

  // Once that program has ended, the next start takes its directory too.
  DosClose(live);
  ReleaseInstanceTempDir();
  EXPECT_FALSE(Exists(tmp_));
  ClaimTempDir();
  EXPECT_FALSE(Exists("c/DELVIX/DvxfndTmp/I4000003"));
}

// A program directory that cannot be written (here one that cannot hold a
// directory, which also holds for root) puts the directory below %TMP%.
TEST_F(TempDirTest, AProgramDirectoryThatCannotBeWrittenUsesTmp) {
  MakeDir("c/TMP");
  MakeFile("c/PLAIN", "a file, not a directory");
  std::snprintf(ProgramLocationPath, sizeof ProgramLocationPath, "C:\\PLAIN\\");
  setenv("TMP", "C:\\TMP\\", 1);
  CreateTempDir(0);
  unsetenv("TMP");
  EXPECT_EQ(std::string(NameTempDir), "C:\\TMP\\DvxfndTmp\\" + own_);
  EXPECT_TRUE(fs::is_directory(Host("c/TMP/DvxfndTmp/" + own_)));
}

TEST_F(TempDirTest, StartUpCreatesTheDirectoryAndTheDirectoryChangeScript) {
  fs::remove(Host("c/DELVIX/DvxfndTmp"));
  CreateTempDir(0);
  const std::string dir = "C:\\DELVIX\\DvxfndTmp\\" + own_;
  EXPECT_EQ(std::string(NameTempDir), dir);
  EXPECT_TRUE(fs::is_directory(Host(tmp_)));
  EXPECT_EQ(std::string(GetCmdFileName()), dir + "\\SPCHDIR.CMD");
  CreateCdirCmdFile();
  EXPECT_EQ(ReadFile(tmp_ + "SPCHDIR.CMD"), "@echo off\r\n%1\r\ncd %2\r\n");
  ReleaseInstanceTempDir();
  EXPECT_FALSE(Exists(tmp_));
}

TEST_F(TempDirTest, AProgramDirectoryTooLongForTheNameIsLeftAlone) {
  std::string longDir = "C:\\" + std::string(250, 'X') + "\\";
  std::snprintf(ProgramLocationPath, sizeof ProgramLocationPath, "%s", longDir.c_str());
  ClaimTempDir();
  CHAR dir[CCHMAXPATH];
  EXPECT_FALSE(FixedTempDir(dir, sizeof dir));
  EXPECT_STREQ(dir, "");
  Tidyup();  // nothing to empty: the name was refused, not cut
  EXPECT_STREQ(GetCmdFileName(), "");
}

}  // namespace
