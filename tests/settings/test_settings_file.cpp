#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "os2/fixture.h"
#include "settings/fake_list.h"
#include "settings/history.h"
#include "settings/settings_file.h"
#include "settings/settings_report.h"

namespace {

using namespace std::string_literals;

constexpr LHANDLE kDialog = 7;

std::vector<ULONG> beeps;
std::vector<ULONG> messages;
void RecordBeep(ULONG frequency, ULONG duration) {
  EXPECT_EQ(duration, 200u);
  beeps.push_back(frequency);
}
void RecordMessage(LHANDLE, ULONG id, PCSZ, APIRET, ULONG) { messages.push_back(id); }

void SetText(CHAR (&target)[kSettingTextSize], const std::string& text) {
  ASSERT_LT(text.size(), sizeof target);
  std::memcpy(target, text.c_str(), text.size() + 1);
}

// Values that no test file holds, so that every field read shows.
void ScrambleStore() {
  iniPosX = iniPosY = 999;
  animationflg = caseflg = autolangflg = keepdateflg = classicflg = 9;
  ColPos[0] = ColPos[1] = ColPos[2] = 999;
  std::memset(ColumnActive, 0, sizeof ColumnActive);
  std::strcpy(SelectLang, "xx");
  std::memset(DriveMap, 9, sizeof DriveMap);
  usMaxRecs = 9;
  UnzipNoWarnings = UnzipNoErrors = 9;
  SetText(szEditorName, "old-editor");
  SetText(NameTempDir, "old-temp");
  SetText(szZipPath, "old-zip");
  SetText(szUnZipPath, "old-unzip");
  SetText(OutputDir, "old-out");
  RemoveAllFilenames();
  RemoveAllFileText();
}

std::vector<std::string> Names() {
  return {FileNameHistory, FileNameHistory + FileNameHistoryCount};
}
std::vector<std::string> Texts() {
  return {FileTextHistory, FileTextHistory + FileTextHistoryCount};
}

// A fixed part of 60 bytes with the given positions, dividers and column bits.
std::string FixedPart(LONG x, LONG y, SHORT d0, SHORT d1, SHORT d2, BYTE columns) {
  std::string s;
  auto be32 = [&](LONG v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>(ULONG(v) >> shift);
  };
  auto be16 = [&](SHORT v) {
    s += static_cast<char>(USHORT(v) >> 8);
    s += static_cast<char>(v);
  };
  be32(x);
  be32(y);
  s += "\1\0\1\0\1"s;
  be16(d0);
  be16(d1);
  be16(d2);
  s += static_cast<char>(columns);
  s += "fr";
  s += std::string(26, '\1') + "\2\0\2\x85"s;
  s += "\x55\xF0"s;
  s += std::string(6, '\0');
  return s;
}

class SettingsFileTest : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    std::strcpy(ProgramLocationPath, "C:\\");
    fakelist::Install();
    SettingsSignal = RecordBeep;
    SettingsMessage = RecordMessage;
    beeps.clear();
    messages.clear();
  }

  // Both passes, as start-up runs them.
  void ReadBothPasses(ULONG expected = kIniOk) {
    IniFirstPass = 1;
    ASSERT_EQ(Readini(0), expected);
    ASSERT_EQ(Readini(kDialog), expected);
  }

  void SetGoldenStore() {
    iniPosX = 300;
    iniPosY = 70000;
    animationflg = 1, caseflg = 0, autolangflg = 1, keepdateflg = 0, classicflg = 1;
    ColPos[0] = 94, ColPos[1] = 140, ColPos[2] = 196;
    const BYTE columns[4] = {0xFF, 0, 0xFF, 0xFF};
    std::memcpy(ColumnActive, columns, 4);
    std::strcpy(SelectLang, "de");
    for (ULONG i = 0; i < 26; ++i) DriveMap[i] = static_cast<BYTE>(1 + i % 4);
    DriveMap[26] = 2, DriveMap[27] = 0, DriveMap[28] = 2, DriveMap[29] = 0x85;
    usMaxRecs = 22000;
    UnzipNoWarnings = 1, UnzipNoErrors = 0;
    SetText(szEditorName, "vi");
    SetText(NameTempDir, "C:\\TMP");
    SetText(szZipPath, "zip.exe");
    SetText(szUnZipPath, "unzip.exe");
    SetText(OutputDir, "D:\\OUT");
    RemoveAllFilenames();
    RemoveAllFileText();
    InsertFilename(0, "*.txt");
    InsertFilename(0, "*.cpp");
    InsertFiletext(0, " (none)");
    InsertFiletext(0, "main");
  }
};

