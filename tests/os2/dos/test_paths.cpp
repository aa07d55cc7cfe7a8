// Paths: OS/2 form, translation both ways, case-insensitive lookup, limits,
// the drive table and the current drive and directory.
#include <unistd.h>

#include "os2/fixture.h"

using os2layer::Lookup;

// Takes the path layer from three sides: textual folding to an absolute OS/2 path, lookup of that
// path in a host directory tree, and the way back from a host path to a drive letter. The fixture
// tests build small trees under root, and those that need particular drives replace the drive
// table with UseDrives before they translate anything. Relative names depend on the current drive
// and directory, so these are set before such names are used. The parser of drive specifications
// is tested on its own, without the fixture.
class Paths : public LayerFixture {};

TEST_F(Paths, AbsoluteFormFoldsAndRefuses) {
  // Drives count from 1 for A:, so 3 is C:. The directory must exist before it can become current.
  // Both settings decide the cases without a root: a.txt becomes C:\work\a.txt and ..\x climbs out
  // of work to C:\x, while d:rel goes by the directory of D:, which is its root here.
  ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
  MakeDir("c/work/sub");
  ASSERT_EQ(DosSetCurrentDir("C:\\work"), NO_ERROR);
  struct Case {
    const char* in;
    APIRET rc;
    const char* out;
  } cases[] = {
      {"c:\\a\\b", NO_ERROR, "C:\\a\\b"},
      {"C:\\a\\b\\", NO_ERROR, "C:\\a\\b"},
      {"C:\\a\\\\b", NO_ERROR, "C:\\a\\b"},
      {"C:\\a\\.", NO_ERROR, "C:\\a"},
      {"C:\\", NO_ERROR, "C:\\"},
      {"C:/a/./b/../c/", NO_ERROR, "C:\\a\\c"},
      {"a.txt", NO_ERROR, "C:\\work\\a.txt"},
      {"..\\x", NO_ERROR, "C:\\x"},
      {"\\top", NO_ERROR, "C:\\top"},
      {"d:rel", NO_ERROR, "D:\\rel"},
      {"C:\\..\\..", NO_ERROR, "C:\\"},
      {"Q:\\x", ERROR_INVALID_DRIVE, ""},
      {"\\\\server\\share", ERROR_BAD_NETPATH, ""},
  };
  // This test creates only c/work/sub, yet names such as C:\a\b succeed: neither the folding nor
  // the exact host form needs the path to exist. In C:/a/./b/../c/ the dot is dropped, b is
  // cancelled by the two dots and the last separator goes, which leaves C:\a\c. Surplus .. steps
  // stop at the root.
  for (auto& c : cases) {
    std::string out;
    EXPECT_EQ(os2layer::AbsoluteOs2Path(c.in, out), c.rc) << c.in;
    if (c.rc == NO_ERROR) {
      EXPECT_EQ(out, c.out) << c.in;
      // The host form follows the folded path, however it was spelt.
      std::string host, folded;
      EXPECT_EQ(os2layer::ExactHostPathFromOs2(c.in, host), NO_ERROR) << c.in;
      EXPECT_EQ(os2layer::ExactHostPathFromOs2(c.out, folded), NO_ERROR) << c.out;
      EXPECT_EQ(host, folded) << c.in;
    }
  }
  std::string host;
  EXPECT_EQ(os2layer::ExactHostPathFromOs2("c:\\work\\sub\\", host), NO_ERROR);
  EXPECT_EQ(host, Host("c/work/sub"));
}

