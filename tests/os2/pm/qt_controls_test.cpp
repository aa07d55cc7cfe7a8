// Buttons, spin buttons, scroll bars and notebooks: three-state cycling,
// spinning round the ends of numbers and text arrays with the owner's
// notices, scroll actions that leave the thumb to the owner, and page turns
// that the owner may refuse.
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>

#include "controls_fixture.h"
#include "qt_backend.h"

namespace {

constexpr USHORT kButton = 70, kSpin = 71, kScroll = 72, kBook = 73;

class ControlTest : public ControlsTest {
 protected:
  // Picks one control's notices out of all that the owner received, in order of arrival, so that
  // tests can check their sequence as well as their number.
  std::vector<USHORT> Codes(USHORT id) {
    std::vector<USHORT> out;
    for (const Notice& n : Owner().controls) {
      if (n.id == id) out.push_back(n.code);
    }
    return out;
  }
};

// Covers the automatic three-state and two-state buttons and the plain three-state one, which
// reports clicks but never changes by itself.
TEST_F(ControlTest, ThreeStateButtonsCycle) {
  struct Case {
    ULONG style;
    std::vector<USHORT> states;  // after each click
  } cases[] = {
      {BS_AUTO3STATE, {1, 2, 0, 1}},
      {BS_AUTOCHECKBOX, {1, 0, 1, 0}},
      {BS_3STATE, {0, 0, 0, 0}},  // not automatic: the owner sets the state
  };
  for (const auto& c : cases) {
    Dialog({Control(WC_BUTTON, "~Tri", c.style | WS_TABSTOP, kButton, 5, 5, 60, 12)});
    HWND b = WinWindowFromID(dlg, kButton);
    // Drops anything recorded while the dialog was being created, so that only the clicks below
    // are counted.
    Owner().controls.clear();
    std::vector<USHORT> states;
    for (size_t i = 0; i < c.states.size(); ++i) {
      WinSendMsg(b, BM_CLICK, 0, 0);
      states.push_back(SHORT1FROMMR(WinSendMsg(b, BM_QUERYCHECK, 0, 0)));
    }
    EXPECT_EQ(states, c.states) << c.style;
    // Each click sends one BN_CLICKED, even for BS_3STATE, whose state stays 0.
    EXPECT_EQ(Codes(kButton), std::vector<USHORT>(c.states.size(), BN_CLICKED));
    WinSendMsg(b, BM_SETCHECK, MPFROMSHORT(2), 0);
    // State 2 exists only on three-state buttons. A two-state check box takes it as plain checked
    // and answers 1.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(b, BM_QUERYCHECK, 0, 0)), c.style == BS_AUTOCHECKBOX ? 1 : 2);
    WinDestroyWindow(dlg);
  }
}

// Moves the widget with stepUp and stepDown to stand for the user's arrows, and with SPBM messages
// for the program, since the owner is told different things in the two cases.
TEST_F(ControlTest, SpinButtonsWrapAndTellTheOwner) {
  Dialog({Control(WC_SPINBUTTON, "", SPBS_MASTER, kSpin, 5, 5, 60, 12)});
  HWND spin = WinWindowFromID(dlg, kSpin);
  auto* w = dynamic_cast<QAbstractSpinBox*>(pmqt::WidgetOf(spin));
  ASSERT_NE(w, nullptr);
  // A length of 0 asks for the value as a number. The start value -99 is outside the limits, so it
  // would show if nothing were written.
  auto value = [&] {
    LONG v = -99;
    WinSendMsg(spin, SPBM_QUERYVALUE, &v, MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    return v;
  };
  // With a length above 0 the same message copies the displayed text instead.
  auto text = [&] {
    char buf[16];
    WinSendMsg(spin, SPBM_QUERYVALUE, buf, MPFROM2SHORT(sizeof buf, SPBQ_DONOTUPDATE));
    return std::string(buf);
  };
  // Numbers: the user's arrows wrap round from the top to the bottom.
  WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(1000), MPFROMLONG(0));
  // Starting at the upper limit makes a single step wrap: up from 1000 gives 0, and down from 0
  // gives 1000.
  WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(1000), 0);
  Owner().controls.clear();
  w->stepUp();
  EXPECT_EQ(value(), 0);
  w->stepDown();
  EXPECT_EQ(value(), 1000);
  // The change comes first, so an arrow's handler sees the new value.
  EXPECT_EQ(Codes(kSpin),
            (std::vector<USHORT>{SPBN_CHANGE, SPBN_UPARROW, SPBN_CHANGE, SPBN_DOWNARROW}));
  // A program's spin has no arrow notice.
  Owner().controls.clear();
  // Three steps down from 1000 give 997, yet the owner gets one SPBN_CHANGE for the whole move.
  WinSendMsg(spin, SPBM_SPINDOWN, MPFROMLONG(3), 0);
  EXPECT_EQ(value(), 997);
  EXPECT_EQ(Codes(kSpin), (std::vector<USHORT>{SPBN_CHANGE}));

