// The combo box: an entry field (a PM window of its own, id CBID_EDIT, that
// can be subclassed) over a list that takes the list box messages. The
// items live in the core's list store, so sorted insertion and searches
// behave as in a list box.
//
// The right button anywhere on the box (entry part, button, dropped list)
// reaches the box's procedure as WM_BUTTON2DOWN in the box's rectangle,
// which on the original system holds the entry field in its top line and
// the list below it in whole lines of the box's font, filling the rest of
// the rectangle. The toolkit draws the entry taller than a line and the list
// as a window of its own, so their points are mapped into that picture: the
// entry's into the top, the list rows, counted from the first one in sight
// (which the top index reports), into the lines below.
//
// The dropped list never takes the keyboard from the entry part, as on the
// original system: it is a window that takes no focus and grabs nothing, so
// typing goes on in the entry while the list shows. Esc closes it, Alt+Down,
// F4 or the button open it, a press outside it or the focus leaving the box
// closes it.
#include <listbox.h>
#include <thread_state.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>

#include "pm_widget.h"
#include "qt_backend.h"

namespace pmqt {

namespace {

// Where the box's parts hand their right-button presses.
class RightButtonSink {
 public:
  virtual ~RightButtonSink() = default;
  virtual void EntryRightButton(QMouseEvent* e, QWidget* part) = 0;
};

// The list part's widget: it tells the owner when it opens. Its list shows
// in the toolkit's list container turned into a window without focus.
class ComboBox : public QComboBox {
 public:
  ComboBox(HWND hwnd, QWidget* parent) : QComboBox(parent), hwnd_(hwnd) {
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
      if (showing) view()->setCurrentIndex(model()->index(index, modelColumn()));
    });
  }
  ~ComboBox() override { qApp->removeEventFilter(this); }

