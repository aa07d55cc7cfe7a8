// The list box without a toolkit: sorted insertion, handles, texts,
// searches, selection walks and notifications, and the item store against a
// plain vector under random edits.
#include <listbox.h>
#include <listbox_store.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pm_fixture.h"

namespace {

std::vector<ULONG> controls;  // WM_CONTROL mp1 values the owner received

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CONTROL) controls.push_back(LONGFROMMP(mp1));
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class ListBoxTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    controls.clear();
    ASSERT_TRUE(WinRegisterClass(hab, "Owner", OwnerProc, 0, 0));
    owner = WinCreateWindow(HWND_OBJECT, "Owner", nullptr, 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr,
                            nullptr);
  }
  void TearDown() override {
    WinDestroyWindow(owner);
    PmTest::TearDown();
  }
  HWND List(ULONG style = 0) {
    HWND h = WinCreateWindow(HWND_OBJECT, WC_LISTBOX, nullptr, style, 0, 0, 100, 100, owner,
                             HWND_TOP, 42, nullptr, nullptr);
    EXPECT_NE(h, 0u);
    return h;
  }
  static SHORT Insert(HWND list, SHORT where, const char* text) {
    return static_cast<SHORT>(
        SHORT1FROMMR(WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(where), MPFROMP(text))));
  }
  static std::string Text(HWND list, SHORT i) {
    char buf[64];
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buf), buf);
    return buf;
  }
  static std::vector<std::string> Texts(HWND list) {
    std::vector<std::string> out;
    SHORT n = WinQueryLboxCount(list);
    for (SHORT i = 0; i < n; ++i) out.push_back(Text(list, i));
    return out;
  }
  HWND owner = 0;
};

TEST_F(ListBoxTest, SortedInsertionKeepsHandlesWithTheirItems) {
  // Each item's handle is its number of arrival; the table lists the
  // arrival numbers in the order the list holds them.
  const char* arrivals[] = {"pear", "banana", "apple", "Apple", "banana", "Cherry"};
  struct Case {
    SHORT where;
    std::vector<uintptr_t> rows;
  } cases[] = {
      // Case is folded (ties broken by bytes); equal keys keep their arrival order.
      {LIT_SORTASCENDING, {4, 3, 2, 5, 6, 1}},
      {LIT_SORTDESCENDING, {1, 6, 2, 5, 3, 4}},
      {LIT_END, {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    HWND list = List();
    for (size_t row = 0; row < std::size(arrivals); ++row) {
      SHORT at = Insert(list, c.where, arrivals[row]);
      ASSERT_GE(at, 0);
      WinSendMsg(list, LM_SETITEMHANDLE, MPFROMSHORT(at), MPFROMLONG(row + 1));
    }
    std::vector<uintptr_t> rows;
    for (SHORT i = 0; i < WinQueryLboxCount(list); ++i) {
      uintptr_t row = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHANDLE, MPFROMSHORT(i), 0));
      rows.push_back(row);
      ASSERT_GE(row, 1u);
      EXPECT_EQ(arrivals[row - 1], Text(list, i));  // the handle stayed with its text
    }
    EXPECT_EQ(rows, c.rows) << "where " << c.where;
    WinDestroyWindow(list);
  }
}

TEST_F(ListBoxTest, InsertDeleteAndTextsByIndex) {
  HWND list = List();
  EXPECT_EQ(Insert(list, LIT_END, "b"), 0);
  EXPECT_EQ(Insert(list, 0, "a"), 0);
  EXPECT_EQ(Insert(list, 2, "d"), 2);
  EXPECT_EQ(Insert(list, 2, "c"), 2);
  EXPECT_EQ(Insert(list, 9, "x"), LIT_ERROR);  // beyond the end
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(1), 0)), 3);
  EXPECT_TRUE(WinSetLboxItemText(list, 0, "Größe"));
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(0), 0)), 7);
  // A short buffer cuts the text before a character that would not fit.
  char small[5];
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(0, 5), small)), 4);
  EXPECT_STREQ(small, "Grö");
  EXPECT_EQ(
      static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(7), 0))),
      LIT_ERROR);
  WinSendMsg(list, LM_DELETEALL, 0, 0);
  EXPECT_EQ(WinQueryLboxCount(list), 0);
  EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, LM_QUERYTOPINDEX, 0, 0))), LIT_NONE);
}