  // A text array: the value is the index, the text the entry.
  const char* units[] = {"B", "KB", "MB", "GB", "TB"};
  WinSendMsg(spin, SPBM_SETARRAY, MPFROMP(units), MPFROMLONG(5));
  EXPECT_EQ(text(), "B");
  // The array starts at index 0, so one step down wraps to the last entry, index 4.
  w->stepDown();
  EXPECT_EQ(text(), "TB");
  EXPECT_EQ(value(), 4);
  // Typed text counts when it is one of the entries.
  w->findChild<QLineEdit*>()->setText("MB");
  LONG v = 0;
  EXPECT_TRUE(WinSendMsg(spin, SPBM_QUERYVALUE, &v, MPFROM2SHORT(0, SPBQ_UPDATEIFVALID)));
  EXPECT_EQ(v, 2);
  w->findChild<QLineEdit*>()->setText("XB");
  EXPECT_FALSE(WinSendMsg(spin, SPBM_QUERYVALUE, &v, MPFROM2SHORT(0, SPBQ_UPDATEIFVALID)));
  // A refused query leaves the caller's variable alone, so it still holds the 2 from "MB".
  EXPECT_EQ(v, 2);
}

TEST_F(ControlTest, ScrollBarActionsLeaveThePositionToTheOwner) {
  std::vector<std::pair<USHORT, USHORT>> scrolls;  // command, position
  // The low word of mp2 is the position and the high word the command. Marking the message as
  // handled without setting a position stands for an owner that chooses not to scroll.
  Owner().hook = [&](HWND, ULONG msg, MPARAM, MPARAM mp2, bool& handled) -> MRESULT {
    if (msg == WM_VSCROLL) {
      scrolls.push_back({SHORT2FROMMP(mp2), SHORT1FROMMP(mp2)});
      handled = true;
    }
    return nullptr;
  };
  Dialog({Control(WC_SCROLLBAR, "", SBS_VERT, kScroll, 5, 5, 10, 100)});
  HWND sb = WinWindowFromID(dlg, kScroll);
  WinSendMsg(sb, SBM_SETSCROLLBAR, MPFROMSHORT(10), MPFROM2SHORT(0, 50));
  // With 5 of 55 lines visible, the last position is 55 - 5 = 50, in agreement with the range set
  // just before.
  WinSendMsg(sb, SBM_SETTHUMBSIZE, MPFROM2SHORT(5, 55), 0);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(sb, SBM_QUERYRANGE, 0, 0)), MAKEULONG(0, 50));
  auto* bar = dynamic_cast<QScrollBar*>(pmqt::WidgetOf(sb));
  ASSERT_NE(bar, nullptr);
  // triggerAction stands for the user's click on an arrow or on the bar's page area. Each action
  // must give its command and then SB_ENDSCROLL. The second one still reports 10, because the
  // owner did not move the thumb after the first.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(scrolls,
            (std::vector<std::pair<USHORT, USHORT>>{
                {SB_LINEDOWN, 10}, {SB_ENDSCROLL, 10}, {SB_PAGEUP, 10}, {SB_ENDSCROLL, 10}}));
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sb, SBM_QUERYPOS, 0, 0)), 10);
  // Only a position set by the owner moves the thumb.
  WinSendMsg(sb, SBM_SETPOS, MPFROMSHORT(11), 0);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sb, SBM_QUERYPOS, 0, 0)), 11);
}

// A window procedure cannot reach a test's locals, so the record is global, and the test clears it
// before the action it wants to see.
std::vector<std::pair<USHORT, USHORT>> clientScrolls;  // id, command

