/*
 * Tests the histories of file names and search texts, the sorted lists that mirror them, and the
 * check of a typed file pattern. Entries go in through the insert functions, which fill the global
 * slots in order of entry and the lists in sorted order. The tests then compare both sides, the
 * lists being fakelist's in-memory ones, emptied before each history test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "settings/fake_list.h"
#include "settings/history.h"
#include "settings/settings_report.h"
#include "settings/settings_store.h"

namespace {

// The fake list functions ignore the handle, but it must not be 0: with 0 the insert functions
// leave the lists alone.
constexpr LHANDLE kDialog = 7;

std::vector<std::string> Names() {
  return {FileNameHistory, FileNameHistory + FileNameHistoryCount};
}
std::vector<std::string> Texts() {
  return {FileTextHistory, FileTextHistory + FileTextHistoryCount};
}
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { fakelist::Install(); }
  // The insert functions address the name list as box 500 and the text list as box 501. Indexing
  // creates a missing list, so an untouched one reads as empty.
  std::vector<std::string>& NameList() { return fakelist::Lists()[500]; }
  std::vector<std::string>& TextList() { return fakelist::Lists()[501]; }
};

TEST_F(HistoryTest, SeventeenthNameDropsTheOldestFromSlotsAndList) {
  std::vector<std::string> entered;
  for (int i = 0; i < 17; ++i) {
    // The names run from *.z down to *.j, so order of entry is the reverse of sorted order and
    // slots and list cannot be mistaken for each other. The 17th entry pushes out *.z.
    entered.push_back("*." + std::string(1, static_cast<char>('z' - i)));
    InsertFilename(kDialog, entered.back().c_str());
  }
  ASSERT_EQ(FileNameHistoryCount, 16u);
  const std::vector<std::string> expected(entered.begin() + 1, entered.end());
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(NameList(), Sorted(expected));
  EXPECT_EQ(FileNameHistory[15], std::string("*.j"));
}

TEST_F(HistoryTest, ExistingNameMovesToTheNewestSlotWithoutDuplicate) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) InsertFilename(kDialog, name);
  const LONG index = InsertFilename(kDialog, "a.txt");
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.txt", "c.txt", "a.txt"}));
  EXPECT_EQ(NameList(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(index, 0);  // its place in the sorted list

  // A full history that enters one of its own names again keeps all 16.
  for (int i = 0; i < 13; ++i) InsertFilename(kDialog, ("n" + std::to_string(i)).c_str());
  ASSERT_EQ(FileNameHistoryCount, 16u);
  // Three names and 13 more fill the 16 slots, with b.txt now the oldest. Entering it again must
  // free its own slot first; dropping the oldest for a 17th entry as well would lose c.txt.
  InsertFilename(kDialog, "b.txt");
  EXPECT_EQ(FileNameHistoryCount, 16u);
  EXPECT_EQ(Names().front(), "c.txt");
  EXPECT_EQ(Names().back(), "b.txt");
  EXPECT_EQ(NameList().size(), 16u);
}

TEST_F(HistoryTest, BlanksOnlyChangeNothing) {
  InsertFilename(kDialog, "x");
  InsertFiletext(kDialog, "word");
  for (const char* blank : {"", " ", "    "}) {
    EXPECT_EQ(InsertFilename(kDialog, blank), -1) << '"' << blank << '"';
    EXPECT_EQ(InsertFiletext(kDialog, blank), 0) << '"' << blank << '"';
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"x"});
  EXPECT_EQ(Texts(), (std::vector<std::string>{" (none)", "word"}));
  EXPECT_EQ(NameList().size(), 1u);
  EXPECT_EQ(TextList().size(), 1u);
  EXPECT_EQ(OnlySpaces(" a "), 0u);
}

TEST_F(HistoryTest, TextHistoryKeepsNoneInSlotZeroAndFifteenTexts) {
  InsertFiletext(kDialog, " (none)");  // as the settings reader does
  std::vector<std::string> entered = {" (none)"};
  for (int i = 0; i < 16; ++i) {
    entered.push_back("text" + std::to_string(10 + i));
    InsertFiletext(kDialog, entered.back().c_str());
  }
  ASSERT_EQ(FileTextHistoryCount, 16u);
  std::vector<std::string> expected = {" (none)"};
  // After " (none)" come text10 to text25, 17 entries in all. Slot 0 is fixed, which leaves room
  // for the last 15, text11 to text25.
  expected.insert(expected.end(), entered.end() - 15, entered.end());
  EXPECT_EQ(Texts(), expected);
  // " (none)" left as the oldest entry, and "text10" after it.
  EXPECT_EQ(TextList(), Sorted({expected.begin() + 1, expected.end()}));
}

TEST_F(HistoryTest, RemovingShiftsLaterEntriesDown) {
  for (const char* name : {"a", "b", "c"}) InsertFilename(kDialog, name);
  RemoveFilename("b");
  RemoveFilename("absent");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c"}));
  // Removal also empties the slot that falls free at the end, here slot 2 after b is gone, besides
  // lowering the count.
  EXPECT_EQ(FileNameHistory[2][0], 0);
  RemoveAllFilenames();
  EXPECT_EQ(FileNameHistoryCount, 0u);

  for (const char* text : {"t1", "t2"}) InsertFiletext(kDialog, text);
  RemoveFileText(" (none)");  // slot 0 is never searched
  RemoveFileText("t1");
  EXPECT_EQ(Texts(), (std::vector<std::string>{" (none)", "t2"}));
  RemoveAllFileText();
  EXPECT_EQ(Texts(), std::vector<std::string>{" (none)"});
}

TEST_F(HistoryTest, EntriesAreCutToTheBoxLimits) {
  InsertFilename(kDialog, std::string(200, 'n').c_str());
  InsertFiletext(kDialog, std::string(100, 't').c_str());
  EXPECT_EQ(Names(), std::vector<std::string>{std::string(128, 'n')});
  EXPECT_EQ(Texts().back(), std::string(60, 't'));
  // The list gets the shortened name, so slot and list entry stay equal.
  EXPECT_EQ(NameList(), std::vector<std::string>{std::string(128, 'n')});
}

TEST_F(HistoryTest, WithoutDialogOnlyTheSlotsChange) {
  EXPECT_EQ(InsertFilename(0, "a"), 0);
  EXPECT_EQ(InsertFilename(0, "b"), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(NameList().empty());
}

std::vector<ULONG> shownMessages;
// Stands in for SettingsMessage and keeps only the message ids, so that each pattern's messages
// can be compared as a whole.
void RecordMessage(LHANDLE, ULONG id, PCSZ, APIRET, ULONG style) {
  shownMessages.push_back(id);
  EXPECT_EQ(style, kMsgStyleError);
}

TEST(CheckFilenameTest, DirectoryOnlyInTheFirstPattern) {
  SettingsMessage = RecordMessage;
  // A backslash may stand only before the first semicolon. In a;b;\c it is in the third pattern,
  // so the answer is 0; two backslashes without a semicolon pass, and so does an empty text.
  const struct {
    const char* text;
    ULONG valid;
  } cases[] = {
      {"C:\\DATA\\*.TXT;*.DOC", 1},
      {"*.TXT;C:\\DATA\\*.DOC", 0},
      {"*.TXT;*.DOC", 1},
      {"a;b;\\c", 0},
      {"\\\\", 1},
      {"", 1},
  };
  for (const auto& c : cases) {
    shownMessages.clear();
    EXPECT_EQ(CheckFilename(c.text, kDialog), c.valid) << c.text;
    // A refused text must raise message 1102 exactly once, an accepted one no message.
    EXPECT_EQ(shownMessages, c.valid ? std::vector<ULONG>{} : std::vector<ULONG>{1102}) << c.text;
  }
}

}  // namespace
