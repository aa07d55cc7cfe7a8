// The copy engine on a temporary system: targets new, writable and
// read-only, the time stamp, extended attributes byte for byte through
// EAUTIL and a temporary directory with a blank, a large sparse file, and a
// cancel and a write failure while replacing, which leave the old target as
// it was and nothing else behind.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "actions/copy_engine.h"
#include "mainwin/delvix_fixture.h"
#include "search/messages.h"
#include "search/search_state.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;

// CopyFileNew packs two values into one ULONG, the error code in the high 16 bits and the step
// that was reached in the low 16. A result of 0x00050002 splits into error 5 at step 2.
APIRET rcOf(ULONG result) { return result >> 16; }
ULONG stepOf(ULONG result) { return result & 0xFFFF; }

// Drives C and D are separate directories of the temporary root, so the tests can count what a
// copy leaves in D:\OUT. The engine is steered by globals, so whatever a test changes in them has
// to be put back in TearDown.
class CopyTest : public DelvixFixture {
 protected:
  void SetUp() override {
    DelvixFixture::SetUp();
    UseSystem("C={root}/c,boot;D={root}/d;F={dist}");
    MakeDir("c/TMP DIR");
    MakeDir("d/OUT");
    LoadEnglish();
    std::strcpy(NameTempDir, "C:\\TMP DIR");
    // The time stamp is off by default here; a test that needs it switches it on itself.
    keepdateflg = 0;
  }
  void TearDown() override {
    // googletest runs TearDown even after a failed ASSERT, so a replaced write function never
    // reaches the next test.
    CopyWrite = DosWrite;
    keepdateflg = 1;
    DelvixFixture::TearDown();
  }
  // Counts files of any name, so a backup or partial file left beside the target shows up as one
  // entry too many.
  size_t EntriesIn(const std::string& rel) const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(Host(rel)), fs::directory_iterator()));
  }
  // Reads the attributes first and only adds the read-only bit, so the rest is written back as it
  // was. A failing ASSERT leaves just this helper, not the test that called it.
  void SetReadOnly(PCSZ path) {
    FILESTATUS3 info{};
    ASSERT_EQ(DosQueryPathInfo(path, FIL_STANDARD, &info, sizeof info), NO_ERROR);
    info.attrFile |= FILE_READONLY;
    ASSERT_EQ(DosSetPathInfo(path, FIL_STANDARD, &info, sizeof info, 0), NO_ERROR);
  }
  // The struct starts zeroed because EXPECT does not stop: after a failed query the caller goes on
  // with zeros instead of stray bytes.
  FILESTATUS3 Info(PCSZ path) {
    FILESTATUS3 info{};
    EXPECT_EQ(DosQueryPathInfo(path, FIL_STANDARD, &info, sizeof info), NO_ERROR) << path;
    return info;
  }
};

TEST_F(CopyTest, ANewTargetGetsDataAndWithKeepDateTheTimeStamp) {
  MakeFile("c/a.txt", "hello");
  // A date far in the past, so that a target merely stamped with the time of copying cannot match.
  SetLocalMtime("c/a.txt", 2003, 4, 5, 6, 7, 8);
  keepdateflg = 1;
  ULONG r = CopyFileNew("C:\\a.txt", "D:\\OUT\\a.txt", kReplaceNone, 0, 0, 0, nullptr);
  EXPECT_EQ(rcOf(r), NO_ERROR) << stepOf(r);
  EXPECT_EQ(ReadFile("d/OUT/a.txt"), "hello");
  FILESTATUS3 source = Info("C:\\a.txt"), target = Info("D:\\OUT\\a.txt");
  // FDATE and FTIME are bit-field structs without an equality operator, hence the comparison of
  // their raw bytes.
  EXPECT_EQ(std::memcmp(&source.fdateLastWrite, &target.fdateLastWrite, sizeof(FDATE)), 0);
  EXPECT_EQ(std::memcmp(&source.ftimeLastWrite, &target.ftimeLastWrite, sizeof(FTIME)), 0);
  EXPECT_EQ(EntriesIn("d/OUT"), 1u);
  // An empty file copies too (its size counts as 1 for the bar).
  MakeFile("c/empty.txt", "");
  EXPECT_EQ(rcOf(CopyFileNew("C:\\empty.txt", "D:\\OUT\\empty.txt", 0, 0, 0, 0, nullptr)), 0u);
  EXPECT_TRUE(Exists("d/OUT/empty.txt"));
}

