// Deleting into the trash: where trashed files go, their .trashinfo, a
// restore by hand, and the refusals.
#include "trash.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "wp_fixture.h"

namespace fs = std::filesystem;

namespace {

// Host names such as "c/DATA" and OS/2 names such as "C:\DATA" reach the same files here: the
// tests create and check through the first and trash through the second.
class TrashTest : public DesktopFixture {
 protected:
  // Trashes an OS/2 path through its desktop object.
  bool TrashObject(const char* os2path) {
    HOBJECT h = WinQueryObject(os2path);
    EXPECT_NE(h, 0u) << os2path;
    // Selecting menu item 109 is what trashes the object. A zero handle has already failed the
    // expectation above and returns false without reaching WinSetObjectData.
    return h && WinSetObjectData(h, "MENUITEMSELECTED=109");
  }

  // Checks the .trashinfo of a trashed entry and puts the entry back where
  // the info says, relative paths against topdir.
  void CheckAndRestore(const std::string& trash, const std::string& name, const std::string& topdir,
                       const std::string& expectedPath) {
    auto lines = FileLines(trash + "/info/" + name + ".trashinfo");
    // A failed ASSERT returns from this helper only and the calling test goes on, but the indexing
    // of lines below stays within bounds.
    ASSERT_EQ(lines.size(), 3u) << trash << " " << name;
    EXPECT_EQ(lines[0], "[Trash Info]");
    // rfind with position 0 can match only at the start, so this is a prefix test; substr(5) below
    // then drops exactly "Path=".
    ASSERT_EQ(lines[1].rfind("Path=", 0), 0u);
    EXPECT_TRUE(
        std::regex_match(lines[2], std::regex(R"(DeletionDate=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")))
        << lines[2];
    std::string path = os2wp::DecodeTrashPath(lines[1].substr(5));
    EXPECT_EQ(path, expectedPath);
    // A relative "dir/x.txt" becomes topdir + "/dir/x.txt"; an absolute path ignores topdir, which
    // is why the home trash tests pass "".
    if (path[0] != '/') path = topdir + "/" + path;
    std::error_code ec;
    // The error_code form reports failure instead of throwing, so a rename across filesystems can
    // fall through to the copy. The .trashinfo file stays where it is either way.
    fs::rename(trash + "/files/" + name, path, ec);
    if (ec) {  // the home trash of a file from another filesystem
      fs::copy(trash + "/files/" + name, path, fs::copy_options::recursive);
      fs::remove_all(trash + "/files/" + name);
    }
  }
};

}  // namespace

TEST_F(TrashTest, FileAndDirectoryGoToTheHomeTrashAndComeBack) {
  MakeFile("c/DATA/report.txt", "alpha");
  MakeFile("c/DATA/tree/a.txt", "one");
  MakeFile("c/DATA/tree/deep/b.txt", "two");
  ASSERT_NE(WinQueryObject("<XWP_TRASHCAN>"), 0u);  // usable before it exists

  // The path is in upper case while the file is not: the lookup ignores case, and the trash entry
  // keeps the name on disk, "report.txt".
  ASSERT_TRUE(TrashObject("C:\\DATA\\REPORT.TXT"));
  ASSERT_TRUE(TrashObject("c:\\data\\tree"));
  EXPECT_FALSE(Exists("c/DATA/report.txt"));
  EXPECT_FALSE(Exists("c/DATA/tree"));

  CheckAndRestore(Trash(), "report.txt", "", Host("c/DATA/report.txt"));
  CheckAndRestore(Trash(), "tree", "", Host("c/DATA/tree"));
  EXPECT_EQ(ReadFile("c/DATA/report.txt"), "alpha");
  // A directory is trashed as one entry with one .trashinfo, so the deepest file shows that its
  // whole tree came back.
  EXPECT_EQ(ReadFile("c/DATA/tree/deep/b.txt"), "two");
}

TEST_F(TrashTest, NamesStayUniqueAndPathsArePercentEncoded) {
  MakeFile("c/A/report.txt", "first");
  MakeFile("c/B/report.txt", "second");
  MakeFile("c/B/50% sure é.txt", "third");
  ASSERT_TRUE(TrashObject("C:\\A\\report.txt"));
  // The same base name from another directory must not replace the first entry: the number goes
  // before the extension, giving report.2.txt.
  ASSERT_TRUE(TrashObject("C:\\B\\report.txt"));
  ASSERT_TRUE(TrashObject("C:\\B\\50% sure é.txt"));

  EXPECT_EQ(ReadFile("home/.local/share/Trash/files/report.txt"), "first");
  EXPECT_EQ(ReadFile("home/.local/share/Trash/files/report.2.txt"), "second");
  auto info = FileLines(Trash() + "/info/50% sure é.txt.trashinfo");
  ASSERT_EQ(info.size(), 3u);
  // Only the Path value is encoded, the entry's own name is not. "%" becomes %25, a space %20 and
  // the two UTF-8 bytes of é %C3%A9, while the slashes stay.
  EXPECT_EQ(info[1], "Path=" + os2wp::EncodeTrashPath(Host("c/B")) + "/50%25%20sure%20%C3%A9.txt");
  // The info file carries the number in its name but the original path inside, so the restored
  // file is report.txt again.
  CheckAndRestore(Trash(), "report.2.txt", "", Host("c/B/report.txt"));
  EXPECT_EQ(ReadFile("c/B/report.txt"), "second");
}

