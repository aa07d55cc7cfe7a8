// Extraction of one member and the zip round trips of editing and deleting
// members, with the command lines the program builds.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_spawn.h"
#include "layer_run.h"
#include "zip_fixture.h"

namespace fs = std::filesystem;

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

// Archives as Info-ZIP writes them, each listed in the layout the program
// reads and each member extracted by its exact name: Zip64 from a pipe, data
// descriptors, two entries of one name (the later wins, never both joined),
// an encrypted member (skipped without a prompt, extracted with -P), and
// names with a leading '-', blanks, '"', non-ASCII letters and "../".
TEST_F(ArchiveAdapters, ArchivesOfEveryKindListAndExtract) {
  auto hostZip = [&](const std::string& shell) {
    hostspawn::Options o;
    o.cwd = Host("c/src");
    hostspawn::Captured run;
    ASSERT_TRUE(hostspawn::RunCaptured({"/bin/sh", "-c", shell}, o, run));
    ASSERT_EQ(run.code, 0) << shell << ": " << run.err;
  };
  MakeDir("c/z");
  MakeFile("c/src/a.txt", "descriptor data");
  MakeFile("c/src/dupA.txt", "first of two");
  MakeFile("c/src/dupB.txt", "second");
  MakeFile("c/src/secret.txt", "hidden words");
  MakeFile("c/src/plain.txt", "open words");
  MakeFile("c/src/-rf.txt", "dash");
  MakeFile("c/src/a b.txt", "blank");
  MakeFile("c/src/say \"hi\".txt", "quote");
  MakeFile("c/src/\xC3\xBC\xC3\xA9.txt", "umlaut");
  MakeFile("c/src/xx/up.txt", "climbs");
  hostZip("printf 'piped data' | zip -q ../z/pipe.zip -");
  hostZip("zip -q - a.txt | cat > ../z/desc.zip");
  hostZip("zip -q ../z/dup.zip dupA.txt dupB.txt");
  RenameStored("c/z/dup.zip", "dupB.txt", "dupA.txt");
  hostZip("zip -q -P pw ../z/enc.zip secret.txt && zip -q ../z/enc.zip plain.txt");
  hostZip(
      "zip -q ../z/names.zip -- -rf.txt 'a b.txt' 'say \"hi\".txt' \xC3\xBC\xC3\xA9.txt xx/up.txt");
  RenameStored("c/z/names.zip", "xx/up.txt", "../up.txt");

  struct Case {
    std::string archive;
    std::vector<std::string> listed;  // member paths from column 63 on
    std::string member;               // extracted by this name
    std::string extracted;            // where below the directory
    std::string content;              // "" when it must not come out
    int code;
  } cases[] = {
      {"pipe.zip", {"-"}, "-", "-", "piped data", 0},
      {"desc.zip", {"a.txt"}, "a.txt", "a.txt", "descriptor data", 0},
      {"dup.zip", {"dupA.txt", "dupA.txt"}, "dupA.txt", "dupA.txt", "second", 0},
      {"enc.zip", {"secret.txt", "plain.txt"}, "secret.txt", "secret.txt", "", 82},
      {"enc.zip", {"secret.txt", "plain.txt"}, "plain.txt", "plain.txt", "open words", 0},
      {"names.zip",
       {"-rf.txt", "a b.txt", "say \"hi\".txt", "\xC3\xBC\xC3\xA9.txt", "../up.txt"},
       "-rf.txt",
       "-rf.txt",
       "dash",
       0},
      {"names.zip", {}, "say \"hi\".txt", "say \"hi\".txt", "quote", 0},
      {"names.zip", {}, "\xC3\xBC\xC3\xA9.txt", "\xC3\xBC\xC3\xA9.txt", "umlaut", 0},
      {"names.zip", {}, "..\\up.txt", "up.txt", "climbs", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive + " " + c.member);
    const std::string archive = "\"C:\\z\\" + c.archive + "\"";
    if (!c.listed.empty()) {
      ASSERT_EQ(layertest::Cmd("unzip.exe -Z -l " + archive + " >C:\\list.txt"), 0);
      std::vector<std::string> listed;
      std::istringstream in(ReadFile("c/list.txt"));
      for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 62 && (line[0] == '-' || line[0] == 'd'))
          listed.push_back(line.substr(62));
      }
      EXPECT_EQ(listed, c.listed) << ReadFile("c/list.txt");
    }
    fs::remove_all(Host("c/out"));
    std::string quoted = c.member;
    for (size_t at = 0; (at = quoted.find('"', at)) != std::string::npos; at += 2)
      quoted.insert(at, 1, '"');
    EXPECT_EQ(layertest::Cmd("unzip.exe -d C:\\out " + archive + " \"" + quoted + "\""), c.code);
    if (c.content.empty())
      EXPECT_FALSE(Exists("c/out/" + c.extracted));
    else
      EXPECT_EQ(ReadFile("c/out/" + c.extracted), c.content);
  }
  // With its password the encrypted member comes out; a wrong one is no prompt either.
  EXPECT_EQ(layertest::Cmd("unzip.exe -P pw -d C:\\out \"C:\\z\\enc.zip\" secret.txt"), 0);
  EXPECT_EQ(ReadFile("c/out/secret.txt"), "hidden words");
  EXPECT_EQ(layertest::Cmd("unzip.exe -P no -d C:\\out2 \"C:\\z\\enc.zip\" secret.txt"), 82);
  EXPECT_FALSE(Exists("c/out2/secret.txt"));
}