const std::string kGolden =
    "\x00\x00\x01\x2C"          // iniPosX 300
    "\x00\x01\x11\x70"          // iniPosY 70000
    "\x01\x00\x01\x00\x01"      // animation, case, autolang, keepdate, classic
    "\x00\x5E\x00\x8C\x00\xC4"  // dividers 94, 140, 196
    "\x0D"                      // columns 0, 2, 3 shown
    "de"                        // language
    "\x01\x02\x03\x04\x01\x02\x03\x04\x01\x02\x03\x04\x01"
    "\x02\x03\x04\x01\x02\x03\x04\x01\x02\x03\x04\x01\x02"  // threads of A: to Z:
    "\x02\x00\x02\x85"                   // spread, rebuild, probe diskettes, media timer
    "\x55\xF0"                           // usMaxRecs 22000
    "\x00\x00\x00\x00\x00\x00"           // reserved
    "\x00\x00"                           // two reserved strings
    "\x01\x00"                           // unzip warnings off, errors shown
    "vi\0C:\\TMP\0zip.exe\0unzip.exe\0"  // editor, temp dir, zip, unzip
    "*.txt\0*.cpp\0\0"                   // file-name list
    " (none)\0main\0\0"                  // text list
    "D:\\OUT\0"                          // output directory
    "\0\0"s;                             // end

TEST_F(SettingsFileTest, GoldenImageIsWrittenAndReadBack) {
  SetGoldenStore();
  Writeini();
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(ReadFile("c/Delvix.ini"), kGolden);

  ScrambleStore();
  ReadBothPasses();
  EXPECT_EQ(iniPosX, 300);
  EXPECT_EQ(iniPosY, 70000);
  EXPECT_EQ((std::vector<BYTE>{animationflg, caseflg, autolangflg, keepdateflg, classicflg}),
            (std::vector<BYTE>{1, 0, 1, 0, 1}));
  EXPECT_EQ((std::vector<LONG>(ColPos, ColPos + 3)), (std::vector<LONG>{94, 140, 196}));
  EXPECT_EQ((std::vector<BYTE>(ColumnActive, ColumnActive + 4)),
            (std::vector<BYTE>{0xFF, 0, 0xFF, 0xFF}));
  EXPECT_STREQ(SelectLang, "de");
  EXPECT_EQ(std::string(DriveMap, DriveMap + 30), kGolden.substr(22, 30));
  EXPECT_EQ(usMaxRecs, 22000);
  EXPECT_EQ(UnzipNoWarnings, 1u);
  EXPECT_EQ(UnzipNoErrors, 0u);
  EXPECT_STREQ(szEditorName, "vi");
  EXPECT_STREQ(NameTempDir, "C:\\TMP");
  EXPECT_STREQ(szZipPath, "zip.exe");
  EXPECT_STREQ(szUnZipPath, "unzip.exe");
  EXPECT_STREQ(OutputDir, "D:\\OUT");
  EXPECT_EQ(Names(), (std::vector<std::string>{"*.txt", "*.cpp"}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{" (none)", " (none)", "main"}));
  EXPECT_EQ(fakelist::Lists()[500], (std::vector<std::string>{"*.cpp", "*.txt"}));
  EXPECT_EQ(fakelist::Lists()[501], (std::vector<std::string>{" (none)", "main"}));
  EXPECT_TRUE(beeps.empty());

  // Reading and writing again gives the same bytes.
  Writeini();
  EXPECT_EQ(ReadFile("c/Delvix.ini"), kGolden);
}

TEST_F(SettingsFileTest, SizeLimits) {
  ScrambleStore();
  MakeFile("c/Delvix.ini", FixedPart(1, 2, 3, 4, 5, 0).substr(0, 59));
  IniFirstPass = 1;
  EXPECT_EQ(Readini(0), kIniTooShort);
  EXPECT_EQ(iniPosX, 999);
  EXPECT_EQ(IniFirstPass, 1);  // a failed first pass is tried again
  EXPECT_EQ(Readini(0), kIniTooShort);

  // 60 bytes pass; the missing variable part is a corrupt file.
  MakeFile("c/Delvix.ini", FixedPart(1, 2, 3, 4, 5, 0));
  ReadBothPasses();
  EXPECT_EQ(iniPosX, 1);
  EXPECT_EQ(ColPos[2], 5);
  EXPECT_EQ(DriveMap[29], 0x85);
  EXPECT_EQ(usMaxRecs, 22000);
  EXPECT_EQ(beeps, std::vector<ULONG>{100});
  EXPECT_STREQ(szEditorName, "old-editor");
  EXPECT_EQ(FileTextHistoryCount, 1u);  // " (none)" not reached

  std::filesystem::remove(Host("c/Delvix.ini"));
  IniFirstPass = 1;
  EXPECT_EQ(Readini(0), kIniCannotOpen);
  EXPECT_EQ(IniFirstPass, 1);
}

