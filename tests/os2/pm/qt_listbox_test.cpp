// The list box on screen: owner-draw requests for the visible rows only,
// with the right item, handle and state; a drawer that clears the selected
// state; selection by mouse through the window procedure; drawing beside
// the list that leaves it alone.
#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>

#include "controls_fixture.h"
#include "qt_backend.h"

namespace {

constexpr USHORT kList = 50;
constexpr int kRow = 20;  // pixels, as the owner measures rows

QAbstractScrollArea* Area(HWND list) {
  return dynamic_cast<QAbstractScrollArea*>(pmqt::WidgetOf(list));
}

void Repaint(HWND list) { Area(list)->viewport()->repaint(); }

class ListTest : public ControlsTest {
 protected:
  HWND OwnerDrawnList(int items, ULONG extraStyle = 0) {
    Owner().hook = [](HWND, ULONG msg, MPARAM, MPARAM mp2, bool& handled) -> MRESULT {
      if (msg == WM_MEASUREITEM) {
        handled = true;
        return MRFROM2SHORT(kRow, 400);
      }
      if (msg == WM_DRAWITEM) {
        auto* oi = static_cast<OWNERITEM*>(mp2);
        WinFillRect(oi->hps, &oi->rclItem, CLR_GREEN);
        // Item 1 draws its own selection: the list must add none.
        if (oi->idItem == 1) oi->fsState = oi->fsStateOld = 0;
        handled = true;
        return MRFROMLONG(TRUE);
      }
      return nullptr;
    };
    // 150 x 101 dialog units: 300 x 202 pixels, 200 inside the frame.
    Dialog({Control(WC_LISTBOX, "", LS_OWNERDRAW | LS_MULTIPLESEL | extraStyle, kList, 5, 5, 150,
                    101)});
    HWND list = WinWindowFromID(dlg, kList);
    for (int i = 0; i < items; ++i) {
      WinInsertLboxItem(list, LIT_END, " ");
      WinSendMsg(list, LM_SETITEMHANDLE, MPFROMSHORT(i), MPFROMLONG(100 + i));
    }
    return list;
  }
};

TEST_F(ListTest, OwnerDrawRequestsCarryTheVisibleItemsAndTheirState) {
  HWND list = OwnerDrawnList(1000);
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE));
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(2), MPFROMLONG(TRUE));
  Owner().draws.clear();
  Repaint(list);
  const int visible = Area(list)->viewport()->height() / kRow;
  ASSERT_EQ(visible, 10);
  ASSERT_EQ(Owner().draws.size(), static_cast<size_t>(visible));
  int height = Area(list)->viewport()->height();
  for (int i = 0; i < visible; ++i) {
    const OWNERITEM& oi = Owner().draws[static_cast<size_t>(i)];
    EXPECT_EQ(oi.hwnd, list);
    EXPECT_EQ(oi.idItem, i);
    EXPECT_EQ(oi.hItem, static_cast<uintptr_t>(100 + i));
    EXPECT_EQ(oi.fsState != 0, i == 1 || i == 2) << i;
    EXPECT_EQ(oi.fsStateOld, oi.fsState);
    // Rows run down from the top; PM rectangles count from the bottom.
    EXPECT_EQ(oi.rclItem.yTop, height - i * kRow) << i;
    EXPECT_EQ(oi.rclItem.yTop - oi.rclItem.yBottom, kRow);
  }
  // The owner was asked for the row size once only.
  Repaint(list);
  EXPECT_EQ(std::count(Owner().messages.begin(), Owner().messages.end(), WM_MEASUREITEM), 1);

  // Row 1 cleared its state and stays green; row 2 left it, so the list
  // inverted it; row 3 is not selected.
  int w, h;
  std::vector<uint32_t> px;
  ASSERT_TRUE(os2layer::GrabWindowPixels(list, w, h, px));
  auto at = [&](int row) {
    return px[static_cast<size_t>(1 + row * kRow + kRow / 2) * w + 50] & 0xFFFFFF;
  };
  EXPECT_EQ(at(1), at(3));
  EXPECT_NE(at(2), at(3));

  // Scrolled down, the requests name the rows now in sight.
  WinSendMsg(list, LM_SETTOPINDEX, MPFROMSHORT(500), 0);
  Owner().draws.clear();
  Repaint(list);
  ASSERT_EQ(Owner().draws.size(), static_cast<size_t>(visible));
  EXPECT_EQ(Owner().draws.front().idItem, 500);
  EXPECT_EQ(Owner().draws.back().idItem, 509);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(list, LM_QUERYTOPINDEX, 0, 0)), 500);
}

// What a widget was asked to paint.
struct PaintSpy : QObject {
  QRegion painted;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
};

