// Lfaccess.dll and its binding: the two exports as the program relies on
// them, and the minor-version rule that decides whether it is loaded.
#include <gtest/gtest.h>
#include <os2.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "harness.h"
#include "os2/fixture.h"
#include "search/eatest.h"
#include "search/largefile.h"
#include "search/search_state.h"

namespace {

// Checks the binding of Lfaccess.dll and the calls made through it against real files in a fixture
// tree. Binding state is global: BindLargeFileLibrary fills lfsupport, dllhmod and the pointers
// MyLFileOpen and MyLFilRW, so a test calls Bind before using either pointer and TearDown frees
// the library again. Each call through a pointer reports twice, by a handle that is 0 on failure
// and by the code stored in rc. The last test runs a whole search instead, to see which files that
// cannot be opened lead to a question.
class SearchLfaccess : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    LoadEnglishTexts();
    // A value inherited from the environment would otherwise decide whether Bind loads anything.
    unsetenv("DELVIX_VERSION_MINOR");
    ASSERT_EQ(os2layer::Os2PathFromHost(std::string(DELVIX_DIST_DIR) + "/Lfaccess.dll", dll), 0u);
  }
  void TearDown() override {
    FreeLargeFileLibrary();
    unsetenv("DELVIX_VERSION_MINOR");
    LayerFixture::TearDown();
  }
  void Bind() {
    // A zero return alone proves nothing, since a load declined by the version rule also returns
    // 0; lfsupport and the pointers tell the two apart.
    ULONG step = 0;
    ASSERT_EQ(BindLargeFileLibrary(dll.c_str(), &step), 0u) << "step " << step;
    ASSERT_EQ(lfsupport, 1u);
    ASSERT_NE(MyLFileOpen, nullptr);
    ASSERT_NE(MyLFilRW, nullptr);
  }
  std::string dll;
};

