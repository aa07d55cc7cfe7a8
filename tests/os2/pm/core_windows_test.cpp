// Windows as records: creation sequences, the tree, words, subclassing,
// destruction order, texts. Links the core only: no toolkit is present.
#include <templates.h>

#include <cstring>

#include "pm_fixture.h"

namespace {

using Seq = std::vector<LoggedMsg>;

TEST_F(PmTest, StdWindowCreatesFrameAndClient) {
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_SHELLPOSITION | FCF_TASKLIST;
  HWND client = 0;
  Log().Clear();
  HWND frame =
      WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, "Recorder", "Title", 0, 0, 1, &client);
  ASSERT_NE(frame, 0u);
  ASSERT_NE(client, 0u);
  // The name comes after the creation messages, yet they are shown under it, because the log
  // stores handles and looks up roles when read.
  Log().Name(client, "client");
  EXPECT_EQ(Log().Entries({WM_CREATE, WM_SIZE, WM_SHOW}),
            (Seq{{"client", WM_CREATE}, {"client", WM_SHOW}, {"client", WM_SIZE}}));
  EXPECT_EQ(WinQueryWindow(client, QW_PARENT), frame);
  EXPECT_EQ(WinQueryWindow(client, QW_OWNER), frame);
  EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
  EXPECT_TRUE(WinIsWindowVisible(client));
  RECTL f, c;
  WinQueryWindowRect(frame, &f);
  WinQueryWindowRect(client, &c);
  EXPECT_GT(f.xRight, 0);
  // With the core alone the client fills the whole frame: the title bar and sizing border flags
  // take no space from it.
  EXPECT_EQ(c.xRight, f.xRight);
  EXPECT_EQ(c.yTop, f.yTop);
  char title[16];
  EXPECT_EQ(WinQueryWindowText(frame, sizeof title, title), 5);
  EXPECT_STREQ(title, "Title");
  // A resize of the frame reaches the client as WM_SIZE.
  Log().Clear();
  // With SWP_SIZE alone, the zeros for position and sibling are not applied.
  WinSetWindowPos(frame, 0, 0, 0, 300, 200, SWP_SIZE);
  EXPECT_EQ(Log().Entries({WM_SIZE}), (Seq{{"client", WM_SIZE}}));
  WinQueryWindowRect(client, &c);
  EXPECT_EQ(c.xRight, 300);
  EXPECT_EQ(c.yTop, 200);
}

// A nonzero answer to WM_CREATE refuses the window, so WinCreateWindow must return 0 and leave
// nothing behind in the tree.
MRESULT RefusingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) return MRFROMLONG(TRUE);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(PmTest, CreationErrors) {
  EXPECT_EQ(WinCreateWindow(HWND_OBJECT, "NoSuchClass", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, 0, 0),
            0u);
  // 0x12345 stands in the place of the parent and is no window, so creation fails although the
  // class exists.
  EXPECT_EQ(WinCreateWindow(0x12345, "Recorder", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, 0, 0), 0u);
  ASSERT_TRUE(WinRegisterClass(hab, "Refusing", RefusingProc, 0, 0));
  EXPECT_EQ(WinCreateWindow(HWND_OBJECT, "Refusing", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, 0, 0), 0u);
  EXPECT_EQ(WinQueryWindow(HWND_OBJECT, QW_TOP), 0u);                 // the refused window is gone
  EXPECT_FALSE(WinRegisterClass(hab, WC_FRAME, RefusingProc, 0, 0));  // the layer's class stays
}

TEST_F(PmTest, TreeZOrderAndIds) {
  // Every child below has this window as parent and owner. The order from top to bottom becomes b,
  // a, c.
  HWND parent = WinCreateWindow(HWND_OBJECT, "Recorder", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, 0, 0);
  auto child = [&](ULONG id, HWND behind) {
    return WinCreateWindow(parent, "Recorder", "", 0, 0, 0, 1, 1, parent, behind, id, 0, 0);
  };
  HWND a = child(10, HWND_TOP);
  HWND b = child(11, HWND_TOP);     // above a
  HWND c = child(12, HWND_BOTTOM);  // below a
  EXPECT_EQ(WinQueryWindow(parent, QW_TOP), b);
  EXPECT_EQ(WinQueryWindow(b, QW_NEXT), a);
  EXPECT_EQ(WinQueryWindow(a, QW_NEXT), c);
  EXPECT_EQ(WinQueryWindow(c, QW_PREV), a);
  EXPECT_EQ(WinQueryWindow(parent, QW_BOTTOM), c);
  EXPECT_EQ(WinWindowFromID(parent, 12), c);
  EXPECT_EQ(WinWindowFromID(parent, 99), 0u);
  EXPECT_TRUE(WinIsChild(c, parent));

  // Moving c to the top changes the order from b, a, c to c, b, a; without a, the enumeration must
  // give c, b.
  WinSetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
  std::vector<HWND> order;
  HENUM e = WinBeginEnumWindows(parent);
  WinDestroyWindow(a);  // destroyed during the enumeration: skipped
  for (HWND h; (h = WinGetNextWindow(e)) != 0;) order.push_back(h);
  WinEndEnumWindows(e);
  EXPECT_EQ(order, (std::vector<HWND>{c, b}));
}

