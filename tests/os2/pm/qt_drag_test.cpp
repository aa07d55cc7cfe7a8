// Dragging out of a window: the records (items, string handles) and the
// host paths a drag of files stands for; a list box turns a press moved on
// with the button held into WM_BEGINDRAG, which reaches its owner.
#include <drag.h>

#include <QAbstractScrollArea>
#include <QMouseEvent>

#include "controls_fixture.h"
#include "qt_backend.h"

namespace {

constexpr USHORT kList = 70;

class DragTest : public ControlsTest {};

DRAGITEM FileItem(PCSZ rmf, PCSZ directory, PCSZ name) {
  DRAGITEM item{};
  item.hstrType = DrgAddStrHandle(DRT_UNKNOWN);
  item.hstrRMF = DrgAddStrHandle(rmf);
  item.hstrContainerName = DrgAddStrHandle(directory);
  item.hstrSourceName = DrgAddStrHandle(name);
  item.fsSupportedOps = DO_COPYABLE;
  return item;
}

TEST_F(DragTest, FilesGoOutAsHostPaths) {
  MakeFile("c/DATA/Report.txt", "x");
  MakeFile("d/b.c", "y");
  struct {
    PCSZ rmf, directory, name;
  } items[] = {
      {"<DRM_OS2FILE,DRF_UNKNOWN>", "C:\\data\\", "report.TXT"},  // found case-blind
      {"<DRM_OS2FILE,DRF_UNKNOWN>", "D:", "b.c"},                 // a backslash is added
      {"<DRM_OS2FILE,DRF_UNKNOWN>", "C:\\DATA\\", "gone.txt"},    // missing: left out
      {"<DRM_PRINT,DRF_UNKNOWN>", "C:\\DATA\\", "Report.txt"},    // no file rendering
  };
  PDRAGINFO info = DrgAllocDraginfo(4);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->cditem, 4);
  for (ULONG i = 0; i < 4; ++i) {
    DRAGITEM item = FileItem(items[i].rmf, items[i].directory, items[i].name);
    ASSERT_TRUE(DrgSetDragitem(info, &item, sizeof item, i));
  }
  DRAGITEM extra{};
  EXPECT_FALSE(DrgSetDragitem(info, &extra, sizeof extra, 4));
  EXPECT_EQ(pm::DragHostPaths(info),
            (std::vector<std::string>{Host("c/DATA/Report.txt"), Host("d/b.c")}));

  // A text handle gives its text back, cut to the buffer.
  CHAR name[5];
  EXPECT_EQ(DrgQueryStrName(DrgQueryDragitemPtr(info, 0)->hstrSourceName, sizeof name, name), 4u);
  EXPECT_STREQ(name, "repo");
  HSTR source = DrgQueryDragitemPtr(info, 0)->hstrSourceName;
  EXPECT_TRUE(DrgDeleteDraginfoStrHandles(info));
  EXPECT_EQ(DrgQueryStrName(source, sizeof name, name), 0u);
  EXPECT_TRUE(DrgFreeDraginfo(info));
  EXPECT_EQ(DrgAllocDraginfo(0), nullptr);
  // Nothing to carry: no drag.
  EXPECT_EQ(DrgDrag(0, nullptr, nullptr, 0, VK_ENDDRAG, nullptr), NULLHANDLE);
}

std::vector<ULONG> listSaw;
PFNWP listDefault = nullptr;
MRESULT SpyListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_BEGINDRAG) listSaw.push_back(msg);
  return listDefault(hwnd, msg, mp1, mp2);
}

TEST_F(DragTest, ListBoxBeginsADragWhenAPressMovesOn) {
  Dialog({Control(WC_LISTBOX, "", LS_MULTIPLESEL | LS_EXTENDEDSEL, kList, 5, 5, 150, 101)});
  HWND list = WinWindowFromID(dlg, kList);
  for (const char* t : {"a", "b", "c"}) WinInsertLboxItem(list, LIT_END, t);
  listSaw.clear();
  listDefault = WinSubclassWindow(list, SpyListProc);
  Pump();
  QWidget* vp = dynamic_cast<QAbstractScrollArea*>(pmqt::WidgetOf(list))->viewport();
  int row = static_cast<int>(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHEIGHT, 0, 0)));
  auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, vp->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
  };
  QPointF start(10, row / 2);
  Owner().Clear();
  mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
  mouse(QEvent::MouseMove, start + QPointF(1, 0), Qt::LeftButton);  // a tremble is no drag
  EXPECT_TRUE(listSaw.empty());
  mouse(QEvent::MouseMove, start + QPointF(40, 30), Qt::LeftButton);
  mouse(QEvent::MouseMove, start + QPointF(60, 40), Qt::LeftButton);  // once per press
  mouse(QEvent::MouseButtonRelease, start + QPointF(60, 40), Qt::NoButton);
  EXPECT_EQ(listSaw, (std::vector<ULONG>{WM_BEGINDRAG}));
  EXPECT_EQ(std::count(Owner().messages.begin(), Owner().messages.end(), WM_BEGINDRAG), 1);
  // A move without the button held starts nothing.
  mouse(QEvent::MouseMove, start + QPointF(90, 0), Qt::NoButton);
  EXPECT_EQ(listSaw.size(), 1u);

  // A drag from one of several selected rows keeps them all selected; a
  // click on it without a drag selects it alone.
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(2), MPFROMLONG(TRUE));
  auto selected = [&] {
    return SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)) == 0 &&
           SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(0), 0)) == 2;
  };
  ASSERT_TRUE(selected());
  mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
  mouse(QEvent::MouseMove, start + QPointF(40, 30), Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, start + QPointF(40, 30), Qt::NoButton);
  EXPECT_EQ(listSaw.size(), 2u);
  EXPECT_TRUE(selected());
  mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, start, Qt::NoButton);
  EXPECT_EQ(
      static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(0), 0))),
      LIT_NONE);
}

}  // namespace
