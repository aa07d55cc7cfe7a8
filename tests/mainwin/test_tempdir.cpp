// The temporary directory: created at start-up, emptied by Tidyup, which
// first gives back an archive that an interrupted edit left in it and never
// deletes outside the directory.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "delvix_fixture.h"
#include "mainwin/tempdir.h"
#include "mainwin/tempdir_reports.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> events;

class TempDirTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    UseSystem("C={root}/c,boot;D={root}/d;F={dist}");
    MakeDir("c/DELVIX/DvxfndTmp");
    MakeDir("d");
    std::snprintf(ProgramLocationPath, sizeof ProgramLocationPath, "C:\\DELVIX\\");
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
  ActionReportHooks savedActions_{};
};

TEST_F(TempDirTest, TidyupMovesAMarkedArchiveBackAndEmptiesTheDirectory) {
  MakeDir("c/DATA");
  MakeFile("c/DELVIX/DvxfndTmp/listing.txt", "x");
  MakeFile("c/DELVIX/DvxfndTmp/readonly.txt", "x");
  SetModeBits("c/DELVIX/DvxfndTmp/readonly.txt", 0444);
  MakeFile("c/DELVIX/DvxfndTmp/TmpAAAA/sub/member.txt", "edited");
  MakeFile("c/DELVIX/DvxfndTmp/TmpBBBB/a.zip", "PK archive");
  MakeFile("c/DELVIX/DvxfndTmp/TmpBBBB/a.txt", "extracted member");
  MakeFile("c/DELVIX/DvxfndTmp/TmpBBBB/$ZIPNAME", "C:\\DATA\\a.zip");

  Tidyup();

  EXPECT_EQ(ReadFile("c/DATA/a.zip"), "PK archive");
  EXPECT_EQ(events, std::vector<std::string>{"back C:\\DATA\\a.zip"});
  EXPECT_TRUE(Exists("c/DELVIX/DvxfndTmp"));
  EXPECT_TRUE(Entries("c/DELVIX/DvxfndTmp").empty()) << Tree();
}

TEST_F(TempDirTest, TidyupNeverDeletesOutsideItsDirectory) {
  MakeFile("c/KEEP/keep.txt", "mine");
  MakeFile("c/KEEP/inner/deep.txt", "mine too");
  MakeFile("c/DELVIX/other.txt", "beside the directory");
  MakeFile("c/DELVIX/DvxfndTmp/gone.txt", "x");
  fs::create_directory_symlink(Host("c/KEEP"), Host("c/DELVIX/DvxfndTmp/linkdir"));
  fs::create_symlink(Host("c/KEEP/keep.txt"), Host("c/DELVIX/DvxfndTmp/linkfile"));

  Tidyup();

  EXPECT_EQ(ReadFile("c/KEEP/keep.txt"), "mine");
  EXPECT_EQ(ReadFile("c/KEEP/inner/deep.txt"), "mine too");
  EXPECT_EQ(ReadFile("c/DELVIX/other.txt"), "beside the directory");
  EXPECT_FALSE(Exists("c/DELVIX/DvxfndTmp/gone.txt"));
}

TEST_F(TempDirTest, AnArchiveThatCannotGoBackStaysWithItsDirectory) {
  MakeFile("c/DELVIX/DvxfndTmp/TmpCCCC/b.zip", "PK");
  MakeFile("c/DELVIX/DvxfndTmp/TmpCCCC/$ZIPNAME", "C:\\GONE\\b.zip");

  Tidyup();

  EXPECT_EQ(ReadFile("c/DELVIX/DvxfndTmp/TmpCCCC/b.zip"), "PK");
  EXPECT_TRUE(Exists("c/DELVIX/DvxfndTmp/TmpCCCC/$ZIPNAME"));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].rfind("move C:\\DELVIX\\DvxfndTmp\\TmpCCCC\\b.zip ", 0), 0u) << events[0];
  EXPECT_EQ(events[1].rfind("stuck C:\\DELVIX\\DvxfndTmp\\TmpCCCC\\b.zip ", 0), 0u) << events[1];
}

TEST_F(TempDirTest, StartUpCreatesTheDirectoryAndTheDirectoryChangeScript) {
  fs::remove(Host("c/DELVIX/DvxfndTmp"));
  CreateTempDir(0);
  EXPECT_STREQ(NameTempDir, "C:\\DELVIX\\DvxfndTmp");
  EXPECT_TRUE(fs::is_directory(Host("c/DELVIX/DvxfndTmp")));
  EXPECT_STREQ(GetCmdFileName(), "C:\\DELVIX\\DvxfndTmp\\SPCHDIR.CMD");
  CreateCdirCmdFile();
  EXPECT_EQ(ReadFile("c/DELVIX/DvxfndTmp/SPCHDIR.CMD"), "@echo off\r\n%1\r\ncd %2\r\n");
}

TEST_F(TempDirTest, AProgramDirectoryTooLongForTheNameIsLeftAlone) {
  std::string longDir = "C:\\" + std::string(250, 'X') + "\\";
  std::snprintf(ProgramLocationPath, sizeof ProgramLocationPath, "%s", longDir.c_str());
  CHAR dir[CCHMAXPATH];
  EXPECT_FALSE(FixedTempDir(dir, sizeof dir));
  EXPECT_STREQ(dir, "");
  Tidyup();  // nothing to empty: the name was refused, not cut
  EXPECT_STREQ(GetCmdFileName(), "");
}

}  // namespace
