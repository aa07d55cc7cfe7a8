// Entry fields and combo boxes: byte limits, insert and overwrite mode,
// selection, the clipboard, keys through a subclass, the combo box's list
// shown and queried and its notifications.
#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "controls_fixture.h"
#include "qt_backend.h"

namespace {

constexpr USHORT kEntry = 60, kCombo = 61;

void Type(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &down);
  }
}

std::string TextOf(HWND hwnd) {
  char buf[128];
  WinQueryWindowText(hwnd, sizeof buf, buf);
  return buf;
}

class EntryTest : public ControlsTest {};

TEST_F(EntryTest, LimitsAndOverwriteMode) {
  struct Case {
    int limit;
    bool insert;
    const char* start;
    int cursor;
    const char* typed;
    const char* expected;
  } cases[] = {
      {10, true, "abc", 1, "XY", "aXYbc"},
      {10, false, "abcdef", 1, "XY", "aXYdef"},  // overwrite replaces
      {10, false, "ab", 1, "XYZ", "aXYZ"},       // and appends at the end
      {4, true, "abc", 3, "XYZ", "abcX"},        // the limit refuses more
      {5, true, "", 0, "ääx", "ääx"},            // 5 bytes fit
      {4, true, "", 0, "ääx", "ää"},             // a byte limit, not characters
  };
  Dialog({Control(WC_ENTRYFIELD, "", ES_MARGIN, kEntry, 5, 5, 100, 12)});
  HWND entry = WinWindowFromID(dlg, kEntry);
  QWidget* w = pmqt::WidgetOf(entry);
  for (const auto& c : cases) {
    WinSendMsg(entry, EM_SETTEXTLIMIT, MPFROMSHORT(64), 0);
    WinSetWindowText(entry, c.start);
    WinSendMsg(entry, EM_SETTEXTLIMIT, MPFROMSHORT(c.limit), 0);
    WinSendMsg(entry, EM_SETINSERTMODE, MPFROMSHORT(c.insert), 0);
    WinSendMsg(entry, EM_SETSEL, MPFROM2SHORT(c.cursor, c.cursor), 0);
    Type(w, QString::fromUtf8(c.typed));
    EXPECT_EQ(TextOf(entry), c.expected) << c.start << " + " << c.typed;
  }
  // The default limit of an entry field is 32 bytes.
  Dialog({Control(WC_ENTRYFIELD, "", 0, kEntry + 1, 5, 30, 100, 12)});
  HWND fresh = WinWindowFromID(dlg, kEntry + 1);
  WinSetWindowText(fresh, std::string(40, 'x').c_str());
  EXPECT_EQ(TextOf(fresh).size(), 32u);
}

TEST_F(EntryTest, SelectionClipboardAndChangeNotices) {
  Dialog({Control(WC_ENTRYFIELD, "hello world", ES_MARGIN, kEntry, 5, 5, 100, 12)});
  HWND entry = WinWindowFromID(dlg, kEntry);
  EXPECT_FALSE(LONGFROMMR(WinSendMsg(entry, EM_QUERYCHANGED, 0, 0)));
  WinSendMsg(entry, EM_SETSEL, MPFROM2SHORT(0, 100), 0);  // beyond the end: all
  EXPECT_EQ(LONGFROMMR(WinSendMsg(entry, EM_QUERYSEL, 0, 0)), MAKEULONG(0, 11));
  WinSendMsg(entry, EM_SETSEL, MPFROM2SHORT(6, 11), 0);
  Owner().controls.clear();
  WinSendMsg(entry, EM_CUT, 0, 0);
  EXPECT_EQ(TextOf(entry), "hello ");
  EXPECT_EQ(Owner().controls, (std::vector<Notice>{{kEntry, EN_CHANGE}}));
  EXPECT_TRUE(LONGFROMMR(WinSendMsg(entry, EM_QUERYCHANGED, 0, 0)));
  // What the entry cut is on the clipboard as text.
  ULONG info = 0;
  ASSERT_TRUE(WinQueryClipbrdFmtInfo(hab, CF_TEXT, &info));
  EXPECT_EQ(info, static_cast<ULONG>(CFI_POINTER));
  EXPECT_STREQ(reinterpret_cast<const char*>(WinQueryClipbrdData(hab, CF_TEXT)), "world");
  // And what the program puts there, the entry pastes.
  const char text[] = "C:\\DATA\\A.TXT";
  ASSERT_TRUE(WinOpenClipbrd(hab));
  WinEmptyClipbrd(hab);
  ASSERT_TRUE(WinSetClipbrdData(hab, reinterpret_cast<uintptr_t>(text), CF_TEXT, CFI_POINTER));
  WinCloseClipbrd(hab);
  WinSendMsg(entry, EM_SETSEL, MPFROM2SHORT(0, 100), 0);
  WinSendMsg(entry, EM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(entry), text);
  WinSendMsg(entry, EM_SETREADONLY, MPFROMSHORT(TRUE), 0);
  Type(pmqt::WidgetOf(entry), "zz");
  EXPECT_EQ(TextOf(entry), text);
}