TEST_F(Paths, LimitsAreRefusedNeverCut) {
  std::string out;
  // One name may have 255 characters. With the added x the whole path has 3 + 256 = 259
  // characters, which is still within the path limit, so the refusal comes from the name alone.
  std::string longest = "C:\\" + std::string(255, 'n');
  EXPECT_EQ(os2layer::AbsoluteOs2Path(longest, out), NO_ERROR);
  EXPECT_EQ(os2layer::AbsoluteOs2Path(longest + "x", out), ERROR_FILENAME_EXCED_RANGE);
  std::string path = "C:";
  while (path.size() < 255) path += "\\abcdefgh";
  // The loop stops at 2 + 29 * 9 = 263 characters, and the cut to 259 leaves a last name of four
  // letters. The path therefore does not end in a backslash that folding would remove, and the
  // result keeps its full length. One more character is refused.
  path.resize(259);
  EXPECT_EQ(os2layer::AbsoluteOs2Path(path, out), NO_ERROR);
  EXPECT_EQ(out.size(), 259u);
  EXPECT_EQ(os2layer::AbsoluteOs2Path(path + "x", out), ERROR_FILENAME_EXCED_RANGE);
  std::string host;
  // These directories were not created, but the length is reported and not ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(os2layer::HostPathFromOs2(path + "x", Lookup::Parent, host),
            ERROR_FILENAME_EXCED_RANGE);
  // A host path that an OS/2 path cannot hold is refused as well.
  std::string deep = Host("c");
  while (deep.size() < root.size() + 300) deep += "/abcdefghij";
  // The length was counted on top of root, so what remains after C: replaces its host directory is
  // too long however short or long root itself is.
  EXPECT_EQ(os2layer::Os2PathFromHost(deep, out), ERROR_FILENAME_EXCED_RANGE);
}

