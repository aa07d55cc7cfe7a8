// The walker and the search slots on a fixture tree, through a receiver that
// plays the search dialog's part.
#include <gtest/gtest.h>
#include <os2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "os2/fixture.h"
#include "search/hit_batch.h"
#include "search/largefile.h"
#include "search/listing_mask.h"
#include "search/match.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "search/search_threads.h"
#include "search/walker.h"
#include "search/watchdog.h"

namespace {

class SearchWalk : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    LoadEnglishTexts();
    TriReadOnly = TriHidden = TriSystem = TriArchive = TriEA = TRI_ANY;
    SearchText[0] = EAName[0] = '\0';
    lfsupport = 0;
  }

  static std::vector<std::string> Lines(const SearchRun& run) {
    std::vector<std::string> out;
    for (const Hit& h : run.hits) out.push_back(h.line);
    return out;
  }

  // A small tree: files at the root, a subdirectory with its own
  // subdirectory, a dot directory and a hidden file.
  void MakeTree() {
    MakeFile("c/top1.txt", "1");
    MakeFile("c/top2.txt", "22");
    MakeFile("c/A/a1.txt", "a");
    MakeFile("c/A/AA/aa1.txt", "aa");
    MakeFile("c/A/a2.txt", "a");
    MakeFile("c/B/b1.txt", "b");
    MakeFile("c/B/b1.doc", "b");
    MakeFile("c/.dot/hidden-dir-file.txt", "x");
    MakeFile("c/.hidden.txt", "h");
  }
};

// Hits of a directory come before those of its subdirectories, depth first;
// within a directory they follow the listing order.
TEST_F(SearchWalk, HitOrderHiddenMarkerAndNoDotDescent) {
  MakeTree();
  SearchSetup setup;
  setup.drives[1] = "C";
  setup.pattern = "*.txt";
  SearchRun run = RunSearchSlots(setup);
  ASSERT_FALSE(run.timedOut);
  std::vector<std::string> lines = Lines(run);
  ASSERT_EQ(lines.size(), 7u) << ::testing::PrintToString(lines);
  auto index = [&](const std::string& l) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == l) return static_cast<int>(i);
    return -1;
  };
  EXPECT_GE(index("C:\\.hidden.txt\th "), 0) << "hidden files are listed, with the marker";
  int top1 = index("C:\\top1.txt"), top2 = index("C:\\top2.txt");
  int a1 = index("C:\\A\\a1.txt"), a2 = index("C:\\A\\a2.txt");
  int aa1 = index("C:\\A\\AA\\aa1.txt"), b1 = index("C:\\B\\b1.txt");
  ASSERT_TRUE(top1 >= 0 && top2 >= 0 && a1 >= 0 && a2 >= 0 && aa1 >= 0 && b1 >= 0);
  EXPECT_LT(std::max(top1, top2), 3) << "the root's hits come first";
  EXPECT_LT(std::max(a1, a2), aa1) << "a directory's own hits before its subdirectories'";
  // Depth first: A's whole subtree is one run, B's hit lies outside it.
  EXPECT_EQ(aa1 - std::min(a1, a2), 2);
  EXPECT_TRUE(b1 < std::min(a1, a2) || b1 > aa1);
  EXPECT_EQ(index("C:\\.dot\\hidden-dir-file.txt"), -1);
  EXPECT_EQ(run.doneSlots.size(), 4u);
  for (const Hit& h : run.hits) EXPECT_FALSE(h.rec.attrFile & FILE_DIRECTORY);
}

TEST_F(SearchWalk, DirectoriesAreNeverHitsAndSubdirsSwitchStopsDescent) {
  MakeTree();
  SearchSetup setup;
  setup.drives[0] = "C";
  setup.pattern = "A;B;*1.txt";
  setup.crit.flags = 0;  // no subdirectories
  SearchRun run = RunSearchSlots(setup);
  EXPECT_EQ(Lines(run), std::vector<std::string>{"C:\\top1.txt"});
}