TEST_F(EntryTest, FirstCharacterShown) {
  // 26 distinct letters twice over: far wider than the entry.
  std::string text;
  for (int i = 0; i < 52; ++i) text += static_cast<char>('a' + i % 26);
  Dialog({Control(WC_ENTRYFIELD, "", ES_MARGIN, kEntry, 5, 5, 60, 12),
          Control(WC_ENTRYFIELD, "", ES_MARGIN, kEntry + 1, 5, 30, 120, 12)});
  HWND entry = WinWindowFromID(dlg, kEntry);
  WinSendMsg(entry, EM_SETTEXTLIMIT, MPFROMSHORT(100), 0);
  WinSetWindowText(entry, text.c_str());
  Pump();
  auto first = [&] { return SHORT1FROMMR(WinSendMsg(entry, EM_QUERYFIRSTCHAR, 0, 0)); };
  for (int asked : {0, 7, 3, 0}) {
    WinSendMsg(entry, EM_SETFIRSTCHAR, MPFROMSHORT(asked), 0);
    EXPECT_EQ(first(), asked) << asked;
  }
  // Past the point where the rest fits, the whole tail shows.
  WinSendMsg(entry, EM_SETFIRSTCHAR, MPFROMSHORT(51), 0);
  int tail = first();
  EXPECT_GT(tail, 7);
  EXPECT_LT(tail, 51);
  // A text that fits always shows from its start.
  HWND wide = WinWindowFromID(dlg, kEntry + 1);
  WinSetWindowText(wide, "short");
  WinSendMsg(wide, EM_SETFIRSTCHAR, MPFROMSHORT(3), 0);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(wide, EM_QUERYFIRSTCHAR, 0, 0)), 0);
}

std::vector<USHORT> typedChars;
PFNWP entryDefault = nullptr;

MRESULT SpyEntryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR && !(CHARMSG_FS(mp1) & KC_KEYUP)) typedChars.push_back(CHARMSG_CHR(mp2));
  // The subclass swallows the digit 7.
  if (msg == WM_CHAR && CHARMSG_CHR(mp2) == '7') return MRFROMLONG(TRUE);
  return entryDefault(hwnd, msg, mp1, mp2);
}

TEST_F(EntryTest, ComboBoxListEntryAndNotifications) {
  Dialog({Control(WC_COMBOBOX, "", CBS_DROPDOWN, kCombo, 5, 5, 120, 80)});
  HWND combo = WinWindowFromID(dlg, kCombo);
  for (const char* t : {"*.txt", "*.cpp", "*.h"})
    WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(t));
  auto* box = pmqt::WidgetOf(combo)->findChild<QComboBox*>();
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->count(), 3);
  EXPECT_EQ(box->itemText(0), "*.cpp");
  EXPECT_EQ(box->itemText(2), "*.txt");
  EXPECT_EQ(TextOf(combo), "");  // inserting leaves the entry alone

  // The box sits at the top of its rectangle, which holds the dropped list.
  SWP swp;
  WinQueryWindowPos(combo, &swp);
  EXPECT_EQ(swp.cy, 160);
  EXPECT_LT(box->height(), 60);

  Owner().controls.clear();
  WinSendMsg(combo, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE));
  EXPECT_EQ(TextOf(combo), "*.h");
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(combo, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)), 1);
  EXPECT_FALSE(LONGFROMMR(WinSendMsg(combo, CBM_ISLISTSHOWING, 0, 0)));
  WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(TRUE), 0);
  EXPECT_TRUE(LONGFROMMR(WinSendMsg(combo, CBM_ISLISTSHOWING, 0, 0)));
  WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(FALSE), 0);
  EXPECT_FALSE(LONGFROMMR(WinSendMsg(combo, CBM_ISLISTSHOWING, 0, 0)));
  std::vector<Notice> lbselect, shown;
  for (const Notice& n : Owner().controls) {
    if (n.code == CBN_LBSELECT) lbselect.push_back(n);
    if (n.code == CBN_SHOWLIST) shown.push_back(n);
  }
  EXPECT_EQ(lbselect.size(), 1u);
  EXPECT_EQ(shown.size(), 1u);

  // The entry part is a window of its own; its subclass sees every key.
  HWND edit = WinWindowFromID(combo, CBID_EDIT);
  ASSERT_NE(edit, 0u);
  typedChars.clear();
  entryDefault = WinSubclassWindow(edit, SpyEntryProc);
  WinSendMsg(combo, EM_SETSEL, MPFROM2SHORT(0, 100), 0);
  Owner().controls.clear();
  Type(pmqt::WidgetOf(edit), "a7b");
  EXPECT_EQ(typedChars, (std::vector<USHORT>{'a', '7', 'b'}));
  EXPECT_EQ(TextOf(combo), "ab");
  size_t efchange =
      std::count(Owner().controls.begin(), Owner().controls.end(), Notice{kCombo, CBN_EFCHANGE});
  EXPECT_EQ(efchange, 2u);
  // Searches work on the combo box's list as on a list box.
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(combo, LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX, LIT_FIRST),
                                    MPFROMP("*.t"))),
            2);
}

