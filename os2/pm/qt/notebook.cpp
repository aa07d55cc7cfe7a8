// The notebook: pages that hold a window each, major tabs with texts, a
// status line per page, and page turning that the owner may refuse while
// the turn is pending (BKN_PAGESELECTEDPENDING with ulPageIdNew set to 0).
#include <thread_state.h>

#include <QLabel>
#include <QResizeEvent>
#include <QTabBar>
#include <algorithm>
#include <vector>

#include "qt_backend.h"

namespace pmqt {

namespace {

// The window belongs to the application: the notebook reparents, places, shows and hides it but
// never destroys it. An id is not used again after its page is deleted.
struct Page {
  ULONG id = 0;
  HWND window = 0;
  std::string tab, status;
  USHORT style = 0;
};

class NotebookWidget : public QWidget {
 public:
  NotebookWidget(HWND hwnd, ULONG style, QWidget* parent)
      : QWidget(parent),
        hwnd_(hwnd),
        style_(style),
        tabs_(new QTabBar(this)),
        status_(new QLabel(this)) {
    // If several tab flags are set, right wins over left and left over bottom. PageArea reads the
    // shape back to find the side the tabs are on.
    tabs_->setShape((style & BKS_MAJORTABRIGHT)    ? QTabBar::RoundedEast
                    : (style & BKS_MAJORTABLEFT)   ? QTabBar::RoundedWest
                    : (style & BKS_MAJORTABBOTTOM) ? QTabBar::RoundedSouth
                                                   : QTabBar::RoundedNorth);
    tabs_->setExpanding(false);
    status_->setAlignment((style & BKS_STATUSTEXTCENTER)  ? Qt::AlignHCenter
                          : (style & BKS_STATUSTEXTRIGHT) ? Qt::AlignRight
                                                          : Qt::AlignLeft);
    setAutoFillBackground(true);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
      // The signal also comes when the code itself changes the tabs; syncing_ keeps those changes
      // from counting as a turn by the user.
      if (syncing_ || index < 0 || static_cast<size_t>(index) >= pages_.size()) return;
      // Qt has already switched the tab by now, so after a refusal SyncTabs puts it back on the
      // current page.
      if (!TurnTo(pages_[static_cast<size_t>(index)].id)) SyncTabs();
    });
  }

  // ref matters only for BKA_NEXT and BKA_PREV; with an unknown ref, or any other order but
  // BKA_FIRST, the page goes to the end. With pages 1, 2, 3, inserting next to 1 gives 1, 4, 2, 3.
  ULONG Insert(ULONG ref, USHORT style, USHORT order) {
    Page p;
    // Ids start at 1, which leaves 0 to mean no page or failure.
    p.id = nextId_++;
    p.style = style;
    auto at = pages_.end();
    auto r = Find(ref);
    if (order == BKA_FIRST) at = pages_.begin();
    if (order == BKA_NEXT && r != pages_.end()) at = r + 1;
    if (order == BKA_PREV && r != pages_.end()) at = r;
    // May move the whole vector: r and any Page pointer obtained earlier are invalid from here on.
    at = pages_.insert(at, p);
    {
      // The first tab inserted becomes current at once and Qt signals it; unguarded, that would
      // look like a turn. The text stays empty until SyncTabs.
      syncing_ = true;
      tabs_->insertTab(static_cast<int>(at - pages_.begin()), QString());
      syncing_ = false;
    }
    if (!current_) current_ = p.id;  // the first page is on top without a turn
    SyncTabs();
    return p.id;
  }

  bool Delete(ULONG id, bool all) {
    if (all) {
      for (auto& p : pages_) HidePage(p);
      pages_.clear();
      current_ = 0;
    } else {
      auto it = Find(id);
      if (it == pages_.end()) return false;
      HidePage(*it);
      bool wasCurrent = it->id == current_;
      it = pages_.erase(it);
      if (wasCurrent) {
        // After erase, it points at the following page. Of 1, 2, 3, deleting 2 brings up 3, and
        // deleting 3 brings up 2. The owner is not notified of this change.
        current_ = pages_.empty() ? 0 : (it != pages_.end() ? it->id : pages_.back().id);
        ShowCurrent();
      }
    }
    // Surplus tabs are taken off the end whichever page went, since SyncTabs then rewrites all
    // texts by position. The guard covers the tab changes Qt signals meanwhile.
    syncing_ = true;
    while (tabs_->count() > static_cast<int>(pages_.size())) tabs_->removeTab(tabs_->count() - 1);
    syncing_ = false;
    SyncTabs();
    return true;
  }