TEST_F(SearchWalk, HiddenAndSystemDirectoriesAreNotEntered) {
  MakeFile("c/H/in-hidden.txt");
  MakeFile("c/S/in-system.txt");
  MakeFile("c/V/visible.txt");
  // The layer keeps the hidden and system bits of a directory in DOSATTRIB.
  FILESTATUS3 fs{};
  ASSERT_EQ(DosQueryPathInfo("C:\\H", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
  fs.attrFile = FILE_DIRECTORY | FILE_HIDDEN;
  ASSERT_EQ(DosSetPathInfo("C:\\H", FIL_STANDARD, &fs, sizeof fs, 0), NO_ERROR);
  fs.attrFile = FILE_DIRECTORY | FILE_SYSTEM;
  ASSERT_EQ(DosSetPathInfo("C:\\S", FIL_STANDARD, &fs, sizeof fs, 0), NO_ERROR);
  SearchSetup setup;
  setup.drives[0] = "C";
  SearchRun run = RunSearchSlots(setup);
  EXPECT_EQ(Lines(run), std::vector<std::string>{"C:\\V\\visible.txt"});
}

TEST_F(SearchWalk, OnlyArchivesMatchesNoFileAndListsZipAtTheRoot) {
  MakeFile("c/plain.txt");
  MakeFile("c/pack.zip");
  SearchSetup setup;
  setup.drives[0] = "C";
  setup.crit.flags = SCF_ZIP | SCF_ONLYZIP;
  SearchRun run = RunSearchSlots(setup);
  EXPECT_TRUE(run.hits.empty());
  EXPECT_STREQ(GetAccessInfo(0), "C:\\*.zip") << "the root listing asks only for archives";
  setup.crit.flags = 0;
  run = RunSearchSlots(setup);
  EXPECT_EQ(run.hits.size(), 2u) << "without the switch both are hits";
}

// Directories are listed through a mask made from the pattern; the mask may
// let through more names, never fewer: the hits are exactly the names the
// pattern matches, whichever way the two matchers differ.
TEST_F(SearchWalk, ListingMaskNeverLosesAHit) {
  const std::vector<std::string> names = {
      "a.c.c",        "axbxb",         "abc",     "ab",    "README", "readme",    "\xc3\x84.txt",
      "\xc3\xa4.txt", "e\xcc\x81.txt", "a b.txt", "x.TXT", "noext",  "a.zip.zip", "ab.txt"};
  for (const std::string& n : names) {
    MakeFile("c/M/" + n, "x");
    MakeFile("c/M/S/" + n, "x");
  }
  const char* patterns[] = {"*.c",     "a*b", "AB?*",         "??.txt",    "readme", "*.*",
                            "a b.txt", "?",   "*.txt;README", "\xc3\x84*", "*.TXT",  "*.zip"};
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    std::vector<std::string> want;
    for (const char* dir : {"C:\\M\\", "C:\\M\\S\\"})
      for (const std::string& n : names)
        if (MatchMultiFilter(pattern, n.c_str())) want.push_back(dir + n);
    SearchSetup setup;
    setup.drives[0] = "C";
    setup.dir = "M";
    setup.pattern = pattern;
    SearchRun run = RunSearchSlots(setup);
    std::vector<std::string> got = Lines(run);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
  // The masks themselves: wider than the pattern, or everything.
  struct MaskCase {
    const char* pattern;
    ULONG enables;
    const char* mask;
  } masks[] = {{"*.txt", 0, "*.txt"},     {"AB?*", 0, "AB**"},
               {"readme", 0, "readme*"},  {"*.txt;*.doc", 0, "*.*"},
               {"\xc3\x84*", 0, "*.*"},   {"", 0, "*.*"},
               {"*.txt", SCF_ZIP, "*.*"}, {"*.txt", SCF_ZIP | SCF_ONLYZIP, "*.zip"}};
  for (const MaskCase& m : masks) {
    CHAR mask[CCHMAXPATHCOMP];
    FirstPassMask(m.pattern, m.enables, mask, sizeof mask);
    EXPECT_STREQ(mask, m.mask) << m.pattern;
  }
  std::string overlong(PATTERN_MAX + 1, 'x');
  CHAR mask[CCHMAXPATHCOMP];
  FirstPassMask(overlong.c_str(), 0, mask, sizeof mask);
  EXPECT_STREQ(mask, "*.*") << "a pattern that counts as a match lists everything";
}

TEST_F(SearchWalk, AttributeSizeAndDateTestsFilterHits) {
  MakeFile("c/ro.txt", "12345");
  MakeFile("c/rw.txt", "1234567890");
  MakeFile("c/old.txt", "1");
  SetModeBits("c/ro.txt", 0444);
  SetLocalMtime("c/ro.txt", 2024, 5, 1, 12, 0, 0);
  SetLocalMtime("c/rw.txt", 2024, 5, 2, 12, 0, 0);
  SetLocalMtime("c/old.txt", 2001, 1, 1, 0, 0, 0);
  SearchSetup setup;
  setup.drives[0] = "C";
  setup.pattern = "*.txt";

  TriReadOnly = TRI_SET;
  EXPECT_EQ(Lines(RunSearchSlots(setup)), std::vector<std::string>{"C:\\ro.txt"});
  TriReadOnly = TRI_ANY;

  setup.crit.flags = SCF_SIZE;
  setup.crit.MinSize = 5;
  setup.crit.MaxSize = 9;
  EXPECT_EQ(Lines(RunSearchSlots(setup)), std::vector<std::string>{"C:\\ro.txt"});

  setup.crit = SearchSetup::DefaultCriteria();
  setup.crit.flags = SCF_DATE;
  setup.crit.BeginDay = 1, setup.crit.BeginMonth = 5, setup.crit.BeginYear = 44;
  setup.crit.EndDay = 2, setup.crit.EndMonth = 5, setup.crit.EndYear = 44;
  setup.crit.BeginHour = 12, setup.crit.BeginMinute = 0, setup.crit.EndHour = 11,
  setup.crit.EndMinute = 59;
  EXPECT_EQ(Lines(RunSearchSlots(setup)), std::vector<std::string>{"C:\\ro.txt"})
      << "12:00 on the end date is after its end time 11:59";
}

TEST_F(SearchWalk, ListedSizeOneIsReplacedOnlyWithLargeFileSupport) {
  const LONGLONG big = (LONGLONG{3} << 30) + 7;
  MakeSparseFile("c/big.bin", big);
  SearchSetup setup;
  setup.drives[0] = "C";

  SearchRun run = RunSearchSlots(setup);  // library not bound: the listed size stays
  ASSERT_EQ(run.hits.size(), 1u);
  LONGLONG size = run.hits[0].rec.cbFile;  // a packed field: read by value
  EXPECT_EQ(size, 1);

  std::string dll;
  ASSERT_EQ(os2layer::Os2PathFromHost(std::string(DELVIX_DIST_DIR) + "/Lfaccess.dll", dll), 0u);
  ULONG step = 0;
  ASSERT_EQ(BindLargeFileLibrary(dll.c_str(), &step), 0u) << "step " << step;
  ASSERT_EQ(lfsupport, 1u);
  run = RunSearchSlots(setup);
  ASSERT_EQ(run.hits.size(), 1u);
  size = run.hits[0].rec.cbFile;
  EXPECT_EQ(size, big);
  EXPECT_EQ(GetFileSizeL("C:\\missing.bin"), FILESIZE_FAILED);
  FreeLargeFileLibrary();
}

TEST_F(SearchWalk, DirectoryTextComesBackAsDesigned) {
  MakeFile("c/OS2/SUB/x.txt");
  SearchCriteria crit = SearchSetup::DefaultCriteria();
  CancelFlag = 0;
  char dir[CCHMAXPATH] = "OS2";
  Enables = SCF_SUBDIRS;
  // A pattern that matches nothing: the walk needs no receiver.
  EXPECT_EQ(getrecursive('C', "nomatch", dir, 0, &crit, 0), 0);
  EXPECT_STREQ(dir, "") << "cut at its last backslash with subdirectories on";
  std::strcpy(dir, "OS2");
  Enables = 0;
  EXPECT_EQ(getrecursive('C', "nomatch", dir, 0, &crit, 0), 0);
  EXPECT_STREQ(dir, "OS2") << "unchanged with subdirectories off";
  CancelFlag = 1;
  EXPECT_EQ(getrecursive('C', "*", dir, 0, &crit, 0), 1);
  CancelFlag = 0;
}

TEST_F(SearchWalk, PathsBeyondThePlatformLimitAreSkippedWhole) {
  // Directories of 50 characters: the fifth level no longer fits 259 bytes.
  std::string rel = "c";
  std::string os2 = "C:";
  for (int level = 0; level < 6; ++level) {
    std::string name(50, static_cast<char>('a' + level));
    rel += "/" + name;
    os2 += "\\" + name;
    MakeFile(rel + "/f.txt");
  }
  SearchSetup setup;
  setup.drives[0] = "C";
  SearchRun run = RunSearchSlots(setup);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.hits.size(), 4u) << ::testing::PrintToString(Lines(run));
  for (const Hit& h : run.hits) {
    EXPECT_LT(h.line.size(), static_cast<size_t>(CCHMAXPATH));
    EXPECT_EQ(h.line.substr(h.line.size() - 6), "\\f.txt");
  }
}

TEST_F(SearchWalk, TwoDrivesInOneSlotStartFromTheGivenDirectory) {
  MakeFile("c/START/c.txt");
  MakeFile("c/START/deep/c2.txt");
  MakeFile("d/START/d.txt");
  MakeFile("d/other.txt");
  SearchSetup setup;
  setup.drives[2] = "CD";
  setup.dir = "START";
  SearchRun run = RunSearchSlots(setup);
  EXPECT_EQ(Lines(run), (std::vector<std::string>{"C:\\START\\c.txt", "C:\\START\\deep\\c2.txt",
                                                  "D:\\START\\d.txt"}));
  std::vector<ULONG> slots = run.doneSlots;
  std::sort(slots.begin(), slots.end());
  EXPECT_EQ(slots, (std::vector<ULONG>{0, 1, 2, 3})) << "empty slots report at once";
}

TEST_F(SearchWalk, TwoSlotsSearchInParallel) {
  for (int i = 0; i < 20; ++i) {
    MakeFile("c/f" + std::to_string(i) + ".txt");
    MakeFile("d/g" + std::to_string(i) + ".txt");
  }
  SearchSetup setup;
  setup.drives[0] = "C";
  setup.drives[3] = "D";
  SearchRun run = RunSearchSlots(setup);
  EXPECT_EQ(run.hits.size(), 40u);
}

// Hits go in batches: across several batches, and with a receiver's queue
// that has room for only a few of them, each arrives once, in walk order.
TEST_F(SearchWalk, HitsOfManyBatchesArriveOnceInWalkOrder) {
  const int perDir = HIT_BATCH_SIZE + 7;
  for (int d = 0; d < 3; ++d)
    for (int f = 0; f < perDir; ++f)
      MakeFile("c/D" + std::to_string(d) + "/f" + std::to_string(f) + ".txt");
  for (ULONG filler : {0u, 250u}) {
    SearchSetup setup;
    setup.drives[0] = "C";
    setup.pattern = "*.txt";
    setup.queueFiller = filler;
    SearchRun run = RunSearchSlots(setup);
    ASSERT_FALSE(run.timedOut) << filler;
    ASSERT_EQ(run.hits.size(), 3u * perDir) << filler;
    EXPECT_EQ(run.resultLinesSeen, 3u * perDir) << filler;
    // One message per batch, none larger than a batch may be.
    EXPECT_EQ(run.hitMessages, run.batchSizes.size()) << filler;
    EXPECT_LT(run.hitMessages, run.resultLinesSeen) << filler;
    EXPECT_LE(*std::max_element(run.batchSizes.begin(), run.batchSizes.end()),
              ULONG{HIT_BATCH_SIZE})
        << filler;
    std::vector<std::string> lines;
    for (const Hit& h : run.hits) lines.push_back(h.line);
    // Depth first: a directory's hits together, the directories in order.
    std::vector<std::string> dirs;
    for (const std::string& l : lines) {
      std::string dir = l.substr(0, l.rfind('\\'));
      if (dirs.empty() || dirs.back() != dir) dirs.push_back(dir);
    }
    EXPECT_EQ(dirs.size(), 3u) << filler;
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end()) << "no hit twice";
  }
}

