// The installer's file operations: a copy with its log lines and the
// answers to its questions, the date and size comparison, attributes and
// the destination check.
#include <gtest/gtest.h>
#include <os2.h>

#include <string>
#include <vector>

#include "Install/install.h"
#include "install/install_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class InstallFiles : public InstallFixture {};

TEST_F(InstallFiles, CopyLogsAndAsksBeforeOverwriting) {
  MakeFile("c/src.txt", "new");
  EXPECT_EQ(DoCopyFile("C:\\src.txt", "D:\\a.txt", FALSE), 0);
  EXPECT_EQ(ReadFile("d/a.txt"), "new");

  MakeFile("d/b.txt", "old");
  Answer({kMiddle});  // No
  EXPECT_EQ(DoCopyFile("C:\\src.txt", "D:\\b.txt", FALSE), 0);
  EXPECT_EQ(ReadFile("d/b.txt"), "old");
  Answer({kRight});  // Cancel
  EXPECT_EQ(DoCopyFile("C:\\src.txt", "D:\\b.txt", FALSE), 1);
  EXPECT_EQ(ReadFile("d/b.txt"), "old");
  Answer({DID_CANCEL});  // Escape: no decision, the copy goes on
  EXPECT_EQ(DoCopyFile("C:\\src.txt", "D:\\b.txt", FALSE), 0);
  Answer({kLeft});  // Yes
  EXPECT_EQ(DoCopyFile("C:\\src.txt", "D:\\b.txt", FALSE), 0);
  EXPECT_EQ(ReadFile("d/b.txt"), "new");
  // With overwrite on nothing is asked.
  MakeFile("d/b.txt", "old");
  EXPECT_EQ(DoCopyFile("C:\\src.txt", "D:\\b.txt", TRUE), 0);
  EXPECT_EQ(ReadFile("d/b.txt"), "new");

  ASSERT_EQ(Boxes().size(), 4u);
  EXPECT_EQ(Boxes()[0], "'D:\\b.txt'\nThis file exists!\rOverwrite?");
  const std::string b = "Copying C:\\src.txt To D:\\b.txt Result ";
  EXPECT_EQ(LogLines(), (Lines{"Copying C:\\src.txt To D:\\a.txt Result 0", b + "5",
                               "File Exists - Operator Action = NO Overwrite", b + "5",
                               "File Exists - Operator Action = Cancel", b + "5", b + "5",
                               "File Exists - Operator Action = Overwrite", b + "0", b + "0"}));
}

TEST_F(InstallFiles, ReadOnlyTargetsAndSourcesEndUpWritable) {
  MakeFile("c/src.txt", "new");
  SetModeBits("c/src.txt", 0444);  // as from a CD-ROM
  EXPECT_EQ(DoCopyFile("C:\\src.txt", "D:\\a.txt", FALSE), 0);
  EXPECT_FALSE(IsFileReadOnly("D:\\a.txt"));
  EXPECT_TRUE(IsFileReadOnly("C:\\src.txt"));
  // A read-only target: refused first, writable after the refusal, so Yes works.
  MakeFile("d/ro.txt", "old");
  SetModeBits("d/ro.txt", 0444);
  Answer({kLeft});
  EXPECT_EQ(DoCopyFile("C:\\src.txt", "D:\\ro.txt", TRUE), 0);
  EXPECT_EQ(ReadFile("d/ro.txt"), "new");
  EXPECT_EQ(RemoveReadOnly("D:\\missing.txt"), ERROR_FILE_NOT_FOUND);
}

TEST_F(InstallFiles, CopyErrorsOfferAbortRetrySkip) {
  Answer({kMiddle, kRight});  // Retry, then Skip
  EXPECT_EQ(DoCopyFile("C:\\missing.txt", "D:\\a.txt", FALSE), 0);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0], "Could not copy file:\n'D:\\a.txt'\n rc = 2");
  const std::string c = "Copying C:\\missing.txt To D:\\a.txt Result 2";
  EXPECT_EQ(LogLines(), (Lines{c, "Copy Error, rc=2", "Operator Action = RETRY", c,
                               "Copy Error, rc=2", "Operator Action = SKIP"}));
}

TEST_F(InstallFiles, RenameLogsOnlyWhatSucceeded) {
  MakeFile("c/a.dll", "a");
  EXPECT_EQ(RenameFile("C:\\a.dll", "C:\\_a.dll"), 0);
  EXPECT_TRUE(Exists("c/_a.dll"));
  Answer({kRight});
  EXPECT_EQ(RenameFile("C:\\a.dll", "C:\\b.dll"), 0);
  EXPECT_EQ(LogLines(), (Lines{"Renamed 'C:\\a.dll' To 'C:\\_a.dll' successfully", "Rename Error",
                               "Operator Action = SKIP"}));
}

