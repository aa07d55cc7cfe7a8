// Editing rows and archive members on a temporary system, with a fake
// editor that records its argument and, when told to, changes the file: a
// plain file is edited in place; a saved member goes back into its archive
// at home with nothing left behind, an unsaved one changes nothing and says
// nothing; two edits of one archive are both written back; a move home that
// fails keeps the archive with its marker and says where it is; members with
// odd names are deleted and moved exactly, and zip's result decides.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "actions/archive_members.h"
#include "actions/edit.h"
#include "host_spawn.h"
#include "mainwin/delvix_fixture.h"
#include "mainwin/tempdir.h"
#include "mainwin/tempdir_reports.h"
#include "results/results.h"
#include "settings/lang_text.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> reports;  // the write-back's texts to the dialog
std::vector<std::string>& boxes = ActionBoxes();
ULONG& boxAnswer = ActionBoxAnswer();

class ArchiveEditTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    UseSystem("C={root}/c,boot;D={root}/d;F={dist}");
    LoadEnglish();
    MakeDir("c/DELVIX");
    MakeDir("c/DATA");
    MakeDir("d/OUT");
    std::snprintf(ProgramLocationPath, sizeof ProgramLocationPath, "C:\\DELVIX\\");
    CreateTempDir(0);
    std::snprintf(szZipPath, sizeof szZipPath, "zip.exe");
    std::snprintf(szUnZipPath, sizeof szUnZipPath, "unzip.exe");
    // The editor logs its argument; with c/SAVE present it appends to the
    // file, after a pause when c/SLOW is present; a file named fail* ends
    // it with 3.
    MakeFile("c/TOOLS/EDIT.EXE", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Host("editor.log") +
                                     "'\n[ -e '" + Host("c/SLOW") + "' ] && sleep 0.3\n" +
                                     "[ -e '" + Host("c/SAVE") +
                                     "' ] && printf ' edited' >> \"$1\"\n" +
                                     "case \"$1\" in *fail*) exit 3;; esac\nexit 0\n");
    fs::permissions(Host("c/TOOLS/EDIT.EXE"), fs::perms::owner_all);
    std::snprintf(szEditorName, sizeof szEditorName, "C:\\TOOLS\\EDIT.EXE");
    reports.clear();
    savedReport_ = ArchiveReport;
    ArchiveReport = [](HWND, PCSZ text, BOOL) { reports.push_back(text); };
    RecordActionBoxes();
    savedMoves_ = ActionReports;
    ActionReports.moveFailed = [](PCSZ old, APIRET rc) {
      reports.push_back("move " + std::string(old) + " " + std::to_string(rc));
    };
    savedTemp_ = TempDirReports;
    TempDirReports.movedBack = [](PCSZ home) { reports.push_back(std::string("back ") + home); };
    TempDirReports.moveBackFailed = [](PCSZ, APIRET) { reports.push_back("stuck"); };
  }
  void TearDown() override {
    ArchiveReport = savedReport_;
    ActionReports = savedMoves_;
    TempDirReports = savedTemp_;
    ReleaseInstanceTempDir();
    DelvixFixture::TearDown();
  }

  // Files of src/ (names relative to it, all dated 2020) zipped into rel.
  void Zip(const std::string& rel, const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::string> argv{"/usr/bin/zip", "-q", Host(rel)};
    for (const auto& [name, content] : files) {
      MakeFile("src/" + name, content);
      SetLocalMtime("src/" + name, 2020, 1, 1, 12, 0, 0);
      argv.push_back(name[0] == '-' ? "./" + name : name);
    }
    hostspawn::Options o;
    o.cwd = Host("src");
    hostspawn::Captured run;
    ASSERT_TRUE(hostspawn::RunCaptured(argv, o, run));
    ASSERT_EQ(run.code, 0) << run.err;
    fs::remove_all(Host("src"));
  }
  // The member's bytes in the archive at rel, or "(none)".
  std::string Member(const std::string& rel, const std::string& name) {
    hostspawn::Captured run;
    hostspawn::RunCaptured({"/usr/bin/unzip", "-p", Host(rel), name}, {}, run);
    return run.code == 0 ? run.out : "(none)";
  }
  std::vector<std::string> Members(const std::string& rel) {
    hostspawn::Captured run;
    hostspawn::RunCaptured({"/usr/bin/unzip", "-Z1", Host(rel)}, {}, run);
    std::vector<std::string> names;
    for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
      names.push_back(run.out.substr(at, end - at));
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Extract(PCSZ row) {
    CHAR extracted[CCHMAXPATH] = "";
    EXPECT_EQ(GetArchiveFile(row, extracted), 0) << row;
    return extracted;
  }
  // Markers anywhere in the own temporary directory.
  int Markers() {
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(Host(TmpRel())))
      n += e.path().filename() == "$ZIPNAME";
    return n;
  }
  std::string TmpRel() { return "c/DELVIX/DvxfndTmp/I" + std::to_string(getpid()); }
  bool WaitForEdits(int lines) {
    for (int i = 0; i < 500; ++i) {
      std::string log = Exists("editor.log") ? ReadFile("editor.log") : "";
      if (OpenMemberEdits() == 0 && std::count(log.begin(), log.end(), '\n') >= lines) {
        DosSleep(50);  // a box after the editor would be up by now
        return true;
      }
      DosSleep(20);
    }
    return false;
  }

  void (*savedReport_)(HWND, PCSZ, BOOL) = nullptr;
  ActionReportHooks savedMoves_{};
  TempDirReportHooks savedTemp_{};
};