TEST_F(SearchLfaccess, LoadedOnlyOnMinorVersion45) {
  setenv("DELVIX_VERSION_MINOR", "40", 1);
  ULONG step = 0;
  EXPECT_EQ(BindLargeFileLibrary(dll.c_str(), &step), 0u);
  EXPECT_EQ(lfsupport, 0u);
  EXPECT_EQ(dllhmod, 0u) << "never loaded, even though it is installed";
  EXPECT_EQ(MyLFileOpen, nullptr);
  unsetenv("DELVIX_VERSION_MINOR");
  Bind();
  EXPECT_NE(dllhmod, 0u);
  FreeLargeFileLibrary();
  // A path that fails, unlike a declined version, gives an error code, and step tells how far the
  // binding got.
  EXPECT_EQ(BindLargeFileLibrary("C:\\NOWHERE\\Lfaccess", &step), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(step, 1u);
  EXPECT_EQ(lfsupport, 0u);
}

TEST_F(SearchLfaccess, OpenForReading) {
  Bind();
  // 5 GiB is 5368709120 bytes; a size cut to 32 bits would come back as 1073741824.
  MakeSparseFile("c/big.bin", (LONGLONG{5} << 30));
  // Starts at a value no check expects, so a call that leaves rc unwritten is noticed.
  ULONG rc = 99;
  HFILE hf = MyLFileOpen("C:\\missing.txt", &rc);
  EXPECT_EQ(hf, 0u);
  EXPECT_EQ(rc, static_cast<ULONG>(ERROR_FILE_NOT_FOUND));

  hf = MyLFileOpen("C:\\big.bin", &rc);
  ASSERT_EQ(rc, 0u);
  ASSERT_NE(hf, 0u);
  FILESTATUS3L fs{};
  ASSERT_EQ(DosQueryFileInfo(hf, FIL_STANDARDL, &fs, sizeof fs), NO_ERROR);
  const LONGLONG size = fs.cbFile;  // a packed field: read by value
  EXPECT_EQ(size, LONGLONG{5} << 30);
  DosClose(hf);

  // This handle denies nothing to others, so the violation below must come from the sharing that
  // MyLFileOpen itself asks for.
  HFILE writer = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen("C:\\big.bin", &writer, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, nullptr),
            NO_ERROR);
  hf = MyLFileOpen("C:\\big.bin", &rc);
  EXPECT_EQ(rc, static_cast<ULONG>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(hf, 0u);
  DosClose(writer);
}

TEST_F(SearchLfaccess, OpenCopyTarget) {
  Bind();
  MakeFile("c/existing.txt", "keep me");
  MakeDir("c/adir");
  ULONG rc = 0;
  for (const char* name : {"C:\\existing.txt", "C:\\adir"}) {
    // With 0 as the last argument an existing name is refused, whether it is a file or a
    // directory.
    EXPECT_EQ(MyLFilRW(name, &rc, 0), 0u) << name;
    EXPECT_EQ(rc, static_cast<ULONG>(ERROR_ACCESS_DENIED)) << name;
  }
  EXPECT_EQ(ReadFile("c/existing.txt"), "keep me");
  // The existence test takes the name as it stands, not as a wildcard.
  MakeFile("c/qXmark.txt", "other");
  HFILE created = MyLFilRW("C:\\q?mark.txt", &rc, 0);
  EXPECT_EQ(rc, 0u) << "no other file counts as the target";
  EXPECT_NE(created, 0u);
  if (created) DosClose(created);
  EXPECT_TRUE(Exists("c/q?mark.txt"));
  EXPECT_EQ(ReadFile("c/qXmark.txt"), "other");

  EXPECT_EQ(MyLFilRW("C:\\nodir\\new.txt", &rc, 0), 0u);
  EXPECT_EQ(rc, static_cast<ULONG>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(Exists("c/nodir"));

  HFILE hf = MyLFilRW("C:\\new.txt", &rc, 0);
  ASSERT_EQ(rc, 0u);
  ASSERT_NE(hf, 0u);
  DosClose(hf);
  EXPECT_TRUE(Exists("c/new.txt"));

  // With 1 as the last argument the seven bytes of the existing file are discarded and its name is
  // reused.
  hf = MyLFilRW("C:\\existing.txt", &rc, 1);
  ASSERT_EQ(rc, 0u);
  ASSERT_NE(hf, 0u);
  FILESTATUS3L fs{};
  ASSERT_EQ(DosQueryFileInfo(hf, FIL_STANDARDL, &fs, sizeof fs), NO_ERROR);
  LONGLONG size = fs.cbFile;  // a packed field: read by value
  EXPECT_EQ(size, 0) << "replace truncates";
  // 3 GiB is 3221225472 bytes, above the signed 32-bit limit of 2147483647, so the handle itself
  // must allow large files.
  ASSERT_EQ(DosSetFileSizeL(hf, LONGLONG{3} << 30), NO_ERROR) << "a target beyond 2 GB";
  DosClose(hf);
  ASSERT_EQ(DosQueryPathInfo("C:\\existing.txt", FIL_STANDARDL, &fs, sizeof fs), NO_ERROR);
  size = fs.cbFile;
  EXPECT_EQ(size, LONGLONG{3} << 30);
}

TEST_F(SearchLfaccess, EaOpenFailureAsksExceptForTheSwapFile) {
  Bind();
  MakeFile("c/swapper.dat", "x");
  MakeFile("c/locked.txt", "x");
  HFILE a = 0, b = 0;
  ULONG action = 0;
  // Denying both reading and writing makes later opens of the two files fail while a and b are
  // held.
  const ULONG mode = OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE;
  ASSERT_EQ(
      DosOpen("C:\\swapper.dat", &a, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, mode, nullptr),
      NO_ERROR);
  ASSERT_EQ(DosOpen("C:\\locked.txt", &b, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, mode, nullptr),
            NO_ERROR);
  TriEA = TRI_SET;
  EAName[0] = '\0';
  SearchSetup setup;
  setup.drives[0] = "C";
  SearchRun run = RunSearchSlots(setup);
  DosClose(a);
  DosClose(b);
  // Put back before the assertions, because a failing ASSERT leaves the test and the global would
  // stay set for later ones.
  TriEA = TRI_ANY;
  EXPECT_TRUE(run.hits.empty());
  ASSERT_EQ(run.questions.size(), 1u);
  EXPECT_NE(run.questions[0].find("locked.txt"), std::string::npos) << run.questions[0];
}

}  // namespace
