// The text-in-file search and the extended-attribute tests on fixture files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <os2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "os2/fixture.h"
#include "search/eatest.h"
#include "search/hit_batch.h"
#include "search/search_state.h"
#include "search/textsearch.h"
#include "search/walker.h"

namespace {

class SearchContent : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    LoadEnglishTexts();
    TriReadOnly = TriHidden = TriSystem = TriArchive = TriEA = TRI_ANY;
    SearchText[0] = EAName[0] = '\0';
    CancelFlag = 0;
    lfsupport = 0;
  }

  LONG Contains(const std::string& content, const char* text, LONG ignoreCase) {
    MakeFile("c/t.bin", content);
    std::strcpy(SearchText, text);
    return TextInFile("C:\\t.bin", ignoreCase);
  }
};

TEST_F(SearchContent, FindsEveryOccurrence) {
  struct {
    const char* content;
    const char* text;
    LONG ignoreCase;
    LONG expected;
  } cases[] = {
      {"aab", "ab", 0, 1},
      {"ababc", "abc", 0, 1},
      {"aaab", "aab", 0, 1},
      {"xab", "ab", 0, 1},
      {"aaa", "aa", 0, 1},
      {"abaa", "aa", 0, 1},
      {"ABC", "Abc", 0, 0},
      {"ABC", "Abc", 1, 1},
      {"abc", "abd", 1, 0},
      {"", "a", 0, 0},
      {"", "a", 1, 0},
      {"Gr\xC3\x9C\xC3\x9F"
       "e",
       "gr\xC3\xBC", 1, 1},                    // Ü finds ü through the code page
      {"\xC3\x84rger", "\xC3\xA4rger", 1, 1},  // Ä finds ä
      {"\xC3\x84rger", "\xC3\xA4rger", 0, 0},  // byte-exact without the flag
      {"x\xFF\xFEy", "\xFF\xFE", 1, 1},        // invalid UTF-8 compares exactly
      {"x\xC3y", "\xC3Y", 1, 1},
      // Upper-case forms with fewer and with more bytes than the character.
      {"x\xC4\xB1nfo", "INFO", 1, 1},        // dotless i folds to I
      {"\xC9\x90z", "\xE2\xB1\xAFZ", 1, 1},  // turned a (2 bytes) folds to 3 bytes
      {"\xCF\x82", "\xCE\xA3", 1, 1},        // final sigma finds capital sigma
      // Eight bytes fold at a time: only a-z change, also next to them.
      {"0123456`{@[abcdefghijklmnopqrstuvwxyz", "`{@[ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1, 1},
      {"0123456`{@[abc", "@{@[ABC", 1, 0},
      {"01234567@[`{", "`[@{", 1, 0},
      {"abcdefg\xC3\xA4"
       "bcdefghij",
       "ABCDEFG\xC3\x84"
       "BCDEFGHIJ",
       1, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Contains(c.content, c.text, c.ignoreCase), c.expected)
        << "'" << c.text << "' in '" << c.content << "' ignoreCase " << c.ignoreCase;
}

TEST_F(SearchContent, TextAcrossBlockBordersIsFound) {
  // Borders of the design's 512-byte blocks and of the larger blocks read here.
  for (size_t border : {size_t{512}, size_t{65536}, size_t{131072}}) {
    for (size_t before : {size_t{1}, size_t{4}, size_t{7}}) {
      std::string content(border - before, 'x');
      content += "NEEDLE42";
      content += std::string(100, 'y');
      EXPECT_EQ(Contains(content, "NEEDLE42", 0), 1) << "border " << border << " cut " << before;
      EXPECT_EQ(Contains(content, "needle42", 1), 1) << "border " << border << " cut " << before;
    }
    // A folded character whose bytes straddle the border.
    std::string content(border - 1, 'x');
    content += "\xC3\x84Z";
    EXPECT_EQ(Contains(content, "\xC3\xA4z", 1), 1) << "border " << border;
  }
  // Folded blocks shorter or longer than the bytes read, the text cut by
  // the border at the end; and the longest text the search takes.
  for (const char* ch : {"\xC9\x90", "\xC4\xB1"}) {
    std::string content;
    while (content.size() < 65536 - 3) content += ch;
    content += "NEEDLE42";
    EXPECT_EQ(Contains(content, "needle42", 1), 1) << ch;
  }
  const std::string longest(sizeof SearchText - 1, 'q');
  std::string content(65536 - 30, 'x');
  EXPECT_EQ(Contains(content + longest, std::string(longest.size(), 'Q').c_str(), 1), 1);
  EXPECT_EQ(Contains(content + longest, longest.c_str(), 0), 1);
  // Files that end on a border, the text last: the read that fills the
  // block is the last one.
  for (size_t size : {size_t{8}, size_t{65536}, size_t{131072}}) {
    std::string ends(size - 8, 'x');
    ends += "NEEDLE42";
    EXPECT_EQ(Contains(ends, "NEEDLE42", 0), 1) << "size " << size;
    EXPECT_EQ(Contains(ends, "needle42", 1), 1) << "size " << size;
  }
  // A partial match at the end of a block that does not go on.
  content.assign(65535, 'x');
  content += "NEEDLEXX";
  EXPECT_EQ(Contains(content, "NEEDLE42", 0), 0);
}

TEST_F(SearchContent, UnreadableFileAndCancelCountAsNotContaining) {
  MakeFile("c/locked.txt", "secret text");
  HFILE hf = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen("C:\\locked.txt", &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE, nullptr),
            NO_ERROR);
  std::strcpy(SearchText, "secret");
  EXPECT_EQ(TextInFile("C:\\locked.txt", 0), 0);
  DosClose(hf);
  EXPECT_EQ(TextInFile("C:\\locked.txt", 0), 1);
  EXPECT_EQ(TextInFile("C:\\missing.txt", 0), 0);
  CancelFlag = 1;
  EXPECT_EQ(TextInFile("C:\\locked.txt", 0), 0);
  CancelFlag = 0;
}

TEST_F(SearchContent, ExtendedAttributePresence) {
  MakeFile("c/with.txt");
  MakeFile("c/other.txt");
  MakeFile("c/none.txt");
  SetXattr("c/with.txt", ".LONGNAME", "value");
  SetXattr("c/other.txt", "OTHER", "v");
  struct {
    const char* path;
    const char* name;
    LONG expected;
  } cases[] = {
      {"C:\\with.txt", ".LONGNAME", 1}, {"C:\\with.txt", ".longname", 0},
      {"C:\\with.txt", "", 1},          {"C:\\other.txt", ".LONGNAME", 0},
      {"C:\\none.txt", "", 0},          {"C:\\missing.txt", "", 0},
  };
  for (const auto& c : cases) {
    ULONG rc = 0;
    EXPECT_EQ(IsEAinFilePresent(&rc, 0, c.path, c.name), c.expected)
        << c.path << " '" << c.name << "'";
  }
  HFILE none = 0;
  ULONG rc = 0;
  EXPECT_EQ(IsEAPresent(&none, &rc, 0, "C:\\with.txt"), 1);
  EXPECT_EQ(IsEAPresent(&none, &rc, 0, "C:\\none.txt"), 0);
}

TEST_F(SearchContent, WalkerAppliesTextAndEaTests) {
  MakeFile("c/yes.txt", "the NEEDLE42 is here");
  MakeFile("c/no.txt", "nothing");
  MakeFile("c/ea.txt", "nothing");
  SetXattr("c/ea.txt", "MARK", "1");
  SearchSetup setup;
  setup.drives[0] = "C";
  std::strcpy(SearchText, "needle42");
  setup.crit.flags |= SCF_IGNORECASE;
  SearchRun run = RunSearchSlots(setup);
  ASSERT_EQ(run.hits.size(), 1u);
  EXPECT_EQ(run.hits[0].line, "C:\\yes.txt");

  SearchText[0] = '\0';
  std::strcpy(EAName, "MARK");
  TriEA = TRI_SET;
  run = RunSearchSlots(setup);
  ASSERT_EQ(run.hits.size(), 1u);
  EXPECT_EQ(run.hits[0].line, "C:\\ea.txt");
  TriEA = TRI_CLEAR;
  run = RunSearchSlots(setup);
  EXPECT_EQ(run.hits.size(), 2u) << "TriEA 2 rejects the file that has the attribute";
  for (const Hit& h : run.hits) EXPECT_NE(h.line, "C:\\ea.txt");
}

// The text tests run ahead in helper threads; hits still arrive in walk order.
TEST_F(SearchContent, TextHitsKeepTheWalkOrder) {
  for (int d = 0; d < 6; ++d)
    for (int f = 0; f < 60; ++f)
      MakeFile("c/D" + std::to_string(d) + "/S/f" + std::to_string(f) + ".txt",
               f % 3 == 0 ? std::string(f * 700, 'x') + "NEEDLE42" : "plain");
  SearchSetup setup;
  setup.drives[0] = "C";
  SearchRun all = RunSearchSlots(setup);
  std::vector<std::string> expected;
  for (const Hit& h : all.hits) {
    std::string name = h.line.substr(h.line.rfind('f') + 1);
    if (std::stoi(name) % 3 == 0) expected.push_back(h.line);
  }
  ASSERT_EQ(expected.size(), 120u);
  std::strcpy(SearchText, "NEEDLE42");
  SearchRun text = RunSearchSlots(setup);
  std::vector<std::string> got;
  for (const Hit& h : text.hits) got.push_back(h.line);
  EXPECT_EQ(got, expected);

  setup.policy = HitPolicy::CancelOnFirst;
  SearchRun cancelled = RunSearchSlots(setup);
  EXPECT_FALSE(cancelled.timedOut);
  EXPECT_EQ(cancelled.hits.size(), 1u);
  EXPECT_EQ(cancelled.hitMessages, 1u);
  EXPECT_EQ(cancelled.doneSlots.size(), 4u);
}

TEST_F(SearchContent, OpenFailureAsksTheReceiver) {
  MakeFile("c/locked.txt", "x");
  HFILE hf = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen("C:\\locked.txt", &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE, nullptr),
            NO_ERROR);
  SearchSetup setup;
  setup.drives[0] = "C";
  TriEA = TRI_SET;
  SearchRun run = RunSearchSlots(setup);
  DosClose(hf);
  EXPECT_TRUE(run.hits.empty());
  ASSERT_EQ(run.questions.size(), 1u);
  EXPECT_NE(run.questions[0].find("C:\\locked.txt"), std::string::npos) << run.questions[0];
}