  void showPopup() override {
    // An open menu keeps the keyboard and the screen: the list waits.
    if (showing || count() == 0 || QApplication::activePopupWidget()) return;
    QWidget* list = view()->parentWidget();  // the container around the view
    if (!list) return;
    showing = true;
    NotifyOwner(hwnd_, CBN_SHOWLIST);
    if (!showing) return;  // the owner closed it again
    if (!(list->windowFlags() & Qt::WindowDoesNotAcceptFocus)) {
      list->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
      list->setAttribute(Qt::WA_ShowWithoutActivating);
      view()->setFocusPolicy(Qt::NoFocus);
    }
    Place(list);
    view()->setCurrentIndex(model()->index(currentIndex(), modelColumn()));
    list->show();
    list->raise();
    if (currentIndex() >= 0) view()->scrollTo(view()->currentIndex());
    qApp->installEventFilter(this);
  }
  void hidePopup() override {
    showing = false;
    qApp->removeEventFilter(this);
    if (QWidget* list = view()->parentWidget(); list && list->isVisible()) list->hide();
  }
  bool showing = false;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // The right button goes to the window procedure (pop-up menus).
    if (e->button() == Qt::RightButton) {
      if (auto* owner = dynamic_cast<RightButtonSink*>(parentWidget()))
        owner->EntryRightButton(e, this);
      return;
    }
    // The button toggles the list; the entry keeps the focus.
    if (e->button() == Qt::LeftButton &&
        !(lineEdit() && lineEdit()->geometry().contains(e->position().toPoint()))) {
      if (showing) {
        hidePopup();
      } else {
        showPopup();
      }
      if (lineEdit()) {
        lineEdit()->setFocus(Qt::MouseFocusReason);
      } else {
        setFocus(Qt::MouseFocusReason);
      }
      e->accept();
      return;
    }
    QComboBox::mousePressEvent(e);
  }

  // The box has the keyboard and hands keys to its entry part. Esc while
  // the list shows is the list's: it closes the list, and neither its press
  // nor its release reaches the entry.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape && showing) {
      hidePopup();
      escapeTaken_ = true;
      e->accept();
      return;
    }
    QComboBox::keyPressEvent(e);
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape && escapeTaken_) {
      if (!e->isAutoRepeat()) escapeTaken_ = false;
      e->accept();
      return;
    }
    QComboBox::keyReleaseEvent(e);
  }

  void focusOutEvent(QFocusEvent* e) override {
    QComboBox::focusOutEvent(e);
    if (showing && !hasFocus() && !(lineEdit() && lineEdit()->hasFocus())) hidePopup();
  }

  // While the list shows: a press outside the box and its list, the box's
  // window going inactive, or the focus leaving the box closes it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!showing) return QComboBox::eventFilter(watched, event);
    QWidget* list = view()->parentWidget();
    auto inside = [&](QObject* o) {
      auto* w = qobject_cast<QWidget*>(o);
      return w && (w == this || isAncestorOf(w) || (list && (w == list || list->isAncestorOf(w))));
    };
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        if (qobject_cast<QWidget*>(watched) && !inside(watched)) hidePopup();
        break;
      case QEvent::FocusIn:
        if (qobject_cast<QWidget*>(watched) && !inside(watched)) hidePopup();
        break;
      case QEvent::WindowDeactivate:
        if (watched == window()) hidePopup();
        break;
      case QEvent::Move:
      case QEvent::Hide:
        if (watched == window() || watched == this) hidePopup();
        break;
      default:
        break;
    }
    return QComboBox::eventFilter(watched, event);
  }

 private:
  // Below the box, or above it where the screen has no room below.
  void Place(QWidget* list) {
    QAbstractItemView* v = view();
    int rows = std::clamp(count(), 1, std::max(1, maxVisibleItems()));
    int rowHeight = std::max(1, v->sizeHintForRow(0));
    int frame = list->height() - v->viewport()->height();
    if (frame < 0 || !list->isVisible()) frame = 2 * v->frameWidth() + 2;
    QSize size(width(), rows * rowHeight + frame);
    QPoint below = mapToGlobal(QPoint(0, height()));
    QRect at(below, size);
    if (QScreen* s = screen()) {
      QRect avail = s->availableGeometry();
      if (at.bottom() > avail.bottom() &&
          mapToGlobal(QPoint(0, 0)).y() - size.height() >= avail.top())
        at.moveBottom(mapToGlobal(QPoint(0, 0)).y() - 1);
      if (at.right() > avail.right()) at.moveRight(avail.right());
      if (at.left() < avail.left()) at.moveLeft(avail.left());
    }
    list->setGeometry(at);
  }

  HWND hwnd_;
  bool escapeTaken_ = false;
};

// The window's rectangle holds the list's dropped height, as on the
// original system; the box itself sits at its top.
class ComboWidget : public QWidget, public TextApplier, public RightButtonSink {
 public:
  ComboWidget(HWND hwnd, ULONG style, QWidget* parent)
      : QWidget(parent), hwnd_(hwnd), box_(new ComboBox(hwnd, this)) {
    box_->setEditable(!(style & CBS_DROPDOWNLIST));
    box_->setInsertPolicy(QComboBox::NoInsert);
    box_->setMaxVisibleItems(12);
    box_->view()->viewport()->installEventFilter(this);
    setFocusProxy(box_);
    setProperty("pmtext", QString());
    connect(box_, &QComboBox::activated, this, [this](int index) {
      if (index < 0) return;
      auto st = pm::ListBoxOf(hwnd_);
      pm::ListBoxClick(hwnd_, *st, static_cast<size_t>(index), false, false);
    });
    connect(box_, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { setProperty("pmtext", t); });
  }

  QComboBox* box() const { return box_; }
  bool showing() const { return box_->showing; }
  void showPopup() { box_->showPopup(); }
  void hidePopup() { box_->hidePopup(); }

  void ApplyText(const std::string& text) override {
    QString t = QString::fromUtf8(text.c_str());
    if (box_->isEditable() && box_->lineEdit()) {
      box_->lineEdit()->setText(t);
    } else {
      box_->setCurrentIndex(box_->findText(t));
    }
    setProperty("pmtext", box_->currentText());
  }