// A receiver that holds the release of every batch until told: the sender's
// side of the hand-over seen from outside.
struct HeldReceiver {
  bool hold = true;
  ULONG batches = 0, held = 0;
  std::vector<std::string> lines;
};
HeldReceiver receiver;
std::atomic<ULONG> queued{0};
std::atomic<bool> senderDone{false};
constexpr ULONG kSentHits = 3 * HIT_BATCH_SIZE + 5;

MRESULT HeldReceiverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != UM_RESULTBATCH) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  ++receiver.batches;
  if (!CancelFlag) {
    const auto* batch = static_cast<const ResultBatch*>(mp1);
    for (ULONG i = 0; i < batch->count; ++i) receiver.lines.push_back(batch->lines[i]);
  }
  if (receiver.hold)
    ++receiver.held;
  else
    DosPostEventSem(TrigG);
  return 0;
}

// A slot's walk reduced to its hits: kSentHits of them, then the flush.
void HitSender(void* window) {
  HAB hab = WinInitialize(0);
  HWND hwnd = static_cast<HWND>(reinterpret_cast<uintptr_t>(window));
  BeginHitBatch(0);
  for (ULONG i = 0; i < kSentHits; ++i) {
    HitRecord rec{};
    std::snprintf(rec.achName, sizeof rec.achName, "H%lu.TXT", static_cast<unsigned long>(i));
    std::string line = std::string("C:\\") + rec.achName;
    if (QueueHit(hwnd, rec, line.c_str(), nullptr, 0)) break;
    ++queued;
  }
  FlushHits();
  EndHitBatch();
  senderDone = true;
  WinTerminate(hab);
}