TEST_F(ListBoxTest, SearchesByPrefixSubstringAndCase) {
  HWND list = List();
  for (const char* t : {"Alpha", "beta", "ALPHABET", "gamma", "alp"}) Insert(list, LIT_END, t);
  struct Case {
    USHORT cmd;
    SHORT start;
    const char* text;
    SHORT expected;
  } cases[] = {
      {0, LIT_FIRST, "alp", 4},  // exact, case folded
      {LSS_CASESENSITIVE, LIT_FIRST, "ALP", LIT_NONE},
      {LSS_PREFIX, LIT_FIRST, "alpha", 0},
      {LSS_PREFIX, 0, "alpha", 2},  // starts after the given item
      {LSS_PREFIX, 2, "alpha", 0},  // and wraps round
      {LSS_PREFIX | LSS_CASESENSITIVE, LIT_FIRST, "alp", 4},
      {LSS_SUBSTRING, LIT_FIRST, "MM", 3},
      {LSS_SUBSTRING | LSS_CASESENSITIVE, LIT_FIRST, "bet", 1},
      {LSS_SUBSTRING, 1, "bet", 2},
      {LSS_SUBSTRING, LIT_FIRST, "zeta", LIT_NONE},
      {LSS_PREFIX, 9, "a", LIT_ERROR},  // no such start item
  };
  for (const auto& c : cases) {
    SHORT got = static_cast<SHORT>(SHORT1FROMMR(
        WinSendMsg(list, LM_SEARCHSTRING, MPFROM2SHORT(c.cmd, c.start), MPFROMP(c.text))));
    EXPECT_EQ(got, c.expected) << c.text << " cmd " << c.cmd << " from " << c.start;
  }
}

TEST_F(ListBoxTest, SelectionWalksAndNotifications) {
  struct Case {
    ULONG style;
    std::vector<SHORT> select;
    std::vector<SHORT> walk;  // LM_QUERYSELECTION from LIT_FIRST on
  } cases[] = {
      {LS_MULTIPLESEL, {1, 3, 4}, {1, 3, 4}},
      {LS_EXTENDEDSEL, {4, 0}, {0, 4}},
      {0, {1, 3}, {3}},  // a single selection replaces the previous one
  };
  for (const auto& c : cases) {
    HWND list = List(c.style);
    for (int i = 0; i < 6; ++i) Insert(list, LIT_END, "x");
    controls.clear();
    for (SHORT s : c.select) WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(s), MPFROMLONG(TRUE));
    EXPECT_EQ(controls.size(), c.select.size());
    for (ULONG mp1 : controls) EXPECT_EQ(mp1, (ULONG)MAKEULONG(42, LN_SELECT));
    std::vector<SHORT> walk;
    SHORT at = LIT_FIRST;
    for (;;) {
      at =
          static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(at), 0)));
      if (at == LIT_NONE || walk.size() > 6) break;
      walk.push_back(at);
      if (!(c.style & (LS_MULTIPLESEL | LS_EXTENDEDSEL))) break;
    }
    EXPECT_EQ(walk, c.walk) << "style " << c.style;
    // Inserting in front moves the selection with its items.
    Insert(list, 0, "new");
    SHORT first = static_cast<SHORT>(
        SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
    EXPECT_EQ(first, c.walk.front() + 1);
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMLONG(FALSE));
    EXPECT_EQ(WinQueryLboxSelectedItem(list), LIT_NONE);
    WinDestroyWindow(list);
  }
}

TEST_F(ListBoxTest, FullListRefusesFurtherItems) {
  HWND list = List();
  for (size_t i = 0; i < pm::ListBoxStore::kMaxItems; ++i) ASSERT_GE(Insert(list, LIT_END, "k"), 0);
  EXPECT_EQ(Insert(list, LIT_SORTASCENDING, "k"), LIT_MEMERROR);
  EXPECT_EQ(WinQueryLboxCount(list), 32767);
}

TEST_F(ListBoxTest, HiddenListServesAnotherThreadAsADataStore) {
  HWND list = List();
  for (const char* t : {"3", "1", "2"}) Insert(list, LIT_SORTASCENDING, t);
  // A worker with its own queue empties the list from the end, as the
  // result list's clearing thread does.
  std::atomic<bool> done{false};
  std::thread worker([list, &done] {
    HAB wab = WinInitialize(0);
    HMQ wmq = WinCreateMsgQueue(wab, 0);
    SHORT left;
    do {
      SHORT n = static_cast<SHORT>(WinQueryLboxCount(list));
      left = static_cast<SHORT>(WinDeleteLboxItem(list, n - 1));
    } while (left > 0);
    WinDestroyMsgQueue(wmq);
    WinTerminate(wab);
    done = true;
  });
  // The list's own thread serves the worker's messages meanwhile.
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(WinQueryLboxCount(list), 0);
}