void TypeInto(QWindow* window, const char* text) {
  for (const char* c = text; *c; ++c) QTest::keyClick(window, *c);
}

// A program that opens the list on every key of the entry part, as the
// search-text box does.
PFNWP openingDefault = nullptr;
MRESULT OpenOnKeyProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  MRESULT r = openingDefault(hwnd, msg, mp1, mp2);
  if (msg == WM_CHAR)
    WinSendMsg(WinQueryWindow(hwnd, QW_PARENT), CBM_SHOWLIST, MPFROMSHORT(TRUE), 0);
  return r;
}

// Keys as the window system delivers them: to the window, where a toolkit
// pop-up that grabbed the keyboard would take them.
TEST_F(EntryTest, DroppedListLeavesTheKeyboardToTheEntry) {
  Dialog({Control(WC_COMBOBOX, "", CBS_DROPDOWN, kCombo, 5, 5, 120, 80)});
  HWND combo = WinWindowFromID(dlg, kCombo);
  for (const char* t : {" (none)", "alpha", "beta"})
    WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t));
  HWND edit = WinWindowFromID(combo, CBID_EDIT);
  openingDefault = WinSubclassWindow(edit, OpenOnKeyProc);
  WinSetFocus(HWND_DESKTOP, edit);
  QWidget* top = pmqt::WidgetOf(dlg)->window();
  top->activateWindow();
  Pump();
  QWindow* window = top->windowHandle();
  ASSERT_NE(window, nullptr);
  auto showing = [&] { return LONGFROMMR(WinSendMsg(combo, CBM_ISLISTSHOWING, 0, 0)) != 0; };
  auto* box = pmqt::WidgetOf(combo)->findChild<QComboBox*>();
  ASSERT_NE(box, nullptr);

  TypeInto(window, "abc");
  Pump();
  EXPECT_TRUE(showing());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(box->view()->isVisible());
  EXPECT_EQ(TextOf(combo), "abc");
  QTest::keyClick(window, Qt::Key_Backspace);
  TypeInto(window, "d");
  Pump();
  EXPECT_EQ(TextOf(combo), "abd");

  // Esc closes the list, and its release does not open it again.
  QTest::keyClick(window, Qt::Key_Escape);
  Pump();
  EXPECT_FALSE(showing());
  EXPECT_EQ(TextOf(combo), "abd");
  QTest::keyClick(window, Qt::Key_Down, Qt::AltModifier);
  Pump();
  EXPECT_TRUE(showing());
  // Down picks the next line while the list shows; typing goes on after it.
  WinSendMsg(combo, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE));
  QTest::keyClick(window, Qt::Key_Down);
  Pump();
  EXPECT_EQ(TextOf(combo), "beta");
  TypeInto(window, "!");
  Pump();
  EXPECT_EQ(TextOf(combo), "beta!");
  QTest::keyClick(window, Qt::Key_Escape);
  Pump();
  EXPECT_FALSE(showing());

  // A press outside the box closes the list.
  WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(TRUE), 0);
  Pump();
  ASSERT_TRUE(showing());
  QTest::mouseClick(top, Qt::LeftButton, Qt::NoModifier,
                    QPoint(top->width() - 2, top->height() - 2));
  Pump();
  EXPECT_FALSE(showing());
}

}  // namespace