  bool SetWindow(ULONG id, HWND window) {
    auto it = Find(id);
    if (it == pages_.end()) return false;
    it->window = window;
    if (window) {
      WinSetParent(window, hwnd_, FALSE);
      // The core's parent and the widget's parent are separate and both must change. The
      // Qt::Widget flag makes a former top-level window an embedded child.
      if (QWidget* w = WidgetOf(window)) {
        w->setParent(this);
        w->setWindowFlags(Qt::Widget);
      }
      // Hidden whatever its state was; ShowCurrent brings up only the window of the current page,
      // so one set on another page stays out of sight.
      WinShowWindow(window, FALSE);
    }
    Layout();
    ShowCurrent();
    return true;
  }

  // The pointer is good only until the next Insert or Delete.
  Page* PageOf(ULONG id) {
    auto it = Find(id);
    return it == pages_.end() ? nullptr : &*it;
  }

  // BKA_FIRST, BKA_LAST and BKA_TOP ignore ref. With pages 1, 4, 2, the next of 4 is 2 and the
  // previous of 1 is 0.
  ULONG Query(ULONG ref, USHORT how) {
    if (pages_.empty()) return 0;
    if (how == BKA_FIRST) return pages_.front().id;
    if (how == BKA_LAST) return pages_.back().id;
    if (how == BKA_TOP) return current_;
    auto it = Find(ref);
    if (it == pages_.end()) return 0;
    if (how == BKA_NEXT) return it + 1 == pages_.end() ? 0 : (it + 1)->id;
    if (how == BKA_PREV) return it == pages_.begin() ? 0 : (it - 1)->id;
    return 0;
  }

  // Turns to a page unless the owner refuses while the turn is pending.
  bool TurnTo(ULONG id) {
    // The page already on top counts as success, without any notification.
    if (id == current_) return true;
    if (Find(id) == pages_.end()) return false;
    PAGESELECTNOTIFY psn{hwnd_, current_, id};
    NotifyOwner(hwnd_, BKN_PAGESELECTEDPENDING, &psn);
    // The owner writes its refusal into psn while NotifyOwner runs; nothing has been changed up to
    // here, so there is nothing to undo.
    if (psn.ulPageIdNew == 0) return false;
    // Looked up only now, because the owner may have changed the pages during the notification.
    if (Page* old = PageOf(current_)) HidePage(*old);
    current_ = id;
    ShowCurrent();
    SyncTabs();
    // The owner may have written some other nonzero id; the turn goes to id all the same, and the
    // second notification must say so.
    psn.ulPageIdNew = id;
    NotifyOwner(hwnd_, BKN_PAGESELECTED, &psn);
    return true;
  }

  void SetTabSize(int cx, int cy) {
    tabW_ = cx;
    tabH_ = cy;
    SyncTabs();
    Layout();
  }

  // A colour of BKM_SETNOTEBOOKCOLORS: the page background, or the
  // background or text of the major tabs. Minor tabs are not shown.
  bool SetColor(ULONG part, ULONG value) {
    // The code relies on the numbering of the BKA_ colour constants: odd ones take a colour index,
    // even ones an RGB value.
    bool index = part % 2 == 1;
    QColor c = index
                   ? ColorFromIndex(static_cast<LONG>(value), part != BKA_FOREGROUNDMAJORCOLORINDEX)
                   : ColorFromRgb(static_cast<LONG>(value));
    switch (part) {
      case BKA_BACKGROUNDPAGECOLORINDEX:
      case BKA_BACKGROUNDPAGECOLOR: {
        // Visible because the constructor turns on autoFillBackground. The tab colours go through
        // the style sheet in SyncTabs instead.
        QPalette pal = palette();
        pal.setColor(QPalette::Window, c);
        setPalette(pal);
        return true;
      }
      case BKA_BACKGROUNDMAJORCOLORINDEX:
      case BKA_BACKGROUNDMAJORCOLOR:
        tabBack_ = c;
        break;
      case BKA_FOREGROUNDMAJORCOLORINDEX:
      case BKA_FOREGROUNDMAJORCOLOR:
        tabText_ = c;
        break;
      case BKA_BACKGROUNDMINORCOLORINDEX:
      case BKA_BACKGROUNDMINORCOLOR:
      case BKA_FOREGROUNDMINORCOLORINDEX:
      case BKA_FOREGROUNDMINORCOLOR:
        return true;
      default:
        return false;
    }
    SyncTabs();
    return true;
  }