TEST_F(ArchiveEditTest, APlainFileIsEditedInPlaceAndAFailingEditorIsReported) {
  MakeFile("c/MY DOCS/note.txt", "text");
  MakeFile("c/MY DOCS/fail.txt", "text");
  MakeFile("c/SAVE");
  EXPECT_EQ(EditFile(0, "C:\\MY DOCS\\note.txt", ""), 0);
  ASSERT_TRUE(WaitForEdits(1));
  EXPECT_EQ(ReadFile("editor.log"), Host("c/MY DOCS/note.txt") + "\n");
  EXPECT_EQ(ReadFile("c/MY DOCS/note.txt"), "text edited");
  EXPECT_TRUE(boxes.empty());

  EditFile(0, "C:\\MY DOCS\\fail.txt", "");
  ASSERT_TRUE(WaitForEdits(2));
  EXPECT_EQ(boxes, std::vector<std::string>{std::string(GetMsgString(1029)) + " = 3"});
}

// Saved, the member is in the archive at home with its new bytes and the
// other member as it was; unsaved, zip finds nothing newer (its 12), which
// is no failure: no text, the archive's bytes unchanged. Neither leaves a
// marker or an open edit behind.
TEST_F(ArchiveEditTest, AnEditedMemberGoesBackIntoItsArchiveAtHome) {
  struct Case {
    bool save;
    const char* expected;
  };
  for (const Case& c : {Case{true, "old a edited"}, Case{false, "old a"}}) {
    SCOPED_TRACE(c.save ? "saved" : "not saved");
    Zip("c/DATA/a.zip", {{"sub/a.txt", "old a"}, {"b.txt", "old b"}});
    const std::string before = ReadFile("c/DATA/a.zip");
    if (c.save) MakeFile("c/SAVE");
    std::string extracted = Extract("C:\\DATA\\a.zip\\sub\\a.txt");
    EXPECT_EQ(EditFile(0, "C:\\DATA\\a.zip\\sub\\a.txt", extracted.c_str()), 0);
    ASSERT_TRUE(WaitForEdits(c.save ? 1 : 2));
    EXPECT_EQ(Member("c/DATA/a.zip", "sub/a.txt"), c.expected);
    EXPECT_EQ(Member("c/DATA/a.zip", "b.txt"), "old b");
    if (!c.save) {
      EXPECT_EQ(ReadFile("c/DATA/a.zip"), before);
    }
    EXPECT_EQ(Markers(), 0) << Tree();
    EXPECT_TRUE(reports.empty()) << reports[0];
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    fs::remove(Host("c/SAVE"));
    fs::remove(Host("c/DATA/a.zip"));
  }
}

TEST_F(ArchiveEditTest, TwoEditsOfOneArchiveAreBothWrittenBack) {
  Zip("c/DATA/two.zip", {{"x.txt", "x"}, {"y.txt", "y"}});
  MakeFile("c/SAVE");
  MakeFile("c/SLOW");
  std::string x = Extract("C:\\DATA\\two.zip\\x.txt");
  std::string y = Extract("C:\\DATA\\two.zip\\y.txt");
  EditFile(0, "C:\\DATA\\two.zip\\x.txt", x.c_str());
  EditFile(0, "C:\\DATA\\two.zip\\y.txt", y.c_str());
  ASSERT_TRUE(WaitForEdits(2));
  EXPECT_EQ(Member("c/DATA/two.zip", "x.txt"), "x edited");
  EXPECT_EQ(Member("c/DATA/two.zip", "y.txt"), "y edited");
  EXPECT_TRUE(reports.empty()) << reports[0];
  EXPECT_EQ(Markers(), 0);
}