// Serves the test's queue until pred holds or ms have passed.
template <typename Pred>
bool ServeQueue(HAB hab, Pred pred, ULONG ms) {
  ULONG start = WinGetCurrentTime(hab);
  ULONG tick = WinStartTimer(hab, 0, 0, 10);
  QMSG q;
  while (!pred() && WinGetCurrentTime(hab) - start < ms && WinGetMsg(hab, &q, 0, 0, 0))
    WinDispatchMsg(hab, &q);
  WinStopTimer(hab, 0, tick);
  return pred();
}

// One message per batch, released once: while the receiver holds a batch
// the sender fills its second buffer and then waits, never sending a
// second batch before the first is released. Released, every hit arrives
// once, in order; stopped instead, the sender is still released, sends
// nothing more and drops the hits it gathered.
TEST_F(SearchWalk, HeldBatchHoldsItsSenderUntilReleasedOrStopped) {
  HAB hab = HarnessQueue();
  CreateSearchSemaphores();
  static bool registered = WinRegisterClass(hab, "HeldReceiver", HeldReceiverProc, 0, 0);
  ASSERT_TRUE(registered);
  for (bool stop : {false, true}) {
    receiver = HeldReceiver{};
    queued = 0;
    senderDone = false;
    CancelFlag = 0;
    ULONG posts = 0;
    DosResetEventSem(TrigG, &posts);
    HWND hwnd =
        WinCreateWindow(HWND_OBJECT, "HeldReceiver", "", 0, 0, 0, 0, 0, 0, 0, 1, nullptr, nullptr);
    ASSERT_NE(_beginthread(HitSender, nullptr, 65536,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(hwnd))),
              -1);
    // Until the sender has stood still for a while with its batch held.
    ULONG seen = 0;
    ServeQueue(
        hab, [&] { return receiver.batches > 0 && std::exchange(seen, queued) == queued; }, 5000);
    ServeQueue(
        hab, [] { return false; }, 50);
    EXPECT_EQ(receiver.batches, 1u) << stop;
    EXPECT_LT(queued.load(), 2 * ULONG{HIT_BATCH_SIZE}) << "two buffers at most: " << stop;
    EXPECT_FALSE(senderDone) << stop;

    receiver.hold = false;
    if (stop) CancelFlag = 1;
    DosPostEventSem(TrigG);  // the held batch's one release
    ASSERT_TRUE(ServeQueue(
        hab, [] { return senderDone.load(); }, 5000))
        << stop;
    ServeQueue(
        hab, [] { return false; }, 20);  // nothing may follow
    std::vector<std::string> expected;
    for (ULONG i = 0; i < (stop ? receiver.lines.size() : kSentHits); ++i)
      expected.push_back("C:\\H" + std::to_string(i) + ".TXT");
    EXPECT_EQ(receiver.lines, expected) << stop;
    if (stop) {
      EXPECT_EQ(receiver.batches, 1u) << "no batch after the stop";
      EXPECT_LE(receiver.lines.size(), ULONG{HIT_BATCH_SIZE});
    } else {
      EXPECT_GE(receiver.batches, kSentHits / HIT_BATCH_SIZE + 1);
    }
    DosResetEventSem(TrigG, &posts);
    EXPECT_EQ(posts, 0u) << "each release was taken by its sender: " << stop;
    WinDestroyWindow(hwnd);
  }
  CancelFlag = 0;
}

