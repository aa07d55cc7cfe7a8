// Extraction of one member and the zip round trips of editing and deleting
// members, with the command lines the program builds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_spawn.h"
#include "layer_run.h"
#include "zip_fixture.h"

namespace {

class ArchiveAdapters : public ZipFixture {
 protected:
  std::vector<std::string> Members(const std::string& archive) {
    hostspawn::Captured run;
    EXPECT_TRUE(hostspawn::RunCaptured({"/usr/bin/unzip", "-Z", "-1", archive}, {}, run));
    std::vector<std::string> names;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) names.push_back(line);
    return names;
  }

  std::string MemberData(const std::string& archive, const std::string& member) {
    hostspawn::Captured run;
    EXPECT_TRUE(hostspawn::RunCaptured({"/usr/bin/unzip", "-p", archive, member}, {}, run));
    return run.out;
  }

  // Replaces every occurrence of a name in the archive's headers by another of
  // the same length (stored names the host's zip would never write).
  void RenameStored(const std::string& rel, const std::string& from, const std::string& to,
                    int host = -1) {
    ASSERT_EQ(from.size(), to.size());
    std::string data = ReadFile(rel);
    for (size_t at = data.find(from); at != std::string::npos; at = data.find(from, at + 1)) {
      data.replace(at, from.size(), to);
      // The central header starts 46 bytes before its name.
      if (host >= 0 && at >= 46 && data.compare(at - 46, 4, "PK\x01\x02", 4) == 0)
        data[at - 46 + 5] = static_cast<char>(host);
    }
    MakeFile(rel, data);
  }
};

TEST_F(ArchiveAdapters, ExtractsBackslashMembersBelowTheDirectoryOnly) {
  MakeFile("c/src/dir_sub_m.txt", "unix backslash");
  MakeFile("c/src/fat_x_y.txt", "fat backslash");
  MakeFile("c/src/ab/evil.txt", "climbs out");
  MakeFile("c/src/a b/c[1]*.txt", "wildcards");
  Zip(Host("c/a.zip"), {"dir_sub_m.txt", "fat_x_y.txt", "ab/evil.txt", "a b/c[1]*.txt"});
  RenameStored("c/a.zip", "dir_sub_m.txt", "dir\\sub\\m.txt");
  RenameStored("c/a.zip", "fat_x_y.txt", "fat\\x\\y.txt", 0);
  RenameStored("c/a.zip", "ab/evil.txt", "../evil.txt");

  const std::string dir = "C:\\P\\DvxfndTmp\\TmpAB";
  struct Case {
    std::string member;     // as the program passes it
    std::string extracted;  // below the extraction directory
    std::string content;
  } cases[] = {
      {"dir\\sub\\m.txt", "dir/sub/m.txt", "unix backslash"},
      {"fat\\x\\y.txt", "fat/x/y.txt", "fat backslash"},
      {"..\\evil.txt", "evil.txt", "climbs out"},
      {"a b\\c[1]*.txt", "a b/c[1]*.txt", "wildcards"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    EXPECT_EQ(layertest::Cmd("unzip.exe -d " + dir + " \"C:\\a.zip\" \"" + c.member + "\""), 0);
    EXPECT_EQ(ReadFile("c/P/DvxfndTmp/TmpAB/" + c.extracted), c.content);
  }
  EXPECT_FALSE(Exists("c/P/DvxfndTmp/evil.txt"));
  EXPECT_FALSE(Exists("c/evil.txt"));

  // Extracting again overwrites the earlier copy.
  MakeFile("c/P/DvxfndTmp/TmpAB/evil.txt", "stale");
  EXPECT_EQ(layertest::Cmd("unzip.exe -d " + dir + " \"C:\\a.zip\" \"..\\evil.txt\""), 0);
  EXPECT_EQ(ReadFile("c/P/DvxfndTmp/TmpAB/evil.txt"), "climbs out");

  // A symbolic link on the way is not followed out of the directory.
  MakeDir("d/outside");
  MakeDir("c/P/DvxfndTmp/TmpEF");
  ASSERT_EQ(symlink(Host("d/outside").c_str(), Host("c/P/DvxfndTmp/TmpEF/dir").c_str()), 0);
  EXPECT_NE(
      layertest::Cmd("unzip.exe -d C:\\P\\DvxfndTmp\\TmpEF \"C:\\a.zip\" \"dir\\sub\\m.txt\""), 0);
  EXPECT_FALSE(Exists("d/outside/sub"));

  EXPECT_EQ(layertest::Cmd("unzip.exe -d " + dir + " \"C:\\a.zip\" \"no such member\""), 11);
}

TEST_F(ArchiveAdapters, FreshenAndDeleteRoundTrips) {
  MakeFile("c/src/docs/read me.txt", "old text");
  SetLocalMtime("c/src/docs/read me.txt", 2020, 1, 1, 10, 0, 0);
  MakeFile("c/src/docs/a[1]*.txt", "bracket");
  MakeFile("c/src/docs/a1x.txt", "would match the pattern");
  Zip(Host("c/W/a.zip"), {"docs/read me.txt", "docs/a[1]*.txt", "docs/a1x.txt"});

  // Edit of a member: extracted copy, archive moved beside it, zip -f run in
  // the extraction directory.
  const std::string tmp = "C:\\T\\TmpED";
  ASSERT_EQ(layertest::Cmd("unzip.exe -d " + tmp + " \"C:\\W\\a.zip\" \"docs\\read me.txt\""), 0);
  ASSERT_EQ(ReadFile("c/T/TmpED/docs/read me.txt"), "old text");
  ASSERT_EQ(rename(Host("c/W/a.zip").c_str(), Host("c/T/TmpED/a.zip").c_str()), 0);
  ASSERT_EQ(DosSetCurrentDir(tmp.c_str()), NO_ERROR);
  // Unchanged since extraction: nothing to do.
  EXPECT_EQ(layertest::Cmd("zip.exe -f \"" + tmp + "\\a.zip\" \"docs\\read me.txt\""), 12);
  MakeFile("c/T/TmpED/docs/read me.txt", "new text");
  EXPECT_EQ(layertest::Cmd("zip.exe -f \"" + tmp + "\\a.zip\" \"docs\\read me.txt\""), 0);
  EXPECT_EQ(MemberData(Host("c/T/TmpED/a.zip"), "docs/read me.txt"), "new text");
  ASSERT_EQ(DosSetCurrentDir("C:\\"), NO_ERROR);

  // Deleting a member whose name holds wildcard characters deletes it alone.
  EXPECT_EQ(layertest::Cmd("zip.exe -d \"" + tmp + "\\a.zip\" \"docs\\a[1]*.txt\""), 0);
  EXPECT_EQ(Members(Host("c/T/TmpED/a.zip")),
            (std::vector<std::string>{"docs/read me.txt", "docs/a1x.txt"}));
  EXPECT_EQ(layertest::Cmd("zip.exe -d \"" + tmp + "\\a.zip\" \"docs\\a[1]*.txt\""), 12);
}

}  // namespace