  // Brings the tab bar and status line in line with pages_ and current_, sending no notification.
  // It clears syncing_ before returning, so a caller that needs the guard must set it again
  // afterwards.
  void SyncTabs() {
    syncing_ = true;
    for (size_t i = 0; i < pages_.size(); ++i)
      tabs_->setTabText(static_cast<int>(i), MnemonicText(pages_[i].tab));
    auto it = Find(current_);
    if (it != pages_.end()) tabs_->setCurrentIndex(static_cast<int>(it - pages_.begin()));
    // For a size of 80 by 20 and no colours this becomes "min-width: 80px; min-height: 20px; ".
    QString sheet;
    if (tabH_ > 0 || tabW_ > 0)
      sheet += QString("min-width: %1px; min-height: %2px; ")
                   .arg(std::max(tabW_, 0))
                   .arg(std::max(tabH_, 0));
    if (tabBack_.isValid()) sheet += QString("background: %1; ").arg(tabBack_.name());
    if (tabText_.isValid()) sheet += QString("color: %1; ").arg(tabText_.name());
    if (!sheet.isEmpty()) tabs_->setStyleSheet("QTabBar::tab { " + sheet + "}");
    syncing_ = false;
    Page* p = PageOf(current_);
    status_->setText(p ? QString::fromUtf8(p->status.c_str()) : QString());
    // New texts or sizes change the size hint of the tabs, and with it the page area.
    Layout();
  }

  ULONG count() const { return static_cast<ULONG>(pages_.size()); }

 protected:
  void resizeEvent(QResizeEvent*) override { Layout(); }

 private:
  std::vector<Page>::iterator Find(ULONG id) {
    return std::find_if(pages_.begin(), pages_.end(), [id](const Page& p) { return p.id == id; });
  }

  void HidePage(Page& p) {
    // The application may have destroyed its window without telling the notebook, so the handle is
    // checked first.
    if (p.window && WinIsWindow(0, p.window)) WinShowWindow(p.window, FALSE);
  }

  void ShowCurrent() {
    Page* p = PageOf(current_);
    if (!p || !p->window) return;
    // Placed before it is shown, so that it does not appear at an old position.
    Layout();
    WinShowWindow(p->window, TRUE);
  }

  // The page area below (or beside) the tabs, above the status line; page
  // windows are placed in it by PM geometry.
  QRect PageArea() {
    QSize tabSize = tabs_->sizeHint();
    int statusH = status_->sizeHint().height();
    QRect r = rect().adjusted(4, 4, -4, -4);
    bool vertical =
        tabs_->shape() == QTabBar::RoundedEast || tabs_->shape() == QTabBar::RoundedWest;
    if (vertical) {
      // At most half the width, so that large tabs still leave room for the page.
      int tw = std::min(tabSize.width(), r.width() / 2);
      if (tabs_->shape() == QTabBar::RoundedEast) {
        // QRect::right() is the last column inside. With r from 4 to 195 and tw 40, the tabs cover
        // 156 to 195 and the page area ends at 155.
        tabs_->setGeometry(r.right() - tw + 1, r.top(), tw, r.height());
        r.setRight(r.right() - tw);
      } else {
        tabs_->setGeometry(r.left(), r.top(), tw, r.height());
        r.setLeft(r.left() + tw);
      }
    } else {
      int th = std::min(tabSize.height(), r.height() / 2);
      tabs_->setGeometry(r.left(), r.top(), r.width(), th);
      r.setTop(r.top() + th);
    }
    status_->setGeometry(r.left() + 2, r.bottom() - statusH + 1, r.width() - 4, statusH);
    r.setBottom(r.bottom() - statusH - 2);
    return r;
  }