TEST_F(PmTest, WindowWordsHoldPointersAndRespectTheClassSize) {
  HWND w = WinCreateWindow(HWND_OBJECT, "Recorder", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 7, 0, 0);
  int value = 0;
  EXPECT_TRUE(WinSetWindowPtr(w, QWL_USER, &value));
  EXPECT_EQ(WinQueryWindowPtr(w, QWL_USER), &value);
  // Offset 4 plus 4 bytes ends exactly at the 8 bytes that PmTest::SetUp registers for the class,
  // so this is the last ULONG that fits.
  EXPECT_TRUE(WinSetWindowULong(w, 4, 0xDEADBEEF));
  EXPECT_EQ(WinQueryWindowULong(w, 4), 0xDEADBEEFu);
  EXPECT_EQ(WinQueryWindowPtr(w, QWL_USER), &value);  // slots do not overlap
  EXPECT_FALSE(WinSetWindowULong(w, 8, 1));           // beyond the 8 bytes of the class
  EXPECT_EQ(WinQueryWindowUShort(w, QWS_ID), 7);
  EXPECT_TRUE(WinSetWindowUShort(w, QWS_ID, 9));
  // The id word is the same id that the lookup uses, so a change through the word takes effect
  // there at once.
  EXPECT_EQ(WinWindowFromID(HWND_OBJECT, 9), w);
  // A handle that is no window reads as 0.
  EXPECT_EQ(WinQueryWindowULong(0x4711, QWL_USER), 0u);
}

// A window procedure has no argument for its predecessor, so it is kept here. Both subclassing
// tests must store it before they send anything, since SubclassProc calls it unchecked.
PFNWP previousProc = nullptr;
// Doubles mp1 for UM_TEST and does not pass it on, so 21 gives 42 and RecorderProc logs nothing.
// Other messages reach the previous procedure.
MRESULT SubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_TEST) return MRFROMLONG(LONGFROMMP(mp1) * 2);
  return previousProc(hwnd, msg, mp1, mp2);
}

TEST_F(PmTest, SubclassChainsToThePreviousProcedure) {
  HWND w = WinCreateWindow(HWND_OBJECT, "Recorder", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, 0, 0);
  Log().Name(w, "w");
  previousProc = WinSubclassWindow(w, SubclassProc);
  EXPECT_EQ(previousProc, &RecorderProc);
  Log().Clear();
  EXPECT_EQ(LONGFROMMR(WinSendMsg(w, UM_TEST, MPFROMLONG(21), 0)), 42u);
  WinSendMsg(w, UM_TEST2, 0, 0);
  // The UM_TEST sent before is absent: SubclassProc consumed it, and only UM_TEST2 went down the
  // chain.
  EXPECT_EQ(Log().Entries(), (Seq{{"w", UM_TEST2}}));
  EXPECT_EQ(WinQueryWindowPtr(w, QWP_PFNWP), reinterpret_cast<PVOID>(&SubclassProc));
}

// Sends keep the route of recent windows: a procedure set after a send, by
// subclassing or through the window word, takes the very next message, and
// a destroyed window takes none.
TEST_F(PmTest, SendsFollowEveryChangeOfTheProcedure) {
  HWND w = WinCreateWindow(HWND_OBJECT, "Recorder", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, 0, 0);
  Log().Name(w, "w");
  Log().Clear();
  // This send gives the layer a route to remember, so that the later steps would show a stale one.
  WinSendMsg(w, UM_TEST, MPFROMLONG(21), 0);
  EXPECT_EQ(Log().Entries(), (Seq{{"w", UM_TEST}}));
  previousProc = WinSubclassWindow(w, SubclassProc);
  Log().Clear();
  EXPECT_EQ(LONGFROMMR(WinSendMsg(w, UM_TEST, MPFROMLONG(21), 0)), 42u);
  // An answer of 42 with an empty log means the new procedure ran and the old one did not.
  EXPECT_TRUE(Log().Entries().empty());
  // Writing the procedure word bypasses WinSubclassWindow; RecorderProc must take the next message
  // and log it again.
  WinSetWindowPtr(w, QWP_PFNWP, reinterpret_cast<PVOID>(&RecorderProc));
  WinSendMsg(w, UM_TEST, MPFROMLONG(21), 0);
  EXPECT_EQ(Log().Entries(), (Seq{{"w", UM_TEST}}));
  WinDestroyWindow(w);
  Log().Clear();
  EXPECT_EQ(WinSendMsg(w, UM_TEST, MPFROMLONG(21), 0), nullptr);
  EXPECT_TRUE(Log().Entries().empty());
}

