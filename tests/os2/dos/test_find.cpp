// Directory listings: attribute masks, wildcard masks, record layouts,
// several records per call, links, mount points and the cached second pass.
#include <os2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "os2/fixture.h"

namespace {

// Shared base of the listing tests. Files are made under host paths such as "c/T/a.txt" and
// searched for as "C:\T\...". Most tests build a small tree and compare the names from Listed with
// an expected set; tests that care about record contents, counts or order call DosFindFirst and
// DosFindNext themselves.
class Find : public LayerFixture {
 protected:
  // Every name a search lists, one record per call as the walker asks.
  std::set<std::string> Listed(const std::string& searchPath, ULONG mask,
                               APIRET* firstRc = nullptr) {
    // A set drops order and duplicates, so this helper proves which names are listed, not how
    // often. Tests that need that add up counts or collect vectors.
    std::set<std::string> names;
    HDIR h = HDIR_CREATE;
    FILEFINDBUF3 buf;
    ULONG count = 1;
    APIRET rc = DosFindFirst(searchPath.c_str(), &h, mask, &buf, sizeof buf, &count, FIL_STANDARD);
    // Saved before the loop, because rc is overwritten by every DosFindNext.
    if (firstRc) *firstRc = rc;
    while (rc == NO_ERROR) {
      EXPECT_EQ(count, 1u);
      EXPECT_EQ(buf.cchName, strlen(buf.achName));
      names.insert(buf.achName);
      // count is the number of records wanted on entry and the number delivered on return, so it
      // is set again before each call.
      count = 1;
      rc = DosFindNext(h, &buf, sizeof buf, &count);
    }
    // Without firstRc the search must find something and run to its end. A caller that expects no
    // match has to pass firstRc; then a failed first call skips these checks, since there is no
    // open search to close.
    if (firstRc == nullptr || *firstRc == NO_ERROR) {
      EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
      EXPECT_EQ(DosFindClose(h), NO_ERROR);
    }
    return names;
  }