// The hits of a walk in the order of a plain depth-first walk that lists
// each directory's files, then its subdirectories (".", "..", dot, hidden
// and system directories left out), on a tree wide and deep enough that
// its listings are read ahead, with the facts a size test needs; a cancel
// ends such a walk at once.
TEST_F(SearchWalk, WideDeepTreeKeepsDepthFirstOrderAndCancels) {
  for (int a = 0; a < 40; ++a) {
    const std::string top = "c/T" + std::to_string(a);
    MakeFile(top + "/f.txt");
    for (int b = 0; b < 3; ++b) {
      const std::string mid = top + "/m" + std::to_string(b) + (b == 1 ? ".txt" : "");
      MakeFile(mid + "/g.txt");
      MakeFile(mid + "/g.doc");
      for (int c = 0; c < 2; ++c) MakeFile(mid + "/l" + std::to_string(c) + "/h.txt", "hhh");
    }
  }
  MakeFile("c/T7/.dot/hidden.txt");
  FILESTATUS3 fs{};
  ASSERT_EQ(DosQueryPathInfo("C:\\T9\\m0", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
  fs.attrFile = FILE_DIRECTORY | FILE_HIDDEN;
  ASSERT_EQ(DosSetPathInfo("C:\\T9\\m0", FIL_STANDARD, &fs, sizeof fs, 0), NO_ERROR);

  std::vector<std::string> expected;
  std::function<void(const std::string&)> walk = [&](const std::string& dir) {
    auto each = [](const std::string& path, ULONG mask,
                   const std::function<void(FILEFINDBUF3&)>& f) {
      HDIR h = HDIR_CREATE;
      FILEFINDBUF3 fb;
      ULONG count = 1;
      APIRET rc = DosFindFirst(path.c_str(), &h, mask, &fb, sizeof fb, &count, FIL_STANDARD);
      for (; rc == NO_ERROR; count = 1, rc = DosFindNext(h, &fb, sizeof fb, &count)) f(fb);
      DosFindClose(h);
    };
    each(dir + "\\*.txt", FILE_HIDDEN | FILE_SYSTEM,
         [&](FILEFINDBUF3& fb) { expected.push_back(dir + "\\" + fb.achName); });
    std::vector<std::string> subdirs;
    each(dir + "\\*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY, [&](FILEFINDBUF3& fb) {
      if (fb.achName[0] != '.') subdirs.push_back(dir + "\\" + fb.achName);
    });
    for (const std::string& sub : subdirs) walk(sub);
  };
  walk("C:");

  SearchSetup setup;
  setup.drives[0] = "C";
  setup.pattern = "*.txt";
  SearchRun run = RunSearchSlots(setup);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(expected.size(), 40u * (1 + 3 + 6) - 3);  // the hidden directory's three left out
  EXPECT_EQ(Lines(run), expected);

  std::vector<std::string> leaves;  // only their files have three bytes
  std::copy_if(expected.begin(), expected.end(), std::back_inserter(leaves),
               [](const std::string& l) { return l.ends_with("\\h.txt"); });
  setup.crit.flags |= SCF_SIZE;
  setup.crit.MinSize = 3;
  setup.crit.MaxSize = 3;
  EXPECT_EQ(Lines(RunSearchSlots(setup)), leaves);
  setup.crit = SearchSetup::DefaultCriteria();

  setup.policy = HitPolicy::CancelOnFirst;
  run = RunSearchSlots(setup);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.hits.size(), 1u);
  EXPECT_EQ(run.hitMessages, 1u) << "no batch after the stop";
  EXPECT_EQ(run.doneSlots.size(), 4u);
}

