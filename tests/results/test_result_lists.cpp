// The two banks headless: rows inserted and read back in arrival, ascending
// and descending order, removal keeping every row resolvable, the full list,
// paths of rows, and the background clearing of the hidden bank.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "os2/pm/pm_fixture.h"
#include "results/results.h"
#include "search/messages.h"
#include "settings/lang_state.h"
#include "settings/settings_store.h"

namespace {

// Counts the UM_CLEARDONE messages of the owner window; SetUp zeroes it, so one finished clearing
// reads as exactly 1.
std::atomic<int> clearDone{0};

MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_CLEARDONE) ++clearDone;
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

struct Row {
  const char* name;
  int64_t size;
  int day;
  const char* marker;
};

// Owns a window with the list boxes of both banks and resets the globals the row code reads, so
// that each test starts with empty lists in arrival order.
class ResultListTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    ASSERT_TRUE(WinRegisterClass(hab, "ResultOwner", DialogProc, 0, 0));
    dialog = WinCreateWindow(HWND_OBJECT, "ResultOwner", nullptr, 0, 0, 0, 400, 200, 0, HWND_TOP,
                             503, nullptr, nullptr);
    ASSERT_NE(dialog, 0u);
    // The two banks share one id range, the second starting 10 higher, so kBankLists may not
    // exceed 10 or their ids would collide.
    for (int bank : {0, 10})
      for (ULONG i = 0; i < kBankLists; ++i)
        ASSERT_NE(WinCreateWindow(dialog, WC_LISTBOX, nullptr, 0, 0, 0, 400, 200, dialog, HWND_TOP,
                                  kBankFirstId + bank + i, nullptr, nullptr),
                  0u);
    hwndDlg = dialog;
    Bank = 0;
    SortColumn = kSortArrival;
    // FullListRefusesTheRow lowers this limit, and TearDown puts it back for the tests after it.
    savedMax = usMaxRecs;
    clearDone = 0;
  }
  void TearDown() override {
    usMaxRecs = savedMax;
    hwndDlg = 0;
    WinDestroyWindow(dialog);
    PmTest::TearDown();
  }

  // Inserts a row under the current sort order and passes on the result of FillListBoxes: the
  // row's position, or a negative value when it was refused.
  SHORT Add(const Row& r) {
    HitRecord rec{};
    rec.cbFile = r.size;
    // The year field counts from 1980, so 44 is 2024.
    rec.fdateLastWrite.year = 44;
    rec.fdateLastWrite.month = 3;
    rec.fdateLastWrite.day = static_cast<USHORT>(r.day);
    std::strcpy(rec.achName, r.name);
    std::string line = std::string("C:\\F\\") + r.name;
    if (r.marker) line += std::string("\t") + r.marker;
    // Arrival order always counts as ascending; testing for it first also keeps kSortArrival from
    // being used as an index into SortAscending.
    return FillListBoxes(&rec, line.c_str(), dialog, 0, 10, SortColumn,
                         SortColumn == kSortArrival || SortAscending[SortColumn]);
  }
  // The file names of all display lines under a sort order.
  std::vector<std::string> Shown(int column, BOOL ascending) {
    // The sort order stays changed after the call, so a test that adds rows later sets its own
    // again.
    SortColumn = column;
    if (column != kSortArrival) SortAscending[column] = ascending ? 1 : 0;
    std::vector<std::string> names;
    LONG n = Count(kBankVisible);
    for (LONG i = 0; i < n; ++i) {
      CHAR path[CCHMAXPATH], extracted[CCHMAXPATH];
      EXPECT_EQ(GetRecordPathInfo(path, extracted, i), 0) << i;
      // Every path here begins with "C:\F\", so strrchr finds a backslash and the name follows it.
      names.push_back(std::strrchr(path, '\\') + 1);
    }
    return names;
  }
  // A negative bank stands for the one currently selected by Bank.
  LONG Count(ULONG offset, int bank = -1) {
    return SHORT1FROMMR(
        WinSendMsg(BankList(dialog, bank < 0 ? Bank : bank, offset), LM_QUERYITEMCOUNT, 0, 0));
  }

  HWND dialog = 0;
  USHORT savedMax = 0;
  using Names = std::vector<std::string>;
};

// Arrival order, size order and name order all differ; the days rise with the names, so date and
// name order agree for these four rows.
const Row kRows[] = {{"b.txt", 300, 5, nullptr},
                     {"d.txt", 100, 9, nullptr},
                     {"a.txt", 5000, 1, "h "},
                     {"c.txt", 2000, 7, nullptr}};

