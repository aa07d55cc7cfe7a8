// Opening files: actions, access and share modes, attributes and EAs on
// create, reading, writing, file pointer and size.
#include <os2.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "os2/fixture.h"

namespace {

// Each set pairs one choice for a file that exists with one for a file that does not. The two FAIL
// flags are zero in the OS/2 headers and are written out only to make the pair complete.
constexpr ULONG kOpenExisting = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
constexpr ULONG kCreateOrOpen = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;
constexpr ULONG kCreateOrReplace = OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;
constexpr ULONG kCreateOnly = OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;

// The tests open guest paths, act through the handle and check the host file afterwards. Most go
// through the two wrappers; some call DosOpen or DosOpenL directly.
class Files : public LayerFixture {
 protected:
  // Takes flags and mode first and lets the rest default, while DosOpen wants size and attributes
  // before them. All of these are ULONG, so the compiler would not notice swapped arguments.
  APIRET Open(const char* path, ULONG flags, ULONG mode, HFILE& h, ULONG& action,
              ULONG attr = FILE_NORMAL, PEAOP2 eaop = nullptr, ULONG size = 0) {
    return DosOpen(path, &h, &action, size, attr, flags, mode, eaop);
  }
  // Never creates a file, and drops the action because a successful open here can only mean
  // FILE_EXISTED.
  APIRET OpenMode(const char* path, ULONG mode, HFILE& h) {
    ULONG action;
    return Open(path, kOpenExisting, mode, h, action);
  }
};

TEST_F(Files, OpenActionsAndTheirAnswers) {
  struct Case {
    const char* path;
    ULONG flags;
    APIRET rc;
    ULONG action;
    const char* after;  // content of C:\OLD.TXT afterwards (nullptr: not checked)
  };
  // In rows that fail, the 0 for action is not compared. Replacing gives FILE_TRUNCATED and an
  // empty file, because Open passes size 0.
  const Case cases[] = {
      {"C:\\old.txt", kOpenExisting, NO_ERROR, FILE_EXISTED, "old"},
      {"C:\\OLD.TXT", kCreateOrOpen, NO_ERROR, FILE_EXISTED, "old"},
      {"C:\\old.txt", kCreateOnly, ERROR_OPEN_FAILED, 0, "old"},
      {"C:\\old.txt", kCreateOrReplace, NO_ERROR, FILE_TRUNCATED, ""},
      {"C:\\new.txt", kCreateOnly, NO_ERROR, FILE_CREATED, nullptr},
      {"C:\\new.txt", kOpenExisting, ERROR_FILE_NOT_FOUND, 0, nullptr},
      {"C:\\nodir\\new.txt", kCreateOrOpen, ERROR_PATH_NOT_FOUND, 0, nullptr},
      {"C:\\nodir\\new.txt", kOpenExisting, ERROR_PATH_NOT_FOUND, 0, nullptr},
      {"C:\\dir", kOpenExisting, ERROR_ACCESS_DENIED, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " flags " + std::to_string(c.flags));
    // Each round starts from the same state: old.txt is written again because the replace row
    // empties it, and new.txt is removed because the create row makes it.
    MakeFile("c/old.txt", "old");
    MakeDir("c/dir");
    if (Exists("c/new.txt")) std::remove(Host("c/new.txt").c_str());
    HFILE h = 0;
    ULONG action = 0;
    APIRET rc = Open(c.path, c.flags, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, h, action);
    EXPECT_EQ(rc, c.rc);
    if (rc == NO_ERROR) {
      EXPECT_EQ(action, c.action);
      // 0 is never a valid handle, which the read loop below uses to tell success from failure.
      EXPECT_NE(h, 0u);
      EXPECT_EQ(DosClose(h), NO_ERROR);
    }
    if (c.after) {
      EXPECT_EQ(ReadFile("c/old.txt"), c.after);
    }
    if (c.action == FILE_CREATED) {
      EXPECT_TRUE(Exists("c/new.txt"));
    }
  }
  // '*' and '?' are taken as they stand: a host name may hold them.
  HFILE h = 0;
  ULONG action = 0;
  ASSERT_EQ(
      Open("C:\\new*?.txt", kCreateOrOpen, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, h, action),
      NO_ERROR);
  EXPECT_EQ(action, static_cast<ULONG>(FILE_CREATED));
  EXPECT_EQ(DosClose(h), NO_ERROR);
  EXPECT_TRUE(Exists("c/new*?.txt"));
  // The last round removed new.txt, so finding it here would mean that the wildcards had been
  // dropped from the name.
  EXPECT_FALSE(Exists("c/new.txt"));
  // A read of an existing file gives the same answers without a look first.
  const struct {
    const char* path;
    APIRET rc;
  } reads[] = {{"C:\\OLD.TXT", NO_ERROR},
               {"C:\\new.txt", ERROR_FILE_NOT_FOUND},
               {"C:\\nodir\\new.txt", ERROR_PATH_NOT_FOUND},
               {"C:\\old.txt\\x", ERROR_PATH_NOT_FOUND},
               {"C:\\dir", ERROR_ACCESS_DENIED}};
  // One row uses old.txt as if it were a directory, and that counts as a missing path, not a
  // missing file.
  for (const auto& r : reads) {
    h = 0;
    action = 0;
    EXPECT_EQ(Open(r.path, kOpenExisting, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, h, action),
              r.rc)
        << r.path;
    // h was set to 0 before the call and stays 0 when the open is refused, so there is nothing to
    // read or close.
    if (h == 0) continue;
    EXPECT_EQ(action, static_cast<ULONG>(FILE_EXISTED));
    char buf[8];
    ULONG got = 0;
    EXPECT_EQ(DosRead(h, buf, sizeof buf, &got), NO_ERROR);
    // The read adds no NUL, so the text is cut at the count it returned.
    EXPECT_EQ(std::string(buf, got), "old");
    EXPECT_EQ(DosClose(h), NO_ERROR);
  }
}

TEST_F(Files, HandlesAreSmallNonZeroAndCloseOnce) {
  MakeFile("c/a.txt", "a");
  std::vector<HFILE> handles;
  // All five handles stay open together; if each were closed at once, its number could rightly
  // come back and the comparison would prove nothing.
  for (int i = 0; i < 5; ++i) {
    HFILE h = 0;
    ASSERT_EQ(OpenMode("C:\\a.txt", OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, h), NO_ERROR);
    EXPECT_NE(h, 0u);
    EXPECT_LT(h, 1000u);
    for (HFILE other : handles) EXPECT_NE(h, other);
    handles.push_back(h);
  }
  for (HFILE h : handles) EXPECT_EQ(DosClose(h), NO_ERROR);
  // No open comes between the two closes, so the number cannot belong to another file by now.
  EXPECT_EQ(DosClose(handles[0]), ERROR_INVALID_HANDLE);
  ULONG got;
  char buf[4];
  EXPECT_EQ(DosRead(handles[0], buf, 1, &got), ERROR_INVALID_HANDLE);
}

// Threads that open, read and close at once never share a handle: each
// read through a handle gives its own file, and each close closes its own.
TEST_F(Files, ConcurrentOpensKeepTheirOwnHandles) {
  constexpr int kThreads = 8, kRounds = 300;
  // Each file holds its own number, so a read through another thread's handle shows up as wrong
  // text.
  for (int t = 0; t < kThreads; ++t)
    MakeFile("c/t" + std::to_string(t) + ".txt", "file " + std::to_string(t));
  // The threads only count failures; the check is made once, after all of them have been joined.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      const std::string path = "C:\\t" + std::to_string(t) + ".txt";
      const std::string want = "file " + std::to_string(t);
      for (int i = 0; i < kRounds; ++i) {
        HFILE h = 0;
        ULONG action = 0, got = 0;
        char buf[16];
        // The steps run in order and stop at the first failure, so a round adds at most one to the
        // count and a failed open is not followed by a read. Deny-write does not get in the way,
        // since all opens only read.
        if (DosOpen(path.c_str(), &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, nullptr) != NO_ERROR ||
            DosRead(h, buf, sizeof buf, &got) != NO_ERROR || std::string(buf, got) != want ||
            DosClose(h) != NO_ERROR)
          ++wrong;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(Files, ShareModesAmongOpensOfTheProcess) {
  struct Case {
    ULONG first, second;
    APIRET rc;
  };
  const ULONG R = OPEN_ACCESS_READONLY, W = OPEN_ACCESS_WRITEONLY, RW = OPEN_ACCESS_READWRITE;
  // Sharing is checked in both directions: what the second open denies against the access of the
  // first, and what the first denies against the access of the second. In the first row the second
  // denies writing while a writer is open; in the second row it is the reverse. Deny-read followed
  // by a write-only open passes, because neither denies what the other does.
  const Case cases[] = {
      {RW | OPEN_SHARE_DENYNONE, R | OPEN_SHARE_DENYWRITE, ERROR_SHARING_VIOLATION},
      {R | OPEN_SHARE_DENYWRITE, W | OPEN_SHARE_DENYNONE, ERROR_SHARING_VIOLATION},
      {R | OPEN_SHARE_DENYWRITE, R | OPEN_SHARE_DENYWRITE, NO_ERROR},
      {R | OPEN_SHARE_DENYWRITE, R | OPEN_SHARE_DENYNONE, NO_ERROR},
      {R | OPEN_SHARE_DENYREAD, R | OPEN_SHARE_DENYNONE, ERROR_SHARING_VIOLATION},
      {R | OPEN_SHARE_DENYREAD, W | OPEN_SHARE_DENYNONE, NO_ERROR},
      {W | OPEN_SHARE_DENYREADWRITE, R | OPEN_SHARE_DENYNONE, ERROR_SHARING_VIOLATION},
      {RW | OPEN_SHARE_DENYNONE, RW | OPEN_SHARE_DENYNONE, NO_ERROR},
  };
  MakeFile("c/s.txt", "data");
  for (const Case& c : cases) {
    SCOPED_TRACE("first " + std::to_string(c.first) + " second " + std::to_string(c.second));
    HFILE a, b;
    ASSERT_EQ(OpenMode("C:\\s.txt", c.first, a), NO_ERROR);
    APIRET rc = OpenMode("C:\\s.txt", c.second, b);
    EXPECT_EQ(rc, c.rc);
    // b holds a handle only if the second open succeeded. Closing both keeps one row from
    // disturbing the next.
    if (rc == NO_ERROR) DosClose(b);
    DosClose(a);
  }
  // Once the conflicting open is closed the file opens again.
  HFILE a, b;
  ASSERT_EQ(OpenMode("C:\\s.txt", RW | OPEN_SHARE_DENYNONE, a), NO_ERROR);
  ASSERT_EQ(DosClose(a), NO_ERROR);
  ASSERT_EQ(OpenMode("C:\\s.txt", R | OPEN_SHARE_DENYWRITE, b), NO_ERROR);
  DosClose(b);
}

TEST_F(Files, DenyWriteAgainstAWriterInAnotherProcessGives32) {
  MakeFile("c/shared.txt", "data");
  // Two pipes set the order: ready tells the parent that the child has the file open, done tells
  // the child that it may end.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  // The writer must be a separate process: the conflict then has to be found through something
  // both processes can see, not through a list kept in one of them.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HFILE h;
    ULONG action;
    char ok = DosOpen("C:\\shared.txt", &h, &action, 0, 0, kOpenExisting,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr) == NO_ERROR
                  ? 'y'
                  : 'n';
    (void)!write(ready[1], &ok, 1);
    (void)!read(done[0], &ok, 1);
    // Ends the child at once, without running the rest of the test or the fixture's teardown,
    // which belong to the parent. The file is not closed first, so the end of the process has to
    // release it.
    _exit(0);
  }
  char ok = 0;
  // Waits until the child has tried its open; an 'n' stops the test, as there would be no writer
  // to conflict with.
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  HFILE h;
  EXPECT_EQ(OpenMode("C:\\shared.txt", OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, h),
            ERROR_SHARING_VIOLATION);
  // The writer denies nothing, so a reader that denies nothing either may join it.
  EXPECT_EQ(OpenMode("C:\\shared.txt", OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, h), NO_ERROR);
  DosClose(h);
  (void)!write(done[1], "x", 1);
  int status;
  // Without this wait the child could still hold the file when the next open is tried.
  waitpid(child, &status, 0);
  // The writer is gone: deny-write opens again.
  EXPECT_EQ(OpenMode("C:\\shared.txt", OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, h), NO_ERROR);
  DosClose(h);
}

TEST_F(Files, ReadOnlyFileRefusesWriteAccessAndReplace) {
  MakeFile("c/ro.txt", "keep");
  SetModeBits("c/ro.txt", 0444);
  HFILE h;
  ULONG action;
  EXPECT_EQ(OpenMode("C:\\ro.txt", OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, h),
            ERROR_ACCESS_DENIED);
  // Replacing is refused even with read-only access, because it would discard the content of a
  // read-only file.
  EXPECT_EQ(
      Open("C:\\ro.txt", kCreateOrReplace, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, h, action),
      ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadFile("c/ro.txt"), "keep");
  ASSERT_EQ(OpenMode("C:\\ro.txt", OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, h), NO_ERROR);
  ULONG got;
  // This write is refused because the handle was opened for reading only.
  EXPECT_EQ(DosWrite(h, "x", 1, &got), ERROR_ACCESS_DENIED);
  DosClose(h);
}

TEST_F(Files, CreateSetsAttributesEasSizeAndArchive) {
  std::vector<char> list =
      MakeFea2List({{".TYPE", std::string("\xFD\xFF\x04\x00text", 8)}, {"NOTE", "hello"}});
  EAOP2 eaop{};
  eaop.fpFEA2List = reinterpret_cast<PFEA2LIST>(list.data());
  HFILE h;
  ULONG action;
  // Asks for everything at once: three attributes, two EAs and a size of 1000 bytes.
  ASSERT_EQ(Open("C:\\made.dat", kCreateOnly, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE, h,
                 action, FILE_HIDDEN | FILE_READONLY | FILE_SYSTEM, &eaop, 1000),
            NO_ERROR);
  EXPECT_EQ(action, FILE_CREATED);
  ULONG got;
  // The new file is read-only, yet this handle was opened for writing.
  EXPECT_EQ(DosWrite(h, "abc", 3, &got), NO_ERROR);
  EXPECT_EQ(got, 3u);
  DosClose(h);
  // Only 3 bytes were written, so the length comes from the size given to the open; the write must
  // not shorten it.
  EXPECT_EQ(ReadFile("c/made.dat").size(), 1000u);
  EXPECT_EQ(ModeBits("c/made.dat") & 0222, 0u);
  auto attrib = GetXattr("c/made.dat", "DOSATTRIB");
  ASSERT_TRUE(attrib);
  // Hidden 0x02 + system 0x04 + archived 0x20 = 0x26. The archive bit was not asked for, and
  // read-only is left out because the mode bits carry it.
  EXPECT_STREQ(attrib->c_str(), "0x26");
  EXPECT_EQ(GetXattr("c/made.dat", ".TYPE"), std::string("\xFD\xFF\x04\x00text", 8));
  EXPECT_EQ(GetXattr("c/made.dat", "NOTE"), "hello");
}

TEST_F(Files, WritingSetsTheArchiveBit) {
  MakeFile("c/w.txt", "");
  HFILE h;
  ASSERT_EQ(OpenMode("C:\\w.txt", OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, h), NO_ERROR);
  DosClose(h);
  EXPECT_FALSE(GetXattr("c/w.txt", "DOSATTRIB")) << "opening alone changes nothing";
  ASSERT_EQ(OpenMode("C:\\w.txt", OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, h), NO_ERROR);
  ULONG got;
  ASSERT_EQ(DosWrite(h, "abc", 3, &got), NO_ERROR);
  DosClose(h);
  // The bit is looked up after the close, so the test leaves open whether the write or the close
  // stores it.
  auto attrib = GetXattr("c/w.txt", "DOSATTRIB");
  ASSERT_TRUE(attrib);
  EXPECT_STREQ(attrib->c_str(), "0x20");
}

TEST_F(Files, ReadWriteSeekAndSize) {
  HFILE h;
  ULONG action, got;
  ASSERT_EQ(
      Open("C:\\rw.bin", kCreateOnly, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE, h, action),
      NO_ERROR);
  ASSERT_EQ(DosWrite(h, "0123456789", 10, &got), NO_ERROR);
  ULONG pos;
  // Four bytes back from the end of ten is position 6, so the read below gets the last four.
  EXPECT_EQ(DosSetFilePtr(h, -4, FILE_END, &pos), NO_ERROR);
  EXPECT_EQ(pos, 6u);
  char buf[16] = {};
  EXPECT_EQ(DosRead(h, buf, sizeof buf, &got), NO_ERROR);
  EXPECT_EQ(std::string(buf, got), "6789");
  EXPECT_EQ(DosRead(h, buf, sizeof buf, &got), NO_ERROR);
  EXPECT_EQ(got, 0u) << "end of file reads nothing";
  // The reads left the pointer at 10, so moving it back by 20 would lead to -10.
  EXPECT_EQ(DosSetFilePtr(h, -20, FILE_CURRENT, &pos), ERROR_NEGATIVE_SEEK);
  // 7 is none of the three starting points FILE_BEGIN, FILE_CURRENT and FILE_END.
  EXPECT_EQ(DosSetFilePtr(h, 0, 7, &pos), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(DosSetFileSize(h, 3), NO_ERROR);
  // Seeking to the end without offset reads back the new size after the cut to 3 bytes.
  EXPECT_EQ(DosSetFilePtr(h, 0, FILE_END, &pos), NO_ERROR);
  EXPECT_EQ(pos, 3u);
  LONGLONG big;
  const LONGLONG fiveGiB = LONGLONG{5} << 30;
  EXPECT_EQ(DosSetFileSizeL(h, fiveGiB), NO_ERROR);
  EXPECT_EQ(DosSetFilePtrL(h, 0, FILE_END, &big), NO_ERROR);
  EXPECT_EQ(big, fiveGiB);
  // The position would be 5 GiB, which the ULONG result cannot hold, so the call fails instead of
  // returning a cut-off number.
  EXPECT_EQ(DosSetFilePtr(h, 0, FILE_END, &pos), ERROR_INVALID_PARAMETER)
      << "the 32-bit call cannot reach beyond 2 GiB";
  EXPECT_EQ(DosResetBuffer(h), NO_ERROR);
  EXPECT_EQ(DosClose(h), NO_ERROR);
}

TEST_F(Files, OpenSizeIsTheSizeTheOpenFound) {
  MakeFile("c/sized.txt", "0123456789");
  HFILE h, other;
  // Deny-none is needed here: a deny-write reader would keep the writer below from opening the
  // file.
  ASSERT_EQ(OpenMode("C:\\sized.txt", OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, h), NO_ERROR);
  // -1 is no possible size, so a 10 afterwards must have been stored by the call.
  LONGLONG size = -1;
  EXPECT_EQ(DosQueryOpenSize(h, &size), NO_ERROR);
  EXPECT_EQ(size, 10);
  // A writer that grows the file later does not change what this open saw.
  ASSERT_EQ(OpenMode("C:\\sized.txt", OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, other),
            NO_ERROR);
  EXPECT_EQ(DosSetFileSize(other, 100), NO_ERROR);
  EXPECT_EQ(DosQueryOpenSize(h, &size), NO_ERROR);
  EXPECT_EQ(size, 10);
  // The writer also keeps the 10 bytes it found at its own open, although it has since grown the
  // file itself.
  EXPECT_EQ(DosQueryOpenSize(other, &size), NO_ERROR);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(DosQueryOpenSize(h, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosClose(other), NO_ERROR);
  EXPECT_EQ(DosClose(h), NO_ERROR);
  EXPECT_EQ(DosQueryOpenSize(h, &size), ERROR_INVALID_HANDLE);
  // A device has no size to tell.
  UseDrives("C={root}/c,boot;E={root}/d,type=cdrom");
  ASSERT_EQ(OpenMode("CD-ROM2$", OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, h), NO_ERROR);
  EXPECT_EQ(DosQueryOpenSize(h, &size), NO_ERROR);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(DosClose(h), NO_ERROR);
}

TEST_F(Files, LargeOpenCreatesAndReadsBeyond2GiB) {
  const LONGLONG size = (LONGLONG{3} << 30) + 7;
  HFILE h;
  ULONG action;
  // The size is given at creation, and only three bytes at the very end are written later, so the
  // position found there proves that the file got its full length from the open.
  ASSERT_EQ(DosOpenL("C:\\huge.bin", &h, &action, size, FILE_NORMAL, kCreateOrReplace,
                     OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE, nullptr),
            NO_ERROR);
  LONGLONG pos;
  ASSERT_EQ(DosSetFilePtrL(h, -3, FILE_END, &pos), NO_ERROR);
  EXPECT_EQ(pos, size - 3);
  ULONG got;
  ASSERT_EQ(DosWrite(h, "end", 3, &got), NO_ERROR);
  DosClose(h);
  ASSERT_EQ(DosOpenL("C:\\huge.bin", &h, &action, 0, FILE_NORMAL, kOpenExisting,
                     OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, nullptr),
            NO_ERROR);
  // Goes to the same place from the start of the file, an offset above 3 GiB that needs the 64-bit
  // call.
  ASSERT_EQ(DosSetFilePtrL(h, size - 3, FILE_BEGIN, &pos), NO_ERROR);
  char buf[8] = {};
  // Eight bytes are asked for but only three remain, so a short read is a success.
  ASSERT_EQ(DosRead(h, buf, sizeof buf, &got), NO_ERROR);
  EXPECT_EQ(std::string(buf, got), "end");
  DosClose(h);
}

TEST_F(Files, NamesBeyondTheLimitsGive206) {
  HFILE h;
  ULONG action;
  // A single name of 256 characters is one more than the 255 allowed, while the whole path of 259
  // still fits, so only the limit on a name is broken.
  std::string longName = "C:\\" + std::string(256, 'n');
  EXPECT_EQ(
      Open(longName.c_str(), kCreateOrOpen, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, h, action),
      ERROR_FILENAME_EXCED_RANGE);
  // Here each name is short, but the path grows to 2 + 13 * 21 = 275 characters. None of the
  // directories exist, so the length error has to come before the missing-path one.
  std::string longPath = "C:";
  while (longPath.size() < 270) longPath += "\\" + std::string(20, 'd');
  EXPECT_EQ(
      Open(longPath.c_str(), kCreateOrOpen, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, h, action),
      ERROR_FILENAME_EXCED_RANGE);
}

TEST_F(Files, DeviceNamesOpenAsDeviceHandles) {
  UseDrives("C={root}/c,boot;E={root}/d,type=cdrom");
  HFILE h = 0;
  ULONG action;
  // The device is opened by its bare name, without drive or directory, and needs the CD-ROM drive
  // set up above.
  ASSERT_EQ(DosOpen("CD-ROM2$", &h, &action, 0, FILE_NORMAL, kOpenExisting,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
            NO_ERROR);
  EXPECT_NE(h, 0u);
  char buf[4];
  ULONG got;
  // The handle is valid, since DosClose accepts it, but reading through it is not supported.
  EXPECT_EQ(DosRead(h, buf, sizeof buf, &got), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(DosClose(h), NO_ERROR);
  EXPECT_FALSE(Exists("c/CD-ROM2$")) << "a device name is no file";
}

TEST_F(Files, BadModesAreRefused) {
  MakeFile("c/a.txt", "a");
  HFILE h;
  ULONG action;
  // The access values are 0 for reading, 1 for writing and 2 for both; 3 stands for none of them.
  EXPECT_EQ(OpenMode("C:\\a.txt", 3 | OPEN_SHARE_DENYNONE, h), ERROR_INVALID_ACCESS);
  // Flags of 0 ask for failure whether or not the file exists, so no open could ever succeed and
  // the call itself is refused.
  EXPECT_EQ(Open("C:\\a.txt", 0, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, h, action),
            ERROR_INVALID_PARAMETER);
}

}  // namespace