// Drawing on a window outside its paint (the search animation on the dialog)
// shows where it drew and repaints nothing else: neither the rest of the
// window nor the list beside the drawing.
TEST_F(ListTest, DrawingOutsideAPaintRepaintsOnlyWhereItDrew) {
  HWND list = OwnerDrawnList(100);  // 300 x 202 pixels in a 400 x 300 dialog
  Pump();
  PaintSpy spy;
  QWidget* window = pmqt::WidgetOf(dlg);
  ASSERT_NE(window, nullptr);
  window->installEventFilter(&spy);
  HPS hps = WinGetPS(dlg);
  ASSERT_NE(hps, 0u);
  Owner().draws.clear();
  RECTL beside{350, 250, 370, 270};
  ASSERT_TRUE(WinFillRect(hps, &beside, CLR_RED));
  WinReleasePS(hps);
  Pump();
  window->removeEventFilter(&spy);
  const int height = window->height();
  EXPECT_TRUE(spy.painted.contains(QRect(350, height - 270, 20, 20)));
  SWP at{};
  WinQueryWindowPos(list, &at);
  EXPECT_FALSE(spy.painted.intersects(QRect(at.x, height - at.y - at.cy, at.cx, at.cy)));
  EXPECT_TRUE(Owner().draws.empty()) << Owner().draws.size() << " rows drawn";
}

std::vector<ULONG> subclassSaw;
std::vector<SHORT> subclassY;  // where the presses were, in window coordinates
PFNWP listDefault = nullptr;
SHORT secondButtonY = -1;

MRESULT SpyListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_BUTTON1DOWN || msg == WM_BUTTON1DBLCLK) {
    subclassSaw.push_back(msg);
    subclassY.push_back(static_cast<SHORT>(SHORT2FROMMP(mp1)));
  }
  if (msg == WM_BUTTON2DOWN) secondButtonY = static_cast<SHORT>(SHORT2FROMMP(mp1));
  return listDefault(hwnd, msg, mp1, mp2);
}

// The pointer's position is the list window's, scroll bar and frame
// included, as a program that counts rows down from the window's top edge
// expects; the first button still selects the row under the pointer.
TEST_F(ListTest, PointerPositionsAreInTheListWindow) {
  Dialog({Control(WC_LISTBOX, "", LS_HORZSCROLL, kList, 5, 5, 150, 101)});
  HWND list = WinWindowFromID(dlg, kList);
  for (const char* t : {"a", "b", "c", "d"}) WinInsertLboxItem(list, LIT_END, t);
  listDefault = WinSubclassWindow(list, SpyListProc);
  Area(list)->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // as wide rows show it
  QWidget* vp = Area(list)->viewport();
  Pump();
  int row = static_cast<int>(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHEIGHT, 0, 0)));
  ASSERT_GT(row, 0);
  RECTL r{};
  WinQueryWindowRect(list, &r);
  for (int index : {0, 2}) {
    QPointF p(10, index * row + row / 2);
    QMouseEvent right(QEvent::MouseButtonPress, p, vp->mapToGlobal(p), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &right);
    EXPECT_EQ((r.yTop - 1 - secondButtonY) / row, index);
    QMouseEvent left(QEvent::MouseButtonPress, p, vp->mapToGlobal(p), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &left);
    EXPECT_EQ(static_cast<SHORT>(
                  SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0))),
              index);
  }
}

TEST_F(ListTest, MouseSelectsThroughTheWindowProcedure) {
  Dialog({Control(WC_LISTBOX, "", LS_EXTENDEDSEL, kList, 5, 5, 150, 101)});
  HWND list = WinWindowFromID(dlg, kList);
  for (const char* t : {"a", "b", "c", "d", "e", "f"}) WinInsertLboxItem(list, LIT_END, t);
  subclassSaw.clear();
  listDefault = WinSubclassWindow(list, SpyListProc);
  QWidget* vp = Area(list)->viewport();
  Pump();
  int row = static_cast<int>(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHEIGHT, 0, 0)));
  ASSERT_GT(row, 0);
  auto click = [&](int index, Qt::KeyboardModifiers mods, QEvent::Type type) {
    QPointF p(10, index * row + row / 2);
    QMouseEvent e(type, p, vp->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(vp, &e);
  };
  Owner().controls.clear();
  click(1, Qt::NoModifier, QEvent::MouseButtonPress);
  click(3, Qt::ShiftModifier, QEvent::MouseButtonPress);
  std::vector<SHORT> walk;
  for (SHORT at = LIT_FIRST;;) {
    at = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(at), 0)));
    if (at == LIT_NONE) break;
    walk.push_back(at);
  }
  EXPECT_EQ(walk, (std::vector<SHORT>{1, 2, 3}));
  click(3, Qt::NoModifier, QEvent::MouseButtonDblClick);
  EXPECT_EQ(subclassSaw, (std::vector<ULONG>{WM_BUTTON1DOWN, WM_BUTTON1DOWN, WM_BUTTON1DBLCLK}));
  std::vector<Notice> expected{{kList, LN_SELECT}, {kList, LN_SELECT}, {kList, LN_ENTER}};
  std::vector<Notice> got;
  for (const Notice& n : Owner().controls) {
    if (n.code == LN_SELECT || n.code == LN_ENTER) got.push_back(n);
  }
  EXPECT_EQ(got, expected);
}