TEST_F(PmTest, DestroyTellsChildrenFirstAndOwnedWindowsGoToo) {
  HWND top = WinCreateWindow(HWND_OBJECT, "Recorder", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, 0, 0);
  HWND kid = WinCreateWindow(top, "Recorder", "", 0, 0, 0, 0, 0, top, HWND_TOP, 2, 0, 0);
  HWND grandkid = WinCreateWindow(kid, "Recorder", "", 0, 0, 0, 0, 0, kid, HWND_TOP, 3, 0, 0);
  // Its parent is HWND_OBJECT, not top, so only the owner link can make it go when top is
  // destroyed.
  HWND owned = WinCreateWindow(HWND_OBJECT, "Recorder", "", 0, 0, 0, 0, 0, top, HWND_TOP, 4, 0, 0);
  Log().Name(top, "top");
  Log().Name(kid, "kid");
  Log().Name(grandkid, "grandkid");
  Log().Name(owned, "owned");
  // A 1 ms timer is likely to be due by the time top is destroyed, so the peek at the end also
  // covers a tick already pending.
  WinStartTimer(hab, top, 1, 1);
  Log().Clear();
  EXPECT_TRUE(WinDestroyWindow(top));
  // The deepest child hears first, then its parent, then the owned window, and top itself last.
  EXPECT_EQ(Log().Entries({WM_DESTROY}), (Seq{{"grandkid", WM_DESTROY},
                                              {"kid", WM_DESTROY},
                                              {"owned", WM_DESTROY},
                                              {"top", WM_DESTROY}}));
  for (HWND h : {top, kid, grandkid, owned}) EXPECT_FALSE(WinIsWindow(hab, h));
  EXPECT_FALSE(WinDestroyWindow(top));
  EXPECT_FALSE(WinPostMsg(top, UM_TEST, 0, 0));
  QMSG q;
  EXPECT_FALSE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));  // its timer went with it
}

TEST_F(PmTest, TextIsCutAtACharacterBoundary) {
  HWND w = WinCreateWindow(HWND_OBJECT, "Recorder", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, 0, 0);
  WinSetWindowText(w, "ab\xC3\xA9z");  // "abéz": é takes two bytes
  struct Case {
    LONG cch;
    const char* expected;
  };
  // The size counts bytes with the terminator. The text has 5 bytes, so 6 holds it all and 5 loses
  // the z. With 4 there is room for 3 bytes, which would split the two-byte character, so the
  // result stops at "ab"; 1 leaves only the terminator.
  for (Case c : {Case{6, "ab\xC3\xA9z"}, Case{5, "ab\xC3\xA9"}, Case{4, "ab"}, Case{1, ""}}) {
    // Filled with x so that a missing terminator shows up in the comparison.
    char buf[8] = "xxxxxxx";
    LONG n = WinQueryWindowText(w, c.cch, buf);
    EXPECT_STREQ(buf, c.expected) << c.cch;
    EXPECT_EQ(n, static_cast<LONG>(strlen(c.expected)));
  }
  EXPECT_EQ(WinQueryWindowTextLength(w), 5);
  char untouched = 'x';
  // With size 0 there is no room even for a terminator, so the buffer must not be written.
  EXPECT_EQ(WinQueryWindowText(w, 0, &untouched), 0);
  EXPECT_EQ(untouched, 'x');
}

TEST(PmText, UpperCharFoldsUnicodeAndLeavesTheRest) {
  struct Case {
    ULONG in, out;
  };
  // Covers a plain letter, one already upper, a digit, a Latin and a Greek letter, and a lone
  // surrogate, which is no character and comes back unchanged.
  for (Case c : {Case{'a', 'A'}, Case{'Z', 'Z'}, Case{'1', '1'}, Case{0xE9, 0xC9},
                 Case{0x3B1, 0x391}, Case{0xD800, 0xD800}}) {
    EXPECT_EQ(WinUpperChar(0, 850, 0, c.in), c.out) << std::hex << c.in;
  }
  // The literal is split before the e because a hex escape takes every hex digit that follows:
  // "\x9Fe" would be read as a single escape.
  char text[] =
      "stra\xC3\x9F"
      "e \xC3\xA9t\xC3\xA9";  // "straße été"
  WinUpper(0, 0, 0, text);
  EXPECT_STREQ(text,
               "STRA\xC3\x9F"
               "E \xC3\x89T\xC3\x89");  // ß would grow: kept
}

}  // namespace