// The zip program here leaves something in the archive's place, so the
// archive cannot go home: it stays in the temporary directory with its
// marker, the text says where it is, and once the place is free the
// clean-up brings it home.
TEST_F(ArchiveEditTest, AFailingMoveHomeKeepsTheArchiveAndItsMarker) {
  Zip("c/DATA/a.zip", {{"a.txt", "old a"}});
  MakeFile("c/TOOLS/BLOCK.EXE", "#!/bin/sh\nmkdir '" + Host("c/DATA/a.zip") + "'\nexit 0\n");
  fs::permissions(Host("c/TOOLS/BLOCK.EXE"), fs::perms::owner_all);
  std::snprintf(szZipPath, sizeof szZipPath, "C:\\TOOLS\\BLOCK.EXE");
  std::string extracted = Extract("C:\\DATA\\a.zip\\a.txt");
  EditFile(0, "C:\\DATA\\a.zip\\a.txt", extracted.c_str());
  ASSERT_TRUE(WaitForEdits(1));

  const std::string dir = extracted.substr(0, extracted.size() - 5);  // less "a.txt"
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].rfind("move " + dir + "a.zip", 0), 0u) << reports[0];
  EXPECT_NE(reports[1].find(GetMsgString(3602)), std::string::npos) << reports[1];
  EXPECT_NE(reports[1].find("'" + dir + "a.zip'"), std::string::npos) << reports[1];
  ASSERT_EQ(Markers(), 1);
  std::string tmpDir = "c/" + dir.substr(3);
  std::replace(tmpDir.begin(), tmpDir.end(), '\\', '/');
  EXPECT_EQ(ReadFile(tmpDir + "$ZIPNAME"), "C:\\DATA\\a.zip");
  EXPECT_EQ(Member(tmpDir + "a.zip", "a.txt"), "old a");

  reports.clear();
  fs::remove(Host("c/DATA/a.zip"));
  Tidyup();
  EXPECT_EQ(reports, std::vector<std::string>{"back C:\\DATA\\a.zip"});
  EXPECT_EQ(Member("c/DATA/a.zip", "a.txt"), "old a");
}

// Names that a command line could take for something else reach zip as
// they are: only the named member goes, and a member zip does not know
// stays with a box.
TEST_F(ArchiveEditTest, OddlyNamedMembersAreDeletedAndMovedExactly) {
  Zip("c/DATA/odd.zip",
      {{"a\".txt", "q"}, {"-rf.txt", "r"}, {"a.txt", "a"}, {"rf.txt", "f"}, {"m v.txt", "m"}});
  struct Case {
    const char* row;
    ULONG deleted;
  };
  for (const Case& c :
       {Case{"C:\\DATA\\odd.zip\\a\".txt", 1}, Case{"C:\\DATA\\odd.zip\\-rf.txt", 1},
        Case{"C:\\DATA\\odd.zip\\none.txt", 0}}) {
    CHAR row[CCHMAXPATH];
    std::snprintf(row, sizeof row, "%s", c.row);
    EXPECT_EQ(DeleteFromArchieve(row, ""), c.deleted) << c.row;
  }
  ASSERT_EQ(boxes.size(), 1u);
  const std::string notDeleted = GetMsgString(3600), inArchive = GetMsgString(1082);
  EXPECT_EQ(boxes[0], notDeleted + "   none.txt\n" + inArchive + "   C:\\DATA\\odd.zip");
  EXPECT_EQ(Members("c/DATA/odd.zip"), (std::vector<std::string>{"a.txt", "m v.txt", "rf.txt"}));

  std::string extracted = Extract("C:\\DATA\\odd.zip\\m v.txt");
  EXPECT_EQ(
      MoveArchieveFile("C:\\DATA\\odd.zip\\m v.txt", extracted.c_str(), "D:\\OUT\\m v.txt", 0, 0),
      NO_ERROR);
  EXPECT_EQ(ReadFile("d/OUT/m v.txt"), "m");
  EXPECT_EQ(Members("c/DATA/odd.zip"), (std::vector<std::string>{"a.txt", "rf.txt"}));
}

TEST_F(ArchiveEditTest, EndingWithAMemberOpenAsksFirst) {
  EXPECT_TRUE(MayEndWithOpenEdits(0));
  EXPECT_TRUE(boxes.empty());
  Zip("c/DATA/a.zip", {{"a.txt", "a"}});
  MakeFile("c/SLOW");
  std::string extracted = Extract("C:\\DATA\\a.zip\\a.txt");
  EditFile(0, "C:\\DATA\\a.zip\\a.txt", extracted.c_str());
  boxAnswer = MBID_NO;
  EXPECT_FALSE(MayEndWithOpenEdits(0));
  EXPECT_EQ(boxes, std::vector<std::string>{GetMsgString(3601)});
  boxAnswer = MBID_YES;
  EXPECT_TRUE(MayEndWithOpenEdits(0));
  ASSERT_TRUE(WaitForEdits(1));
  boxes.clear();
  EXPECT_TRUE(MayEndWithOpenEdits(0));  // written back: nothing to ask
  EXPECT_TRUE(boxes.empty());
}

TEST(ArchivePaths, SplitAndName) {
  CHAR path[CCHMAXPATH] = "C:\\A B\\x.ZIP\\dir\\m.txt", member[CCHMAXPATH] = "";
  EXPECT_EQ(SplitZipPath(path, member), 1u);
  EXPECT_STREQ(path, "C:\\A B\\x.ZIP");
  EXPECT_STREQ(member, "dir\\m.txt");
  CHAR dir[CCHMAXPATH] = "";
  GetZipNamePathName(path, dir);
  EXPECT_STREQ(path, "x.ZIP");
  EXPECT_STREQ(dir, "C:\\A B\\");
  CHAR plain[CCHMAXPATH] = "C:\\x.zipper\\m.txt";
  EXPECT_EQ(SplitZipPath(plain, member), 0u);
  EXPECT_STREQ(plain, "C:\\x.zipper\\m.txt");
}

}  // namespace