TEST_F(TrashTest, AnotherFilesystemUsesItsOwnTrashOrCopiesHome) {
  // A tmpfs on drive D makes it a filesystem apart from the home trash, so a plain rename between
  // the two cannot work.
  if (!MountPrivateFs("d", "tmpfs")) GTEST_SKIP() << "no private mounts here";
  MakeFile("d/dir/x.txt", "on d");
  MakeFile("d/y.txt", "copied");
  // Unusual mode bits, so that the copy into the home trash can be seen to keep them.
  SetModeBits("d/y.txt", 0640);
  ASSERT_TRUE(TrashObject("D:\\DIR\\X.TXT"));
  // The directory is named after the real user id, for example .Trash-1000 for user 1000.
  std::string own = Host("d/.Trash-" + std::to_string(getuid()));
  CheckAndRestore(own, "x.txt", Host("d"), "dir/x.txt");  // relative to the top directory
  EXPECT_EQ(ReadFile("d/dir/x.txt"), "on d");

  // Without a usable trash there, the file is copied into the home trash.
  fs::remove_all(own);
  // A regular file under that name keeps the directory from being made, for root as well, whom
  // mode bits would not stop.
  MakeFile("d/.Trash-" + std::to_string(getuid()), "not a directory");
  ASSERT_TRUE(TrashObject("D:\\Y.TXT"));
  EXPECT_FALSE(Exists("d/y.txt"));
  EXPECT_EQ(ModeBits("home/.local/share/Trash/files/y.txt"), 0640u);
  // The way back crosses filesystems too, so this restore takes the copying branch of
  // CheckAndRestore.
  CheckAndRestore(Trash(), "y.txt", "", Host("d/y.txt"));
  EXPECT_EQ(ReadFile("d/y.txt"), "copied");
}

TEST_F(TrashTest, ReadOnlyTrashIsAbsentAndRefuses) {
  MakeFile("c/keep.txt", "still here");
  MakeDir("home/.local/share/Trash");
  bool readOnly = false;
  // Mode 0555 stops an ordinary user but not root, so root mounts a tmpfs there and remounts it
  // read-only instead.
  if (geteuid() != 0) {
    SetModeBits("home/.local/share/Trash", 0555);
    readOnly = true;
  } else if (MountPrivateFs("home/.local/share/Trash", "tmpfs")) {
    readOnly = mount(nullptr, Trash().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  if (!readOnly) GTEST_SKIP() << "cannot make a read-only trash here";

  EXPECT_EQ(WinQueryObject("<XWP_TRASHCAN>"), 0u);
  HOBJECT h = WinQueryObject("C:\\keep.txt");
  ASSERT_NE(h, 0u);
  EXPECT_FALSE(WinSetObjectData(h, "MENUITEMSELECTED=109"));
  // A refused deletion must leave the file in place with its content.
  EXPECT_EQ(ReadFile("c/keep.txt"), "still here");
}

TEST_F(TrashTest, ObjectsOfPathsAndWhatTheyRefuse) {
  MakeFile("c/f.txt", "x");
  EXPECT_EQ(WinQueryObject("C:\\MISSING.TXT"), 0u);
  EXPECT_EQ(WinQueryObject("<WP_NOSUCHOBJECT>"), 0u);
  EXPECT_EQ(WinQueryObject(""), 0u);
  HOBJECT h = WinQueryObject("C:\\F.TXT");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(WinQueryObject("c:\\f.txt"), h);  // one handle per object

  EXPECT_FALSE(WinSetObjectData(h, "MENUITEMSELECTED=110"));
  EXPECT_FALSE(WinSetObjectData(h, "TITLE=renamed"));
  EXPECT_FALSE(WinSetObjectData(WinQueryObject("<WP_DESKTOP>"), "MENUITEMSELECTED=109"));
  EXPECT_FALSE(WinSetObjectData(WinQueryObject("C:\\"), "MENUITEMSELECTED=109"));
  // The refusals above must also have left the tree untouched, the drive's root directory
  // included.
  EXPECT_TRUE(Exists("c"));
  EXPECT_TRUE(Exists("c/f.txt"));
  EXPECT_TRUE(WinSetObjectData(h, "MENUITEMSELECTED=109"));
  // The handle outlives the file it names, so a second deletion through it has to fail rather than
  // report success.
  EXPECT_FALSE(WinSetObjectData(h, "MENUITEMSELECTED=109"));  // the object is gone

  // The trash itself, and a directory that holds it, never go into it.
  EXPECT_EQ(os2wp::MoveToTrash(Trash()).error, EINVAL);
  // The trash lies at home/.local/share/Trash, so moving "home" would put a directory inside
  // itself.
  EXPECT_EQ(os2wp::MoveToTrash(Host("home")).error, EINVAL);
  EXPECT_EQ(os2wp::MoveToTrash(Host("c/none")).error, ENOENT);
}

TEST(TrashPath, EncodingRoundTrips) {
  // Each byte of a multibyte character is escaped on its own, and a newline becomes %0A, which
  // keeps the path on one line of the info file. Slashes and marks such as ( ) ~ ! * ' pass
  // unchanged.
  struct Case {
    const char* path;
    const char* encoded;
  } cases[] = {
      {"/home/u/a.txt", "/home/u/a.txt"},
      {"/t/a b%c", "/t/a%20b%25c"},
      {"/t/\xC3\xA9\n", "/t/%C3%A9%0A"},
      {"rel/x(1)~!*'.txt", "rel/x(1)~!*'.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os2wp::EncodeTrashPath(c.path), c.encoded);
    EXPECT_EQ(os2wp::DecodeTrashPath(c.encoded), c.path);
  }
  // "zz" are no hexadecimal digits and "%4" lacks its second one.
  EXPECT_EQ(os2wp::DecodeTrashPath("%zz%4"), "%zz%4");  // malformed escapes stay as they are
}