TEST_F(Paths, HostLookupIgnoresCase) {
  MakeFile("c/Data/Report.TXT", "x");
  MakeFile("c/Übung/Ärger.txt", "y");
  std::string host;
  // Lookup::Existing wants the whole path on the host and returns the names as they are spelt on
  // disk. Lookup::Parent, used further down, wants only the directory.
  ASSERT_EQ(os2layer::HostPathFromOs2("c:\\DATA\\report.txt", Lookup::Existing, host), NO_ERROR);
  EXPECT_EQ(host, Host("c/Data/Report.TXT"));
  ASSERT_EQ(os2layer::HostPathFromOs2("C:\\übung\\ärger.TXT", Lookup::Existing, host), NO_ERROR);
  EXPECT_EQ(host, Host("c/Übung/Ärger.txt"));
  // Creating a new name keeps it as given; an existing one in another case is reused.
  ASSERT_EQ(os2layer::HostPathFromOs2("C:\\data\\New.txt", Lookup::Parent, host), NO_ERROR);
  EXPECT_EQ(host, Host("c/Data/New.txt"));
  ASSERT_EQ(os2layer::HostPathFromOs2("C:\\data\\REPORT.txt", Lookup::Parent, host), NO_ERROR);
  EXPECT_EQ(host, Host("c/Data/Report.TXT"));
  // The error tells which part is missing: the last name gives ERROR_FILE_NOT_FOUND, a directory
  // before it ERROR_PATH_NOT_FOUND. A file used as a directory, as in the last check, counts as a
  // missing path.
  EXPECT_EQ(os2layer::HostPathFromOs2("C:\\data\\none.txt", Lookup::Existing, host),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(os2layer::HostPathFromOs2("C:\\nodir\\none.txt", Lookup::Existing, host),
            ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(os2layer::HostPathFromOs2("C:\\nodir\\none.txt", Lookup::Parent, host),
            ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(os2layer::HostPathFromOs2("C:\\Data\\Report.TXT\\x", Lookup::Parent, host),
            ERROR_PATH_NOT_FOUND);
}

TEST_F(Paths, HostToOs2UsesDeepestDriveRoot) {
  MakeDir("c/inner");
  UseDrives("C={root}/c,boot;E={root}/c/inner");
  std::string os2;
  ASSERT_EQ(os2layer::Os2PathFromHost(Host("c/inner/x.txt"), os2), NO_ERROR);
  EXPECT_EQ(os2, "E:\\x.txt");
  ASSERT_EQ(os2layer::Os2PathFromHost(Host("c/other/../y"), os2), NO_ERROR);
  EXPECT_EQ(os2, "C:\\y");
  // The host root is always a drive: the last free letter.
  ASSERT_EQ(os2layer::Os2PathFromHost("/usr/bin", os2), NO_ERROR);
  EXPECT_EQ(os2, "Z:\\usr\\bin");
  // A backslash separates names in OS/2, so a host name that contains one would turn into two
  // names; it is refused instead.
  EXPECT_EQ(os2layer::Os2PathFromHost("/tmp/back\\slash", os2), ERROR_INVALID_NAME);
  EXPECT_FALSE(os2layer::IsExpressibleName("a\nb"));
  EXPECT_TRUE(os2layer::IsExpressibleName("a b;c%d\"e"));
}

TEST_F(Paths, DriveKindsStopLookups) {
  UseDrives(
      "C={root}/c,boot;D={root}/d,type=cdrom,media=0;E={root}/d,type=unreadable;"
      "F={root}/d,type=removable");
  std::string host;
  // D:, E: and F: share one host directory, so the different answers come from the drive's type
  // and media setting alone. The file x need not exist for a Parent lookup.
  EXPECT_EQ(os2layer::HostPathFromOs2("D:\\x", Lookup::Parent, host), ERROR_NOT_READY);
  EXPECT_EQ(os2layer::HostPathFromOs2("E:\\x", Lookup::Parent, host), ERROR_NOT_DOS_DISK);
  EXPECT_EQ(os2layer::HostPathFromOs2("F:\\x", Lookup::Parent, host), NO_ERROR);
  EXPECT_EQ(host, Host("d/x"));
}

TEST(DriveSpec, ParsesTheDocumentedFormat) {
  std::vector<os2layer::DriveInfo> drives;
  std::string error;
  ASSERT_TRUE(os2layer::ParseDriveSpec(
      "C=/tmp/t/c,boot;D=/tmp/t/d,type=cdrom,media=0;n=/srv/share/,type=network,label=SHARE",
      drives, error))
      << error;
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0].letter, 'C');
  EXPECT_TRUE(drives[0].boot);
  EXPECT_EQ(drives[1].kind, os2layer::DriveKind::CdRom);
  EXPECT_FALSE(drives[1].media);
  EXPECT_EQ(drives[2].letter, 'N');
  EXPECT_EQ(drives[2].hostRoot, "/srv/share");
  EXPECT_EQ(drives[2].label, "SHARE");

  for (const char* bad :
       {"C", "1=/x", "C=/x,type=floppy", "C=/x,colour=red", "C=/x;C=/y", "C=,boot"}) {
    // Starts from an empty list, so that a C: left by the parse above cannot be what makes a
    // string fail.
    drives.clear();
    EXPECT_FALSE(os2layer::ParseDriveSpec(bad, drives, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST_F(Paths, CurrentDriveAndDirectory) {
  MakeDir("d/Work/Deep");
  ASSERT_EQ(chdir(Host("d/Work").c_str()), 0);
  UseDrives("C={root}/c,boot;D={root}/d");
  ULONG disk = 0, map = 0;
  ASSERT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
  EXPECT_EQ(disk, 4u);  // the drive whose root holds the working directory
  // Bit 0 of the map stands for A:, which puts C: and D: at bits 2 and 3, together 0xC.
  EXPECT_EQ(map & 0xC, 0xCu);
  EXPECT_TRUE(map & (1u << 25));  // the host root as Z:
  BYTE dir[CCHMAXPATH];
  ULONG len = sizeof dir;
  // Drive 0 means the current one, and 4 below names D: directly. The answer has neither a drive
  // letter nor a leading backslash.
  ASSERT_EQ(DosQueryCurrentDir(0, dir, &len), NO_ERROR);
  EXPECT_STREQ(reinterpret_cast<char*>(dir), "Work");

  ASSERT_EQ(DosSetCurrentDir("deep"), NO_ERROR);
  len = sizeof dir;
  ASSERT_EQ(DosQueryCurrentDir(4, dir, &len), NO_ERROR);
  EXPECT_STREQ(reinterpret_cast<char*>(dir), "Work\\Deep");  // spelled as on disk
  std::string abs;
  ASSERT_EQ(os2layer::AbsoluteOs2Path("f.txt", abs), NO_ERROR);
  EXPECT_EQ(abs, "D:\\Work\\Deep\\f.txt");
  EXPECT_EQ(DosSetCurrentDir("D:\\missing"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosSetDefaultDisk(17), ERROR_INVALID_DRIVE);
  len = 2;
  EXPECT_EQ(DosQueryCurrentDir(4, dir, &len), ERROR_BUFFER_OVERFLOW);
  // A buffer that is too small gets the needed size back: nine characters of Work\Deep and the
  // closing zero.
  EXPECT_EQ(len, 10u);
  // The working directory belongs to the process and would outlast this test.
  ASSERT_EQ(chdir(root.c_str()), 0);
}