MRESULT ScrollClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_VSCROLL || msg == WM_HSCROLL) {
    // The low word of mp1 is the scroll bar's id, which tells the frame's two bars apart.
    clientScrolls.push_back({SHORT1FROMMP(mp1), SHORT2FROMMP(mp2)});
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(ControlTest, FrameScrollBarsFlankTheClientAndReachIt) {
  ASSERT_TRUE(WinRegisterClass(hab, "ScrollClient", ScrollClientProc, 0, 0));
  ULONG fcf = FCF_VERTSCROLL | FCF_HORZSCROLL;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "ScrollClient", nullptr, 0, 0, 1, &client);
  ASSERT_NE(frame, 0u);
  WinSetWindowPos(frame, HWND_TOP, 10, 10, 200, 100, SWP_SIZE | SWP_MOVE | SWP_SHOW);
  Pump();
  HWND v = WinWindowFromID(frame, FID_VERTSCROLL), h = WinWindowFromID(frame, FID_HORZSCROLL);
  ASSERT_NE(v, 0u);
  ASSERT_NE(h, 0u);
  SWP sv, sh, sc;
  WinQueryWindowPos(v, &sv);
  WinQueryWindowPos(h, &sh);
  WinQueryWindowPos(client, &sc);
  // The bars leave the bottom right corner free. With bars 16 thick, the vertical one sits at x
  // 184 and y 16, the horizontal one is 184 wide, and the client is 184 x 84 at 0, 16.
  EXPECT_EQ(sv.x + sv.cx, 200);
  EXPECT_EQ(sv.y, sh.cy);
  EXPECT_EQ(sh.y, 0);
  EXPECT_EQ(sh.cx, sv.x);
  EXPECT_EQ((std::vector<LONG>{sc.x, sc.y, sc.cx, sc.cy}),
            (std::vector<LONG>{0, sh.cy, sv.x, 100 - sh.cy}));
  clientScrolls.clear();
  dynamic_cast<QScrollBar*>(pmqt::WidgetOf(v))->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  ASSERT_FALSE(clientScrolls.empty());
  // Only the first entry is compared, since an SB_ENDSCROLL may follow the command.
  EXPECT_EQ(clientScrolls.front(), (std::pair<USHORT, USHORT>{FID_VERTSCROLL, SB_LINEDOWN}));
  WinDestroyWindow(frame);
}

TEST_F(ControlTest, NotebookPagesTurnUnlessTheOwnerRefuses) {
  bool refuse = true;
  std::vector<std::pair<ULONG, ULONG>> pending;  // current, new
  // Answers the question that comes before each page turn. Setting the new page id to 0 in the
  // structure behind mp2 is how the owner refuses, so the ids are saved first.
  Owner().hook = [&](HWND, ULONG msg, MPARAM mp1, MPARAM mp2, bool& handled) -> MRESULT {
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == BKN_PAGESELECTEDPENDING) {
      auto* psn = static_cast<PAGESELECTNOTIFY*>(mp2);
      pending.push_back({psn->ulPageIdCur, psn->ulPageIdNew});
      if (refuse) psn->ulPageIdNew = 0;
      handled = true;
    }
    return nullptr;
  };
  Dialog({Control(WC_NOTEBOOK, "", BKS_MAJORTABTOP | BKS_STATUSTEXTRIGHT, kBook, 5, 5, 180, 120)});
  HWND book = WinWindowFromID(dlg, kBook);
  std::vector<ULONG> ids;
  std::vector<HWND> pages;
  // The notebook hands out the page ids, and 0 means the insertion failed. The later messages name
  // the page by this id, so the insertion must come first.
  for (int i = 0; i < 2; ++i) {
    ULONG id = LONGFROMMR(
        WinSendMsg(book, BKM_INSERTPAGE, 0,
                   MPFROM2SHORT(BKA_MAJOR | BKA_AUTOPAGESIZE | BKA_STATUSTEXTON, BKA_LAST)));
    ASSERT_NE(id, 0u);
    ids.push_back(id);
    // Created as a small child of the dialog. Attaching it to a page moves it into the notebook,
    // which the check of its parent below confirms.
    HWND page = WinCreateWindow(dlg, WC_STATIC, "page", SS_TEXT | WS_VISIBLE, 0, 0, 10, 10, dlg,
                                HWND_TOP, 80 + i, nullptr, nullptr);
    pages.push_back(page);
    WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(page));
    WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(id), MPFROMP(i ? "~Two" : "~One"));
    WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(id),
               MPFROMP(i ? "Page 2 of 2" : "Page 1 of 2"));
  }
  Pump();
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(book, BKM_QUERYPAGECOUNT, 0, 0)), 2);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, 0))), ids[0]);
  EXPECT_EQ(
      LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, MPFROMLONG(ids[0]), MPFROM2SHORT(BKA_NEXT, 0))),
      ids[1]);
  EXPECT_TRUE(WinIsWindowVisible(pages[0]));
  EXPECT_FALSE(WinIsWindowVisible(pages[1]));
  // The page window fills the page area inside the notebook.
  EXPECT_EQ(WinQueryWindow(pages[0], QW_PARENT), book);
  SWP swp;
  WinQueryWindowPos(pages[0], &swp);
  // The window was created 10 x 10, so this size can only come from BKA_AUTOPAGESIZE fitting it to
  // the page area.
  EXPECT_GT(swp.cx, 200);
  EXPECT_GT(swp.cy, 100);

  // The user clicks the second tab; the owner refuses, so the first stays.
  auto* tabs = pmqt::WidgetOf(book)->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(1), "&Two");
  // Changing the index on the tab bar takes the same path as a click. The bar has to be put back
  // on the first tab after the refusal, or it would disagree with the page shown.
  tabs->setCurrentIndex(1);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_TRUE(WinIsWindowVisible(pages[0]));
  // A turn asked for by the program is put to the owner too, and its refusal comes back as FALSE.
  EXPECT_FALSE(LONGFROMMR(WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(ids[1]), 0)));
  refuse = false;
  Owner().controls.clear();
  tabs->setCurrentIndex(1);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, 0))), ids[1]);
  EXPECT_FALSE(WinIsWindowVisible(pages[0]));
  EXPECT_TRUE(WinIsWindowVisible(pages[1]));
  // Three questions in all: the refused click, the refused BKM_TURNTOPAGE and the accepted click.
  // Inserting the pages asked none.
  EXPECT_EQ(pending, (std::vector<std::pair<ULONG, ULONG>>{
                         {ids[0], ids[1]}, {ids[0], ids[1]}, {ids[0], ids[1]}}));
  // The notices were cleared before the accepted click, so these are its own two: the question
  // first, then the report that the page has turned.
  EXPECT_EQ(Codes(kBook), (std::vector<USHORT>{BKN_PAGESELECTEDPENDING, BKN_PAGESELECTED}));
}

}  // namespace