// zip -d and -f take every name after the archive as a member path: names
// that look like options ("-T" "-TT=...") run nothing, and a member named
// "-rf.txt" is freshened and deleted like any other.
TEST_F(ArchiveAdapters, MemberNamesAreNeverOptions) {
  MakeFile("c/src/-rf.txt", "old");
  SetLocalMtime("c/src/-rf.txt", 2020, 1, 1, 10, 0, 0);
  MakeFile("c/src/keep.txt", "kept");
  Zip(Host("c/W/d.zip"), {"--", "-rf.txt", "keep.txt"});
  const std::string marker = Host("marker");
  EXPECT_EQ(layertest::Cmd("zip.exe -d \"C:\\W\\d.zip\" \"-T\" \"-TT=touch " + marker + "\""), 12);
  EXPECT_EQ(layertest::Cmd("zip.exe -f \"C:\\W\\d.zip\" \"-T\" \"-TT=touch " + marker + "\""), 12);
  EXPECT_EQ(layertest::Cmd("zip.exe \"-T\" \"-TT=touch " + marker + "\" \"C:\\W\\d.zip\""), 16);
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(Members(Host("c/W/d.zip")), (std::vector<std::string>{"-rf.txt", "keep.txt"}));

  MakeDir("c/E");
  MakeFile("c/E/-rf.txt", "new");
  ASSERT_EQ(DosSetCurrentDir("C:\\E"), NO_ERROR);
  EXPECT_EQ(layertest::Cmd("zip.exe -f \"C:\\W\\d.zip\" \"-rf.txt\""), 0);
  ASSERT_EQ(DosSetCurrentDir("C:\\"), NO_ERROR);
  EXPECT_EQ(MemberData(Host("c/W/d.zip"), "[-]rf.txt"), "new");
  EXPECT_EQ(layertest::Cmd("zip.exe -d \"C:\\W\\d.zip\" \"-rf.txt\""), 0);
  EXPECT_EQ(Members(Host("c/W/d.zip")), (std::vector<std::string>{"keep.txt"}));

  // -u adds a file that is no member yet, whatever its name begins with.
  MakeFile("c/E/-new.txt", "added");
  ASSERT_EQ(DosSetCurrentDir("C:\\E"), NO_ERROR);
  EXPECT_EQ(layertest::Cmd("zip.exe -u \"C:\\W\\d.zip\" \"-new.txt\""), 0);
  ASSERT_EQ(DosSetCurrentDir("C:\\"), NO_ERROR);
  EXPECT_EQ(Members(Host("c/W/d.zip")), (std::vector<std::string>{"keep.txt", "-new.txt"}));
  EXPECT_EQ(MemberData(Host("c/W/d.zip"), "[-]new.txt"), "added");
}

// A full disk: extraction and zip -d fail with a non-zero code and leave
// the old file as it was, with no temporary file behind. The disk is a small
// tmpfs where the machine lets the test mount one, else a file-size limit
// that makes the same writes fail.
TEST_F(ArchiveAdapters, AFullDiskKeepsTheOldFile) {
  std::string data(96 * 1024, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
  MakeFile("c/src/big.bin", data);
  MakeFile("c/src/small.txt", "small");
  MakeDir("c/FULL");
  const std::string full = Host("c/FULL");
  bool mounted = geteuid() == 0 && mount("tmpfs", full.c_str(), "tmpfs", 0, "size=128k") == 0;
  struct Unmount {
    std::string path;
    bool on;
    ~Unmount() {
      if (on) umount2(path.c_str(), MNT_DETACH);
    }
  } unmount{full, mounted};
  hostspawn::Options o;
  o.cwd = Host("c/src");
  hostspawn::Captured run;
  ASSERT_TRUE(hostspawn::RunCaptured(
      {"/usr/bin/zip", "-q", "-0", Host("c/FULL/a.zip"), "big.bin", "small.txt"}, o, run));
  ASSERT_EQ(run.code, 0) << run.err;
  MakeFile("c/FULL/out/big.bin", "old copy");
  const std::string archiveBefore = ReadFile("c/FULL/a.zip");

  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  if (!mounted) {
    // Every file a child writes stops at 32 KiB, below the member and the
    // archive's copy alike.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = 32 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  const int extract = layertest::Cmd("unzip.exe -d C:\\FULL\\out \"C:\\FULL\\a.zip\" big.bin");
  const int remove = layertest::Cmd("zip.exe -d \"C:\\FULL\\a.zip\" small.txt");
  if (!mounted) setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_EQ(extract, 50) << (mounted ? "tmpfs" : "file-size limit");
  EXPECT_EQ(ReadFile("c/FULL/out/big.bin"), "old copy");
  EXPECT_EQ(remove, 14);
  EXPECT_TRUE(ReadFile("c/FULL/a.zip") == archiveBefore) << "the archive is unchanged";
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(full)) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"a.zip", "big.bin", "out"}));
}

}  // namespace