std::vector<SHORT> Selected(HWND list);

// Rows wider than the list bring up the horizontal scroll bar below them:
// the points still count from the window's bottom edge, so that a program
// finds the row under the pointer from the list's window rectangle.
TEST_F(ListTest, MousePointsAreInWindowCoordinates) {
  HWND list = OwnerDrawnList(6, LS_HORZSCROLL);
  subclassY.clear();
  listDefault = WinSubclassWindow(list, SpyListProc);
  Pump();
  ASSERT_TRUE(Area(list)->horizontalScrollBar()->isVisible());
  QWidget* vp = Area(list)->viewport();
  for (int index : {1, 4}) {
    QPointF p(10, index * kRow + kRow / 2);
    QMouseEvent e(QEvent::MouseButtonPress, p, vp->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
  }
  RECTL r{};
  WinQueryWindowRect(list, &r);
  std::vector<LONG> rows;
  for (SHORT y : subclassY) rows.push_back((r.yTop - 1 - y) / kRow);
  EXPECT_EQ(rows, (std::vector<LONG>{1, 4}));
  EXPECT_EQ(Selected(list), (std::vector<SHORT>{1, 4}));
}

std::vector<SHORT> Selected(HWND list) {
  std::vector<SHORT> walk;
  for (SHORT at = LIT_FIRST;;) {
    at = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(at), 0)));
    if (at == LIT_NONE) return walk;
    walk.push_back(at);
  }
}

// The keyboard in an extended-selection list, as in PM: a cursor key selects
// the item it reaches alone, Shift extends the selection from the anchor
// (and takes it back), Ctrl moves the cursor only and the space bar toggles
// there; the cursor row shows as a frame while the list has the focus.
TEST_F(ListTest, KeysMoveTheCursorAndExtendTheSelection) {
  Dialog({Control(WC_LISTBOX, "", LS_MULTIPLESEL | LS_EXTENDEDSEL, kList, 5, 5, 150, 101)});
  HWND list = WinWindowFromID(dlg, kList);
  for (const char* t : {"a", "b", "c", "d", "e", "f"}) WinInsertLboxItem(list, LIT_END, t);
  WinSetFocus(HWND_DESKTOP, list);
  Pump();
  QAbstractScrollArea* area = Area(list);
  auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, k, mods, k == Qt::Key_Space ? " " : "");
    QApplication::sendEvent(area, &e);
  };
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    std::vector<SHORT> selected;
    SHORT cursor;
  } steps[] = {
      {Qt::Key_Down, Qt::NoModifier, {1}, 1},
      {Qt::Key_Down, Qt::ShiftModifier, {1, 2}, 2},
      {Qt::Key_Down, Qt::ShiftModifier, {1, 2, 3}, 3},
      {Qt::Key_Up, Qt::ShiftModifier, {1, 2}, 2},
      {Qt::Key_Down, Qt::ControlModifier, {1, 2}, 3},
      {Qt::Key_Down, Qt::ControlModifier, {1, 2}, 4},
      {Qt::Key_Space, Qt::NoModifier, {1, 2, 4}, 4},
      {Qt::Key_Up, Qt::ShiftModifier, {3, 4}, 3},  // from the anchor the space set
      {Qt::Key_End, Qt::NoModifier, {5}, 5},
  };
  int n = 0;
  for (const Step& st : steps) {
    key(st.key, st.mods);
    EXPECT_EQ(Selected(list), st.selected) << "step " << n;
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_CURSOR), 0)),
              st.cursor)
        << "step " << n;
    ++n;
  }

  // The cursor on an unselected row: its frame is drawn in black.
  key(Qt::Key_Up, Qt::ControlModifier);
  Repaint(list);
  int row = static_cast<int>(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHEIGHT, 0, 0)));
  QImage shot = area->viewport()->grab().toImage();
  auto darkInRow = [&](int r) {
    for (int x = 0; x < shot.width(); ++x)
      if (qGray(shot.pixel(x, r * row)) < 64) return true;
    return false;
  };
  EXPECT_TRUE(darkInRow(4));
  EXPECT_FALSE(darkInRow(2));
}

}  // namespace
