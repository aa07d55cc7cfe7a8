// The list box: a view over the core's item store that paints only the rows
// in sight (owner-drawn rows through WM_MEASUREITEM and WM_DRAWITEM), with
// scrolling, mouse and keyboard selection passed through the window
// procedure so that a subclass sees them first.
#include <accel.h>
#include <listbox.h>
#include <thread_state.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <atomic>

#include "pm_widget.h"
#include "qt_backend.h"

namespace pmqt {

namespace {

// Longest delay of the scroll bar behind changes below the rows in sight.
constexpr int kScrollBarSyncMs = 50;

class ListBoxWidget : public QAbstractScrollArea, public pm::ListBoxView {
 public:
  ListBoxWidget(HWND hwnd, ULONG style, QWidget* parent)
      : QAbstractScrollArea(parent),
        hwnd_(hwnd),
        style_(style),
        state_(pm::ListBoxOf(hwnd)),
        backing_(std::make_shared<Backing>()) {
    state_->view = this;
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy((style & LS_HORZSCROLL) ? Qt::ScrollBarAsNeeded
                                                         : Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(false);
    backing_->background = Qt::white;
    // Owner drawing paints into this picture of the rows.
    setProperty("pmownbacking", true);
    AttachBacking(hwnd, backing_);
    scrollSync_.setSingleShot(true);
    scrollSync_.setInterval(kScrollBarSyncMs);
    connect(&scrollSync_, &QTimer::timeout, this, [this] {
      if (isVisible()) SyncScrollBars();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
      if (syncing_) return;
      state_->top = static_cast<size_t>(std::max(v, 0));
      viewport()->update();
      NotifyOwner(hwnd_, LN_SCROLL);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
      if (syncing_) return;
      xOffset_ = v;
      viewport()->update();
    });
  }
  ~ListBoxWidget() override {
    if (state_->view == this) state_->view = nullptr;
  }

  // Rows changed from `first` on: the rows in sight are repainted only when
  // the change reaches them. A change below the last row in sight moves the
  // scroll bar alone, so a list that grows at its end while its first screen
  // is shown paints nothing.
  void ItemsChanged(size_t first, bool topMoved) override {
    if (isVisible() && !topMoved && first >= state_->top + RowsInSight()) {
      // A stream of such changes moves the bar a few times a second, not
      // once per item: repainting the bar for each of them would cost more
      // than the insertions themselves.
      if (!scrollSync_.isActive()) scrollSync_.start();
      return;
    }
    Refresh();
  }
  void SelectionChanged() override { Refresh(); }

  // The row under a point of the viewport (origin top left), or -1.
  LONG RowAtViewportY(int y) {
    int h = RowHeight();
    if (y < 0 || h <= 0) return -1;
    size_t row = state_->top + static_cast<size_t>(y / h);
    return row < state_->store.size() ? static_cast<LONG>(row) : -1;
  }
  int VisibleRows() {
    int h = RowHeight();
    return h > 0 ? std::max(1, viewport()->height() / h) : 1;
  }
  // Rows the viewport shows at least in part.
  size_t RowsInSight() {
    int h = RowHeight();
    return h > 0 ? static_cast<size_t>((viewport()->height() + h - 1) / h) : 0;
  }
  uint64_t rowsPainted() const { return rowsPainted_; }
  HWND hwnd() const { return hwnd_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QSize size = viewport()->size().expandedTo(QSize(1, 1));
    {
      std::lock_guard lock(backing_->m);
      if (backing_->image.size() != size)
        backing_->image = QImage(size, QImage::Format_ARGB32_Premultiplied);
      backing_->image.fill(Qt::white);
    }
    SyncScrollBars();
    int h = RowHeight();
    const ListBoxStoreView rows{state_->store.size(), state_->top};
    int visible = h > 0 ? (size.height() + h - 1) / h : 0;
    bool ownerDraw = style_ & LS_OWNERDRAW;
    HWND owner = WinQueryWindow(hwnd_, QW_OWNER);
    USHORT id = WinQueryWindowUShort(hwnd_, QWS_ID);
    RECTL unused;
    HPS hps = ownerDraw ? WinBeginPaint(hwnd_, 0, &unused) : 0;
    for (int k = 0; k < visible && rows.top + static_cast<size_t>(k) < rows.count; ++k) {
      size_t index = rows.top + static_cast<size_t>(k);
      if (index >= state_->store.size()) break;  // the owner deleted items while drawing
      const pm::ListItem& item = state_->store.at(index);
      QRect qr(-xOffset_, k * h, std::max(ItemWidth(), size.width()), h);
      bool selected = item.selected;
      bool drawn = false;
      OWNERITEM oi{};
      if (ownerDraw && owner) {
        oi.hwnd = hwnd_;
        oi.hps = hps;
        oi.fsState = selected;
        oi.fsStateOld = selected;
        oi.rclItem = {qr.left(), size.height() - qr.bottom() - 1, qr.right() + 1,
                      size.height() - qr.top()};
        oi.idItem = static_cast<LONG>(index);
        oi.hItem = item.handle;
        drawn = WinSendMsg(owner, WM_DRAWITEM, MPFROMSHORT(id), &oi) != nullptr;
      }
      ++rowsPainted_;
      if (index >= state_->store.size()) break;
      std::lock_guard lock(backing_->m);
      QPainter p(&backing_->image);
      if (!drawn) {
        p.fillRect(qr, selected ? QColor(0x00, 0x00, 0x80) : QColor(Qt::white));
        p.setPen(selected ? QColor(Qt::white) : TextColor());
        p.setFont(FontFor(hwnd_));
        p.drawText(qr.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(state_->store.at(index).text.c_str()));
      } else if (oi.fsState) {
        // The drawer left the selection to the list: invert the row.
        p.end();
        QImage& img = backing_->image;
        QRect r = qr.intersected(img.rect());
        for (int y = r.top(); y <= r.bottom(); ++y) {
          auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
          for (int x = r.left(); x <= r.right(); ++x) line[x] ^= 0x00FFFFFFu;
        }
      }
    }
    if (hps) WinReleasePS(hps);
    DrawCursorRow(h, size);
    QPainter vp(viewport());
    std::lock_guard lock(backing_->m);
    vp.drawImage(0, 0, backing_->image);
  }

  void showEvent(QShowEvent* e) override {
    QAbstractScrollArea::showEvent(e);
    Refresh();
  }
  void resizeEvent(QResizeEvent* e) override {
    QAbstractScrollArea::resizeEvent(e);
    Refresh();
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) {
      pressAt_ = e->position().toPoint();
      pressRow_ = RowAtViewportY(pressAt_.y());
      dragAsked_ = false;
      // A plain press on a selected row of a list with several selected
      // rows may begin a drag of them all: the press that would select
      // that row alone waits for the release.
      heldPress_ = pressRow_ >= 0 && e->modifiers() == Qt::NoModifier &&
                   (WinQueryWindowULong(hwnd_, QWL_STYLE) & LS_EXTENDEDSEL) &&
                   state_->store.at(static_cast<size_t>(pressRow_)).selected;
      if (heldPress_) {
        setFocus(Qt::MouseFocusReason);
        return;
      }
    }
    Mouse(e, e->button() == Qt::LeftButton    ? WM_BUTTON1DOWN
             : e->button() == Qt::RightButton ? WM_BUTTON2DOWN
                                              : 0);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && heldPress_) {
      heldPress_ = false;
      if (!dragAsked_) SendButton(WM_BUTTON1DOWN, pressAt_, e->modifiers());
    }
    Mouse(e, e->button() == Qt::LeftButton    ? WM_BUTTON1UP
             : e->button() == Qt::RightButton ? WM_BUTTON2UP
                                              : 0);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    Mouse(e, e->button() == Qt::LeftButton ? WM_BUTTON1DBLCLK : 0);
  }
  // A press on a row moved on with the button held starts a drag of the
  // selection: WM_BEGINDRAG through the window procedure, once per press.
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton) || dragAsked_ || pressRow_ < 0) return;
    QPoint pos = e->position().toPoint();
    if ((pos - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    dragAsked_ = true;
    QPoint at = ToWindow(pressAt_);
    WinSendMsg(hwnd_, WM_BEGINDRAG, MPFROM2SHORT(at.x(), at.y()), MPFROMSHORT(TRUE));
  }

  void keyPressEvent(QKeyEvent* e) override {
    MPARAM mp1, mp2;
    if (!KeyToChar(e, false, mp1, mp2)) {
      e->ignore();
      return;
    }
    HWND frame;
    USHORT cmd;
    if (pm::TranslateAccel(hwnd_, CHARMSG_FS(mp1), CHARMSG_CHR(mp2), CHARMSG_VKEY(mp2), frame,
                           cmd)) {
      WinPostMsg(frame, WM_COMMAND, MPFROMSHORT(cmd), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
      return;
    }
    if (!WinSendMsg(hwnd_, WM_CHAR, mp1, mp2)) e->ignore();
  }
  void focusInEvent(QFocusEvent* e) override {
    QAbstractScrollArea::focusInEvent(e);
    pm::NotifyFocus(hwnd_);
    NotifyOwner(hwnd_, LN_SETFOCUS);
    viewport()->update();  // the cursor row shows
  }
  void focusOutEvent(QFocusEvent* e) override {
    QAbstractScrollArea::focusOutEvent(e);
    NotifyOwner(hwnd_, LN_KILLFOCUS);
    viewport()->update();
  }

 private:
  struct ListBoxStoreView {
    size_t count;
    size_t top;
  };

  // Mouse input goes through the window procedure, in window coordinates.
  void Mouse(QMouseEvent* e, ULONG msg) {
    if (!msg) return;
    if (msg == WM_BUTTON1DOWN) setFocus(Qt::MouseFocusReason);
    SendButton(msg, e->position().toPoint(), e->modifiers());
  }
  void SendButton(ULONG msg, QPoint pos, Qt::KeyboardModifiers mods) {  // viewport coordinates
    QPoint at = ToWindow(pos);
    WinSendMsg(hwnd_, msg, MPFROM2SHORT(at.x(), at.y()), MPFROM2SHORT(0, KeyboardFlags(mods)));
  }

 public:
  // Mouse messages carry window coordinates, origin at the bottom left of
  // the whole list box with its frame and scroll bars, as programs measure
  // the list by its window rectangle; the rows live in the viewport.
  QPoint ToWindow(QPoint viewportPos) const {
    QPoint w = viewport()->mapTo(this, viewportPos);
    return {w.x(), height() - 1 - w.y()};
  }
  QPoint FromWindow(int x, int y) const {
    return viewport()->mapFrom(this, QPoint(x, height() - 1 - y));
  }

 private:
  // The cursor row of a list that has the focus shows as a dotted frame,
  // over whatever the row's drawer painted.
  void DrawCursorRow(int h, QSize size) {
    if (!hasFocus() || h <= 0 || state_->cursor >= state_->store.size()) return;
    if (state_->cursor < state_->top) return;
    size_t k = state_->cursor - state_->top;
    if (k >= static_cast<size_t>((size.height() + h - 1) / h)) return;
    QRect r(0, static_cast<int>(k) * h, size.width() - 1, h - 1);
    std::lock_guard lock(backing_->m);
    QPainter p(&backing_->image);
    QPen pen(state_->store.at(state_->cursor).selected ? Qt::white : Qt::black);
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.drawRect(r);
  }

  QColor TextColor() {
    QColor c;
    return ColorFor(hwnd_, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, c) ? c : QColor(Qt::black);
  }

 public:
  int RowHeight() {
    if (state_->itemHeight > 0) return state_->itemHeight;
    if (style_ & LS_OWNERDRAW) {
      // The owner is asked once; its answer holds for every row.
      HWND owner = WinQueryWindow(hwnd_, QW_OWNER);
      MRESULT r = owner
                      ? WinSendMsg(owner, WM_MEASUREITEM,
                                   MPFROMSHORT(WinQueryWindowUShort(hwnd_, QWS_ID)), MPFROMSHORT(0))
                      : nullptr;
      LONG height = SHORT1FROMMR(r), width = SHORT2FROMMR(r);
      if (width > 0 && state_->itemWidth == 0) state_->itemWidth = width;
      if (height > 0) {
        state_->itemHeight = height;
        return height;
      }
    }
    state_->itemHeight = QFontMetrics(FontFor(hwnd_)).height() + 2;
    return state_->itemHeight;
  }

 private:
  int ItemWidth() const { return static_cast<int>(state_->itemWidth); }

  void SyncScrollBars() {
    syncing_ = true;
    int rows = VisibleRows();
    int count = static_cast<int>(state_->store.size());
    verticalScrollBar()->setRange(0, std::max(0, count - rows));
    verticalScrollBar()->setPageStep(rows);
    verticalScrollBar()->setValue(static_cast<int>(state_->top));
    if (style_ & LS_HORZSCROLL) {
      int extent = std::max(ItemWidth(), viewport()->width());
      horizontalScrollBar()->setRange(0, extent - viewport()->width());
      horizontalScrollBar()->setPageStep(viewport()->width());
      xOffset_ = std::min(xOffset_, extent - viewport()->width());
    }
    syncing_ = false;
  }

  void Refresh() {
    // Hidden lists (data stores) cost nothing until shown.
    if (!isVisible()) return;
    SyncScrollBars();
    viewport()->update();
  }

  HWND hwnd_;
  ULONG style_;
  std::shared_ptr<pm::ListBoxState> state_;
  std::shared_ptr<Backing> backing_;
  bool syncing_ = false;
  QTimer scrollSync_;  // a pending scroll-bar update after changes out of sight
  int xOffset_ = 0;
  uint64_t rowsPainted_ = 0;
  QPoint pressAt_;      // where button 1 went down, viewport coordinates
  LONG pressRow_ = -1;  // the row it went down on
  bool dragAsked_ = false;
  bool heldPress_ = false;  // a press on a selected row, told at the release
};

ListBoxWidget* ListOf(HWND hwnd) { return dynamic_cast<ListBoxWidget*>(WidgetOf(hwnd)); }

QWidget* MakeListBox(pm::Window& w, QWidget* parent, PVOID) {
  return new ListBoxWidget(w.hwnd, w.style, parent);
}

// A cursor key: in a list of single selection the item under the cursor is
// the selection; in an extended-selection list the plain key selects that
// item alone, Shift extends the selection from the anchor to it and Ctrl
// moves the cursor only; in a multiple-selection list the cursor moves and
// the space bar toggles.
void MoveCursor(HWND hwnd, pm::ListBoxState& st, LONG to, USHORT fs) {
  LONG count = static_cast<LONG>(st.store.size());
  if (!count) return;
  to = std::clamp<LONG>(to, 0, count - 1);
  ULONG style = st.singleOnly ? 0 : WinQueryWindowULong(hwnd, QWL_STYLE);
  bool extended = style & LS_EXTENDEDSEL;
  if ((style & LS_MULTIPLESEL && !extended) || (extended && (fs & KC_CTRL) && !(fs & KC_SHIFT))) {
    st.cursor = static_cast<size_t>(to);
  } else {
    pm::ListBoxClick(hwnd, st, static_cast<size_t>(to), fs & KC_SHIFT, false);
  }
  ListBoxWidget* lw = ListOf(hwnd);
  LONG rows = lw ? lw->VisibleRows() : 1;
  if (static_cast<size_t>(to) < st.top) st.top = static_cast<size_t>(to);
  if (to >= static_cast<LONG>(st.top) + rows) st.top = static_cast<size_t>(to - rows + 1);
  if (st.view) st.view->SelectionChanged();
}

MRESULT QtListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_BUTTON1DOWN: {
      ListBoxWidget* lw = ListOf(hwnd);
      if (!lw) return MRFROMLONG(TRUE);
      auto st = pm::ListBoxOf(hwnd);
      int y = lw->FromWindow(static_cast<SHORT>(SHORT1FROMMP(mp1)),
                             static_cast<SHORT>(SHORT2FROMMP(mp1)))
                  .y();
      LONG row = lw->RowAtViewportY(y);
      USHORT fs = SHORT2FROMMP(mp2);
      if (row >= 0)
        pm::ListBoxClick(hwnd, *st, static_cast<size_t>(row), fs & KC_SHIFT, fs & KC_CTRL);
      return MRFROMLONG(TRUE);
    }
    case WM_BUTTON1DBLCLK:
      NotifyOwner(hwnd, LN_ENTER);
      return MRFROMLONG(TRUE);
    case WM_CHAR: {
      USHORT fs = CHARMSG_FS(mp1);
      if (fs & KC_KEYUP) return MRFROMLONG(FALSE);
      auto st = pm::ListBoxOf(hwnd);
      LONG cur = static_cast<LONG>(st->cursor);
      ListBoxWidget* lw = ListOf(hwnd);
      LONG page = lw ? lw->VisibleRows() : 1;
      if (fs & KC_VIRTUALKEY) {
        switch (CHARMSG_VKEY(mp2)) {
          case VK_UP:
            MoveCursor(hwnd, *st, cur - 1, fs);
            return MRFROMLONG(TRUE);
          case VK_DOWN:
            MoveCursor(hwnd, *st, cur + 1, fs);
            return MRFROMLONG(TRUE);
          case VK_PAGEUP:
            MoveCursor(hwnd, *st, cur - page, fs);
            return MRFROMLONG(TRUE);
          case VK_PAGEDOWN:
            MoveCursor(hwnd, *st, cur + page, fs);
            return MRFROMLONG(TRUE);
          case VK_HOME:
            MoveCursor(hwnd, *st, 0, fs);
            return MRFROMLONG(TRUE);
          case VK_END:
            MoveCursor(hwnd, *st, static_cast<LONG>(st->store.size()) - 1, fs);
            return MRFROMLONG(TRUE);
          case VK_SPACE:
            if (st->cursor < st->store.size()) pm::ListBoxClick(hwnd, *st, st->cursor, false, true);
            return MRFROMLONG(TRUE);
          case VK_ENTER:
          case VK_NEWLINE:
            NotifyOwner(hwnd, LN_ENTER);
            return MRFROMLONG(TRUE);
          default:
            break;
        }
      }
      return MRFROMLONG(FALSE);
    }
    default:
      return pm::ListBoxProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

uint64_t ListBoxRowsPainted(HWND listbox) {
  ListBoxWidget* lw = ListOf(listbox);
  return lw ? lw->rowsPainted() : 0;
}

void RegisterListBox() { RegisterControl(WC_LISTBOX, QtListBoxProc, 0, MakeListBox); }

}  // namespace pmqt