TEST_F(CopyTest, ExistingTargetsAreAskedAboutThenReplaced) {
  MakeFile("c/a.txt", "new data");
  MakeFile("d/OUT/w.txt", "old");
  MakeFile("d/OUT/r.txt", "old read-only");
  SetReadOnly("D:\\OUT\\r.txt");
  struct Case {
    PCSZ target;
    ULONG replace;
    APIRET rc;
    const char* content;
  } cases[] = {
      {"D:\\OUT\\w.txt", kReplaceNone, ERROR_ACCESS_DENIED, "old"},
      {"D:\\OUT\\r.txt", kReplaceWritable, ERROR_ACCESS_DENIED, "old read-only"},
      {"D:\\OUT\\w.txt", kReplaceWritable, NO_ERROR, "new data"},
      {"D:\\OUT\\r.txt", kReplaceAny, NO_ERROR, "new data"},
  };
  keepdateflg = 1;
  // The order of the rows matters because they share two files: both refusals come first and must
  // find the old content still there, then the last two rows overwrite it.
  for (const Case& c : cases) {
    ULONG r = CopyFileNew("C:\\a.txt", c.target, c.replace, 0, 0, 0, nullptr);
    EXPECT_EQ(rcOf(r), c.rc) << c.target << " replace " << c.replace;
    if (c.rc) {
      // A refusal has to come while the target is being opened, before any data is written.
      EXPECT_EQ(stepOf(r), kStepOpenTarget);
    }
    EXPECT_EQ(ReadFile(std::string("d/OUT/") + GetFilename(c.target)), c.content) << c.target;
  }
  // Four copies onto two names still leave two files.
  EXPECT_EQ(EntriesIn("d/OUT"), 2u);
}

TEST_F(CopyTest, ExtendedAttributesArriveByteForByte) {
  // The length is given because the second byte is zero and would end a C string after one byte.
  // It adds up as 3 bytes, 8 for the word with its blanks, and 1 at the end, 12 in all.
  const std::string value("\x01\x00\xFE binary \xFF", 12);
  MakeFile("c/ea.txt", "with attributes");
  SetXattr("c/ea.txt", "COMMENT", value);
  SetXattr("c/ea.txt", ".LONGNAME", "name");
  ULONG r = CopyFileNew("C:\\ea.txt", "D:\\OUT\\ea.txt", 0, 0, 0, 0, nullptr);
  ASSERT_EQ(rcOf(r), NO_ERROR) << stepOf(r);
  EXPECT_EQ(GetXattr("d/OUT/ea.txt", "COMMENT"), value);
  EXPECT_EQ(GetXattr("d/OUT/ea.txt", ".LONGNAME"), "name");
  EXPECT_EQ(GetXattr("c/ea.txt", "COMMENT"), value);  // the source keeps its own
}

TEST_F(CopyTest, ALargeSparseFileKeepsItsExactSize) {
  // 4294967296 + 4099 = 4294971395 bytes. A size cut to 32 bits would give a file of only 4099.
  const int64_t size = (int64_t{1} << 32) + 4099;  // beyond 32 bits, not a block multiple
  MakeSparseFile("c/big.bin", size);
  ULONG r = CopyFileNew("C:\\big.bin", "D:\\OUT\\big.bin", 0, 0, 0, 0, nullptr);
  ASSERT_EQ(rcOf(r), NO_ERROR) << stepOf(r);
  EXPECT_EQ(fs::file_size(Host("d/OUT/big.bin")), static_cast<uintmax_t>(size));
}

volatile LONG cancelNow = 0;
int writesBeforeFailure = 0;

// Lets writesBeforeFailure calls through and refuses the following ones. With 2, the test sees 2
// and then 1 and writes; the third call sees 0 and reports a full disk.
APIRET FailingWrite(HFILE hf, PCVOID buffer, ULONG cb, PULONG written) {
  if (writesBeforeFailure-- <= 0) return ERROR_DISK_FULL;
  return DosWrite(hf, buffer, cb, written);
}