  // Calling PageArea also places the tabs and the status line. All page windows get the area,
  // hidden ones too. In a notebook 200 high with area.bottom() at 177, y is 200 - 177 - 1 = 22.
  // Without SWP_ZORDER, HWND_TOP has no effect.
  void Layout() {
    QRect area = PageArea();
    for (const auto& p : pages_) {
      if (!p.window) continue;
      // PM coordinates inside the notebook: origin at its bottom left.
      WinSetWindowPos(p.window, HWND_TOP, area.left(), height() - area.bottom() - 1, area.width(),
                      area.height(), SWP_MOVE | SWP_SIZE);
    }
  }

  HWND hwnd_;
  ULONG style_;
  QTabBar* tabs_;
  QLabel* status_;
  // In tab order: the index of a page is the index of its tab.
  std::vector<Page> pages_;
  // The id, not the index, of the page on top; 0 while there are no pages.
  ULONG current_ = 0;
  ULONG nextId_ = 1;
  int tabW_ = 0, tabH_ = 0;
  // Invalid until set, and then left out of the style sheet.
  QColor tabBack_, tabText_;
  bool syncing_ = false;
};

// Null if the window has no widget or one of another class; NotebookProc then leaves the message
// to the default procedure.
NotebookWidget* BookOf(HWND hwnd) { return dynamic_cast<NotebookWidget*>(WidgetOf(hwnd)); }

QWidget* MakeNotebook(pm::Window& w, QWidget* parent, PVOID) {
  return new NotebookWidget(w.hwnd, w.style, parent);
}

MRESULT NotebookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  NotebookWidget* b = BookOf(hwnd);
  if (!b) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  // The page id for the page messages; BKM_SETDIMENSIONS and BKM_SETNOTEBOOKCOLORS read mp1 anew
  // as a size or a colour.
  ULONG id = LONGFROMMP(mp1);
  switch (msg) {
    case BKM_INSERTPAGE:
      return MRFROMLONG(b->Insert(id, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)));
    case BKM_DELETEPAGE:
      // Any scope other than BKA_ALL deletes just the page named in mp1.
      return MRFROMLONG(b->Delete(id, SHORT1FROMMP(mp2) == BKA_ALL));
    case BKM_SETPAGEWINDOWHWND:
      return MRFROMLONG(b->SetWindow(id, HWNDFROMMP(mp2)));
    case BKM_QUERYPAGEWINDOWHWND: {
      Page* p = b->PageOf(id);
      return p ? MRFROMLONG(p->window) : nullptr;
    }
    case BKM_SETTABTEXT:
    case BKM_SETSTATUSLINETEXT: {
      Page* p = b->PageOf(id);
      if (!p) return MRFROMLONG(FALSE);
      // Copied, so the caller's buffer is not needed afterwards; a null pointer clears the text.
      std::string text = mp2 ? static_cast<const char*>(mp2) : "";
      (msg == BKM_SETTABTEXT ? p->tab : p->status) = text;
      b->SyncTabs();
      return MRFROMLONG(TRUE);
    }
    case BKM_QUERYTABTEXT: {
      Page* p = b->PageOf(id);
      auto* bt = static_cast<BOOKTEXT*>(mp2);
      if (!p || !bt) return MRFROMSHORT(0);
      return MRFROMSHORT(pm::CopyTextOut(p->tab, static_cast<LONG>(bt->textLen), bt->pString));
    }
    case BKM_TURNTOPAGE:
      return MRFROMLONG(b->TurnTo(id));
    case BKM_QUERYPAGEID:
      return MRFROMLONG(b->Query(id, SHORT1FROMMP(mp2)));
    case BKM_QUERYPAGECOUNT:
      return MRFROMSHORT(static_cast<USHORT>(b->count()));
    case BKM_SETDIMENSIONS:
      // Sizes for other parts are accepted without effect.
      if (SHORT1FROMMP(mp2) == BKA_MAJORTAB) b->SetTabSize(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
      return MRFROMLONG(TRUE);
    case BKM_SETNOTEBOOKCOLORS:
      return MRFROMLONG(b->SetColor(SHORT1FROMMP(mp2), LONGFROMMP(mp1)));
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

void RegisterNotebook() { RegisterControl(WC_NOTEBOOK, NotebookProc, 0, MakeNotebook); }

}  // namespace pmqt
