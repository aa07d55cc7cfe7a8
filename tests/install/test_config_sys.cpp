// The CONFIG.SYS edit over golden files, its numbered backup names, and a
// write that fails half-way leaving CONFIG.SYS as it was.
#include <gtest/gtest.h>
#include <os2.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Install/install.h"
#include "install/install_fixture.h"

namespace {

// Binary mode keeps CR LF as it is in the file, so line ends are compared too. A file that cannot
// be opened gives an empty string, not an error.
std::string Golden(const std::string& name) {
  std::ifstream in(std::string(INSTALL_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

class InstallConfigSys : public InstallFixture {
 protected:
  // Edits C:\CONFIG.SYS made from case.in through its backup C:\CONFIG.000.
  int Edit(const std::string& name, PCSZ dir) {
    MakeFile("c/CONFIG.SYS", Golden(name + ".in"));
    MakeFile("c/CONFIG.000", Golden(name + ".in"));
    // The flag is global and several cases run in one test; without the reset an unchanged case
    // would still see TRUE from the one before.
    ConFigChanged = FALSE;
    return DoConfigSys("C:\\CONFIG.SYS", "C:\\CONFIG.000", dir, dir);
  }
};

TEST_F(InstallConfigSys, EditsMatchGoldenFiles) {
  struct Case {
    const char* name;
    bool changed;
  } cases[] = {{"set_path", true},
               {"ends_with_semicolon", true},
               {"only_libpath_missing", true},
               {"both_present", false},
               {"lower_case", true},
               {"indented", true},
               {"no_last_line_end", true},
               {"longer_name_is_not_present", true}};
  for (const Case& c : cases) {
    ASSERT_EQ(Edit(c.name, "D:\\DELVIX"), 0) << c.name;
    // An unchanged case needs no .out file: its result must equal its own input byte for byte.
    std::string want =
        c.changed ? Golden(std::string(c.name) + ".out") : Golden(std::string(c.name) + ".in");
    EXPECT_EQ(ReadFile("c/CONFIG.SYS"), want) << c.name;
    EXPECT_EQ(ConFigChanged, c.changed) << c.name;
    // The edit is written to this side file first, so a leftover would mean that the last step,
    // putting it in place of CONFIG.SYS, was not finished.
    EXPECT_FALSE(Exists("c/CONFIG.SYS.new")) << c.name;
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(InstallConfigSys, StatementThatWouldBeTooLongStaysAndIsReported) {
  Answer({kMiddle});
  ASSERT_EQ(Edit("long_line", "D:\\PROGRAMS\\DELVIX\\FINDER-2026"), 0);
  EXPECT_EQ(ReadFile("c/CONFIG.SYS"), Golden("long_line.in"));
  EXPECT_FALSE(ConFigChanged);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "PATH statement is too long, No changes made");
  std::vector<std::string> log = LogLines();
  // An assertion, not an expectation: the lines below index up to log[4] and would read past the
  // end of a shorter log.
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[0], "Closed C:\\CONFIG.000");
  EXPECT_EQ(log[1], "PATH statement found");
  // LogLines has already removed CR LF, so the cut line takes 511 bytes in the log file.
  EXPECT_EQ(log[2].size(), 509u);  // log lines are cut
  EXPECT_EQ(log[3], "PATH statement is too long");
  // The refused PATH does not end the edit; LIBPATH is still looked at.
  EXPECT_EQ(log[4], "LIBPATH FOUND");
}

TEST_F(InstallConfigSys, LogOfAnEdit) {
  ASSERT_EQ(Edit("set_path", "D:\\DELVIX"), 0);
  // The whole list is compared, which fixes the order: PATH before LIBPATH, each statement found
  // before it is extended, and the new file closed last. The SET PATH line shows the statement
  // before the directory is added.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Closed C:\\CONFIG.000", "PATH statement found",
                                                  "SET PATH=C:\\OS2", "Added 'D:\\DELVIX' To PATH",
                                                  "LIBPATH FOUND", "Added 'D:\\DELVIX' To LIBPATH",
                                                  "Closed C:\\CONFIG.SYS.new"}));
}

// Entries are compared whole, ignoring case, blanks around them and a closing backslash. So
// "d:\delvix\" matches D:\DELVIX, while D:\DEL matches neither D:\DELVIX nor D:\DEL\X. The root
// "C:\" must still match itself, and an empty list holds nothing.
TEST_F(InstallConfigSys, PathListEntries) {
  struct Case {
    const char* list;
    const char* dir;
    bool has;
  } cases[] = {{"C:\\OS2;D:\\DELVIX;", "D:\\DELVIX", true},
               {"C:\\OS2;d:\\delvix\\", "D:\\DELVIX", true},
               {"D:\\DELVIX", "D:\\DEL", false},
               {"D:\\DEL\\X;D:\\DELVIX", "D:\\DEL", false},
               {" D:\\DELVIX ;C:\\", "d:\\delvix\\", true},
               {"C:\\", "C:\\", true},
               {"", "D:\\DELVIX", false}};
  for (const Case& c : cases)
    EXPECT_EQ(PathListHas(c.list, c.dir), c.has) << c.list << " " << c.dir;
}

TEST_F(InstallConfigSys, BackupNamesAreNumbered) {
  CHAR sz[kPathSize];
  ASSERT_TRUE(ConfigBackupName('C', sz, sizeof sz));
  EXPECT_STREQ(sz, "C:\\Config.000");
  MakeFile("c/Config.000", "a");
  // The lower-case name must count as taken as well, which makes 002 the next free number.
  MakeFile("c/config.001", "b");
  ASSERT_TRUE(ConfigBackupName('C', sz, sizeof sz));
  EXPECT_STREQ(sz, "C:\\Config.002");
  // With 000 to 199 all in use no name is left, and the caller is told so rather than given the
  // name of an existing backup.
  for (int i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "c/Config.%03d", i);
    MakeFile(name, "x");
  }
  EXPECT_FALSE(ConfigBackupName('C', sz, sizeof sz));
  EXPECT_EQ(BootDriveLetter(), 'C');
}

TEST_F(InstallConfigSys, FailedWriteLeavesConfigSysWhole) {
  std::string original = Golden("set_path.in");
  MakeFile("c/CONFIG.SYS", original);
  MakeFile("c/CONFIG.000", original);
  // Files may not grow beyond the original's size: the longer edit fails
  // while it is being written.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // The edit adds the 9 characters of D:\DELVIX to two statements, at least 18 bytes, so 4 spare
  // bytes let the write begin but not finish. With SIGXFSZ ignored the write returns an error
  // instead of ending the process. Only the soft limit is lowered, so it can be raised again.
  small.rlim_cur = original.size() + 4;
  CloseLog();  // the log would grow too
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int rc = DoConfigSys("C:\\CONFIG.SYS", "C:\\CONFIG.000", "D:\\DELVIX", "D:\\DELVIX");
  // Restored before the checks, because the limit holds for the whole process, including any file
  // that test output goes to.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(ReadFile("c/CONFIG.SYS"), original);
  EXPECT_FALSE(Exists("c/CONFIG.SYS.new"));
  // A backup that cannot be read: nothing is written.
  EXPECT_EQ(DoConfigSys("C:\\CONFIG.SYS", "C:\\CONFIG.999", "D:\\DELVIX", "D:\\DELVIX"), -1);
  EXPECT_EQ(ReadFile("c/CONFIG.SYS"), original);
}

}  // namespace
