// The archive search on real archives made by the host's zip, through the
// search slots, the command processor and the layer's unzip.exe, with a
// receiver that plays the search dialog's part.
#include <gtest/gtest.h>
#include <os2.h>
#include <os2layer.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "host_spawn.h"
#include "os2/fixture.h"
#include "search/instance_tempdir.h"
#include "search/search_state.h"
#include "search/zipextract.h"
#include "settings/settings_store.h"

namespace fs = std::filesystem;

namespace {

class ZipSearch : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    TriReadOnly = TriHidden = TriSystem = TriArchive = TriEA = TRI_ANY;
    SearchText[0] = EAName[0] = '\0';
    lfsupport = 0;
    UnzipNoWarnings = UnzipNoErrors = 0;
    std::strcpy(szUnZipPath, "unzip.exe");
    // The temporary directory lies on D:, which the searches do not walk, so
    // that extracted copies never show up as files.
    std::strcpy(ProgramLocationPath, "D:\\P\\");
    MakeDir("d/P");
    ASSERT_EQ(ClaimInstanceTempDir(nullptr), NO_ERROR);
    std::strcpy(NameTempDir, InstanceTempDir());
    tmp_ = "d/P/DvxfndTmp/I" + std::to_string(getpid()) + "/";
    ASSERT_TRUE(Exists(tmp_));
    // Children start in C:\, so a command that went wrong would leave its
    // files inside the fixture tree where the tests look for them.
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("C:\\"), NO_ERROR);
  }

  void TearDown() override {
    ReleaseInstanceTempDir();
    LayerFixture::TearDown();
  }

  std::string tmp_;  // the own temporary directory, host-relative, with '/'

  // Zips files below src/ (names relative to it) into the host archive rel.
  void Zip(const std::string& rel, const std::vector<std::string>& names) {
    std::vector<std::string> argv{"/usr/bin/zip", "-q", Host(rel)};
    argv.insert(argv.end(), names.begin(), names.end());
    hostspawn::Options o;
    o.cwd = Host("src");
    fs::create_directories(fs::path(Host(rel)).parent_path());
    hostspawn::Captured run;
    ASSERT_TRUE(hostspawn::RunCaptured(argv, o, run));
    ASSERT_EQ(run.code, 0) << run.err;
  }

  // Replaces a stored name by another of the same length in every header
  // (names the host's zip would never store).
  void RenameStored(const std::string& rel, const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    std::string data = ReadFile(rel);
    for (size_t at = data.find(from); at != std::string::npos; at = data.find(from, at + 1))
      data.replace(at, from.size(), to);
    MakeFile(rel, data);
  }

  SearchRun Search(const std::string& pattern, UCHAR extraFlags = 0) {
    SearchSetup setup;
    setup.drives[0] = "C";
    setup.pattern = pattern;
    setup.crit.flags |= SCF_ZIP | extraFlags;
    SearchRun run = RunSearchSlots(setup);
    EXPECT_FALSE(run.timedOut);
    return run;
  }

  static std::vector<std::string> Sorted(const SearchRun& run) {
    std::vector<std::string> out;
    for (const Hit& h : run.hits) out.push_back(h.line);
    std::sort(out.begin(), out.end());
    return out;
  }

  // Files left in the fixed temporary directory whose name begins with T and
  // not Tmp: the listing files.
  std::vector<std::string> ListingFiles() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(Host(tmp_)))
      if (e.is_regular_file() && e.path().filename().string().rfind("TTmp", 0) == 0)
        out.push_back(e.path().filename().string());
    return out;
  }

  // Every file on the fixture's drives C: and D:, as "c/..." and "d/...".
  std::vector<std::string> FilesOnDrives() {
    std::vector<std::string> out;
    for (const char* drive : {"c", "d"})
      for (const auto& e : fs::recursive_directory_iterator(Host(drive)))
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

using Names = std::vector<std::string>;

// Members are tested like files: name patterns on the base name, attributes,
// size and date from the listing. Only names ending in ".zip" in any case
// are opened; the listing file is gone afterwards.
TEST_F(ZipSearch, MembersAreTestedLikeFiles) {
  MakeFile("src/docs/read me.txt", "hello inside");
  MakeFile("src/docs/other.doc", "doc");
  MakeFile("src/top.txt", std::string(5000, 't'));
  MakeFile("src/ro.txt", "r");
  SetModeBits("src/ro.txt", 0444);
  SetLocalMtime("src/docs/read me.txt", 2024, 5, 1, 12, 34, 0);
  SetLocalMtime("src/top.txt", 2023, 1, 2, 3, 4, 0);
  SetLocalMtime("src/ro.txt", 2023, 1, 2, 3, 4, 0);
  Zip("c/A/B.ZIP", {"docs/read me.txt", "docs/other.doc", "top.txt", "ro.txt"});
  Zip("c/x.Zip", {"top.txt"});
  Zip("c/y.zipx", {"top.txt"});
  MakeFile("c/plain.txt", "p");

  SearchRun run = Search("*.txt");
  EXPECT_EQ(Sorted(run),
            (Names{"C:\\A\\B.ZIP\\docs\\read me.txt\tz ", "C:\\A\\B.ZIP\\ro.txt\tz ",
                   "C:\\A\\B.ZIP\\top.txt\tz ", "C:\\plain.txt", "C:\\x.Zip\\top.txt\tz "}));
  for (const Hit& h : run.hits) {
    if (h.line != "C:\\A\\B.ZIP\\docs\\read me.txt\tz ") continue;
    EXPECT_EQ(h.rec.cbFile, 12);
    EXPECT_EQ(h.rec.fdateLastWrite.year + 1980u, 2024u);
    EXPECT_EQ(h.rec.fdateLastWrite.month, 5u);
    EXPECT_EQ(h.rec.fdateLastWrite.day, 1u);
    EXPECT_EQ(h.rec.ftimeLastWrite.hours, 12u);
    EXPECT_EQ(h.rec.ftimeLastWrite.minutes, 34u);
    EXPECT_EQ(h.rec.attrFile & FILE_READONLY, 0u);
    EXPECT_STREQ(h.rec.achName, h.line.c_str());
  }

  struct {
    const char* what;
    BYTE triReadOnly;
    SearchCriteria crit;
    Names expected;
  } cases[] = {
      {"read-only", TRI_SET, {}, {"C:\\A\\B.ZIP\\ro.txt\tz "}},
      {"size", TRI_ANY, {}, {"C:\\A\\B.ZIP\\top.txt\tz ", "C:\\x.Zip\\top.txt\tz "}},
      {"date", TRI_ANY, {}, {"C:\\A\\B.ZIP\\docs\\read me.txt\tz "}},
  };
  cases[1].crit.flags = SCF_SIZE, cases[1].crit.MinSize = 4000, cases[1].crit.MaxSize = 6000;
  cases[2].crit.flags = SCF_DATE;
  cases[2].crit.BeginYear = 2024 - 1980, cases[2].crit.BeginMonth = 5, cases[2].crit.BeginDay = 1;
  cases[2].crit.BeginHour = 12, cases[2].crit.BeginMinute = 34;
  cases[2].crit.EndYear = 2024 - 1980, cases[2].crit.EndMonth = 5, cases[2].crit.EndDay = 1;
  cases[2].crit.EndHour = 12, cases[2].crit.EndMinute = 34;
  for (auto& c : cases) {
    TriReadOnly = c.triReadOnly;
    SearchSetup setup;
    setup.drives[0] = "C";
    setup.pattern = "*.txt";
    setup.crit = c.crit;
    if (c.crit.flags != SCF_SIZE) setup.crit.MinSize = setup.crit.MaxSize = SIZE_NO_BOUND;
    setup.crit.flags |= SCF_ZIP | SCF_SUBDIRS | SCF_ONLYZIP;
    SearchRun r = RunSearchSlots(setup);
    EXPECT_EQ(Sorted(r), c.expected) << c.what;
  }
  TriReadOnly = TRI_ANY;
  EXPECT_TRUE(ListingFiles().empty()) << ::testing::PrintToString(ListingFiles());
}

// With only archives, no ordinary file is a hit, and archives are opened at
// the root (where only "*.zip" is listed) and in every directory below.
TEST_F(ZipSearch, OnlyArchivesAtTheRootAndBelow) {
  MakeFile("src/r.txt", "r");
  MakeFile("src/s.txt", "s");
  Zip("c/r.zip", {"r.txt"});
  Zip("c/sub/s.ZIP", {"s.txt"});
  MakeFile("c/plain.txt", "p");
  MakeFile("c/sub/plain.txt", "p");
  SearchRun run = Search("*.txt", SCF_ONLYZIP);
  EXPECT_EQ(Sorted(run), (Names{"C:\\r.zip\\r.txt\tz ", "C:\\sub\\s.ZIP\\s.txt\tz "}));
}

// A text search extracts the member below the archive's own directory and
// searches the copy, which goes as soon as it has been searched; members
// without the text are not hits.
TEST_F(ZipSearch, TextSearchInsideMembers) {
  MakeFile("src/docs/a.txt", "a line with the Needle in it");
  MakeFile("src/b.txt", "nothing here");
  Zip("c/t.zip", {"docs/a.txt", "b.txt"});
  std::strcpy(SearchText, "needle");
  SearchRun run = Search("*.txt", SCF_IGNORECASE);
  EXPECT_EQ(Sorted(run), (Names{"C:\\t.zip\\docs\\a.txt\tz "}));
  CHAR dirName[TMPDIRNAME_SIZE] = "C:\\t.zip";
  CreateTmpDirName(dirName);
  EXPECT_TRUE(Exists(tmp_ + dirName + "/docs")) << "extracted below the archive's directory";
  EXPECT_FALSE(Exists(tmp_ + dirName + "/docs/a.txt"));
  EXPECT_FALSE(Exists(tmp_ + dirName + "/b.txt"));

  run = Search("*.txt");  // with regard to case
  EXPECT_TRUE(run.hits.empty()) << ::testing::PrintToString(Sorted(run));
  SearchText[0] = '\0';
}

// unzip's result 1 with a warning after the entries: one warning box, after
// which the archive reports nothing more; the switch keeps the box away.
// Result 2 and above: one error box naming the archive, unless switched off;
// the listing file then stays, named after the MD5 digest of the path.
TEST_F(ZipSearch, WarningsAndErrors) {
  MakeFile("src/w.txt", "w");
  Zip("w.zip", {"w.txt"});
  MakeFile("c/w.zip", "JUNKJUNK" + ReadFile("w.zip"));  // unzip warns about the extra bytes
  MakeFile("c/A.ZIP", "PK");                            // not an archive

  SearchRun run = Search("*.txt");
  EXPECT_EQ(Sorted(run), (Names{"C:\\w.zip\\w.txt\tz "}));
  ASSERT_EQ(run.questions.size(), 2u) << ::testing::PrintToString(run.questions);
  std::sort(run.questions.begin(), run.questions.end());
  EXPECT_EQ(run.questions[0], "Error '9' with ZIP file 'C:\\\\A.ZIP'");
  EXPECT_EQ(run.questions[1].rfind("Warning:  warning [C:\\w.zip]:  8 extra bytes", 0), 0u)
      << run.questions[1];
  EXPECT_NE(run.questions[1].find("\r\n'C:\\w.zip'"), std::string::npos) << run.questions[1];

  // The listing file of C:\A.ZIP: "T", "Tmp" and the digest of its 8 bytes,
  // here computed by the host's md5sum.
  MakeFile("path.bin", "C:\\A.ZIP");
  hostspawn::Captured md5;
  ASSERT_TRUE(hostspawn::RunCaptured({"/usr/bin/md5sum", Host("path.bin")}, {}, md5));
  std::string digest = md5.out.substr(0, 32);
  std::transform(digest.begin(), digest.end(), digest.begin(), ::toupper);
  CHAR dirName[TMPDIRNAME_SIZE] = "C:\\A.ZIP";
  CreateTmpDirName(dirName);
  EXPECT_EQ(std::string(dirName), "Tmp" + digest);
  EXPECT_EQ(ListingFiles(), Names{"TTmp" + digest});

  UnzipNoWarnings = UnzipNoErrors = 1;
  run = Search("*.txt");
  EXPECT_EQ(Sorted(run), (Names{"C:\\w.zip\\w.txt\tz "}));
  EXPECT_TRUE(run.questions.empty()) << ::testing::PrintToString(run.questions);
}

// Names that carry the command processor's special characters reach unzip
// as they are: the members are found and searched, and no command runs that
// the line did not ask for. A member that climbs out with ".." or an
// absolute name is extracted below the archive's directory only (and the
// copies are gone afterwards: nothing is left anywhere else). Both ways of
// running unzip: the layer's module in process, and unzip.exe named by a
// path, which runs through the command processor.
TEST_F(ZipSearch, HostileArchiveAndMemberNames) {
  const std::string archive = "q\"&echo x>y %PATH% ^(x.zip";
  const std::string member = "m\"&echo bad>z %CD% ^.txt";
  MakeFile("src/" + member, "secret one");
  MakeFile("src/ab/evil.txt", "secret two");
  MakeFile("src/xabs.txt", "secret three");
  Zip("c/H/" + archive, {member, "ab/evil.txt", "xabs.txt"});
  RenameStored("c/H/" + archive, "ab/evil.txt", "../evil.txt");
  RenameStored("c/H/" + archive, "xabs.txt", "/abs.txt");

  std::string unzipByPath;
  ASSERT_EQ(os2layer::Os2PathFromHost(DELVIX_DIST_DIR "/unzip.exe", unzipByPath), NO_ERROR);
  for (const std::string& unzip : {std::string("unzip.exe"), unzipByPath}) {
    SCOPED_TRACE(unzip);
    std::snprintf(szUnZipPath, sizeof szUnZipPath, "%s", unzip.c_str());
    std::strcpy(SearchText, "secret");
    SearchRun run = Search("*.txt");
    SearchText[0] = '\0';
    const std::string prefix = "C:\\H\\" + archive + "\\";
    EXPECT_EQ(Sorted(run), (Names{prefix + "..\\evil.txt\tz ", prefix + "\\abs.txt\tz ",
                                  prefix + member + "\tz "}));
    EXPECT_EQ(FilesOnDrives(),
              (Names{"c/H/" + archive, "d/P/DvxfndTmp/I" + std::to_string(getpid()) + ".LCK"}));
  }
}

// unzip's 255 means "try again": the listing runs once more. A warning in
// the middle of a listing (result 1) stops the archive's members there.
TEST_F(ZipSearch, TryAgainAndAWarningBeforeLaterEntries) {
  MakeFile("c/x.zip", "listed by the stand-in below");
  const std::string tried = Host("tried");
  const std::string entry = "-rw-a--  3.0 unx           5 tx        5 defN 22-Dec-26 03:28 ";
  MakeFile("listing", "Archive:  C:\\x.zip\r\n" + entry + "first.txt\r\n" +
                          "warning [C:\\x.zip]:  odd\r\n" + entry + "later.txt\r\n2 files\r\n");
  MakeFile("c/BIN/fakeunzip", "#!/bin/sh\nif [ ! -e '" + tried + "' ]; then : > '" + tried +
                                  "'; exit 255; fi\ncat '" + Host("listing") + "'\nexit 1\n");
  SetModeBits("c/BIN/fakeunzip", 0755);
  std::strcpy(szUnZipPath, "C:\\BIN\\fakeunzip");
  SearchRun run = Search("*.txt");
  EXPECT_TRUE(Exists("tried"));
  EXPECT_EQ(Sorted(run), (Names{"C:\\x.zip\\first.txt\tz "}));
  EXPECT_EQ(run.questions, Names{"Warning:  warning [C:\\x.zip]:  odd\r\n'C:\\x.zip'"});
  EXPECT_TRUE(ListingFiles().empty()) << ::testing::PrintToString(ListingFiles());
}

// A stop while unzip still runs, listing the archive or extracting a member
// for the text test, ends the command processor and everything it started
// and removes the listing file.
TEST_F(ZipSearch, CancelEndsTheUnzipTreeAndRemovesTheListing) {
  MakeFile("c/big.zip", "listed by the stand-in below");
  const std::string pidFile = Host("unzip.pid");
  const std::string entry = "-rw-a--  3.0 unx           5 tx        5 defN 22-Dec-26 03:28 ";
  MakeFile("listing", "Archive:  C:\\big.zip\r\n" + entry + "m.txt\r\n1 file\r\n");
  const std::string slow = "echo $$ > '" + pidFile + "'\nexec sleep 60\n";
  struct {
    const char* stage;
    std::string script;
  } cases[] = {
      {"listing", "#!/bin/sh\n" + slow},
      {"extraction",
       "#!/bin/sh\nif [ \"$1\" = -Z ]; then cat '" + Host("listing") + "'; exit 0; fi\n" + slow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    fs::remove(pidFile);
    MakeFile("c/BIN/slowunzip", c.script);
    SetModeBits("c/BIN/slowunzip", 0755);
    std::strcpy(szUnZipPath, "C:\\BIN\\slowunzip");
    std::strcpy(SearchText, "word");

    std::atomic<bool> started{false};
    std::thread stopper([&] {
      for (int i = 0; i < 1000 && !started; ++i) {
        std::ifstream in(pidFile);
        int pid = 0;
        if (in >> pid && pid > 0) started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      CancelFlag = 1;  // the Stop button
    });
    SearchRun run = Search("*");
    stopper.join();
    SearchText[0] = '\0';
    ASSERT_TRUE(started) << "the slow unzip never ran";
    EXPECT_TRUE(run.hits.empty());

    std::ifstream in(pidFile);
    pid_t pid = 0;
    ASSERT_TRUE(in >> pid);
    // The signal is on its way once the search is back; the process is gone
    // (or a zombie nobody reaps) soon after.
    auto alive = [&] {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      size_t close = text.rfind(')');
      return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
    };
    for (int i = 0; i < 500 && alive(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(alive()) << "unzip " << pid << " still runs";
    if (alive()) kill(pid, SIGKILL);
    EXPECT_TRUE(ListingFiles().empty()) << ::testing::PrintToString(ListingFiles());
  }
}

// An encrypted member is listed and found by name; a text search skips it
// with one warning for the archive (never a password prompt) and still
// searches the other members.
TEST_F(ZipSearch, EncryptedMembersAreListedAndSkippedForText) {
  MakeFile("src/s1.txt", "needle one");
  MakeFile("src/s2.txt", "needle two");
  MakeFile("src/open.txt", "needle open");
  hostspawn::Options o;
  o.cwd = Host("src");
  hostspawn::Captured made;
  ASSERT_TRUE(hostspawn::RunCaptured({"/bin/sh", "-c",
                                      "zip -q -P pw ../c/e.zip s1.txt s2.txt && "
                                      "zip -q ../c/e.zip open.txt"},
                                     o, made));
  ASSERT_EQ(made.code, 0) << made.err;
  SearchRun run = Search("*.txt");
  EXPECT_EQ(Sorted(run),
            (Names{"C:\\e.zip\\open.txt\tz ", "C:\\e.zip\\s1.txt\tz ", "C:\\e.zip\\s2.txt\tz "}));
  std::strcpy(SearchText, "needle");
  run = Search("*.txt");
  SearchText[0] = '\0';
  EXPECT_EQ(Sorted(run), (Names{"C:\\e.zip\\open.txt\tz "}));
  EXPECT_EQ(run.questions, Names{"Warning:  skipping: s1.txt  encrypted\r\n'C:\\e.zip'"});
}

}  // namespace