  // Builds one entry for each way of getting an attribute: hidden from a leading full stop, system
  // from the stored DOSATTRIB value, read-only from the mode bits. Files and directories both come
  // in plain, hidden and system form.
  void MakeSample() {
    MakeFile("c/T/a.txt", "a");
    MakeFile("c/T/B.TXT", "bb");
    MakeFile("c/T/.hidden", "h");
    MakeFile("c/T/sys.dat", "s");
    // The stored value is text with its terminating zero, so the '\0' is appended on purpose:
    // "0x4" becomes four bytes.
    SetXattr("c/T/sys.dat", "DOSATTRIB", std::string("0x4") + '\0');
    MakeFile("c/T/ro.txt", "r");
    SetModeBits("c/T/ro.txt", 0444);
    MakeFile("c/T/noext", "n");
    MakeDir("c/T/dir");
    MakeDir("c/T/.hdir");
    MakeDir("c/T/sysdir");
    SetXattr("c/T/sysdir", "DOSATTRIB", std::string("0x4") + '\0');
  }
};

using Names = std::set<std::string>;

// Shows the two kinds of mask bit. A plain bit admits entries that would otherwise be left out; a
// MUST_HAVE bit drops entries that lack the attribute. An entry needs every one of its bits
// admitted: FILE_DIRECTORY alone lists "dir", but not ".hdir" or "sysdir".
TEST_F(Find, AttributeMasks) {
  MakeSample();
  struct Case {
    ULONG mask;
    Names names;
  };
  // The names that need no bit at all. ro.txt is among them, because read-only does not hide a
  // file.
  const Names files = {"a.txt", "B.TXT", "ro.txt", "noext"};
  const Case cases[] = {
      {FILE_NORMAL, files},
      {FILE_READONLY | FILE_ARCHIVED, files},  // read-only and archive files are always listed
      {FILE_HIDDEN, {"a.txt", "B.TXT", "ro.txt", "noext", ".hidden"}},
      {FILE_SYSTEM, {"a.txt", "B.TXT", "ro.txt", "noext", "sys.dat"}},
      {FILE_DIRECTORY, {"a.txt", "B.TXT", "ro.txt", "noext", ".", "..", "dir"}},
      {FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY,
       {"a.txt", "B.TXT", "ro.txt", "noext", ".hidden", "sys.dat", ".", "..", "dir", ".hdir",
        "sysdir"}},
      {MUST_HAVE_DIRECTORY | FILE_DIRECTORY, {".", "..", "dir"}},
      {MUST_HAVE_DIRECTORY | FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM,
       {".", "..", "dir", ".hdir", "sysdir"}},
      {MUST_HAVE_READONLY, {"ro.txt"}},
      {MUST_HAVE_HIDDEN | FILE_HIDDEN, {".hidden"}},
      {MUST_HAVE_SYSTEM | FILE_SYSTEM | FILE_DIRECTORY, {"sys.dat", "sysdir"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mask " + std::to_string(c.mask));
    EXPECT_EQ(Listed("C:\\T\\*.*", c.mask), c.names);
  }
  // The root lists no "." and "..".
  MakeDir("c/top");
  // T is there because MakeSample made it. The comparison is exact, so a "." or ".." in the root
  // would fail it.
  EXPECT_EQ(Listed("C:\\*.*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY), (Names{"T", "top"}));
}

// Matching ignores case, also outside ASCII, and works on characters, not bytes. "*.*" and
// "noext.*" match a name without a full stop, while "a*" does not take in "Äpfel.txt".
TEST_F(Find, WildcardMasks) {
  MakeFile("c/W/a.txt");
  MakeFile("c/W/B.TXT");
  MakeFile("c/W/ab.c");
  MakeFile("c/W/noext");
  MakeFile("c/W/Äpfel.txt");
  MakeFile("c/W/arch.ZIP");
  struct Case {
    const char* mask;
    Names names;
  };
  const Case cases[] = {
      {"*", {"a.txt", "B.TXT", "ab.c", "noext", "Äpfel.txt", "arch.ZIP"}},
      {"*.*", {"a.txt", "B.TXT", "ab.c", "noext", "Äpfel.txt", "arch.ZIP"}},
      {"*.txt", {"a.txt", "B.TXT", "Äpfel.txt"}},
      {"?.TXT", {"a.txt", "B.TXT"}},
      {"a*", {"a.txt", "ab.c", "arch.ZIP"}},
      {"*.zip", {"arch.ZIP"}},
      {"noext.*", {"noext"}},
      {"ä*", {"Äpfel.txt"}},
      {"?pfel.txt", {"Äpfel.txt"}},  // one character, two bytes
      {"*b*", {"B.TXT", "ab.c"}},
      {"x*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    // Asked for because "x*" matches nothing: there DosFindFirst itself reports the end, and
    // Listed must not try to close a search.
    APIRET rc;
    Names got = Listed(std::string("C:\\W\\") + c.mask, FILE_NORMAL, &rc);
    EXPECT_EQ(got, c.names);
    EXPECT_EQ(rc, c.names.empty() ? APIRET{ERROR_NO_MORE_FILES} : APIRET{NO_ERROR});
  }
}

// Reads one file at four information levels. Each level puts different fields ahead of the name,
// so a wrong layout shows up as a shifted name or a wrong size.
TEST_F(Find, RecordFieldsOfEachLevel) {
  // Records carry local time. Fixing the zone makes the expected hours independent of the machine,
  // and tzset makes the C library take up the new value.
  setenv("TZ", "UTC", 1);
  tzset();
  MakeFile("c/R/file.txt", "12345");
  SetXattr("c/R/file.txt", "NOTE", "abc");  // FEA2: 8 + 4 + 1 + 3 = 16
  SetXattr("c/R/file.txt", "DOSATTRIB", std::string("0x20") + '\0');
  // A leap day with an even number of seconds, because the record counts in steps of two: 58
  // seconds are stored as 29. Years count from 1980, so 2020 is stored as 40.
  SetLocalMtime("c/R/file.txt", 2020, 2, 29, 23, 58, 58);
  char buf[1024];
  ULONG count = 1;
  HDIR h = HDIR_CREATE;
  ASSERT_EQ(DosFindFirst("C:\\R\\file.txt", &h, FILE_NORMAL, buf, sizeof buf, &count, FIL_STANDARD),
            NO_ERROR);
  auto* f3 = reinterpret_cast<FILEFINDBUF3*>(buf);
  EXPECT_EQ(f3->oNextEntryOffset, 0u);
  EXPECT_EQ(f3->cbFile, 5u);
  EXPECT_EQ(f3->attrFile, FILE_ARCHIVED);
  EXPECT_EQ(f3->cchName, 8);
  EXPECT_STREQ(f3->achName, "file.txt");
  EXPECT_EQ(f3->fdateLastWrite.year, 40);
  EXPECT_EQ(f3->fdateLastWrite.month, 2);
  EXPECT_EQ(f3->fdateLastWrite.day, 29);
  EXPECT_EQ(f3->ftimeLastWrite.hours, 23);
  EXPECT_EQ(f3->ftimeLastWrite.minutes, 58);
  EXPECT_EQ(f3->ftimeLastWrite.twosecs, 29);
  DosFindClose(h);

  struct Level {
    ULONG level;
    // Where the name starts in this level's record, which lets the loop check the name before it
    // knows the record type.
    size_t nameOffset;
    bool large, withList;
  };
  const Level levels[] = {
      {FIL_QUERYEASIZE, offsetof(FILEFINDBUF4, achName), false, true},
      {FIL_STANDARDL, offsetof(FILEFINDBUF3L, achName), true, false},
      {FIL_QUERYEASIZEL, offsetof(FILEFINDBUF4L, achName), true, true},
  };
  for (const Level& l : levels) {
    SCOPED_TRACE(l.level);
    // Wipes out the previous level's record, so that old bytes cannot satisfy the checks below.
    memset(buf, 0x55, sizeof buf);
    count = 1;
    h = HDIR_CREATE;
    ASSERT_EQ(DosFindFirst("C:\\R\\*.txt", &h, FILE_NORMAL, buf, sizeof buf, &count, l.level),
              NO_ERROR);
    EXPECT_STREQ(buf + l.nameOffset, "file.txt");
    // The one-byte name length sits directly before the name in each of these layouts. It leaves
    // out the terminating zero: "file.txt" gives 8.
    EXPECT_EQ(static_cast<UCHAR>(buf[l.nameOffset - 1]), 8);
    if (l.level == FIL_QUERYEASIZE) {
      auto* r = reinterpret_cast<FILEFINDBUF4*>(buf);
      EXPECT_EQ(r->cbFile, 5u);
      // The list's own 4-byte length plus the 16 bytes of NOTE make 20. DOSATTRIB is set on the
      // same file but is not counted.
      EXPECT_EQ(r->cbList, 4u + 16);
    } else if (l.level == FIL_STANDARDL) {
      auto* r = reinterpret_cast<FILEFINDBUF3L*>(buf);
      EXPECT_EQ(LONGLONG{r->cbFile}, 5);
      EXPECT_EQ(r->attrFile, FILE_ARCHIVED);
    } else {
      auto* r = reinterpret_cast<FILEFINDBUF4L*>(buf);
      EXPECT_EQ(LONGLONG{r->cbFile}, 5);
      EXPECT_EQ(r->cbList, 4u + 16);
    }
    DosFindClose(h);
  }
}

TEST_F(Find, SeveralRecordsPerCallAndBufferLimits) {
  std::set<std::string> made;
  for (int i = 0; i < 7; ++i) {
    // Names grow from 8 characters ("file.txt") to 14, so the records differ in length and a fixed
    // step from one to the next would fail.
    std::string name = "file" + std::string(i, 'x') + ".txt";
    MakeFile("c/M/" + name);
    made.insert(name);
  }
  std::vector<char> buf(4096);
  // More than the seven files there are, so it is the directory that ends the listing, not the
  // count.
  ULONG count = 100;
  HDIR h = HDIR_CREATE;
  ASSERT_EQ(DosFindFirst("C:\\M\\*.txt", &h, FILE_NORMAL, buf.data(), 4096, &count, FIL_STANDARDL),
            NO_ERROR);
  EXPECT_EQ(count, 7u);
  std::set<std::string> seen;
  size_t at = 0;
  for (ULONG i = 0; i < count; ++i) {
    auto* r = reinterpret_cast<FILEFINDBUF3L*>(buf.data() + at);
    seen.insert(r->achName);
    // Every record starts on a multiple of 4, whatever the length of the name before it.
    EXPECT_EQ(at % 4, 0u);
    if (i + 1 < count) {
      // The offset counts from the start of this record, not of the buffer. It must clear the
      // fixed fields, the name and its terminating zero; padding may make it larger.
      EXPECT_GE(r->oNextEntryOffset, offsetof(FILEFINDBUF3L, achName) + r->cchName + 1);
      at += r->oNextEntryOffset;
    } else {
      EXPECT_EQ(r->oNextEntryOffset, 0u);
    }
  }
  EXPECT_EQ(seen, made);
  count = 1;
  EXPECT_EQ(DosFindNext(h, buf.data(), 4096, &count), ERROR_NO_MORE_FILES);
  EXPECT_EQ(count, 0u);
  DosFindClose(h);

  // A buffer for about two records gives two, the rest follows.
  count = 100;
  h = HDIR_CREATE;
  // The names differ in length and the order of the directory is not fixed, so the checks accept
  // one record or two.
  ULONG small = 2 * 40;
  ASSERT_EQ(DosFindFirst("C:\\M\\*.txt", &h, FILE_NORMAL, buf.data(), small, &count, FIL_STANDARD),
            NO_ERROR);
  EXPECT_GE(count, 1u);
  EXPECT_LE(count, 2u);
  ULONG total = count;
  // Too small for even one record: 111, and the record is not lost.
  count = 1;
  EXPECT_EQ(DosFindNext(h, buf.data(), 10, &count), ERROR_BUFFER_OVERFLOW);
  // Fetches the rest in threes. The sum reaches 7 only if the refused call neither skipped a
  // record nor gave one twice, for example 2 + 3 + 2.
  for (;;) {
    count = 3;
    APIRET rc = DosFindNext(h, buf.data(), 4096, &count);
    if (rc == ERROR_NO_MORE_FILES) break;
    // Has to be an ASSERT: with an EXPECT, any other lasting error would keep this loop running
    // for ever.
    ASSERT_EQ(rc, NO_ERROR);
    total += count;
  }
  EXPECT_EQ(total, 7u);
  EXPECT_EQ(DosFindClose(h), NO_ERROR);
  EXPECT_EQ(DosFindClose(h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFindNext(h, buf.data(), 4096, &count), ERROR_INVALID_HANDLE);
}

TEST_F(Find, TheLongestNameFitsTheWalkersBuffer) {
  std::string name(255, 'n');
  MakeFile("c/N/" + name, "x");
  // The fixed fields, 255 name bytes and the terminating zero must fit here. If the layer demanded
  // room for padding after a last record, or its fixed fields grew, this search could fail with a
  // buffer error.
  char buf[286];
  HDIR h = HDIR_CREATE;
  ULONG count = 1;
  ASSERT_EQ(DosFindFirst("C:\\N\\*.*", &h, 0x16, buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  auto* r = reinterpret_cast<FILEFINDBUF3*>(buf);
  // r points into buf, so each DosFindNext changes the name tested here. The two dot entries may
  // come before or after the long name.
  while (std::string(r->achName) == "." || std::string(r->achName) == "..") {
    count = 1;
    ASSERT_EQ(DosFindNext(h, buf, sizeof buf, &count), NO_ERROR);
  }
  EXPECT_EQ(r->cchName, 255);
  EXPECT_EQ(std::string(r->achName), name);
  DosFindClose(h);
}

// Tells the failures apart. A wildcard without a match means no more files, a missing exact name
// means file not found, and a missing directory, or a file used as one, means path not found.
TEST_F(Find, FailuresOfFindFirst) {
  MakeFile("c/E/a.txt");
  FILEFINDBUF3 buf;
  struct Case {
    std::string searchPath;
    APIRET rc;
  };
  // The last two rows break different limits. One has a single name of 256 characters; in the
  // other each part stays below 256, but the path adds up to 4 + 250 + 1 + 20 = 275 characters.
  const Case cases[] = {
      {"C:\\E\\*.zip", ERROR_NO_MORE_FILES},
      {"C:\\E\\b.txt", ERROR_FILE_NOT_FOUND},
      {"C:\\nodir\\*.*", ERROR_PATH_NOT_FOUND},
      {"C:\\E\\a.txt\\*.*", ERROR_PATH_NOT_FOUND},
      {"Q:\\*.*", ERROR_INVALID_DRIVE},
      {"C:\\E\\" + std::string(256, 'n'), ERROR_FILENAME_EXCED_RANGE},
      {"C:\\E" + std::string(250, 'd') + "\\" + std::string(20, 'n'), ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.searchPath.substr(0, 40));
    // Made new for every row, so no case depends on what an earlier failure left in the handle.
    HDIR h = HDIR_CREATE;
    ULONG count = 1;
    EXPECT_EQ(DosFindFirst(c.searchPath.c_str(), &h, FILE_DIRECTORY, &buf, sizeof buf, &count,
                           FIL_STANDARD),
              c.rc);
  }
  HDIR h = HDIR_CREATE;
  ULONG count = 1;
  // Path, handle and buffer are usable here, so the level is the only thing left to refuse.
  EXPECT_EQ(DosFindFirst("C:\\E\\*", &h, 0, &buf, sizeof buf, &count, 3), ERROR_INVALID_LEVEL);
}

TEST_F(Find, SystemHandleIsReusedAndExactNamesFindCaseBlind) {
  MakeFile("c/S/One.TXT");
  MakeDir("c/S/Sub");
  FILEFINDBUF3 buf;
  HDIR h = HDIR_SYSTEM;
  ULONG count = 1;
  // The path is typed in the wrong case throughout, yet the record must give the name as it is
  // stored.
  ASSERT_EQ(DosFindFirst("C:\\s\\one.txt", &h, FILE_NORMAL, &buf, sizeof buf, &count, FIL_STANDARD),
            NO_ERROR);
  EXPECT_EQ(h, HDIR_SYSTEM);
  EXPECT_STREQ(buf.achName, "One.TXT");
  // A new search on the system handle replaces the old one.
  count = 1;
  // There is deliberately no DosFindClose before this call, as h still holds the system handle
  // with the first search on it.
  ASSERT_EQ(DosFindFirst("C:\\S\\SUB", &h, FILE_DIRECTORY, &buf, sizeof buf, &count, FIL_STANDARD),
            NO_ERROR);
  EXPECT_STREQ(buf.achName, "Sub");
  EXPECT_EQ(buf.attrFile, FILE_DIRECTORY);
  count = 1;
  // An exact name gives one record. Anything more here would come from the search that was
  // replaced.
  EXPECT_EQ(DosFindNext(h, &buf, sizeof buf, &count), ERROR_NO_MORE_FILES);
  EXPECT_EQ(DosFindClose(h), NO_ERROR);
  // A directory is listed by exact name only when directories are asked for.
  h = HDIR_CREATE;
  count = 1;
  EXPECT_EQ(DosFindFirst("C:\\S\\SUB", &h, FILE_NORMAL, &buf, sizeof buf, &count, FIL_STANDARD),
            ERROR_FILE_NOT_FOUND);
}

// A link to a file is listed, while links to directories and links without a target are left out.
// So are host names that hold a backslash, which separates OS/2 path parts, or a line break.
TEST_F(Find, LinksAndNamesAnOs2PathCannotCarry) {
  MakeFile("c/L/target.txt", "123456");
  MakeDir("c/L/realdir");
  ASSERT_EQ(symlink("target.txt", Host("c/L/tofile").c_str()), 0);
  ASSERT_EQ(symlink("realdir", Host("c/L/todir").c_str()), 0);
  // Points back to c/L. A walk that entered it would go round through realdir and up without end,
  // which is why directory links must not be listed.
  ASSERT_EQ(symlink("..", Host("c/L/realdir/up").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Host("c/L/dangling").c_str()), 0);
  MakeFile("c/L/back\\slash");
  MakeFile("c/L/new\nline");
  EXPECT_EQ(Listed("C:\\L\\*.*", FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM),
            (Names{".", "..", "target.txt", "tofile", "realdir"}));
  EXPECT_EQ(Listed("C:\\L\\realdir\\*.*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY),
            (Names{".", ".."}));
  // The link is listed as the file it points to.
  FILEFINDBUF3L buf;
  HDIR h = HDIR_CREATE;
  ULONG count = 1;
  // The mask also matches "todir", so this shows the directory link being passed over.
  ASSERT_EQ(DosFindFirst("C:\\L\\to*", &h, FILE_NORMAL, &buf, sizeof buf, &count, FIL_STANDARDL),
            NO_ERROR);
  EXPECT_STREQ(buf.achName, "tofile");
  // The size of target.txt. The link's own size would be 10, the length of the text "target.txt".
  EXPECT_EQ(LONGLONG{buf.cbFile}, 6);
  DosFindClose(h);
}

TEST_F(Find, AnotherFileSystemsMountPointIsNotListed) {
  MakeDir("c/X/plain");
  if (!MountPrivateFs("c/X/mounted", "tmpfs")) GTEST_SKIP() << "cannot mount a file system here";
  // Written after the mount, so the mounted directory has contents and is left out for being a
  // mount point, not for being empty.
  MakeFile("c/X/mounted/inside.txt");
  EXPECT_EQ(Listed("C:\\X\\*.*", FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM),
            (Names{".", "..", "plain"}));
}

// The walker's second pass (directories only) follows a first pass of every
// name or of a narrower mask; either way it sees the directory as it is now.
TEST_F(Find, SecondPassSeesChangesMadeAfterTheFirst) {
  const ULONG firstPass = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
  const ULONG secondPass = MUST_HAVE_DIRECTORY | FILE_DIRECTORY;
  struct Case {
    const char* mask;
    Names files;  // what the first pass lists besides the directories
    // False for "*.txt": that first pass never reports a directory, so the second pass must find
    // them all by itself.
    bool dirsListed;
  } cases[] = {{"*.*", {".", "..", "f.txt", "g.dat"}, true}, {"*.txt", {"f.txt"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    // Each row gets its own directory, c/Pall or c/Ptxt, so that nothing kept from one row can
    // serve the other.
    const std::string dir = std::string("c/P") + (c.dirsListed ? "all" : "txt");
    const std::string os2 = std::string("C:\\P") + (c.dirsListed ? "all" : "txt") + "\\";
    MakeFile(dir + "/f.txt");
    MakeFile(dir + "/g.dat");
    MakeDir(dir + "/one");
    // Repeats the first pass before each change, so that the change always falls between two
    // passes. For "*.txt" the directories passed in are ignored.
    auto first = [&](Names dirs) {
      Names want = c.files;
      if (c.dirsListed) want.insert(dirs.begin(), dirs.end());
      EXPECT_EQ(Listed(os2 + c.mask, firstPass), want);
    };
    first({"one"});
    // Through the layer.
    ASSERT_EQ(DosCreateDir((os2 + "two").c_str(), nullptr), NO_ERROR);
    EXPECT_EQ(Listed(os2 + "*.*", secondPass), (Names{".", "..", "one", "two"}));
    // Behind the layer's back.
    first({"one", "two"});
    // Goes straight to the host file system. No call into the layer announces the change, so the
    // second pass has to notice it from the directory itself.
    ASSERT_EQ(mkdir(Host(dir + "/three").c_str(), 0755), 0);
    EXPECT_EQ(Listed(os2 + "*.*", secondPass), (Names{".", "..", "one", "two", "three"}));
    first({"one", "two", "three"});
    // The opposite case: a stale listing would now show a name too many instead of one too few.
    ASSERT_EQ(rmdir(Host(dir + "/one").c_str()), 0);
    EXPECT_EQ(Listed(os2 + "*.*", secondPass), (Names{".", "..", "two", "three"}));
  }
}

// With the layer's own flag the mask applies to files only: one listing
// gives a walk the files it looks for and every directory to enter.
TEST_F(Find, EveryDirectoryFlagListsDirectoriesWhateverTheMask) {
  MakeFile("c/E/a.txt");
  MakeFile("c/E/b.doc");
  // A directory whose own name matches "*.txt". It is listed even without the flag, unlike
  // "plain".
  MakeFile("c/E/sub.txt/inner.txt");
  MakeDir("c/E/plain");
  MakeDir("c/E/.dotdir");
  // Never expected below, not even with the flag: a directory link does not count as a directory
  // to enter. Links to files go by their own names, so tofile.txt matches "*.txt" and tofile.doc
  // does not.
  ASSERT_EQ(symlink("plain", Host("c/E/todir").c_str()), 0);
  ASSERT_EQ(symlink("a.txt", Host("c/E/tofile.txt").c_str()), 0);
  ASSERT_EQ(symlink("b.doc", Host("c/E/tofile.doc").c_str()), 0);
  const ULONG all = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
  // The flag lifts only the name mask, not the attribute bits. Without FILE_HIDDEN, ".dotdir"
  // stays out; without FILE_DIRECTORY no directory is listed; with MUST_HAVE_DIRECTORY the files
  // drop out.
  struct Case {
    const char* path;
    ULONG mask;
    Names want;
  } cases[] = {
      {"C:\\E\\*.txt",
       all | FIND_EVERY_DIRECTORY,
       {".", "..", "a.txt", "sub.txt", "plain", ".dotdir", "tofile.txt"}},
      {"C:\\E\\*.txt", all, {"a.txt", "sub.txt", "tofile.txt"}},
      {"C:\\E\\*.txt",
       FILE_DIRECTORY | FIND_EVERY_DIRECTORY,
       {".", "..", "a.txt", "sub.txt", "plain", "tofile.txt"}},
      {"C:\\E\\*.txt", FIND_EVERY_DIRECTORY, {"a.txt", "tofile.txt"}},  // no directory bit
      {"C:\\E\\*.txt",
       MUST_HAVE_DIRECTORY | all | FIND_EVERY_DIRECTORY,
       {".", "..", "sub.txt", "plain", ".dotdir"}},
      {"C:\\E\\b.doc", all | FIND_EVERY_DIRECTORY, {"b.doc"}},  // an exact name stays exact
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.path << " 0x" << std::hex << c.mask);
    EXPECT_EQ(Listed(c.path, c.mask), c.want);
  }
}

TEST_F(Find, FilesOf2GiBAreListedAsSize1AtLevel1) {
  unsetenv("DELVIX_VERSION_MINOR");
  // 5 GiB does not fit in 32 bits. Cut to its low half it would read as 1 GiB, a believable but
  // wrong size, so level 1 must give exactly 1. The file is sparse and takes up next to no disk
  // space; the LONGLONG keeps the shift itself from overflowing.
  MakeSparseFile("c/G/big.bin", LONGLONG{5} << 30);
  FILEFINDBUF3 small;
  FILEFINDBUF3L large;
  HDIR h = HDIR_CREATE;
  ULONG count = 1;
  // Mask 0 leaves out "." and "..", so the first record is the big file.
  ASSERT_EQ(DosFindFirst("C:\\G\\*.*", &h, 0, &small, sizeof small, &count, FIL_STANDARD),
            NO_ERROR);
  EXPECT_EQ(small.cbFile, 1u);
  DosFindClose(h);
  h = HDIR_CREATE;
  count = 1;
  ASSERT_EQ(DosFindFirst("C:\\G\\*.*", &h, 0, &large, sizeof large, &count, FIL_STANDARDL),
            NO_ERROR);
  EXPECT_EQ(LONGLONG{large.cbFile}, LONGLONG{5} << 30);
  DosFindClose(h);
}

// The program walks with four search threads at once.
TEST_F(Find, ConcurrentWalksSeeTheSameTree) {
  for (int d = 0; d < 4; ++d)
    for (int f = 0; f < 30; ++f)
      MakeFile("c/C/d" + std::to_string(d) + "/s/f" + std::to_string(f) + ".txt");
  // Counts the files below a directory. It is a std::function because the lambda has to call
  // itself by name.
  std::function<int(const std::string&)> walk = [&](const std::string& dir) {
    int files = 0;
    // Subdirectories are only noted during the listing and entered after DosFindClose, so each
    // walk holds one search handle at a time, however deep it goes.
    std::vector<std::string> subdirs;
    HDIR h = HDIR_CREATE;
    FILEFINDBUF3 buf;
    ULONG count = 1;
    APIRET rc = DosFindFirst((dir + "\\*.*").c_str(), &h, 0x16, &buf, sizeof buf, &count, 1);
    for (; rc == NO_ERROR; count = 1, rc = DosFindNext(h, &buf, sizeof buf, &count)) {
      if (buf.attrFile & FILE_DIRECTORY) {
        // Skips "." and "..", without which the walk would never end. No other name in this tree
        // begins with a full stop.
        if (buf.achName[0] != '.') subdirs.push_back(dir + "\\" + buf.achName);
      } else {
        ++files;
      }
    }
    DosFindClose(h);
    for (const auto& sub : subdirs) files += walk(sub);
    return files;
  };
  std::vector<int> found(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each thread adds to its own element of found, so no lock is needed. t is captured by value
      // because the loop variable moves on.
      for (int round = 0; round < 20; ++round) found[t] += walk("C:\\C");
    });
  // found may be read, and walk may go out of scope, only after every thread has ended.
  for (auto& t : threads) t.join();
  // 20 rounds over 4 directories of 30 files make 2400. A lost or doubled record in any round
  // changes the sum.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(found[t], 20 * 4 * 30) << "thread " << t;
}

// Listings long enough to have their facts gathered by helper threads give
// each file's own facts, whether taken one record or many per call.
TEST_F(Find, LongListingsGiveEachFilesOwnFacts) {
  constexpr int kFiles = 120;
  for (int i = 0; i < kFiles; ++i) {
    std::string rel = "c/W/f" + std::to_string(i) + ".dat";
    // Every file has a size of its own, such as 70 bytes for f10, so facts handed to the wrong
    // record are noticed.
    MakeFile(rel, std::string(static_cast<size_t>(i * 7), 'x'));
    // Hidden and read-only follow different steps, so all combinations occur: f5 is hidden, f9
    // read-only, f45 both and f1 neither.
    if (i % 5 == 0) SetXattr(rel, "DOSATTRIB", std::string("0x2") + '\0');
    if (i % 9 == 0) SetModeBits(rel, 0444);
  }
  MakeDir("c/W/sub");
  ASSERT_EQ(symlink("nowhere", Host("c/W/dangling").c_str()), 0);
  ASSERT_EQ(symlink("sub", Host("c/W/todir").c_str()), 0);

  // Compares a record with what DosQueryPathInfo says about the same file on its own. The ASSERT
  // inside leaves only this lambda, so the listing goes on after a failure.
  auto check = [&](const FILEFINDBUF3& rec, const char* how) {
    FILESTATUS3 st;
    std::string path = std::string("C:\\W\\") + rec.achName;
    ASSERT_EQ(DosQueryPathInfo(path.c_str(), FIL_STANDARD, &st, sizeof st), NO_ERROR) << path;
    EXPECT_EQ(rec.cbFile, st.cbFile) << how << " " << path;
    EXPECT_EQ(rec.attrFile, st.attrFile) << how << " " << path;
    EXPECT_EQ(std::memcmp(&rec.fdateLastWrite, &st.fdateLastWrite, sizeof st.fdateLastWrite), 0)
        << how << " " << path;
  };
  const ULONG mask = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
  std::vector<std::string> oneByOne, inBulk;
  HDIR h = HDIR_CREATE;
  FILEFINDBUF3 buf;
  ULONG count = 1;
  APIRET rc = DosFindFirst("C:\\W\\*.*", &h, mask, &buf, sizeof buf, &count, FIL_STANDARD);
  for (; rc == NO_ERROR; count = 1, rc = DosFindNext(h, &buf, sizeof buf, &count)) {
    oneByOne.push_back(buf.achName);
    if (buf.achName[0] != '.') check(buf, "one by one");
  }
  EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
  DosFindClose(h);

  std::vector<char> big(64 * 1024);
  h = HDIR_CREATE;
  // More than the directory holds, and the buffer is roomy too, so many records come in each call.
  // The loop still copes with several calls.
  count = 500;
  rc = DosFindFirst("C:\\W\\*.*", &h, mask, big.data(), big.size(), &count, FIL_STANDARD);
  for (; rc == NO_ERROR; count = 500, rc = DosFindNext(h, big.data(), big.size(), &count)) {
    const char* at = big.data();
    for (ULONG i = 0; i < count; ++i) {
      const auto* rec = reinterpret_cast<const FILEFINDBUF3*>(at);
      inBulk.push_back(rec->achName);
      if (rec->achName[0] != '.') check(*rec, "in bulk");
      // The last record's offset is 0 and leaves at where it is; count ends the loop, not the
      // offset.
      at += rec->oNextEntryOffset;
    }
  }
  DosFindClose(h);

  EXPECT_EQ(oneByOne, inBulk) << "the same records in the same order";
  Names expected{".", "..", "sub"};
  for (int i = 0; i < kFiles; ++i) expected.insert("f" + std::to_string(i) + ".dat");
  EXPECT_EQ(Names(oneByOne.begin(), oneByOne.end()), expected) << "links left out";
  // Catches repeated names, which the set comparison above would hide: 120 files, "sub" and the
  // two dot entries make 123.
  EXPECT_EQ(oneByOne.size(), expected.size());
}

// Records of a listing by name alone: files carry their names (hidden only
// by a leading full stop) and nothing else; directories and links keep their
// facts; and a listing with facts read after one without, or read ahead for
// it, gets the facts again.
TEST_F(Find, NamesOnlyListsFilesWithoutTheirFacts) {
  MakeFile("c/N/plain.txt", "12345");
  MakeFile("c/N/.dot.txt", "12");
  MakeFile("c/N/marked.txt", "123");
  SetXattr("c/N/marked.txt", "DOSATTRIB", std::string("0x2") + '\0');
  MakeFile("c/N/sysdir/inner.txt", "1234567");
  SetXattr("c/N/sysdir", "DOSATTRIB", std::string("0x4") + '\0');
  ASSERT_EQ(symlink("plain.txt", Host("c/N/link.txt").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Host("c/N/dangling.txt").c_str()), 0);
  DosSleep(60);  // settled: sysdir may be read ahead

  // name -> (size, attributes) of every record of one listing
  using Facts = std::map<std::string, std::pair<ULONG, ULONG>>;
  // Lists a path and returns size and attributes by name. It gets its records from a new search
  // each time, so two calls with different masks can be compared.
  auto list = [](const char* path, ULONG mask) {
    Facts facts;
    HDIR h = HDIR_CREATE;
    FILEFINDBUF3 buf;
    ULONG count = 1;
    APIRET rc = DosFindFirst(path, &h, mask, &buf, sizeof buf, &count, FIL_STANDARD);
    for (; rc == NO_ERROR; count = 1, rc = DosFindNext(h, &buf, sizeof buf, &count))
      facts[buf.achName] = {buf.cbFile, buf.attrFile};
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES) << path;
    DosFindClose(h);
    return facts;
  };
  const ULONG walk = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FIND_EVERY_DIRECTORY;
  Facts bare = list("C:\\N\\*.txt", walk | FIND_NAMES_ONLY);
  // The dot entries are listed because of the flag for every directory; the test makes no claim
  // about their facts.
  bare.erase(".");
  bare.erase("..");
  // Files show size 0 though they have contents. link.txt still shows 5, the size of plain.txt, as
  // links keep their facts.
  EXPECT_EQ(bare, (Facts{{"plain.txt", {0, 0}},
                         {".dot.txt", {0, FILE_HIDDEN}},
                         {"marked.txt", {0, 0}},  // its stored attribute is not read
                         {"sysdir", {0, FILE_DIRECTORY | FILE_SYSTEM}},
                         {"link.txt", {5, 0}}}));
  DosSleep(20);  // time for sysdir's read ahead, by name alone
  // If the names read ahead were served as they are, the size here would be 0 instead of 7.
  EXPECT_EQ(list("C:\\N\\sysdir\\*.txt", walk).at("inner.txt"), (std::pair<ULONG, ULONG>{7, 0}));
  Facts full = list("C:\\N\\*.*", FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY);
  EXPECT_EQ(full.at("plain.txt"), (std::pair<ULONG, ULONG>{5, 0}));
  EXPECT_EQ(full.at("marked.txt"), (std::pair<ULONG, ULONG>{3, FILE_HIDDEN}));
}

// The names of subdirectories (for a walk's listings of every directory,
// their whole listings) are read ahead for the walk that lists them next; a
// change made after that read is never hidden from a later walk. (Within
// one walk, whose listings follow each other closely, a listing read ahead
// since the walk began serves as read: it is as fresh as the walk.)
TEST_F(Find, NamesReadAheadNeverHideALaterChange) {
  // The tree as each round of changes starts.
  auto reset = [&] {
    // Puts back f1.txt and f2.txt, which the deleting cases remove.
    for (int i = 0; i < 24; ++i) MakeFile("c/R/sub/f" + std::to_string(i) + ".txt");
    // The result is not checked, because in the first round neither file exists yet.
    for (const char* made : {"c/R/sub/host.txt", "c/R/sub/made.txt"}) unlink(Host(made).c_str());
  };
  MakeFile("c/R/top.txt");
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* added;    // name expected afterwards, or null
    const char* removed;  // name expected gone, or null
  } cases[] = {
      {"created behind the layer", [&] { MakeFile("c/R/sub/host.txt"); }, "host.txt", nullptr},
      {"deleted behind the layer", [&] { ASSERT_EQ(unlink(Host("c/R/sub/f1.txt").c_str()), 0); },
       nullptr, "f1.txt"},
      {"deleted through the layer", [] { ASSERT_EQ(DosDelete("C:\\R\\sub\\f2.txt"), NO_ERROR); },
       nullptr, "f2.txt"},
      {"created through the layer",
       [] {
         HFILE hf;
         ULONG action;
         // Fails if made.txt is already there, so reset must have removed it before the second
         // mask's round.
         ASSERT_EQ(DosOpen("C:\\R\\sub\\made.txt", &hf, &action, 0, FILE_NORMAL,
                           OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                           OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr),
                   NO_ERROR);
         DosClose(hf);
       },
       "made.txt", nullptr},
  };
  for (ULONG mask : std::initializer_list<ULONG>{
           FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY,
           FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FIND_EVERY_DIRECTORY}) {
    // Done once for each mask, not for each case, so changes pile up: the last case starts with
    // host.txt present and f1.txt and f2.txt gone. That is why every case takes a new "before".
    reset();
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << ", mask 0x" << std::hex << mask);
      DosSleep(60);  // the subdirectory has settled: it may be read ahead
      Names before = Listed("C:\\R\\sub\\*.*", mask);
      // Listing the parent is what starts the read ahead of "sub". The change must come after this
      // and the wait below, or it would already be part of what was read.
      EXPECT_EQ(Listed("C:\\R\\*.*", mask), (Names{".", "..", "sub", "top.txt"}));
      DosSleep(40);  // time for the read ahead; the next listing begins a new walk
      c.change();
      Names after = Listed("C:\\R\\sub\\*.*", mask);
      if (c.added) before.insert(c.added);
      if (c.removed) before.erase(c.removed);
      EXPECT_EQ(after, before);
    }
  }
}

}  // namespace