TEST_F(ResultListTest, RowsResolveInEveryOrder) {
  for (const Row& r : kRows) Add(r);
  for (ULONG i = 0; i < kBankLists - 1; ++i) EXPECT_EQ(Count(i), 4) << i;
  EXPECT_EQ(Count(kBankSpare), 0);
  EXPECT_EQ(Shown(kSortArrival, TRUE), (Names{"b.txt", "d.txt", "a.txt", "c.txt"}));
  EXPECT_EQ(Shown(1, TRUE), (Names{"a.txt", "b.txt", "c.txt", "d.txt"}));
  // Column 3 sorts by size: 100, 300, 2000, 5000 gives d, b, c, a. Columns 1 and 4 are date and
  // name, which only the row e.txt in the deletion test tells apart.
  EXPECT_EQ(Shown(3, TRUE), (Names{"d.txt", "b.txt", "c.txt", "a.txt"}));
  EXPECT_EQ(Shown(3, FALSE), (Names{"a.txt", "c.txt", "b.txt", "d.txt"}));
  EXPECT_EQ(Shown(4, FALSE), (Names{"d.txt", "c.txt", "b.txt", "a.txt"}));
}

TEST_F(ResultListTest, RecordPathWithoutArchiveMarkerHasNoExtractedCopy) {
  Add(kRows[2]);  // a hidden file: marker "h "
  // Both buffers start as "x", so an extracted path that was merely left alone would not pass as
  // empty.
  CHAR path[CCHMAXPATH] = "x", extracted[CCHMAXPATH] = "x";
  EXPECT_EQ(GetRecordPathInfo(path, extracted, 0), 0);
  EXPECT_STREQ(path, "C:\\F\\a.txt");
  EXPECT_STREQ(extracted, "");
  EXPECT_EQ(GetRecordPathInfo(path, extracted, 1), -1);  // no such line
}

TEST_F(ResultListTest, DeletedRowLeavesEveryOtherRowResolvable) {
  for (const Row& r : kRows) Add(r);
  SortColumn = 3;
  SortAscending[3] = 1;
  EXPECT_EQ(DeleteResultItem(1), 3);  // b.txt, the second smallest
  EXPECT_EQ(Count(kBankRowStore), 3);
  EXPECT_EQ(Shown(3, TRUE), (Names{"d.txt", "c.txt", "a.txt"}));
  EXPECT_EQ(Shown(kSortArrival, TRUE), (Names{"d.txt", "a.txt", "c.txt"}));
  EXPECT_EQ(Shown(1, FALSE), (Names{"d.txt", "c.txt", "a.txt"}));
  // A row added afterwards gets the next free row number.
  SortColumn = kSortArrival;
  // Size 1 and day 2 separate the sort keys: by name the row comes last, by date it comes second,
  // between day 1 and day 7.
  Add({"e.txt", 1, 2, nullptr});
  EXPECT_EQ(Shown(4, TRUE), (Names{"a.txt", "c.txt", "d.txt", "e.txt"}));
  EXPECT_EQ(Shown(1, TRUE), (Names{"a.txt", "e.txt", "c.txt", "d.txt"}));
}

TEST_F(ResultListTest, FullListRefusesTheRow) {
  usMaxRecs = 3;  // room for two rows
  EXPECT_EQ(Add(kRows[0]), 0);
  EXPECT_EQ(Add(kRows[1]), 1);
  EXPECT_EQ(Add(kRows[2]), -3);
  EXPECT_EQ(Count(kBankRowStore), 2);
  // The refused row must not leave a stray entry in the key lists either, or keys and stored rows
  // would no longer match.
  EXPECT_EQ(Count(kBankNameKeys), 2);
}

TEST_F(ResultListTest, ClearingEmptiesOnlyTheHiddenBank) {
  // Bank 10 is filled while it is the selected one; switching back to 0 then makes it the hidden
  // bank that the thread has to clear.
  Bank = 10;
  for (const Row& r : kRows) Add(r);
  Bank = 0;
  Add(kRows[0]);
  // Add leaves the spare list empty, so an entry is put there by hand to show that the clearing
  // covers this list too.
  WinSendMsg(BankList(dialog, 10, kBankSpare), LM_INSERTITEM, MPFROMSHORT(LIT_END),
             MPFROMP("spare"));
  ASSERT_GE(_beginthread(ClearResultWindows, nullptr, 4096,
                         reinterpret_cast<void*>(static_cast<uintptr_t>(dialog))),
            0);
  // The owner window belongs to this thread, so DialogProc can count the message only while the
  // queue is being pumped.
  ASSERT_TRUE(PumpUntil([] { return clearDone.load() == 1; }));
  for (ULONG i = 0; i < kBankLists; ++i) EXPECT_EQ(Count(i, 10), 0) << i;
  EXPECT_EQ(Count(kBankVisible, 0), 1);
  EXPECT_EQ(Count(kBankRowStore, 0), 1);
}

}  // namespace