// 1340 bytes were the old read limit. A record of 1341 bytes has only its
// last end byte beyond it; one of 1343 bytes has the terminator of OutputDir
// there, which must not be lost.
TEST_F(SettingsFileTest, RecordsBeyond1340BytesKeepTheirLastEntries) {
  for (size_t size : {1341u, 1343u}) {
    SetGoldenStore();
    for (int i = 0; i < 16; ++i)
      InsertFilename(0, (std::to_string(i) + std::string(60, 'n')).c_str());
    SetText(OutputDir, "");
    Writeini();
    const size_t base = ReadFile("c/Delvix.ini").size();
    ASSERT_LT(base, 1340u);
    const std::string outputDir = "D:\\" + std::string(size - base - 3, 'o');
    SetText(OutputDir, outputDir);
    Writeini();
    ASSERT_EQ(ReadFile("c/Delvix.ini").size(), size);

    ScrambleStore();
    beeps.clear();
    ReadBothPasses();
    EXPECT_TRUE(beeps.empty()) << size;
    EXPECT_EQ(FileNameHistoryCount, 16u) << size;
    EXPECT_EQ(OutputDir, outputDir) << size;
  }
}

TEST_F(SettingsFileTest, LongestRecordSurvivesAndTrailingBytesAreIgnored) {
  SetGoldenStore();
  for (auto* text : {&szEditorName, &NameTempDir, &szZipPath, &szUnZipPath, &OutputDir})
    SetText(*text, std::string(259, 'p'));
  for (int i = 0; i < 16; ++i)
    InsertFilename(0, (std::to_string(100 + i) + std::string(125, 'n')).c_str());
  for (int i = 0; i < 15; ++i)
    InsertFiletext(0, (std::to_string(10 + i) + std::string(58, 't')).c_str());
  const std::vector<std::string> names = Names(), texts = Texts();
  Writeini();
  std::string image = ReadFile("c/Delvix.ini");
  ASSERT_EQ(image.size(), 4347u);
  MakeFile("c/Delvix.ini", image + std::string(500, 'x'));

  ScrambleStore();
  ReadBothPasses();
  EXPECT_TRUE(beeps.empty());
  EXPECT_EQ(std::string(OutputDir), std::string(259, 'p'));
  EXPECT_EQ(std::string(szUnZipPath), std::string(259, 'p'));
  EXPECT_EQ(Names(), names);
  EXPECT_EQ(Texts(), texts);
}

TEST_F(SettingsFileTest, TruncatedVariablePartKeepsLaterSettings) {
  SetGoldenStore();
  Writeini();
  const size_t cut = kGolden.find("main");
  MakeFile("c/Delvix.ini", kGolden.substr(0, cut + 2));  // "ma" without terminator

  ScrambleStore();
  ReadBothPasses();
  EXPECT_EQ(beeps, std::vector<ULONG>{100});
  EXPECT_STREQ(szEditorName, "vi");
  EXPECT_EQ(Names(), (std::vector<std::string>{"*.txt", "*.cpp"}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{" (none)", " (none)"}));
  EXPECT_STREQ(OutputDir, "old-out");
}

TEST_F(SettingsFileTest, HeaderNumbers) {
  // Positions below zero read as 0; dividers are signed 16-bit.
  MakeFile("c/Delvix.ini", FixedPart(-5, -1, -3, 32767, -32768, 0x05) + std::string(13, '\0'));
  ScrambleStore();
  const BYTE before[4] = {0, 0x11, 0, 0x22};
  std::memcpy(ColumnActive, before, 4);
  ReadBothPasses();
  EXPECT_EQ(iniPosX, 0);
  EXPECT_EQ(iniPosY, 0);
  EXPECT_EQ((std::vector<LONG>(ColPos, ColPos + 3)), (std::vector<LONG>{-3, 32767, -32768}));
  // Bits 0 and 2 show columns 0 and 2; the others keep what they had.
  EXPECT_EQ((std::vector<BYTE>(ColumnActive, ColumnActive + 4)),
            (std::vector<BYTE>{0xFF, 0x11, 0xFF, 0x22}));

  // A divider beyond 16 bits does not survive.
  SetGoldenStore();
  ColPos[1] = 40000;
  Writeini();
  ScrambleStore();
  ReadBothPasses();
  EXPECT_EQ(ColPos[1], 40000 - 65536);
}

