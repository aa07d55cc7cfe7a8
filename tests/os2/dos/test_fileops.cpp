// Copy, move, delete, create and remove directories.
#include <os2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "os2/fixture.h"

namespace {

// Each test runs the copy, move, delete and directory calls on guest paths and checks the outcome
// on the host: return code, content, and often the exact list of names in a directory, which also
// shows leftovers of a failed operation.
class FileOps : public LayerFixture {
 protected:
  // Gives the names with the case in which the host stores them, subdirectories included but not
  // entered. A set makes the comparison independent of the listing order.
  std::set<std::string> HostNames(std::string_view rel) const {
    std::set<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(Host(rel)))
      names.insert(e.path().filename().string());
    return names;
  }
  // Whole seconds only; -1 when stat fails.
  static int64_t MtimeOf(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 ? st.st_mtime : -1;
  }
};

TEST_F(FileOps, CopyKeepsDataEasAttributesAndTimes) {
  MakeFile("c/src.txt", "payload");
  SetXattr("c/src.txt", ".TYPE", std::string("\xFD\xFF\x03\x00txt", 7));
  SetXattr("c/src.txt", "DOSATTRIB", std::string("0x4") + '\0');
  SetLocalMtime("c/src.txt", 2003, 4, 5, 6, 7, 8);
  // Changing the mode does not touch the modification time, so the time set above stands. The mode
  // comes last because the steps before it may need a writable file.
  SetModeBits("c/src.txt", 0444);
  MakeDir("c/out");
  ASSERT_EQ(DosCopy("C:\\src.txt", "C:\\OUT\\copy.txt", 0), NO_ERROR);
  EXPECT_EQ(ReadFile("c/out/copy.txt"), "payload");
  EXPECT_EQ(GetXattr("c/out/copy.txt", ".TYPE"), std::string("\xFD\xFF\x03\x00txt", 7));
  EXPECT_EQ(MtimeOf(Host("c/out/copy.txt")), MtimeOf(Host("c/src.txt")));
  FILESTATUS3 fs{};
  ASSERT_EQ(DosQueryPathInfo("C:\\out\\copy.txt", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
  // Read-only comes from mode 0444 and system from the stored 0x4. The source has no archive bit;
  // the copy gains it.
  EXPECT_EQ(fs.attrFile, ULONG{FILE_READONLY | FILE_SYSTEM | FILE_ARCHIVED});
  EXPECT_EQ(HostNames("c/out"), std::set<std::string>{"copy.txt"}) << "no temporary left";
  // Across drives too.
  ASSERT_EQ(DosCopy("C:\\src.txt", "D:\\d.txt", 0), NO_ERROR);
  EXPECT_EQ(ReadFile("d/d.txt"), "payload");
}

TEST_F(FileOps, CopyOntoAnExistingTarget) {
  MakeFile("c/src.txt", "new");
  struct Case {
    ULONG option;
    unsigned targetMode;
    APIRET rc;
    const char* after;
  };
  // Without an option an existing target is refused. DCPY_APPEND needs no DCPY_EXISTING beside it
  // and joins the contents, "old" + "new". Each refused row must leave the old content whole.
  const Case cases[] = {
      {0, 0644, ERROR_ACCESS_DENIED, "old"},
      {DCPY_EXISTING, 0644, NO_ERROR, "new"},
      {DCPY_EXISTING, 0444, ERROR_ACCESS_DENIED, "old"},  // a read-only target stays
      {DCPY_APPEND, 0644, NO_ERROR, "oldnew"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("option " + std::to_string(c.option) + " mode " + std::to_string(c.targetMode));
    // The row with mode 0444 leaves a read-only target behind, which MakeFile has to be able to
    // rewrite for the next one.
    if (Exists("c/dst.txt")) SetModeBits("c/dst.txt", 0644);
    MakeFile("c/dst.txt", "old");
    SetModeBits("c/dst.txt", c.targetMode);
    EXPECT_EQ(DosCopy("C:\\src.txt", "C:\\dst.txt", c.option), c.rc);
    EXPECT_EQ(ReadFile("c/dst.txt"), c.after);
    // The exact listing would show any temporary file left by a refused or finished copy.
    EXPECT_EQ(HostNames("c"), (std::set<std::string>{"src.txt", "dst.txt"}));
  }
  MakeDir("c/adir");
  // An existing directory is neither replaced by a file nor taken as the place to put the copy in.
  EXPECT_EQ(DosCopy("C:\\src.txt", "C:\\adir", DCPY_EXISTING), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosCopy("C:\\missing.txt", "C:\\x.txt", 0), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosCopy("C:\\src.txt", "C:\\nodir\\x.txt", 0), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileOps, FailedCopyLeavesTheOldTargetInPlace) {
  // The test needs a file system that cannot store the EAs. Mounting one takes rights that the
  // test run may not have, hence the skip.
  if (!MountPrivateFs("c/noea", "ramfs")) GTEST_SKIP() << "cannot mount a file system here";
  MakeFile("c/src.txt", "new data");
  SetXattr("c/src.txt", "NOTE", "needs EAs");
  MakeFile("c/noea/dst.txt", "good old data");
  // DCPY_FAILEAS turns the loss of EAs into an error. The target must then still hold its old
  // content, so it may not be truncated before the EAs are known to fit.
  EXPECT_EQ(DosCopy("C:\\src.txt", "C:\\noea\\dst.txt", DCPY_EXISTING | DCPY_FAILEAS),
            ERROR_EAS_NOT_SUPPORTED);
  EXPECT_EQ(ReadFile("c/noea/dst.txt"), "good old data");
  EXPECT_EQ(HostNames("c/noea"), std::set<std::string>{"dst.txt"});
  // Without DCPY_FAILEAS the data is copied and the EAs are dropped.
  EXPECT_EQ(DosCopy("C:\\src.txt", "C:\\noea\\dst.txt", DCPY_EXISTING), NO_ERROR);
  EXPECT_EQ(ReadFile("c/noea/dst.txt"), "new data");
}

TEST_F(FileOps, CopyOfASourceOpenForWritingIsASharingViolation) {
  MakeFile("c/busy.txt", "x");
  HFILE h;
  ULONG action;
  ASSERT_EQ(DosOpen("C:\\busy.txt", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr),
            NO_ERROR);
  // Even a writer that denies nothing to others blocks the copy, and no target may be created in
  // that case.
  EXPECT_EQ(DosCopy("C:\\busy.txt", "C:\\copy.txt", 0), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(Exists("c/copy.txt"));
  DosClose(h);
  EXPECT_EQ(DosCopy("C:\\busy.txt", "C:\\copy.txt", 0), NO_ERROR);
}

TEST_F(FileOps, CopyOfADirectoryTakesItsTree) {
  MakeFile("c/tree/a.txt", "a");
  MakeFile("c/tree/sub/b.txt", "b");
  SetXattr("c/tree/sub", "NOTE", "dir ea");
  // The target directory does not exist yet; the copy makes it, goes down into sub and carries
  // over the EAs of directories too.
  ASSERT_EQ(DosCopy("C:\\tree", "D:\\tree2", 0), NO_ERROR);
  EXPECT_EQ(ReadFile("d/tree2/a.txt"), "a");
  EXPECT_EQ(ReadFile("d/tree2/sub/b.txt"), "b");
  EXPECT_EQ(GetXattr("d/tree2/sub", "NOTE"), "dir ea");
  // A tree copied into itself would keep growing its own source, so the call is refused before
  // anything is created.
  EXPECT_EQ(DosCopy("C:\\tree", "C:\\tree\\sub\\again", 0), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(Exists("c/tree/sub/again"));
}

TEST_F(FileOps, Move) {
  MakeFile("c/A/f.txt", "f");
  MakeDir("c/B");
  MakeFile("c/B/taken.txt", "t");
  struct Case {
    const char* from;
    const char* to;
    APIRET rc;
  };
  // The rows run in order on the same files: the four refusals must leave f.txt where it is, the
  // fifth turns it into g.txt, the sixth needs that g.txt, and the last moves the emptied
  // directory A.
  const Case cases[] = {
      {"C:\\A\\f.txt", "D:\\f.txt", ERROR_NOT_SAME_DEVICE},
      {"C:\\A\\f.txt", "C:\\B\\taken.txt", ERROR_ACCESS_DENIED},
      {"C:\\A\\none.txt", "C:\\B\\none.txt", ERROR_FILE_NOT_FOUND},
      {"C:\\A\\f.txt", "C:\\nodir\\f.txt", ERROR_PATH_NOT_FOUND},
      {"C:\\A\\f.txt", "c:\\b\\g.txt", NO_ERROR},  // drive letters compared without case
      {"C:\\B\\g.txt", "C:\\B\\G.TXT", NO_ERROR},  // a rename in case only
      {"C:\\A", "C:\\B\\A2", NO_ERROR},            // directories move too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_EQ(DosMove(c.from, c.to), c.rc);
  }
  // The stored names show that the case-only rename really changed g.txt to G.TXT and did not take
  // the file itself for an occupied target.
  EXPECT_EQ(HostNames("c/B"), (std::set<std::string>{"taken.txt", "G.TXT", "A2"}));
  EXPECT_EQ(ReadFile("c/B/G.TXT"), "f");
  EXPECT_EQ(ReadFile("c/B/taken.txt"), "t");
}

TEST_F(FileOps, DeleteAndForceDelete) {
  // Both calls must give the same answers. A round ends with both files deleted but leaves dir in
  // place, so MakeDir meets an existing directory in the second one.
  for (auto del : {&DosDelete, &DosForceDelete}) {
    MakeFile("c/plain.txt", "p");
    MakeFile("c/ro.txt", "r");
    SetModeBits("c/ro.txt", 0444);
    MakeDir("c/dir");
    // The host decides on unlinking by the rights of the directory, not the mode of the file, so
    // this refusal has to come from the layer's own check.
    EXPECT_EQ(del("C:\\ro.txt"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Exists("c/ro.txt"));
    EXPECT_EQ(del("C:\\dir"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(del("C:\\missing.txt"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(del("C:\\PLAIN.TXT"), NO_ERROR);
    EXPECT_FALSE(Exists("c/plain.txt"));

    // Cleared attributes first, as the program does, then it goes.
    FILESTATUS3 fs{};
    ASSERT_EQ(DosQueryPathInfo("C:\\ro.txt", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    // The queried struct is written back with only the attributes changed.
    fs.attrFile = FILE_NORMAL;
    ASSERT_EQ(DosSetPathInfo("C:\\ro.txt", FIL_STANDARD, &fs, sizeof fs, DSPI_WRTTHRU), NO_ERROR);
    EXPECT_EQ(del("C:\\ro.txt"), NO_ERROR);
    EXPECT_FALSE(Exists("c/ro.txt"));
  }
  MakeFile("c/open.txt", "o");
  HFILE h;
  ULONG action;
  ASSERT_EQ(DosOpen("C:\\open.txt", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
            NO_ERROR);
  // The host would let an open file be unlinked; here even a reader that denies nothing prevents
  // it until its handle is closed.
  EXPECT_EQ(DosDelete("C:\\open.txt"), ERROR_SHARING_VIOLATION);
  DosClose(h);
  EXPECT_EQ(DosDelete("C:\\open.txt"), NO_ERROR);
}

TEST_F(FileOps, CreateAndDeleteDirectories) {
  std::vector<char> list = MakeFea2List({{"NOTE", "made"}});
  EAOP2 eaop{nullptr, reinterpret_cast<PFEA2LIST>(list.data()), 0};
  EXPECT_EQ(DosCreateDir("C:\\new", &eaop), NO_ERROR);
  EXPECT_EQ(GetXattr("c/new", "NOTE"), "made");
  // A name that differs only in case counts as taken, and so does the name of a file below.
  EXPECT_EQ(DosCreateDir("C:\\NEW", nullptr), ERROR_ACCESS_DENIED);
  MakeFile("c/file.txt");
  EXPECT_EQ(DosCreateDir("C:\\file.txt", nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosCreateDir("C:\\missing\\new", nullptr), ERROR_PATH_NOT_FOUND);
  // A '?' is refused in a new directory name, although DosOpen accepts it in a file name.
  EXPECT_EQ(DosCreateDir("C:\\a?b", nullptr), ERROR_INVALID_NAME);
  // A failed create must not make the missing parent on the way.
  EXPECT_FALSE(Exists("c/missing"));

  MakeFile("c/new/inside.txt");
  EXPECT_EQ(DosDeleteDir("C:\\new"), ERROR_ACCESS_DENIED) << "not empty";
  // A path that names a file and a path that names nothing give different errors.
  EXPECT_EQ(DosDeleteDir("C:\\file.txt"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosDeleteDir("C:\\nothere"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosDeleteDir("C:\\"), ERROR_ACCESS_DENIED);
  ASSERT_EQ(DosDelete("C:\\new\\inside.txt"), NO_ERROR);
  EXPECT_EQ(DosDeleteDir("C:\\new"), NO_ERROR);
  EXPECT_FALSE(Exists("c/new"));

  MakeDir("c/here");
  ASSERT_EQ(DosSetCurrentDir("C:\\here"), NO_ERROR);
  // The directory is empty, so being the current one is the only reason for the refusal. Once the
  // current directory is the root, the same call succeeds.
  EXPECT_EQ(DosDeleteDir("C:\\here"), ERROR_CURRENT_DIRECTORY);
  ASSERT_EQ(DosSetCurrentDir("C:\\"), NO_ERROR);
  EXPECT_EQ(DosDeleteDir("C:\\here"), NO_ERROR);
}

}  // namespace