TEST_F(CopyTest, CancelAndWriteFailureLeaveTheOldTargetAndNothingElse) {
  MakeFile("c/a.bin", std::string(300000, 'n'));  // several blocks
  MakeFile("d/OUT/a.bin", "old bytes");
  // Set before the call, so the copy meets the cancel request from the outset.
  cancelNow = 1;
  ULONG r = CopyFileNew("C:\\a.bin", "D:\\OUT\\a.bin", kReplaceWritable, 0, 0, 0, &cancelNow);
  EXPECT_EQ(rcOf(r), kCopyCancelled);
  EXPECT_EQ(ReadFile("d/OUT/a.bin"), "old bytes");
  EXPECT_EQ(EntriesIn("d/OUT"), 1u);

  cancelNow = 0;
  // Two blocks reach the disk before the error, so there is a partly written file to clean up.
  // This relies on the 300000 bytes needing at least three writes.
  writesBeforeFailure = 2;
  CopyWrite = FailingWrite;
  r = CopyFileNew("C:\\a.bin", "D:\\OUT\\a.bin", kReplaceWritable, 0, 0, 0, &cancelNow);
  EXPECT_EQ(rcOf(r), ERROR_DISK_FULL);
  EXPECT_EQ(stepOf(r), kStepWriteTarget);
  EXPECT_EQ(ReadFile("d/OUT/a.bin"), "old bytes");
  EXPECT_EQ(EntriesIn("d/OUT"), 1u);

  // FailingWrite is still installed, but the missing source ends the copy before anything is
  // written.
  r = CopyFileNew("C:\\missing.bin", "D:\\OUT\\a.bin", kReplaceWritable, 0, 0, 0, nullptr);
  EXPECT_EQ(stepOf(r), kStepOpenSource);
  EXPECT_NE(rcOf(r), NO_ERROR);
}

// The thread's answers to the dialog, received by an object window.
std::vector<ULONG> received;
// Turns each answer into numbers that the test can compare as a list. A warning adds two entries,
// the message and the step from the low word of mp1; a command is stored as 1000 plus its id.
MRESULT EXPENTRY Receiver(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case UM_COPYDONE:
    case UM_COPYEXISTS:
    case UM_COPYREADONLY:
    case UM_COPYRETRY:
      received.push_back(msg);
      return 0;
    case UM_WARNINGTEXT:
      received.push_back(msg);
      received.push_back(LONGFROMMP(mp1) & 0xFFFF);
      // The warning is acknowledged through this semaphore, and the last case expects UM_COPYDONE
      // after it.
      DosPostEventSem(TrigErr);
      return 0;
    case WM_COMMAND:
      received.push_back(1000 + SHORT1FROMMP(mp1));
      return 0;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

TEST_F(CopyTest, TheThreadAnswersTheDialogByMessage) {
  ASSERT_EQ(CreateSearchSemaphores(), NO_ERROR);
  WinRegisterClass(hab_, "CopyReceiver", Receiver, 0, 0);
  HWND receiver = WinCreateWindow(HWND_OBJECT, "CopyReceiver", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1,
                                  nullptr, nullptr);
  ASSERT_TRUE(receiver);
  MakeFile("c/a.txt", "a");
  MakeFile("d/OUT/w.txt", "old");
  MakeFile("d/OUT/r.txt", "old");
  SetReadOnly("D:\\OUT\\r.txt");
  struct Case {
    PCSZ source;
    PCSZ target;
    std::vector<ULONG> expected;
  } cases[] = {
      {"C:\\a.txt", "D:\\OUT\\n.txt", {UM_COPYDONE, 1000 + kCmdDoAll}},
      {"C:\\a.txt", "D:\\OUT\\w.txt", {UM_COPYEXISTS}},
      {"C:\\a.txt", "D:\\OUT\\r.txt", {UM_COPYREADONLY}},
      {"C:\\none.txt", "D:\\OUT\\x.txt", {UM_WARNINGTEXT, kStepOpenSource, UM_COPYDONE}},
  };
  // With kReplaceNone no existing target changes, so the rows do not depend on each other.
  for (const Case& c : cases) {
    received.clear();
    volatile LONG cancel = 0;
    TID tid = 0;
    ASSERT_EQ(CopyFile(c.source, c.target, kReplaceNone, 0, 1, 0, receiver, &tid, &cancel), 1u);
    // The messages are dispatched on this thread, so it has to pump until the expected number of
    // entries has arrived.
    EXPECT_TRUE(Pump([&] { return received.size() >= c.expected.size(); }));
    // The thread was handed the addresses of tid and cancel, which are locals of this loop pass,
    // so it must have ended before they go out of scope.
    DosWaitThread(&tid, DCWW_WAIT);
    EXPECT_EQ(received, c.expected) << c.target;
  }
  WinDestroyWindow(receiver);
}

}  // namespace