TEST_F(SettingsFileTest, StoredStringsReplaceWholeSettingsAndEmptyOnesKeepThem) {
  // Variable part: reserved strings, flags, editor "vi", empty temp dir, zip,
  // empty unzip, no names, no texts, empty output dir, end.
  MakeFile("c/Delvix.ini", FixedPart(0, 0, 0, 0, 0, 0) + "\0\0\0\1vi\0\0z.exe\0\0\0\0\0\0\0"s);
  ScrambleStore();
  SetText(szEditorName, "e.exe");
  ReadBothPasses();
  EXPECT_TRUE(beeps.empty());
  EXPECT_STREQ(szEditorName, "vi");
  EXPECT_STREQ(NameTempDir, "old-temp");
  EXPECT_STREQ(szZipPath, "z.exe");
  EXPECT_STREQ(szUnZipPath, "old-unzip");
  EXPECT_STREQ(OutputDir, "old-out");
  EXPECT_EQ(UnzipNoErrors, 1u);
}

TEST_F(SettingsFileTest, FirstRunWritesNoneAsTheOnlyText) {
  IniFirstPass = 1;
  ASSERT_EQ(Readini(0), kIniCannotOpen);
  ASSERT_EQ(Readini(kDialog), kIniCannotOpen);
  LoadIniDefaults();
  Writeini();
  const std::string image = ReadFile("c/Delvix.ini");
  const std::string tail = "unzip.exe\0\0 (none)\0\0\0\0\0"s;  // names, texts, output dir, end
  ASSERT_GE(image.size(), tail.size());
  EXPECT_EQ(image.substr(image.size() - tail.size()), tail);

  // The next start reads " (none)" back once.
  ScrambleStore();
  ReadBothPasses();
  EXPECT_EQ(Texts(), (std::vector<std::string>{" (none)", " (none)"}));
  EXPECT_EQ(fakelist::Lists()[501], std::vector<std::string>{" (none)"});
}

TEST_F(SettingsFileTest, WriteFailureIsReported) {
  std::strcpy(ProgramLocationPath, "C:\\MISSING\\");
  Writeini();
  EXPECT_EQ(messages, std::vector<ULONG>{1035});
  EXPECT_FALSE(Exists("c/MISSING"));
}

// Two instances ending at the same time: each writes its record over and
// over while a third looks at the file. Every look finds one whole record
// (the old writer spliced them), and one of the two stands at the end.
TEST_F(SettingsFileTest, ConcurrentWritersLeaveOneWholeRecord) {
  auto storeOf = [&](char who) {
    SetGoldenStore();
    SetText(szEditorName, std::string("editor-") + who);
    // Long histories make the record long, and a splice likely.
    for (int i = 0; i < 16; ++i)
      InsertFilename(0, (std::string(120, who) + std::to_string(i)).c_str());
  };
  std::vector<std::string> records;
  for (char who : {'a', 'b'}) {
    storeOf(who);
    Writeini();
    records.push_back(ReadFile("c/Delvix.ini"));
  }
  ASSERT_GT(records[0].size(), 2000u);
  ASSERT_EQ(records[0].size(), records[1].size());

  std::vector<pid_t> writers;
  for (char who : {'a', 'b'}) {
    storeOf(who);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < 150; ++i) Writeini();
      _exit(messages.empty() ? 0 : 1);
    }
    writers.push_back(pid);
  }
  int looks = 0, torn = 0, running = 2, failed = 0;
  while (running > 0) {
    std::string now = ReadFile("c/Delvix.ini");
    ++looks;
    if (now != records[0] && now != records[1]) ++torn;
    for (pid_t& pid : writers) {
      int status = 0;
      if (pid != 0 && waitpid(pid, &status, WNOHANG) == pid) {
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
        pid = 0;
        --running;
      }
    }
    usleep(500);
  }
  EXPECT_EQ(torn, 0) << "of " << looks << " looks";
  EXPECT_EQ(failed, 0);
  std::string last = ReadFile("c/Delvix.ini");
  EXPECT_TRUE(last == records[0] || last == records[1]);
  // No temporary file is left beside it.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Host("c"))) ++entries;
  EXPECT_EQ(entries, 1);
}

}  // namespace