// Only regular files are read for a text: a FIFO with a writer that never
// writes and a link to an endless device would hold the search forever.
TEST_F(SearchContent, TextSearchSkipsFifosAndDevices) {
  MakeFile("c/plain.txt", "the NEEDLE42");
  ASSERT_EQ(mkfifo(Host("c/pipe.txt").c_str(), 0600), 0);
  int reader = open(Host("c/pipe.txt").c_str(), O_RDONLY | O_NONBLOCK);
  int writer = open(Host("c/pipe.txt").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(symlink("/dev/zero", Host("c/zero.txt").c_str()), 0);
  std::strcpy(SearchText, "NEEDLE42");
  EXPECT_EQ(TextInFile("C:\\pipe.txt", 0), 0);
  EXPECT_EQ(TextInFile("C:\\zero.txt", 1), 0);
  SearchSetup setup;
  setup.drives[0] = "C";
  SearchRun run = RunSearchSlots(setup);
  close(writer);
  close(reader);
  EXPECT_FALSE(run.timedOut);
  ASSERT_EQ(run.hits.size(), 1u);
  EXPECT_EQ(run.hits[0].line, "C:\\plain.txt");
}

// A file held with deny-read by another open: its attributes cannot be read,
// so it is an error and no hit for "present" and "absent" alike, and its
// large size still comes from its information.
TEST_F(SearchContent, UnreadableFileIsNoEaHitAndKeepsItsSize) {
  MakeFile("c/locked.txt", "x");
  MakeFile("c/free.txt", "x");
  ASSERT_EQ(truncate(Host("c/locked.txt").c_str(), (off_t{2} << 30) + 5), 0);
  HFILE hf = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen("C:\\locked.txt", &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE, nullptr),
            NO_ERROR);
  EXPECT_EQ(GetFileSizeL("C:\\locked.txt"), (LONGLONG{2} << 30) + 5);
  SearchSetup setup;
  setup.drives[0] = "C";
  for (BYTE tri : {TRI_SET, TRI_CLEAR}) {
    TriEA = tri;
    SearchRun run = RunSearchSlots(setup);
    for (const Hit& h : run.hits) EXPECT_NE(h.line, "C:\\locked.txt") << "TriEA " << int(tri);
    EXPECT_EQ(run.hits.size(), tri == TRI_CLEAR ? 1u : 0u);
    EXPECT_EQ(run.questions.size(), 1u) << "the unreadable file is reported, TriEA " << int(tri);
  }
  DosClose(hf);
}

}  // namespace