TEST_F(InstallFiles, CompareByDateTimeAndSize) {
  MakeFile("c/old.dll", "12");
  MakeFile("c/new.dll", "123");
  MakeFile("c/same.dll", "45");
  SetLocalMtime("c/old.dll", 2020, 5, 1, 10, 0, 0);
  SetLocalMtime("c/same.dll", 2020, 5, 1, 10, 0, 0);
  SetLocalMtime("c/new.dll", 2021, 1, 1, 9, 0, 0);
  struct Case {
    PCSZ a, b;
    int want;
  } cases[] = {
      {"C:\\old.dll", "C:\\old.dll", 0},   {"C:\\old.dll", "C:\\same.dll", 0},
      {"C:\\new.dll", "C:\\old.dll", 5},   {"C:\\old.dll", "C:\\new.dll", 3},
      {"C:\\none.dll", "C:\\old.dll", -1}, {"C:\\old.dll", "C:\\none.dll", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareFileDateSize(c.a, c.b), c.want) << c.a << " " << c.b;
  SetLocalMtime("c/same.dll", 2020, 5, 1, 10, 0, 4);  // later on the same day
  EXPECT_EQ(CompareFileDateSize("C:\\same.dll", "C:\\old.dll"), 1);
}

TEST_F(InstallFiles, DestinationCheck) {
  MakeFile("d/file.txt", "x");
  MakeDir("d/tools");
  CHAR p[kPathSize];
  auto check = [&](PCSZ in) {
    std::snprintf(p, sizeof p, "%s", in);
    return IsDir(p);
  };
  EXPECT_EQ(check("D:\\"), 1);
  EXPECT_EQ(check("d:"), 1);
  EXPECT_EQ(check("D:\\file.txt"), 0);
  EXPECT_EQ(check("D:\\tools"), 1);
  ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
  EXPECT_EQ(check("\\tools"), 1);
  EXPECT_STREQ(p, "D:\\tools");
  EXPECT_EQ(check("tools"), 1);
  EXPECT_STREQ(p, "D:\\tools");
  Answer({kLeft, kMiddle});  // create: OK; the second: Cancel
  EXPECT_EQ(check("D:\\Delvix"), 1);
  EXPECT_TRUE(Exists("d/Delvix"));
  EXPECT_EQ(check("D:\\Other"), 0);
  EXPECT_FALSE(Exists("d/Other"));
  // Only the last level is created; the failure names the system's reason.
  Answer({kLeft, kMiddle});
  EXPECT_EQ(check("D:\\no\\deeper"), 0);
  ASSERT_EQ(Boxes().size(), 4u);
  EXPECT_EQ(Boxes()[3], "Error creating Directory \r\rError is  'Path Not Found'");
  // A translation longer than 49 characters is asked, not an internal error.
  Language = 2;
  Answer({kMiddle});
  EXPECT_EQ(check("D:\\Autre"), 0);
  EXPECT_EQ(Boxes().back(), "Le répertoire \r 'D:\\Autre'\r n'existe pas ! Le créer ?");
}

TEST_F(InstallFiles, ErrorTextsByCode) {
  CHAR sz[kMsgSize];
  struct Case {
    APIRET rc;
    PCSZ text;
  } cases[] = {{1, "Function number invalid"},
               {5, "Access Denied"},
               {36, "Sharing Buffer Exceeded"},
               {231, "Pipe Busy"},
               {300, "Write Error, probably disk full"},
               {301, "Cannot write EA's"},
               {14, "System error 14"}};
  for (const Case& c : cases) {
    ErrorCodeAsText(sz, sizeof sz, c.rc);
    EXPECT_STREQ(sz, c.text) << c.rc;
  }
}

TEST_F(InstallFiles, EveryTextInEveryLanguageAndTheLogHeader) {
  // Each English text has its translation at the same place in all five
  // other tables, with the same placeholders: a missing one would end the
  // installer with "Internal Error".
  for (ULONG id = 1000; id <= 1098; ++id) {
    CHAR english[kMsgSize];
    if (WinLoadString(::hab, 0, id, sizeof english, english) <= 0) continue;
    for (int lang = 1; lang < 6; ++lang) {
      CHAR sz[kMsgSize];
      LONG n = WinLoadString(::hab, 0, id + 100 * lang, sizeof sz, sz);
      ASSERT_GT(n, 0) << id << " in language " << lang;
      EXPECT_LT(n, static_cast<LONG>(kMsgSize) - 1) << id << " in language " << lang;
      EXPECT_EQ(std::string(sz).find("%s") == std::string::npos,
                std::string(english).find("%s") == std::string::npos)
          << id << " in language " << lang;
    }
  }
  std::string header = ReadFile("d/log");
  ASSERT_GE(header.size(), 39u);
  EXPECT_EQ(header.rfind("Delvix Install Log ", 0), 0u) << header;
  // MM/DD/YY HH:MM:SS, a blank, CR LF
  std::string stamp = header.substr(19, 20);
  for (size_t i : {2u, 5u}) EXPECT_EQ(stamp[i], '/') << stamp;
  for (size_t i : {11u, 14u}) EXPECT_EQ(stamp[i], ':') << stamp;
  EXPECT_EQ(stamp.substr(17), " \r\n");
}

}  // namespace