// The block store against a vector: sorted inserts first, then random
// inserts (a share of them after the last item, as a list filled in order
// gets them), erases and selections; catches faults where blocks split,
// begin after a full last block or empty.
TEST(ListBoxStore, MatchesAPlainVectorUnderRandomEdits) {
  pm::ListBoxStore store;
  std::vector<pm::ListItem> model;
  std::mt19937 rng(7);
  auto less = [](const std::string& a, const pm::ListItem& b) {
    return pm::ListBoxStore::Compare(a, b.text) < 0;
  };
  for (int step = 0; step < 5000; ++step) {
    std::string text = std::to_string(rng() % 3000);
    size_t at = store.SortedPosition(text, false);
    auto m = std::upper_bound(model.begin(), model.end(), text, less);
    ASSERT_EQ(at, static_cast<size_t>(m - model.begin()));
    pm::ListItem item{text, static_cast<uintptr_t>(step), false};
    store.Insert(at, item);
    model.insert(m, item);
  }
  for (int step = 0; step < 20000; ++step) {
    int op = static_cast<int>(rng() % 10);
    if (op < 4 || model.empty()) {
      size_t at = op < 2 ? model.size() : rng() % (model.size() + 1);
      pm::ListItem item{"r", static_cast<uintptr_t>(100000 + step), false};
      store.Insert(at, item);
      model.insert(model.begin() + static_cast<ptrdiff_t>(at), item);
    } else if (op < 8) {
      size_t at = rng() % model.size();
      store.Erase(at);
      model.erase(model.begin() + static_cast<ptrdiff_t>(at));
    } else {
      size_t at = rng() % model.size();
      bool sel = rng() % 2;
      store.SetSelected(at, sel);
      model[at].selected = sel;
    }
    if (step % 1000 == 999) {
      // The selection as the blocks count it, soon after splits.
      std::vector<size_t> want, got;
      for (size_t i = 0; i < model.size(); ++i)
        if (model[i].selected) want.push_back(i);
      for (auto i = store.NextSelected(0); i; i = store.NextSelected(*i + 1)) got.push_back(*i);
      ASSERT_EQ(got, want) << step;
    }
  }
  ASSERT_EQ(store.size(), model.size());
  size_t selected = 0;
  for (size_t i = 0; i < model.size(); ++i) {
    ASSERT_EQ(store.at(i).text, model[i].text);
    ASSERT_EQ(store.at(i).handle, model[i].handle);
    selected += model[i].selected;
  }
  EXPECT_EQ(store.SelectedCount(), selected);
  size_t walked = 0;
  for (auto i = store.NextSelected(0); i; i = store.NextSelected(*i + 1)) {
    ASSERT_TRUE(model[*i].selected);
    ++walked;
  }
  EXPECT_EQ(walked, selected);
  store.ClearSelection();
  for (size_t i = 0; i < model.size(); ++i) ASSERT_FALSE(store.at(i).selected) << i;
}

// Sorted insertion decides most comparisons by the folded heads of the
// texts: texts sharing their first sixteen bytes, differing only in case, of
// fewer than sixteen bytes or with bytes beyond ASCII must still land where
// the full comparison puts them, ascending and descending, while items go
// and the last text changes.
TEST(ListBoxStore, SortedPositionsFollowTheFullComparison) {
  pm::ListBoxStore up, down;
  std::vector<std::string> upModel, downModel;
  std::mt19937 rng(11);
  const std::vector<std::string> starts = {"",
                                           "abcdefgh",
                                           "ABCDEFGH",
                                           "abcdefg",
                                           "abcd\xc3\xa9",
                                           "0000000000001234",
                                           "000000000000123",
                                           "ABCDEFGHijklmnop"};
  const std::string letters = "aAbB0\xc3\xa9~";
  auto randomText = [&] {
    std::string t = starts[rng() % starts.size()];
    for (size_t n = rng() % 6; n > 0; --n) t += letters[rng() % letters.size()];
    return t;
  };
  auto cmp = [](const std::string& a, const std::string& b) {
    return pm::ListBoxStore::Compare(a, b);
  };
  for (int step = 0; step < 6000; ++step) {
    if (step % 5 == 4 && !upModel.empty()) {
      size_t at = rng() % upModel.size();
      up.Erase(at);
      upModel.erase(upModel.begin() + static_cast<ptrdiff_t>(at));
      down.Erase(at % downModel.size());
      downModel.erase(downModel.begin() + static_cast<ptrdiff_t>(at % downModel.size()));
      continue;
    }
    if (step % 97 == 96 && !upModel.empty()) {
      // A new last text beyond every other keeps the list sorted.
      std::string last = "\xff\xff\xff\xff\xff\xff\xff\xff\xff" + std::to_string(step);
      up.SetText(upModel.size() - 1, last);
      upModel.back() = last;
    }
    std::string text = randomText();
    size_t at = up.SortedPosition(text, false);
    auto m =
        std::upper_bound(upModel.begin(), upModel.end(), text,
                         [&](const std::string& a, const std::string& b) { return cmp(a, b) < 0; });
    ASSERT_EQ(at, static_cast<size_t>(m - upModel.begin())) << step << " " << text;
    up.Insert(at, pm::ListItem{text, 0, false});
    upModel.insert(m, text);
    ASSERT_EQ(up.at(at).text, text);  // the place just taken, also after a split

    auto d =
        std::upper_bound(downModel.begin(), downModel.end(), text,
                         [&](const std::string& a, const std::string& b) { return cmp(a, b) > 0; });
    size_t atDown = down.InsertSorted(pm::ListItem{text, 0, false}, true);
    ASSERT_EQ(atDown, static_cast<size_t>(d - downModel.begin())) << step << " " << text;
    downModel.insert(d, text);
    ASSERT_EQ(down.at(atDown).text, text);
  }
  ASSERT_EQ(up.size(), upModel.size());
  for (size_t i = 0; i < upModel.size(); ++i) ASSERT_EQ(up.at(i).text, upModel[i]);
  for (size_t i = 0; i < downModel.size(); ++i) ASSERT_EQ(down.at(i).text, downModel[i]);
}

}  // namespace