namespace {

TEST_F(ControlTest, NotebookTakesColoursAndTabSizes) {
  Dialog({Control(WC_NOTEBOOK, "", BKS_MAJORTABTOP | BKS_TABBEDDIALOG, kBook, 5, 5, 180, 120)});
  HWND book = WinWindowFromID(dlg, kBook);
  QWidget* w = pmqt::WidgetOf(book);
  auto* tabs = w->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  struct Case {
    // Parts whose names end in COLORINDEX take a CLR_ index as value, the others an RGB number.
    USHORT part;
    LONG value;
    bool taken;
  } cases[] = {
      {BKA_BACKGROUNDPAGECOLORINDEX, CLR_PALEGRAY, true},
      {BKA_BACKGROUNDMAJORCOLOR, 0x00336699, true},
      {BKA_FOREGROUNDMAJORCOLORINDEX, CLR_BLACK, true},
      {BKA_BACKGROUNDMINORCOLORINDEX, CLR_WHITE, true},  // no minor tabs: accepted, not shown
      {0x77, 0, false},
  };
  // These messages also set the colours that the checks below read back, so the rows are more than
  // a test of the return value.
  for (const auto& c : cases)
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(c.value),
                                    MPFROMSHORT(c.part))) != 0,
              c.taken)
        << c.part;
  EXPECT_EQ(w->palette().color(QPalette::Window), pmqt::ColorFromIndex(CLR_PALEGRAY));
  // The width is in the low word and the height in the high word. Sent after the colours, this
  // shows that the tab bar's style sheet keeps colours and sizes together instead of one replacing
  // the other.
  WinSendMsg(book, BKM_SETDIMENSIONS, MPFROM2SHORT(77, 21), MPFROMSHORT(BKA_MAJORTAB));
  QString sheet = tabs->styleSheet();
  EXPECT_TRUE(sheet.contains("min-width: 77px")) << sheet.toStdString();
  EXPECT_TRUE(sheet.contains("min-height: 21px")) << sheet.toStdString();
  EXPECT_TRUE(sheet.contains("#336699")) << sheet.toStdString();
  EXPECT_TRUE(sheet.contains("color: " + pmqt::ColorFromIndex(CLR_BLACK).name()))
      << sheet.toStdString();
}

TEST_F(ControlTest, DialogPointsMapToPixelsAndBack) {
  Dialog({});
  const auto& s = pm::DialogUnits();
  // The negative y checks that points below the origin keep their sign. At 2 pixels per unit, 10,
  // 20 becomes 20, 40, and -4 becomes -8.
  POINTL p[2] = {{10, 20}, {0, -4}};
  ASSERT_TRUE(WinMapDlgPoints(dlg, p, 2, TRUE));
  EXPECT_EQ(p[0].x, 10 * s.xNum / s.xDen);
  EXPECT_EQ(p[0].y, 20 * s.yNum / s.yDen);
  EXPECT_EQ(p[1].y, -4 * s.yNum / s.yDen);
  // The points are converted in place, so this call starts from the pixels of the first one and
  // must bring back the original units.
  ASSERT_TRUE(WinMapDlgPoints(dlg, p, 2, FALSE));
  EXPECT_EQ(p[0].x, 10);
  EXPECT_EQ(p[0].y, 20);
  EXPECT_EQ(p[1].y, -4);
  // A null array and a handle that belongs to no window are both answered with FALSE.
  EXPECT_FALSE(WinMapDlgPoints(dlg, nullptr, 1, TRUE));
  EXPECT_FALSE(WinMapDlgPoints(0x7777777, p, 1, TRUE));
}

}  // namespace