// Long names fill the walker's listing buffer up to its end: each record
// is read no further than its own name.
TEST_F(SearchWalk, LongNamesFillTheListingBuffer) {
  std::vector<std::string> expected;
  for (int i = 0; i < 150; ++i) {
    std::string name = std::string(200, 'n') + std::to_string(1000 + i) + ".txt";
    MakeFile("c/L/" + name);
    expected.push_back("C:\\L\\" + name);
  }
  SearchSetup setup;
  setup.drives[0] = "C";
  setup.pattern = "*.txt";
  std::vector<std::string> lines = Lines(RunSearchSlots(setup));
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, expected);
}

TEST_F(SearchWalk, CancelWhileWaitingInTheHandshakeEndsTheSlot) {
  for (int i = 0; i < 3 * HIT_BATCH_SIZE; ++i) MakeFile("c/f" + std::to_string(i) + ".txt");
  SearchSetup setup;
  setup.drives[0] = "C";
  setup.policy = HitPolicy::CancelOnFirst;
  SearchRun run = RunSearchSlots(setup);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.hits.size(), 1u) << "the rest of the batch is dropped";
  EXPECT_EQ(run.hitMessages, 1u)
      << "the sender is released, meets CancelFlag and sends no batch after the one out";
  EXPECT_EQ(run.doneSlots.size(), 4u);
}

TEST_F(SearchWalk, ForcedEndAbandonsTheThreadAndFreesTheHandshake) {
  for (int i = 0; i < 5; ++i) MakeFile("c/f" + std::to_string(i) + ".txt");
  SearchSetup setup;
  setup.drives[0] = "C";
  setup.policy = HitPolicy::HoldFirst;
  SearchRun held = RunSearchSlots(setup);
  EXPECT_EQ(held.hits.size(), 1u);
  EXPECT_EQ(held.doneSlots.size(), 3u) << "the abandoned slot never posts again";

  // The mutex that the abandoned thread held goes to the next requester.
  setup.policy = HitPolicy::Store;
  SearchRun next = RunSearchSlots(setup);
  ASSERT_FALSE(next.timedOut);
  EXPECT_EQ(next.hits.size(), 5u);
}

}  // namespace