  // The entry part's widget: its right button belongs to the box too.
  void WatchEntry(QWidget* entry) { entry->installEventFilter(this); }

  // A press on the entry part or the button: a point of the entry's line.
  void EntryRightButton(QMouseEvent* e, QWidget* part) override {
    QPoint p = part->mapTo(this, e->position().toPoint());
    int entryHeight = EntryLineHeight();
    int y = box_->height() > 0 ? p.y() * entryHeight / box_->height() : 0;
    SendButton2(p.x(), std::clamp(y, 0, entryHeight - 1), e->modifiers());
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    box_->setGeometry(0, 0, width(), std::min(height(), box_->sizeHint().height()));
    // The dropped list shows no more lines than the rectangle holds.
    box_->setMaxVisibleItems(std::max(1, ListLines()));
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    QWidget* viewport = box_->view()->viewport();
    bool fromList = watched == viewport;
    if (event->type() == QEvent::ContextMenu) return !fromList;  // the box's menus only
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease &&
        event->type() != QEvent::MouseButtonDblClick)
      return false;
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() != Qt::RightButton) return false;
    // The press is the box's; the release and double click must not choose
    // a list item or close the list.
    if (event->type() == QEvent::MouseButtonPress) {
      if (fromList) {
        ListRightButton(e);
      } else {
        EntryRightButton(e, static_cast<QWidget*>(watched));
      }
    }
    return true;
  }

 private:
  int Line() const { return std::max(1, QFontMetrics(FontFor(hwnd_)).height()); }
  int ListLines() const { return std::max(0, height() / Line() - 1); }
  int EntryLineHeight() const { return height() - ListLines() * Line(); }

  // A press on a row of the dropped list: the row's line below the entry.
  void ListRightButton(QMouseEvent* e) {
    QAbstractItemView* view = box_->view();
    QPoint at = e->position().toPoint();
    QModelIndex first = view->indexAt(QPoint(1, 1));
    QRect firstRect = first.isValid() ? view->visualRect(first) : QRect(0, 0, 1, Line());
    double rows = static_cast<double>(at.y() - firstRect.top()) / std::max(1, firstRect.height());
    if (auto st = pm::ListBoxOf(hwnd_)) st->top = first.isValid() ? first.row() : 0;
    int y = EntryLineHeight() + static_cast<int>(rows * Line());
    QPoint p = mapFromGlobal(view->viewport()->mapToGlobal(at));
    SendButton2(p.x(), std::clamp(y, EntryLineHeight(), height() - 1), e->modifiers());
  }

  // y counted from the top of the rectangle.
  void SendButton2(int x, int y, Qt::KeyboardModifiers mods) {
    WinSendMsg(hwnd_, WM_BUTTON2DOWN, MPFROM2SHORT(x, height() - 1 - y),
               MPFROM2SHORT(0, KeyboardFlags(mods)));
  }

  HWND hwnd_;
  ComboBox* box_;
};

ComboWidget* ComboOf(HWND hwnd) { return dynamic_cast<ComboWidget*>(WidgetOf(hwnd)); }

QWidget* MakeCombo(pm::Window& w, QWidget* parent, PVOID) {
  auto st = pm::ListBoxOf(w.hwnd);
  st->selectCode = CBN_LBSELECT;
  st->singleOnly = true;
  return new ComboWidget(w.hwnd, w.style, parent);
}

