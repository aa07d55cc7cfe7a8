// Lfaccess.dll on the target system: an older copy along LIBPATH is
// replaced where it is after a question, the same version is left, the
// install source's own copy counts as none, and a fresh system gets the DLL
// in the destination.
#include <gtest/gtest.h>
#include <os2.h>

#include <filesystem>
#include <string>

#include "Install/install.h"
#include "install/install_fixture.h"

namespace {

// Sets up a source in C:\SRC with a DLL dated June 2026 and an empty destination D:\Dest. Each
// test then chooses the LIBPATH and the copies found along it.
class LfaccessProbe : public InstallFixture {
 protected:
  void SetUp() override {
    InstallFixture::SetUp();
    MakeFile("c/SRC/Lfaccess.dll", "new library");
    SetLocalMtime("c/SRC/Lfaccess.dll", 2026, 6, 1, 12, 0, 0);
    MakeDir("d/Dest");
    // The source path ends in a backslash and the destination does not; the copy must still join
    // both correctly, as in D:\Dest\Lfaccess.dll.
    std::snprintf(ProgramLocationPath, sizeof ProgramLocationPath, "C:\\SRC\\");
    std::snprintf(ToDir, sizeof ToDir, "D:\\Dest");
    // These globals outlast a test, and replacing an older copy leaves Overwrite on, so both are
    // set anew each time.
    Overwrite = FALSE;
    SourceOnCD = FALSE;
  }
  void LibPath(const std::string& value) {
    // LIBPATH is indented and comes second, so the search must skip other statements and leading
    // blanks.
    MakeFile("c/CONFIG.SYS", "SET PATH=C:\\OS2\r\n  LIBPATH=" + value + "\r\n");
  }
};

TEST_F(LfaccessProbe, OlderCopyAlongLibpathIsReplacedInItsPlace) {
  LibPath(".;C:\\SRC;C:\\OS2\\DLL;C:\\LIB\\;C:\\OTHER");
  MakeFile("c/LIB/Lfaccess.dll", "old");
  SetLocalMtime("c/LIB/Lfaccess.dll", 2020, 1, 1, 12, 0, 0);
  MakeFile("c/OTHER/Lfaccess.dll", "second, never seen");
  Answer({kLeft});  // OK
  EXPECT_TRUE(InstallLfaccess(0));
  EXPECT_EQ(ReadFile("c/LIB/Lfaccess.dll"), "new library");
  EXPECT_EQ(ReadFile("c/OTHER/Lfaccess.dll"), "second, never seen");
  EXPECT_FALSE(Exists("d/Dest/Lfaccess.dll"));
  EXPECT_TRUE(Overwrite);  // stays on for the copies that follow
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].rfind("Previous version of Lfaccess.dll exists!", 0), 0u);
  EXPECT_EQ(LogLines().front(), "'C:\\LIB\\Lfaccess.dll' found");
}

TEST_F(LfaccessProbe, DeclinedReplacementStopsThePage) {
  LibPath("C:\\LIB");
  MakeFile("c/LIB/Lfaccess.dll", "old");
  SetLocalMtime("c/LIB/Lfaccess.dll", 2020, 1, 1, 12, 0, 0);
  Answer({kMiddle});  // Cancel
  // A refusal comes back as false, and the old file must be left untouched.
  EXPECT_FALSE(InstallLfaccess(0));
  EXPECT_EQ(ReadFile("c/LIB/Lfaccess.dll"), "old");
}

TEST_F(LfaccessProbe, SameVersionAndNewerInstalledCopiesStay) {
  LibPath("C:\\LIB");
  // Both texts are 11 characters long and the dates agree, so the copy counts as the same version
  // although its contents differ. No answers are listed, so a question in either run would fail
  // the test.
  MakeFile("c/LIB/Lfaccess.dll", "same size!!");
  SetLocalMtime("c/LIB/Lfaccess.dll", 2026, 6, 1, 12, 0, 0);
  EXPECT_TRUE(InstallLfaccess(0));
  EXPECT_EQ(LogLines().back(), "'C:\\LIB\\Lfaccess.dll' is same version");
  SetLocalMtime("c/LIB/Lfaccess.dll", 2027, 1, 1, 12, 0, 0);
  EXPECT_TRUE(InstallLfaccess(0));
  EXPECT_EQ(ReadFile("c/LIB/Lfaccess.dll"), "same size!!");
  EXPECT_FALSE(Exists("d/Dest/Lfaccess.dll"));
}

TEST_F(LfaccessProbe, OnlyTheSourcesOwnCopyMeansNoneIsInstalled) {
  // Lower case and the closing backslash must not hide that this entry is the source directory.
  LibPath(".;c:\\src\\;C:\\NOWHERE");
  EXPECT_TRUE(InstallLfaccess(0));
  EXPECT_EQ(ReadFile("d/Dest/Lfaccess.dll"), "new library");
  EXPECT_EQ(ReadFile("c/SRC/Lfaccess.dll"), "new library");
  // This is the whole log: the source's own copy is not even reported as found.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Copying C:\\SRC\\Lfaccess.dll To D:\\Dest\\Lfaccess.dll Result 0"}));
}

TEST_F(LfaccessProbe, CopyOnTheSourceCdIsNotAnInstalledOne) {
  LibPath("C:\\CDLIB");
  MakeFile("c/CDLIB/Lfaccess.dll", "cd copy");
  // By its date this copy would be offered for replacement, but with SourceOnCD set it is passed
  // over because it lies on C:, the source's drive.
  SetLocalMtime("c/CDLIB/Lfaccess.dll", 2020, 1, 1, 12, 0, 0);
  SourceOnCD = TRUE;
  EXPECT_TRUE(InstallLfaccess(0));
  EXPECT_EQ(ReadFile("d/Dest/Lfaccess.dll"), "new library");
  EXPECT_EQ(LogLines().front(), "Program is on CD");
}

}  // namespace