// The widget's list follows the store after a list message.
void SyncList(ComboWidget* cw, pm::ListBoxState& st, ULONG msg, MPARAM mp1, MRESULT result) {
  QComboBox* c = cw->box();
  QSignalBlocker block(c);
  QString edit = c->isEditable() && c->lineEdit() ? c->lineEdit()->text() : QString();
  SHORT r = static_cast<SHORT>(SHORT1FROMMR(result));
  SHORT index = static_cast<SHORT>(SHORT1FROMMP(mp1));
  switch (msg) {
    case LM_INSERTITEM:
      if (r >= 0)
        c->insertItem(r, QString::fromUtf8(st.store.at(static_cast<size_t>(r)).text.c_str()));
      break;
    case LM_DELETEITEM:
      if (index >= 0 && index < c->count()) c->removeItem(index);
      break;
    case LM_DELETEALL:
      c->clear();
      break;
    case LM_SETITEMTEXT:
      if (index >= 0 && index < c->count())
        c->setItemText(index,
                       QString::fromUtf8(st.store.at(static_cast<size_t>(index)).text.c_str()));
      break;
    case LM_SELECTITEM: {
      auto sel = st.store.NextSelected(0);
      c->setCurrentIndex(sel ? static_cast<int>(*sel) : -1);
      if (sel && c->isEditable()) edit = c->itemText(static_cast<int>(*sel));
      break;
    }
    default:
      return;
  }
  // The entry keeps its own text; a drop-down list shows the selection only.
  if (c->isEditable() && c->lineEdit()) {
    if (c->lineEdit()->text() != edit) c->lineEdit()->setText(edit);
  } else if (msg != LM_SELECTITEM) {
    auto sel = st.store.NextSelected(0);
    c->setCurrentIndex(sel ? static_cast<int>(*sel) : -1);
  }
  cw->setProperty("pmtext", c->currentText());
}

MRESULT ComboProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  ComboWidget* c = ComboOf(hwnd);
  switch (msg) {
    case WM_CREATE: {
      if (!c || !c->box()->isEditable()) return nullptr;
      // The entry part is a window of its own that programs may subclass.
      HWND edit = WinCreateWindow(hwnd, WC_ENTRYFIELD, "", WS_VISIBLE, 0, 0, 0, 0, hwnd, HWND_TOP,
                                  CBID_EDIT, nullptr, nullptr);
      if (auto* e = qobject_cast<QLineEdit*>(WidgetOf(edit))) {
        c->box()->setLineEdit(e);
        c->WatchEntry(e);
        e->show();
      }
      return nullptr;
    }
    case WM_DESTROY:
      pm::ForgetListBox(hwnd);
      return nullptr;
    case WM_CONTROL:
      // The entry part's notifications become the combo box's own.
      if (SHORT1FROMMP(mp1) == CBID_EDIT) {
        if (SHORT2FROMMP(mp1) == EN_CHANGE) NotifyOwner(hwnd, CBN_EFCHANGE);
        if (SHORT2FROMMP(mp1) == EN_SETFOCUS || SHORT2FROMMP(mp1) == EN_KILLFOCUS) {
          HWND owner = WinQueryWindow(hwnd, QW_OWNER);
          WinSendMsg(owner, WM_CONTROL,
                     MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), SHORT2FROMMP(mp1)),
                     MPFROMHWND(hwnd));
        }
      }
      return nullptr;
    case CBM_SHOWLIST:
      if (!c) return MRFROMLONG(FALSE);
      // A list that shows already stays as it is (its rows do not move).
      if (SHORT1FROMMP(mp1)) {
        if (!c->showing()) c->showPopup();
      } else {
        c->hidePopup();
      }
      return MRFROMLONG(TRUE);
    case CBM_ISLISTSHOWING:
      return MRFROMLONG(c && c->showing());
    case CBM_HILITE:
      return MRFROMLONG(TRUE);
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_ENTRYFIELD);
    default:
      break;
  }
  if (msg >= EM_QUERYCHANGED && msg <= EM_QUERYINSERTMODE) {
    HWND edit = WinWindowFromID(hwnd, CBID_EDIT);
    return edit ? WinSendMsg(edit, msg, mp1, mp2) : nullptr;
  }
  auto st = pm::ListBoxOf(hwnd);
  MRESULT r;
  if (pm::ListBoxMessage(hwnd, *st, msg, mp1, mp2, r)) {
    if (c) SyncList(c, *st, msg, mp1, r);
    return r;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void RegisterComboBox() { RegisterControl(WC_COMBOBOX, ComboProc, 0, MakeCombo); }

}  // namespace pmqt
